#pragma once

#include "core/FieldType.h"

#include <QString>

// Display name of a field type: "(String)", "(SmallInt)", "(WideMemo)" ... for
// every type from ftString to ftSingle, "(Unknown)" for any other.
QString FieldTypeToTypeName(TFieldType FieldType);

// The field type of an OLE DB data type code (DBTYPE_*), for procedure
// parameters whose type a catalog reports as a number. Codes with the array
// flag (8192 and above) give ftArray; unknown codes give ftString.
TFieldType OleDbTypeToFieldType(int nOleDbType);
