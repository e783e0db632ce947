#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TKqExConnection;

// One column's search values in a table window. An empty value adds no
// predicate of its kind; Like and Equal come from the same dialog column,
// filled by the dialog's prefix-match switch.
class TTableConditionItem
{
public:
    QString ColumnName;
    QString Equal;
    QString Like;
    QString Lower;
    QString Upper;
};

// The search condition of a table window: items per column in grid order, or
// a free WHERE text (without the word WHERE) that replaces them when it is
// not empty. It also carries the object it belongs to and, for a partitioned
// table, the object's name followed by its partitions.
class TTableCondition
{
public:
    TTableCondition() = default;
    // A copy made through CopyTo.
    explicit TTableCondition(const TTableCondition &CopyFrom);
    TTableCondition &operator=(const TTableCondition &) = delete;

    // The item at a 0-based position; EListError at or past the count.
    TTableConditionItem &Items(int nIdx) const;
    // Appends an item, which the condition owns from then on.
    TTableConditionItem &AddItem(std::unique_ptr<TTableConditionItem> Item);
    TTableConditionItem &AddItem(const QString &sColumnName);
    // Frees the items; the WHERE text and the names stay.
    void Clear();
    int Count() const { return static_cast<int>(m_Items.size()); }
    // The target's items become copies of these; WHERE text, object name and
    // name list are copied (the target's list emptied first).
    void CopyTo(TTableCondition &Target) const;

    const QString &Where() const { return m_sWhere; }
    void SetWhere(const QString &sWhere) { m_sWhere = sWhere; }
    const QString &FullTableName() const { return m_sFullTableName; }
    void SetFullTableName(const QString &sName) { m_sFullTableName = sName; }
    const QStringList &FullTableNameList() const { return m_ssFullTableNameList; }
    void SetFullTableNameList(const QStringList &ssNames) { m_ssFullTableNameList = ssNames; }

private:
    std::vector<std::unique_ptr<TTableConditionItem>> m_Items;
    QString m_sWhere;
    QString m_sFullTableName;
    QStringList m_ssFullTableNameList;
};

// One ORDER BY key; the column name is kept unquoted.
class TSortKey
{
public:
    QString ColumnName;
    bool Desc = false;
};

// The ORDER BY keys of a table window, the first key first, at most
// MaxItemCount of them.
class TSortKeys
{
public:
    TSortKeys() = default;
    TSortKeys(const TSortKeys &) = delete;
    TSortKeys &operator=(const TSortKeys &) = delete;

    int ItemCount() const { return static_cast<int>(m_Items.size()); }
    int MaxItemCount() const { return m_nMaxItemCount; }
    void SetMaxItemCount(int n) { m_nMaxItemCount = n; }
    // The key at a 0-based position, or none at or past the count.
    const TSortKey *Items(int nIdx) const;

    // Sorting by a column: the column that is already first only inverts its
    // direction (bDesc ignored); any other moves to the front with bDesc,
    // leaving no other key of that name, and keys past the maximum fall off
    // the end.
    void AddTop(const QString &sColumnName, bool bDesc);
    // Reads an ORDER BY list such as a stored key list: pieces split at every
    // comma, an optional "asc" or "desc" after a blank, one pair of quotes,
    // brackets or back quotes taken off (a doubled closing quote inside read
    // as one); the keys end in the text's order.
    void AddMultiColumns(const QString &sColumns);
    void Clear() { m_Items.clear(); }
    // The keys as an ORDER BY list with each name between the quotes given
    // (a closing quote inside doubled), " desc" after a descending one,
    // joined by ", "; empty without keys.
    QString OrderByString(const QString &sQuoteStart, const QString &sQuoteEnd) const;
    QString OrderByString(TKqExConnection &Connection) const;

private:
    std::vector<std::unique_ptr<TSortKey>> m_Items;
    int m_nMaxItemCount = 15;
};

// A name between the quotes given, with the closing quote inside doubled; a
// blank or empty closing quote (a product without quoting) doubles nothing.
QString QuoteConditionColumn(const QString &sName, const QString &sQuoteStart, const QString &sQuoteEnd);
