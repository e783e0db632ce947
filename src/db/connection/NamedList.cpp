/*
 * Keeps keys with their shared items in one vector and finds, moves and sorts them there.
 * Positions are checked before use, and lookups scan from the front, so the first of several equal
 * keys wins. The two functions at the end handle quoted, schema-qualified names.
 */
#include "db/connection/NamedList.h"

#include "core/Utils.h"
#include "sql/SqlScanner.h"

const TNamedList::TEntry &TNamedList::Entry(qsizetype nIdx) const
{
    CheckListIndex(nIdx, Count());
    return m_lstEntries[static_cast<size_t>(nIdx)];
}

void TNamedList::AddObject(const QString &sKey, std::shared_ptr<TCatalogItem> Item)
{
    m_lstEntries.push_back({ sKey, std::move(Item) });
}

void TNamedList::Move(qsizetype nFrom, qsizetype nTo)
{
    CheckListIndex(nFrom, Count());
    CheckListIndex(nTo, Count());
    // A rotation shifts the entries between the two positions by one. From a, b, c, d, Move(3, 1)
    // gives a, d, b, c and Move(0, 2) gives b, c, a, d.
    const auto first = m_lstEntries.begin();
    if (nFrom > nTo)
        std::rotate(first + nTo, first + nFrom, first + nFrom + 1);
    else if (nFrom < nTo)
        std::rotate(first + nFrom, first + nFrom + 1, first + nTo + 1);
}

qsizetype TNamedList::IndexOf(const QString &sKey) const
{
    for (qsizetype i = 0; i < Count(); ++i)
        if (m_lstEntries[static_cast<size_t>(i)].sKey.compare(sKey, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList TNamedList::Keys() const
{
    QStringList keys;
    keys.reserve(Count());
    for (const TEntry &e : m_lstEntries)
        keys << e.sKey;
    return keys;
}

QString NormalizeObjectNameKey(const QString &sName)
{
    return AsciiUpperCase(sName).remove(u'"').remove(u'[').remove(u']').remove(u'`');
}

void SortByQualifiedName(TNamedList &list)
{
    const auto split = [](const QString &sKey) {
        QString sBare = sKey;
        sBare.remove(u'"').remove(u'[').remove(u']').remove(u'`');
        // Only the first dot divides: [dbo].[Orders] gives dbo and Orders, while Orders alone gets
        // an empty schema.
        const qsizetype nDot = sBare.indexOf(u'.');
        return nDot < 0 ? std::pair(QString(), sBare) : std::pair(sBare.left(nDot), sBare.mid(nDot + 1));
    };
    list.SortByKey([&split](const QString &a, const QString &b) {
        const auto [sSchemaA, sNameA] = split(a);
        const auto [sSchemaB, sNameB] = split(b);
        const int nSchema = DictionaryCompareStr(sSchemaA, sSchemaB);
        return nSchema != 0 ? nSchema < 0 : DictionaryCompareStr(sNameA, sNameB) < 0;
    });
}
