#pragma once

#include "core/FieldText.h"
#include "db/connection/DBVendorOp.h"
#include "settings/OptionTypes.h"
#include "sql/SqlDialect.h"

#include <QString>
#include <QStringList>

class TCsvIo;
class TExcelExporter;
class TEncoding;
class TField;
class TKqExConnection;
class TKqOption;

// The choices behind the SQL editor's result-set export and copy commands
// that need no window: proposed file names, the separator a file name asks
// for, the data set names of the XML and INSERT forms, the remembered
// encoding and the enabling of the grid's special-value items.
namespace SqlQueryExport {

// "dataset_name": the element or table name of a copy (and of a DbUnit file)
// when the query names no table.
extern const QString DefaultDataSetName;

// The name as a file name: backslash, slash, colon, asterisk, question mark,
// double quote, less-than, greater-than and vertical bar become "_", and
// leading dots are dropped so the name can neither climb nor hide.
QString SafeFileName(const QString &sName);
// SafeFileName of the title followed by sExt (".csv"); "Query" + sExt for an
// empty title (or one made only of dots).
QString ExportFileName(const QString &sTitle, const QString &sExt);

// Tab for a ".tsv" file (any case), else comma: the file chosen decides,
// not the command.
TFieldSeparater SeparatorOfFileName(const QString &sFileName);

// The first table after the first top-level FROM of the statement, with its
// schema when one is written before a dot; empty without FROM or when a
// derived table follows it.
QString GetFirstTable(const QString &sSql, TSqlQuoteRules Rules);

// The bare object name of a (possibly schema-qualified) table name through
// the connection's own name rules; the name as it stands without a
// connection.
QString ObjectNameOf(TKqExConnection *pConnection, const QString &sFullName);
// The data set name of the DbUnit and INSERT copies and of the DbUnit file:
// the first table of the statement without its schema, DefaultDataSetName
// when the statement names none. The file export names the set "DataSet"
// when there is no connection.
QString CopyDataSetName(TKqExConnection *pConnection, const QString &sSql);
QString DbUnitFileDataSetName(TKqExConnection *pConnection, const QString &sSql);

// The settings key shared by every import and export dialog, and the
// encoding remembered there: the index in the program's encoding list of the
// stored "EncodingName" (by name or display name), the default encoding's
// index when absent or unknown.
QString ExpImpKey();
int StoredEncodingIndex();
// The encoding at the index (the default one when the index fails) is stored
// as the choice and returned.
const TEncoding *StoreEncodingChoice(int nIndex);

// True for date, date-time and time-stamp fields.
bool IsDateField(const TField *pField);

// The special-value items of the grid pop-up for a connection's product.
struct TSpecialDateItems
{
    bool bZeroDateVisible = false;
    bool bZeroDateEnabled = false;
    bool bInfinityVisible = false;
    bool bInfinityEnabled = false;
};
// pConnection none hides the items; pFocused none disables them.
TSpecialDateItems SpecialDateItems(TKqExConnection *pConnection, bool bUsingZeroDate, const TField *pFocused);
// The date-time values the items write: MySQL's zero date and the two
// PostgreSQL infinities as the database layer keeps them.
inline constexpr double ZeroDateValue = -693593.0;
inline constexpr double InfinityValue = 9999999999.0;
inline constexpr double NegativeInfinityValue = 9999999998.0;

// The CSV writer set up from the export options: title row, quoting, NULL
// text, date and time forms, ISO 8601 separator, Boolean style and numeric
// scale; zero dates only on a MySQL connection with the zero-date option.
void ApplyCsvOptions(TCsvIo &Csv, const TKqOption &Option, TKqExConnection *pConnection, bool bNumericScale);

// The xlsx writer of the export commands: the grid's binary form, the
// options' font and colours and the NULL text, borders and a filter.
void SetupExcelExporter(TExcelExporter &Exporter, const TKqOption &Option, TBinaryExpressionMode BinaryMode,
    const TEncoding *pBinaryEncoding);
// Writes statements to a file, each followed by sLineBreak (breaks inside
// the values stay as they are), in the encoding with its byte-order mark;
// the file appears whole or not at all.
void WriteStatementFile(
    const QString &sFileName, const QStringList &ssLines, const TEncoding *pEncoding, const QString &sLineBreak);

} // namespace SqlQueryExport
