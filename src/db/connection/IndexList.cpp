/*
 * Builds index entries and renders their columns as text. Both ways of adding end in the overload
 * that copies a column list into a new entry; comma text is first split into names with null
 * items, which later read as ascending.
 */
#include "db/connection/IndexList.h"

#include "core/DelimitedText.h"

QString TIndexInfo::ColumnNameList() const
{
    return WriteDelimitedText(m_ssColumnList.Keys(), u',', false);
}

QString TIndexInfo::ColumnNameAndPropertyList() const
{
    QStringList parts;
    for (qsizetype i = 0; i < m_ssColumnList.Count(); ++i) {
        const auto props = m_ssColumnList.ItemAs<TIndexColumnProperties>(i);
        // Only an entry with properties can add the suffix: a without properties and b descending
        // give "a,b desc".
        parts << m_ssColumnList.Strings(i) + (props && props->IsDescending ? QStringLiteral(" desc") : QString());
    }
    return parts.join(u',');
}

std::shared_ptr<TIndexColumnProperties> TIndexColumnProperties::Ordered(bool bDescending)
{
    if (!bDescending)
        return nullptr;
    auto properties = std::make_shared<TIndexColumnProperties>();
    properties->IsDescending = true;
    return properties;
}

std::shared_ptr<TIndexInfo> TIndexList::AddIndexInfo(
    const QString &sIndexName, const TNamedList &ssColumnList, bool bPrimaryKey, bool bUnique, bool bUniqueConstraint)
{
    auto info = std::make_shared<TIndexInfo>();
    info->SetIndexName(sIndexName);
    info->ColumnList() = ssColumnList;
    info->SetIsPrimaryKey(bPrimaryKey);
    info->SetIsUnique(bUnique);
    info->SetIsUniqueConstraint(bUniqueConstraint);
    m_ssList.AddObject(sIndexName, info);
    return info;
}

std::shared_ptr<TIndexInfo> TIndexList::AddIndexInfo(
    const QString &sIndexName, const QString &sColumnList, bool bPrimaryKey, bool bUnique, bool bUniqueConstraint)
{
    TNamedList columns;
    for (const QString &sColumn : ReadDelimitedText(sColumnList, u',', false))
        columns.AddObject(sColumn, nullptr);
    return AddIndexInfo(sIndexName, columns, bPrimaryKey, bUnique, bUniqueConstraint);
}

void TIndexList::SortIndexList()
{
    // Moving entry i to the front shifts only the entries before it, so the scan skips none. With
    // two primary keys the later one ends up first: A, P, B, Q becomes P, A, B, Q, then Q, P, A,
    // B.
    for (qsizetype i = 0; i < Count(); ++i)
        if (const auto info = GetIndexInfo(i); info && info->IsPrimaryKey())
            m_ssList.Move(i, 0);
}
