#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TCommentDictionary;

// The column sets of one index, as the template dialog offers them.
struct TCreateSqlIndexColumns
{
    // The column names as comma text.
    QString sColumns;
    // The names joined by ",", each descending column followed by " desc".
    QString sColumnsAndDirections;
};

// One column of the table, in catalog order, and whether it is chosen.
struct TCreateSqlColumn
{
    QString sName;
    bool bChecked = true;
};

// Writes template statements for one table (a SELECT with directive comments
// for the SQL editor, an INSERT, an UPDATE and a DELETE) over plain inputs,
// so the text can be checked without a window or a server.
class TCreateSqlGenerator
{
public:
    enum TCaptionDirective
    {
        cdNone = 0,
        cdCaptions = 1,
        cdCaptionFromComment = 2,
    };

    // The full name as the caller gave it, and its table part without quotes.
    QString m_sFullTableName;
    QString m_sTableName;
    // The table's logical name; the full name stands in when it is empty.
    QString m_sTableLName;
    QList<TCreateSqlColumn> m_lstColumns;
    // The primary-key columns (compared ignoring case).
    QStringList m_ssPrimaryKeys;
    // Column name -> logical name; none: no logical names.
    const TCommentDictionary *m_dicColumnComments = nullptr;
    // Quotes one identifier the way the connection writes it.
    std::function<QString(const QString &)> m_SafedIdentifier;

    bool m_bSelect = true;
    bool m_bInsert = false;
    bool m_bUpdate = false;
    bool m_bDelete = false;
    bool m_bUsingSchemaName = true;
    bool m_bColumnComment = true;
    int m_nCaptionDirective = cdCaptionFromComment;
    bool m_bExcludePkFromUpdateColumn = true;
    // Comma texts of the condition columns and the sort items.
    QString m_sWhereColumns;
    QString m_sOrderBy;
    QString m_sTableAlias;
    // ":" or "@".
    QString m_sParamMarker = QStringLiteral(":");

    // The chosen statements, separated by "; ".
    QString Generate() const;

    // The entries of the condition and sort combos after their empty first
    // entry: one per index, skipping an index whose columns repeat those of
    // the index just before it.
    static void IndexEntries(
        const QList<TCreateSqlIndexColumns> &lstIndexes, QStringList &ssWhereColumns, QStringList &ssOrderBy);
    // A logical name fit for a one-line comment or a caption: "," as "/",
    // each line break as "↲".
    static QString OneLineLName(const QString &sLName);

private:
    QString LNameText(const QString &sColumn) const;
    QString Quote(const QString &sIdentifier) const;
    QString TableReference() const;
    QString Condition(const QString &sPrefix) const;
    QString OrderBy(const QString &sPrefix) const;
    bool IsPrimaryKey(const QString &sColumn) const;
};
