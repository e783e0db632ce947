#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TEREntity;

// One item of an index's column list: a physical column name and the option
// after it (a sort order or anything else the database takes there).
struct TERIndexColumnItem
{
    QString sName;
    QString sOption;
};

// What the index column editor does with an entity's columns: it shows an
// index's column list by logical names ("LName\tOption" entries) and turns
// the edited entries back into the list of physical names.
class TERIndexColumns
{
public:
    // Takes the names of the entity's DDL attributes as they are now.
    explicit TERIndexColumns(const TEREntity &Entity);

    // Splits a column list at every comma; blanks are kept. An item that
    // begins with a double quote names the column up to the closing quote
    // ("" standing for a quote) and has its option after it; any other item
    // is split at its first blank.
    static QList<TERIndexColumnItem> Split(const QString &sIndexColumns);
    // The entries for a column list, or nothing with the refusal in
    // *psError when an item names no column (an empty list gives no entry).
    std::optional<QStringList> Load(const QString &sIndexColumns, QString *psError) const;

    // "LName\tOption" of the first column of that physical name (ignoring
    // case), or empty text.
    QString ColumnP2L(const TERIndexColumnItem &Item) const;
    // The item of an entry: the physical name of the first column of that
    // logical name (ignoring case), quoted when it holds a blank, a comma,
    // a quote or a control character, then a blank and the option when there
    // is one; empty text when no column has that logical name.
    QString ColumnL2P(const QString &sEntry) const;
    // The logical names of the columns that no entry names, in column order.
    QStringList BuildAllColumnList(const QStringList &ssUseColumns) const;
    // The column list of the entries, as OK writes it.
    QString Join(const QStringList &ssUseColumns) const;

    // The name before the first tab, and the option after it (trimmed).
    static QString EntryName(const QString &sEntry);
    static QString EntryOption(const QString &sEntry);
    static QString MakeEntry(const QString &sName, const QString &sOption) { return sName + u'\t' + sOption; }
    // The entry with its sort order switched: none to "desc", DESC to none,
    // "ASC" to "DESC", asc otherwise written to "desc". Raises EVelqError
    // for any other option.
    static QString ToggleOption(const QString &sEntry);

private:
    struct TColumn
    {
        QString sPName;
        QString sLName;
    };
    QList<TColumn> m_Columns;
};
