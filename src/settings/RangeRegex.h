#pragma once

#include <QString>

// A regular expression (without anchors) matching exactly the decimal
// integers from nMin to nMax; with bLeadingZeros each alternative allows
// leading zeros. (1, 10, true) gives "0*[1-9]|0*10". A range running
// backwards raises EConvertError.
QString RangeToRegex(qint64 nMin, qint64 nMax, bool bLeadingZeros);
