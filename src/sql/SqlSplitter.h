#pragma once

#include "sql/SqlData.h"
#include "sql/SqlDialect.h"

#include <QString>

// Cuts the part nStart .. nEnd (1-based, inclusive) of an editor script into
// the statements to run and appends one record per statement to SqlList, in
// text order. nCaretPos is the 1-based caret (the editor's selection start
// + 1); RunOption picks the statements by it. bShiftDown is the keyboard
// state the caller read when the run started (the SQL editor passes it, other
// callers false): it makes every statement a query.
//
// Comments whose third character is '+' are optimizer hints and part of the
// statement; comments beginning "/**", "/* *", "--*" or "-- *" are directive
// comments whose text is collected into the record. On a MongoDB connection an
// unsupported command raises EVelqError; the records appended before it stay
// in SqlList.
void SplitSqlStatements(const QString &sSqlText, TSqlDataList &SqlList, const TSqlDialect &Dialect, int nStart,
    int nEnd, int nCaretPos, TQueryRunMode RunMode, TSqlRunOption RunOption, TMultiSqlSeparator Separator,
    bool bShiftDown);

// For a MongoDB command in braces: true when it reads documents ("find"),
// false when it executes ("insert", "update", "delete"). Raises EVelqError for
// any other command and for a text not enclosed in braces.
bool IsMongoDbQueryCommand(const QString &sSql);

// Drops a last line that holds only "/" (trailing blanks allowed); the
// remaining lines then each end in CR LF. Any other text comes back unchanged.
QString RemoveTrailingSlashLine(const QString &sSql);

// Puts a blank between a colon and a digit that follows it outside quotes and
// comments, so that ":1" is not read as a parameter marker. With a
// PositionList, appends entry 0 = 1 and then, for each output character, its
// 1-based position in sSql (both characters of ": " map to the colon).
QString SeparateColonFromDigits(const QString &sSql, TPositionMap *PositionList, TSqlQuoteRules Rules);
