/*
 * Keeps keys, items and remembered splits as parallel arrays that are sorted and cleared of
 * duplicates together. Add only appends and marks the list unsorted; reads go through Keys, which
 * sorts when needed, so an index refers to the sorted form. An index or reference taken before an
 * Add may no longer fit after the next read.
 */
#include "sql/assist/AssistNameList.h"

#include "core/Utils.h"
#include "sql/SqlTextQueries.h"

#include <algorithm>
#include <numeric>

void TAssistNameList::Add(const QString &sKey, std::shared_ptr<TCatalogItem> Item)
{
    m_ssKeys.append(sKey);
    m_Items.push_back(std::move(Item));
    m_bSorted = false;
}

qsizetype TAssistNameList::Count() const
{
    return Keys().size();
}

const QStringList &TAssistNameList::Keys() const
{
    if (!m_bSorted)
        Sort();
    return m_ssKeys;
}

const std::shared_ptr<TCatalogItem> &TAssistNameList::Objects(qsizetype nIdx) const
{
    Keys();
    return m_Items.at(size_t(nIdx));
}

qsizetype TAssistNameList::IndexOf(const QString &sKey) const
{
    return SortedStringsIndexOfText(sKey, Keys());
}

TAssistNameList::TSplit &TAssistNameList::Split(qsizetype nIdx) const
{
    Keys();
    // The reference is writable so that the caller can fill in the split.
    return m_Splits.at(size_t(nIdx));
}

std::shared_ptr<TCatalogItem> TAssistNameList::Marker()
{
    static const auto marker = std::make_shared<TCatalogItem>();
    return marker;
}

void TAssistNameList::Sort() const
{
    // A stable sort keeps equal keys in the order of adding, so the first
    // one stays.
    const qsizetype n = m_ssKeys.size();
    std::vector<qsizetype> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
        [this](qsizetype a, qsizetype b) { return AnsiCompareText(m_ssKeys.at(a), m_ssKeys.at(b)) < 0; });
    QStringList keys;
    std::vector<std::shared_ptr<TCatalogItem>> items;
    std::vector<TSplit> splits;
    keys.reserve(n);
    items.reserve(size_t(n));
    splits.reserve(size_t(n));
    for (qsizetype i : order) {
        // Equal keys are neighbours after the sort, so comparing with the last kept key finds them
        // all.
        if (!keys.isEmpty() && AnsiCompareText(keys.constLast(), m_ssKeys.at(i)) == 0)
            continue;
        keys.append(m_ssKeys.at(i));
        items.push_back(m_Items.at(size_t(i)));
        // Add does not grow m_Splits: with three sorted entries and two added since, indexes 3 and
        // 4 lie past its end and get an empty split, while the first three keep theirs.
        splits.push_back(size_t(i) < m_Splits.size() ? m_Splits.at(size_t(i)) : TSplit());
    }
    m_ssKeys = std::move(keys);
    m_Items = std::move(items);
    m_Splits = std::move(splits);
    m_bSorted = true;
}
