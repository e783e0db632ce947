#include "db/connection/FieldTypeNames.h"

QString FieldTypeToTypeName(TFieldType FieldType)
{
    if (FieldType == ftSmallint)
        return QStringLiteral("(SmallInt)");
    if (FieldType < ftString || FieldType > ftSingle)
        return QStringLiteral("(Unknown)");
    return u'(' + FieldTypeEnumName(FieldType).mid(2) + u')';
}

TFieldType OleDbTypeToFieldType(int nOleDbType)
{
    if (nOleDbType >= 8192)
        return ftArray;
    switch (nOleDbType) {
    case 0: // empty
    case 13: // IUnknown
        return ftUnknown;
    case 2: // I2
    case 16: // I1
    case 17: // UI1
    case 18: // UI2
        return ftSmallint;
    case 3: // I4
    case 10: // error code
    case 19: // UI4
        return ftInteger;
    case 4: // R4
    case 5: // R8
    case 131: // numeric
    case 139: // varnumeric
        return ftFloat;
    case 6:
        return ftCurrency;
    case 7: // date
    case 64: // filetime
    case 135: // timestamp
        return ftDateTime;
    case 9:
        return ftIDispatch;
    case 11:
        return ftBoolean;
    case 12: // variant
    case 138: // propvariant
        return ftVariant;
    case 14: // decimal
        return ftBCD;
    case 20: // I8
    case 21: // UI8
        return ftLargeint;
    case 72:
        return ftGuid;
    case 128: // fixed-length binary
        return ftBytes;
    case 132: // user-defined
    case 204: // varbinary
    case 205: // long varbinary
        return ftBlob;
    case 133:
        return ftDate;
    case 134:
        return ftTime;
    case 136: // chapter
        return ftDataSet;
    case 201: // long varchar
        return ftMemo;
    default: // strings of every kind and anything unknown
        return ftString;
    }
}
