#pragma once

#include "core/DateTimeUtils.h"
#include "core/FieldDef.h"
#include "core/RecordLayout.h"

#include <ibase.h>

class TEncoding;

// How the Firebird backend reads one result column from its XSQLVAR.
struct TFbColumn
{
    TFieldDef Def;
    TValueKind Kind = TValueKind::Text;
    // The XSQLVAR type without its NULL bit, and its scale.
    short nSqlType = 0;
    short nScale = 0;
    // Characters of a CHAR column: its bytes carry padding up to the
    // connection character set's widest character, cut back to this length.
    int nCharLength = 0;
};

// Firebird character set ids the backend needs to know.
inline constexpr short kFbCharsetNone = 0;
inline constexpr short kFbCharsetOctets = 1;
inline constexpr short kFbCharsetUnicodeFss = 3;
inline constexpr short kFbCharsetUtf8 = 4;

// The field of a result column. Scaled integers are exact decimals; OCTETS
// text is bytes; text blobs are memos (wide when bUnicode). The column name is
// its alias.
TFbColumn FirebirdColumn(const XSQLVAR &var, bool bUnicode);

// The column's type as Firebird names it ("INTEGER", "VARCHAR", "BLOB SUB_TYPE
// TEXT"), for the provider's type hook.
QString FirebirdTypeName(const XSQLVAR &var);

// Stores one non-NULL value of the column (every type but blobs) from
// var.sqldata into the record. pTextEncoding decodes text that is not UTF-8
// (null: the bytes are UTF-8 already).
void StoreFirebirdValue(
    TRecordBuffer &Record, int nField, const TFbColumn &Column, const XSQLVAR &var, const TEncoding *pTextEncoding);

// ISC dates count days from 1858-11-17 and times in 1/10000 seconds.
TDateTime FirebirdDateToDateTime(ISC_DATE date);
double FirebirdTimeToDays(ISC_TIME time);
ISC_DATE DateTimeToFirebirdDate(double value);
ISC_TIME DateTimeToFirebirdTime(double value);

// An integer with nScale decimal places (nScale <= 0) as plain decimal text.
QByteArray ScaledIntegerText(qint64 value, int nScale);
