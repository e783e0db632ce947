#pragma once

#include "core/Utils.h"
#include "sql/SqlDialect.h"

#include <QString>
#include <QStringList>

class TDataSet;

// Small questions other tools ask of SQL text, answered with the scanners
// alone: no parser, no connection, no state. Positions are 1-based.

// The tables the text refers to, in order of appearance with repeats, as
// written (quotes kept, schema.table joined). Names follow FROM, JOIN and the
// commas of a FROM clause, INSERT INTO, UPDATE, and CREATE/ALTER TABLE; every
// parenthesised group is read as a statement of its own. A derived table in
// name position adds nothing. ssTables is cleared first.
void ExtractTableNames(const QString &sSql, QStringList &ssTables);

// The table after FROM (SELECT, DELETE), UPDATE or INSERT INTO of the first
// statement, schema-qualified as written; empty when WHERE, GROUP, HAVING or
// ORDER or the end of the text comes first. One opening parenthesis before
// the statement is stepped over.
QString GetFirstTableName(const QString &sSql);

// True when both texts hold the same tokens in the same order; blanks, line
// breaks and comments do not count, reserved words compare ignoring case and
// every other token exactly.
bool IsSameSqlIgnoringComments(const QString &sSql1, const QString &sSql2);

// Rewrites "@name" bind markers to ":name". An at sign stays when it is the
// first or last character, when another at sign touches it (@@rowcount), when
// no letter, '$', '_' or character above U+00FF follows, or when the word
// before it is a name that is no reserved word (user@host stays, but USER@x
// and WHERE @x are markers). Quoted strings and comments are copied as they
// are.
QString ConvertAtParamToColon(const QString &sSql, TSqlQuoteRules Rules);

// Every single quote doubled.
inline QString EscapeSqlQuote(const QString &sText)
{
    return DoubleSingleQuotes(sText);
}

// Sets display labels from comma text of FieldName=Label pairs (blanks also
// separate pairs unless one is double-quoted). Field names match ignoring
// case, the first pair wins, and an empty label leaves the field as it is.
void ApplyDisplayLabels(TDataSet &DataSet, const QString &sLabels);

// Reads captions written as comments on the line of a select-list column
// ("amount, -- 金額") between nStart and nEnd (exclusive) and stores them in
// pCaptions as column=caption entries, keyed by the alias or the last word of
// the column's expression. A comment on a line of its own is no caption, nor
// is a block comment spanning lines. pCaptions may be null.
void GetColumnCommentCaptions(const QString &sSql, int nStart, int nEnd, QStringList *pCaptions, TSqlQuoteRules Rules);

// Searches of an unsorted list comparing with a-z folded; -1 when absent.
int StringsIndexOfText(const QString &sText, const QStringList &ss);
bool StringsContainsText(const QString &sText, const QStringList &ss);
// Binary searches of a list sorted by AnsiCompareText; -1 when absent.
int SortedStringsIndexOfText(const QString &sText, const QStringList &ss);
bool SortedStringsContainsText(const QString &sText, const QStringList &ss);
