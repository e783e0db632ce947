#pragma once

#include <QChar>
#include <QString>

// The general number format: the shortest text of a value with at most
// nMaxDigits significant digits, no trailing zeros, a decimal point only when
// needed. Fixed notation while the integer part has at most nMaxDigits digits
// and the magnitude is at least 0.00001, otherwise scientific ("1.5E-6",
// "1E20"). When the shortest text that reads back to the same value fits in
// nMaxDigits digits that text is used, otherwise the value is rounded to
// nMaxDigits digits. Not-a-number gives "NaN", infinities "Infinity" and
// "-Infinity"; negative zero gives "0".
QString FloatToGeneralText(double value, int nMaxDigits, QChar decimalSeparator = u'.');
// The same for a single-precision value, whose shortest round-trip text is
// taken from the float itself (0.1f gives "0.1", not its double expansion).
QString FloatToGeneralText(float value, int nMaxDigits, QChar decimalSeparator = u'.');

// The same texts appended to out, for writers of many values.
void AppendFloatGeneralText(QString &out, double value, int nMaxDigits, QChar decimalSeparator = u'.');
void AppendFloatGeneralText(QString &out, float value, int nMaxDigits, QChar decimalSeparator = u'.');

// Digit limits: enough for every value of the type to read back unchanged.
inline constexpr int kRoundTripDigitsDouble = 17;
inline constexpr int kRoundTripDigitsSingle = 9;
