#pragma once

#include "sql/SqlData.h"
#include "sql/SqlDialect.h"

#include <QString>

class TDataSet;

// Text checks of the SQL editor window that need no editor: what a statement
// is, whether a script suggests its own separator or defines a routine.
// Positions are 1-based, as everywhere in the SQL text library.

// True when the keyword INTO stands before FROM at the top level of the
// statement (SELECT ... INTO). Quoted strings, quoted names, comments and
// bracket groups are stepped over whole; FROM or the end gives false.
bool IsSelectInto(const QString &sSql);

// Raises EVelqError "syntax error at or near "FROM"" (the FROM as written)
// when the first token is SELECT and the next one FROM: a select list left
// empty, which some servers would accept silently.
void CheckEmptySelectList(const QString &sSql);

// True when the first colon outside single-quoted strings that is not the
// last character is followed by "=" or a backslash (an assignment such as
// ":=", not a bind parameter).
bool HasColonAssignment(const QString &sSql, bool bBackSlashEscape);

// The position of the first token that is "(" or can stand as an identifier,
// after blanks and comments ("#" comments too with bHashComment); never more
// than the text length.
int FindFirstIdentifierPos(const QString &sSql, bool bHashComment);

// The separator the lines of a script suggest: the first line that is exactly
// "/" gives mssSlash, the first that is exactly "GO" (any case) mssGO; trailing
// blanks do not count, leading ones do (an indented GO is no separator).
// Without such a line, Default.
TMultiSqlSeparator SearchSqlSeparator(const QString &sText, TMultiSqlSeparator Default);

// Whether the text defines a procedure, function, trigger, package or package
// body (CREATE [OR REPLACE] ...), or is an anonymous block (DECLARE, BEGIN:
// true with empty names). A quoted name keeps its case without the quotes;
// any other is upper-cased. Rules: how the product quotes strings.
bool CheckCreateProcedure(const QString &sText, QString &sTypeName, QString &sSchemaName, QString &sProcName,
    TSqlQuoteRules Rules = TSqlQuoteRules());

// The query of the compile errors Oracle keeps for a unit: line, column and
// message (labelled "行", "列", "メッセージ") in the order they were raised;
// ALL_ERRORS of the owner, or USER_ERRORS without one. Owner and name go in
// as literals.
QString PLSQLErrorQuery(const QString &sOwner, const QString &sName);

// The lines WriteDataSetToConsole writes: the display labels joined by tabs,
// then at most nMaxRows rows from the first, values joined by tabs, a null
// value as sNullText. The current row is restored afterwards.
QStringList DataSetConsoleLines(TDataSet &DataSet, int nMaxRows, const QString &sNullText);
// Writes those lines to the main window's console.
void WriteDataSetToConsole(TDataSet &DataSet, int nMaxRows, const QString &sNullText);
