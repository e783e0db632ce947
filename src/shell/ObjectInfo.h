#pragma once

#include "db/connection/ConnectionProperties.h"
#include "db/connection/DBVendorOp.h"
#include "settings/OptionTypes.h"
#include "sql/SqlFormatter.h"

#include <QString>
#include <QStringList>

class TKqExConnection;
class TKqOption;

// The object-information pane's rules, without its widgets.

// The note above the source page: the generated source may differ from the
// original one, or (without a source) some objects show none.
QString ObjectSourceWarning(bool bHasSource);

// The copy of the property rows (name, value) from row nTop to nBottom
// (0-based) of a selection that begins in column nLeft and ends in column
// nRight (0 names, 1 values): the value alone when it begins in the value
// column, name, TAB and value when it spans both, the name alone otherwise;
// one line per row, trailing blanks and line breaks dropped.
QString ObjectPropertiesCopyText(
    const TConnectionPropertyList &Rows, int nTop, int nBottom, int nLeft, int nRight);

// The identifier quotes "整形" gives the source: under sfqoAuto brackets for
// SQL Server, back quotes for MySQL, else (also with no database) double
// quotes.
TSqlQuoteKind ObjectSourceQuoteKind(TSqlFormatQuoteOption Option, TDBVendorFamily Family);
// The formatter's options for the source of the connection's object (none:
// no database): the line-comment column always applies.
TSqlFormatOptions ObjectSourceFormatOptions(const TKqOption &Option, TKqExConnection *pConnection);

// The property rows of a database node: its driver connection's properties
// as "name=value" lines, never a secret. Raises "Not implement." for a
// provider that cannot describe itself.
QStringList ObjectDriverRows(TKqExConnection &Connection);
