#pragma once

#include "core/DateTimeUtils.h"

#include <QByteArrayView>

#include <cstdint>

// Reading the text forms in which the servers send values ("-12", "1.5e3",
// "2024-01-05 12:34:56.789012"). All of them raise EConvertError naming the
// text when it does not read.

std::int64_t SqlTextToInt64(QByteArrayView text);
// Locale-free; "inf", "-inf" and "nan" included.
double SqlTextToDouble(QByteArrayView text);

enum class TSqlTemporalKind
{
    Date,
    Time,
    DateTime,
};

// "YYYY-MM-DD" for dates, "[-]H:MM:SS[.fraction]" for times (hours may pass
// 24: the value counts days then), and the two joined by a blank or "T" for
// date-times. Fractions are cut to milliseconds. A zero date (year, month or
// day 0) is 0001-01-01, kMinDateTime, the way the data layer holds MySQL's
// "0000-00-00".
TDateTime SqlTextToDateTime(QByteArrayView text, TSqlTemporalKind kind);
