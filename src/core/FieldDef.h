#pragma once

#include "core/FieldType.h"

#include <QString>

// The description of one column as a provider or a caller declares it before a
// data set opens; each becomes one TField.
struct TFieldDef
{
    QString sName;
    TFieldType nDataType = ftUnknown;
    // Length of text and byte columns (0 = unbounded); for decimals the scale.
    int nSize = 0;
    // Total digits of decimal columns (0 = unknown).
    int nPrecision = 0;
    bool bRequired = false;
    bool bReadOnly = false;
    // The driver's sub-type number (geometry columns use 32001 to 32003).
    int nSubType = 0;
    // A date-time or time column the server keeps with its time zone; shown
    // with the local offset beside the value.
    bool bTimeZone = false;
};
