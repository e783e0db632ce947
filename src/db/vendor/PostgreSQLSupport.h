#pragma once

#include "sql/SqlDialect.h"

#include <QString>

class TDataSet;

// Small helpers shared by the PostgreSQL operations' source files.

// PostgreSQL text: dollar quotes are strings; a backslash escapes nothing.
inline constexpr TSqlQuoteRules kPgQuoting = TSqlDialect::ForFamily(spfPostgreSQL).Quoting;

// The value of the current row's column as text; empty when the result has
// no such column.
QString PgFieldText(const TDataSet &DataSet, const QString &sName);
// NULL, or no such column.
bool PgFieldIsNull(const TDataSet &DataSet, const QString &sName);
// A Boolean column read as the server writes it ("t", "true", "1").
bool PgFieldFlag(const TDataSet &DataSet, const QString &sName);

// A column default without the type cast the catalog adds ('a'::text gives
// 'a'); a "::" inside quotes or brackets does not count.
QString RemoveTypeCast(const QString &sDefault);
