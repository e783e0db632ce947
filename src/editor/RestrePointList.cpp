/*
 * Keeps named copies of SQL text in a newest-first vector: Add inserts at the front and IndexOf
 * scans from there, so the latest of several equal titles is found.
 */
#include "editor/RestrePointList.h"

#include <algorithm>

void TRestrePointList::Add(const QString &sTitle, const QString &sSql)
{
    TRestrePoint point { sTitle, sSql };
    // The buffer test comes first because it settles an unedited script without comparing
    // characters.
    const auto same = std::find_if(m_Items.begin(), m_Items.end(),
        [&](const TRestrePoint &p) { return p.Sql.isSharedWith(sSql) || p.Sql == sSql; });
    if (same != m_Items.end())
        point.Sql = same->Sql;
    m_Items.insert(m_Items.begin(), std::move(point));
    if (m_Items.size() > std::size_t(MaxCount))
        m_Items.resize(std::size_t(MaxCount));
}

int TRestrePointList::IndexOf(const QString &sTitle) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_Items[std::size_t(i)].Title.compare(sTitle, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
