#pragma once

#include "db/connection/NamedList.h"

// Per-column properties of an index.
class TIndexColumnProperties : public TCatalogItem
{
public:
    // The entry of a key column in its order: null for an ascending one.
    static std::shared_ptr<TIndexColumnProperties> Ordered(bool bDescending);

    bool IsDescending = false;
    // An included, non-key column.
    bool IsInclude = false;
};

// One index: its columns in key order, each with properties or none.
class TIndexInfo : public TCatalogItem
{
public:
    const QString &IndexName() const { return m_sIndexName; }
    void SetIndexName(const QString &s) { m_sIndexName = s; }
    // Column names; an entry's item is a TIndexColumnProperties or null.
    TNamedList &ColumnList() { return m_ssColumnList; }
    const TNamedList &ColumnList() const { return m_ssColumnList; }
    bool IsPrimaryKey() const { return m_bPrimaryKey; }
    void SetIsPrimaryKey(bool b) { m_bPrimaryKey = b; }
    bool IsUnique() const { return m_bUnique; }
    void SetIsUnique(bool b) { m_bUnique = b; }
    // The index backs a unique constraint.
    bool IsUniqueConstraint() const { return m_bUniqueConstraint; }
    void SetIsUniqueConstraint(bool b) { m_bUniqueConstraint = b; }
    // Free option text of the filler.
    const QString &Option() const { return m_sOption; }
    void SetOption(const QString &s) { m_sOption = s; }

    // The column names as comma text; a name holding a blank, a control
    // character, a comma or a double quote is double-quoted.
    QString ColumnNameList() const;
    // The column names joined by "," without quoting, each descending column
    // followed by " desc".
    QString ColumnNameAndPropertyList() const;

private:
    QString m_sIndexName;
    TNamedList m_ssColumnList;
    bool m_bPrimaryKey = false;
    bool m_bUnique = false;
    bool m_bUniqueConstraint = false;
    QString m_sOption;
};

// Indexes of one table, keyed by index name.
class TIndexList : public TCatalogList<TIndexInfo>
{
public:
    TNamedList &IndexList() { return m_ssList; }
    const TNamedList &IndexList() const { return m_ssList; }
    qsizetype GetCount() const { return Count(); }

    // The index at a 0-based position; EListError outside the list.
    std::shared_ptr<TIndexInfo> GetIndexInfo(qsizetype nIdx) const { return Item(nIdx); }

    // Copies every column name with its properties into the new index.
    std::shared_ptr<TIndexInfo> AddIndexInfo(const QString &sIndexName, const TNamedList &ssColumnList,
        bool bPrimaryKey, bool bUnique, bool bUniqueConstraint);
    // Reads the columns from comma text: items separated by commas and, outside
    // double quotes, by blanks.
    std::shared_ptr<TIndexInfo> AddIndexInfo(
        const QString &sIndexName, const QString &sColumnList, bool bPrimaryKey, bool bUnique, bool bUniqueConstraint);

    // Moves primary-key indexes to the front; the others keep their order.
    void SortIndexList();
};
