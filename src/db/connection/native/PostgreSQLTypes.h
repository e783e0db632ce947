#pragma once

#include "core/FieldDef.h"
#include "core/RecordLayout.h"
#include "db/connection/native/NativeBackend.h"

#include <QByteArray>
#include <QString>

#include <postgres_ext.h>


class TEncoding;
class TRowSink;

// The type map of the PostgreSQL backend and its conversions between the
// server's text forms and record values.

// What a row conversion needs of its connection: the encoding of its texts
// (null: UTF-8) and the money scale.
struct TPgConvert
{
    const TEncoding *pEncoding = nullptr;
    std::int32_t nMoneyScale = 1;
};

// The field of a result column from its type OID and modifier; a geometry
// sub-type (non-zero for PostGIS geometry and geography) makes it a geometry
// field.
TFieldDef PgColumnDef(Oid nType, int nTypeMod, int nGeometrySubType);
// The server's name of the built-in types the map knows; "geometry" and
// "geography" for those sub-types; empty otherwise.
QString PgTypeName(Oid nType, int nGeometrySubType);

// Stores one non-null value (the server's text form, nLength bytes) into
// field nField of the row being written (fields in order). Values that have no place in the field's kind
// (a NaN numeric, a date before year 1) are left NULL.
using TPgColumnReader = void (*)(const char *pText, int nLength, int nField, TRowSink &Buffer,
    const TPgConvert &Convert);
TPgColumnReader PgColumnReader(Oid nType, const TFieldDef &Def, bool bGeometry);
// The reader of a column the server sends in its binary form, where that
// form is cheaper for both sides (no digits to write and parse, no
// hexadecimal bytes) and stores the same as the text form does; null for the
// types read in their text form only. The date and time types need a server
// that counts time in integers.
TPgColumnReader PgBinaryColumnReader(Oid nType, const TFieldDef &Def);

// One parameter as sent: text form (or bytes in binary form for byte values),
// with the type OID the server should read it as: the OID of the value's
// field type for numbers, Booleans and dates, else 0 (the server infers it).
// Money goes as its decimal text, which the server reads in its own monetary
// format. Texts travel in pEncoding (null: UTF-8). Numbers are written in
// their shortest form that reads back to the same value.
struct TPgParamForm
{
    Oid nOid = 0;
    bool bBinary = false;
    bool bNull = false;
};
// A value to send, where it is held: its field type, its value, and its
// bytes (when not empty, instead of the value).
struct TPgParamRef
{
    TFieldType nType;
    const QVariant *pValue;
    const QByteArray *pBytes;
};
// How the value goes, without its bytes.
TPgParamForm PgParamForm(const TPgParamRef &Value);
// Appends the value's bytes to Out (nothing for NULL), so that a batch
// reuses its buffers from row to row.
TPgParamForm AppendPgParam(QByteArray &Out, const TPgParamRef &Value, const TEncoding *pEncoding);

struct TPgParamText : TPgParamForm
{
    QByteArray Bytes;
};
TPgParamText PgParamText(const TNativeParamValue &Value, const TEncoding *pEncoding);
