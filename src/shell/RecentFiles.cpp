/*
 * Keeps a fixed array of paths in step with numbered settings values. EntryFile reloads the array
 * before changing it, so the stored list, not the one in memory, is what gets reordered and saved.
 */
#include "shell/RecentFiles.h"

#include "settings/Settings.h"

#include <QStringList>

namespace {

QString ValueName(int i)
{
    return QStringLiteral("File") + QString::number(i);
}

} // namespace

QStringList TRecentFiles::Visible() const
{
    QStringList ss;
    for (const TEntry &entry : m_Entries)
        if (entry.bVisible)
            ss.append(entry.sFileName);
    return ss;
}

void TRecentFiles::Load(TSettings &settings)
{
    for (int i = 0; i < kCount; ++i)
    {
        TEntry &entry = m_Entries[size_t(i)];
        if (settings.ValueExists(ValueName(i)))
        {
            entry.sFileName = settings.ReadString(ValueName(i));
            entry.bVisible = !entry.sFileName.isEmpty();
        }
        else
            entry.bVisible = false;
    }
}

void TRecentFiles::Save(TSettings &settings) const
{
    for (int i = 0; i < kCount; ++i)
        if (m_Entries[size_t(i)].bVisible)
            settings.WriteString(ValueName(i), m_Entries[size_t(i)].sFileName);
}

void TRecentFiles::EntryFile(TSettings &settings, const QString &sFileName)
{
    Load(settings);
    int p = kCount - 1;
    // The last slot is not searched: found there or not found at all, the file leads to p = 19 and
    // that entry is overwritten.
    for (int i = 0; i < kCount - 1; ++i)
        if (m_Entries[size_t(i)].bVisible && m_Entries[size_t(i)].sFileName == sFileName)
        {
            p = i;
            break;
        }
    // Runs downwards so that each entry is copied before it is overwritten: A, B, C with C entered
    // becomes A, A, B and then C, A, B.
    for (int a = p; a >= 1; --a)
        m_Entries[size_t(a)] = m_Entries[size_t(a - 1)];
    m_Entries[0] = TEntry { sFileName, true };
    Save(settings);
}
