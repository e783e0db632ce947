#pragma once

#include "sql/SqlDialect.h"

#include <QString>
#include <QStringList>

// What the test run of one common table expression fetches.
enum TRunCteDataType
{
    rcdNone,
    rcdResultSet,
    rcdCount,
};

// The text of a statement before its main query: everything before the first
// top-level SELECT, INSERT, UPDATE or DELETE (the WITH part), or the whole
// text when it has none.
QString CteSqlWithoutStatement(const QString &sSql, TSqlQuoteRules Rules);

// True for a condition that adds nothing: blank, or the word WHERE alone.
bool CteConditionIsEmpty(const QString &sCondition);

// The keys of a top-level GROUP BY of the condition: the text after BY up to
// a top-level HAVING, ORDER or LIMIT, trimmed; empty without GROUP BY.
QString CteGroupKeys(const QString &sCondition, TSqlQuoteRules Rules);

// The query over one CTE that replaces the statement's main query: the WITH
// part, then on a new line a select of the alias (the group keys with their
// counts when the condition groups, else all rows or their count), then on
// a new line the condition unless it is empty. Raises "Not implements" for
// rcdNone without group keys.
QString CteTestSql(const QString &sSqlWithoutStatement, const QString &sAlias, const QString &sCondition,
    TRunCteDataType DataType, TSqlQuoteRules Rules);

// The text and 1-based caret position the completion of a condition is
// asked with: the statement's directive lines as "--* " comments, the WITH
// part and a select of the alias, then the condition with the caret at its
// 0-based nConditionCaret.
struct TCteCompletionContext
{
    QString sText;
    int nCaretPos = 1;
};
TCteCompletionContext CteCompletionContext(const QString &sDirectives, const QString &sSqlWithoutStatement,
    const QString &sAlias, const QString &sCondition, int nConditionCaret);

// The remembered conditions of the test runs of one database, newest first,
// each kept on one line. sDatabaseKey is the settings key of the database's
// own values.
class TRunCteHistory
{
public:
    static constexpr int MaxCount = 30;

    explicit TRunCteHistory(const QString &sDatabaseKey);

    // Escaped entries, as stored.
    QStringList Read() const;
    // Puts the condition (escaped) first, once, keeping at most MaxCount;
    // an empty condition (CteConditionIsEmpty) is not remembered.
    void Add(const QString &sCondition) const;

private:
    QString m_sKey;
};
