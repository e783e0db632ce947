#pragma once

#include <QString>

#include <array>

class TSettings;

// The recent-file list: 20 entries, newest first, each a full path; an entry
// is shown only when it holds a path. Stored as the values "File0".."File19"
// of the settings key "SqlHistory" below the settings root.
class TRecentFiles
{
public:
    static constexpr int kCount = 20;

    struct TEntry
    {
        QString sFileName;
        bool bVisible = false;
    };

    const TEntry &Entry(int nIndex) const { return m_Entries[size_t(nIndex)]; }
    // The visible paths, newest first.
    QStringList Visible() const;

    // Reads every stored value; an entry with no value or an empty one is
    // hidden.
    void Load(TSettings &settings);
    // Writes each visible entry; hidden ones write and delete nothing.
    void Save(TSettings &settings) const;
    // Loads, puts the file at the top (moving it there when it is already in
    // the list, exact case), drops the oldest when full, and saves.
    void EntryFile(TSettings &settings, const QString &sFileName);

private:
    std::array<TEntry, kCount> m_Entries;
};
