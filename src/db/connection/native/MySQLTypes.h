#pragma once

#include "core/FieldDef.h"
#include "core/ProviderCursor.h"
#include "core/RecordLayout.h"

#include <mysql.h>

#include <QByteArrayView>

// How the MySQL backend reads one result column. Values arrive as text (the
// text protocol, or the binary protocol converted to text by the client
// library), in the connection's character set; binary columns as raw bytes.
enum class TMySqlConversion : std::uint8_t
{
    Integer,
    // BIT(n): the raw bytes as one big-endian unsigned number.
    Bit,
    Float,
    Decimal,
    Date,
    Time,
    DateTime,
    Text,
    Bytes,
};

struct TMySqlColumn
{
    TFieldDef Def;
    TValueKind Kind = TValueKind::Text;
    TMySqlConversion Conversion = TMySqlConversion::Text;
};

// The field of a result column. bUnicode picks the wide string types; with
// bTextAsString, TEXT columns are strings instead of memos. A geometry column
// is a blob with the MySQL geometry sub-type (its bytes: a 4-byte SRID, then
// WKB); BIGINT UNSIGNED is an exact decimal so values above 2^63 stay right.
TMySqlColumn MySqlColumn(const MYSQL_FIELD &field, bool bUnicode, bool bTextAsString);

// The column's type as the server would write it in lower case ("int",
// "varchar", "text", "blob", "geometry"), for the provider's type hook.
QString MySqlTypeName(const MYSQL_FIELD &field);

// Stores one non-NULL value of the column into the row being written
// (fields in order); text must already be UTF-8. A zero date ("0000-00-00", or a month or day of 0) becomes
// 0001-01-01, the zero date of the data layer. Raises EConvertError for a
// value that does not read as the column's type.
void StoreMySqlValue(TRowSink &Record, int nField, const TMySqlColumn &Column, QByteArrayView Value);
