#pragma once

#include "sql/SqlDialect.h"

#include <QString>

class TDataSet;

// Readers and name forms shared by the MySQL operations.

// GetMySqlFieldText of the named column of the current row; raises when the
// result has no such column.
QString MySqlFieldText(const TDataSet &DataSet, const QString &sName);
// The same, but empty when the column is missing or cannot be read: the
// columns that older servers do not return.
QString MySqlOptionalFieldText(const TDataSet &DataSet, const QString &sName);
// The column's own text, numbers without the locale's separators.
QString MySqlPlainText(const TDataSet &DataSet, const QString &sName);
// The name as a backquoted identifier, each backquote inside doubled.
QString MySqlBackquoted(const QString &sName);
// ASCII letters in lower case, every other character unchanged.
QString MySqlAsciiLower(const QString &sText);

// The text inside the bracket group that opens at the 1-based nOpen, up to
// its matching close (or the end of the text when it has none).
QString BracketContents(const QString &sText, int nOpen, TSqlQuoteRules Rules);
