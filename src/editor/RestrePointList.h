#pragma once

#include <QString>

#include <vector>

// One named snapshot of a SQL editor's whole text.
struct TRestrePoint
{
    QString Title;
    QString Sql;
};

// The restore points of one SQL editor window, newest first, at most
// MaxCount of them. A snapshot equal to one already kept shares its text, so
// the points a run adds after every statement cost no copy while the script
// is not edited. No widget: the window and its dialog read it.
class TRestrePointList
{
public:
    static constexpr int MaxCount = 100;

    // Puts the snapshot on top; the oldest ones beyond MaxCount are dropped.
    void Add(const QString &sTitle, const QString &sSql);
    int Count() const { return int(m_Items.size()); }
    bool IsEmpty() const { return m_Items.empty(); }
    const TRestrePoint &Items(int nIndex) const { return m_Items.at(std::size_t(nIndex)); }
    // The first entry from the top whose title matches, ignoring case; -1.
    int IndexOf(const QString &sTitle) const;
    void Clear() { m_Items.clear(); }

private:
    std::vector<TRestrePoint> m_Items;
};
