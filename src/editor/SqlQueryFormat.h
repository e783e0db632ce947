#pragma once

#include "settings/OptionTypes.h"
#include "sql/SqlFormatOptions.h"
#include "sql/SqlFormatter.h"

#include <QString>

class TKqExConnection;
struct TKqOption;

// The SQL editor's two formatting commands without the window: the user's
// format options mapped onto the formatter's, with the rules of the target
// connection (none: no connection chosen).

// The identifier quotes of the multi-line layout: by the connection's
// opening quote character under sfqoAuto (double quotes without one).
TSqlQuoteKind SqlFormatQuoteKind(TSqlFormatQuoteOption Option, TKqExConnection *pConnection);
// The identifier quotes of the one-line layout: under sfqoAuto brackets for
// the SQL Server family, back quotes for the MySQL family, else double quotes.
TSqlQuoteKind SqlFormatOneLineQuoteKind(TSqlFormatQuoteOption Option, TKqExConnection *pConnection);
// The quoting rules the formatter must respect to keep strings whole.
TSqlQuoteRules SqlFormatQuoteRules(TKqExConnection *pConnection);

TSqlFormatOptions SqlFormatOptionsOf(const TKqOption &Option, TKqExConnection *pConnection);
// The multi-line layout of a text.
QString FormatSqlWithOptions(const QString &sSql, const TKqOption &Option, TKqExConnection *pConnection);
// The whole text on one line per statement.
QString FormatSqlOneLineWithOptions(const QString &sSql, const TKqOption &Option, TKqExConnection *pConnection);

// "%.3f秒  SQL整形..." for the status bar, with the seconds taken.
QString SqlFormatStatusText(qint64 nMilliSeconds);
