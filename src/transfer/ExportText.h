#pragma once

#include "core/DateTimeUtils.h"
#include "core/FieldText.h"
#include "core/FieldType.h"

#include <QString>

#include <functional>

class TDataSet;
class TField;

// Value texts shared by the machine-read writers (JSON, INSERT, DbUnit).

// The whole value as the shared value-to-text form gives it for machine text:
// Base64 for binary values, "." as decimal separator, zero dates as
// 0000-00-00, Booleans as the field's own text.
QString MachineValueText(const TField &field);

// The text without its trailing blanks.
QString TrimRightBlanks(const QString &text);

// "yyyy-mm-dd", and "hh:nn:ss" with ".zzz" always or only when the
// milliseconds are not zero.
QString IsoDateText(TDateTime value);
QString IsoTimeText(TDateTime value, bool bAlwaysMilliseconds);

// The texts of the data set's visible fields, in field order, joined by
// the separator.
QString JoinVisibleFields(
    const TDataSet &dataSet, const std::function<QString(const TField &)> &text, QLatin1Char separator);
