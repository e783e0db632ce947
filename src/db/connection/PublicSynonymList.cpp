/*
 * Keeps synonyms as sorted name=target lines, adds new ones by binary search and resolves a name
 * to its target.
 */
#include "db/connection/PublicSynonymList.h"

#include "db/connection/ConnectionString.h"

#include <algorithm>

void TPublicSynonymList::AddSynonym(const QString &sName, const QString &sTargetObjectName)
{
    const QString sLine = sName + u'=' + sTargetObjectName;
    const auto less = [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    };
    // The search needs m_Items sorted by this same comparison, so a line goes in exactly at pos.
    const auto pos = std::lower_bound(m_Items.begin(), m_Items.end(), sLine, less);
    if (pos != m_Items.end() && pos->compare(sLine, Qt::CaseInsensitive) == 0)
        return;
    m_Items.insert(pos, sLine);
}

QString TPublicSynonymList::Convert(const QString &sSynonymName) const
{
    const qsizetype nIdx = IndexOfName(m_Items, sSynonymName);
    if (nIdx < 0)
        return sSynonymName;
    const QString &sLine = m_Items.at(nIdx);
    // Cut at the first "=": the line A=b=c gives the target b=c.
    const QString sTarget = sLine.mid(sLine.indexOf(u'=') + 1);
    return sTarget.isEmpty() ? sSynonymName : sTarget;
}
