/*
 * Turns a double or float into the shortest decimal text that fits a digit limit and appends it to
 * a QString. The public functions all go through AppendGeneralText, which writes zero and the
 * non-finite values itself and hands other values to SignificantDigits and then Layout. Digits and
 * exponent are settled before the layout, so the choice between fixed and scientific notation is
 * made on the rounded value.
 */
#include "core/FloatText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace {

// A finite, non-zero value as significant digits (no trailing zeros) and the
// decimal exponent of the first digit: value = d1.d2d3... * 10^nExponent.
struct TDigits
{
    bool bNegative = false;
    char digits[64] = {};
    int nDigits = 0;
    int nExponent = 0;
};

// Splits scientific text "-d.ddde+XX" as written by to_chars or printf.
TDigits ParseScientific(const char *first, const char *last)
{
    TDigits d;
    const char *p = first;
    if (p < last && *p == '-') {
        d.bNegative = true;
        ++p;
    }
    for (; p < last && *p != 'e' && *p != 'E'; ++p) {
        if (*p >= '0' && *p <= '9' && d.nDigits < static_cast<int>(sizeof d.digits))
            d.digits[d.nDigits++] = *p;
    }
    // from_chars takes a minus sign but no plus, so the plus of "e+03" is stepped over first.
    if (p < last)
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), last, d.nExponent);
    while (d.nDigits > 1 && d.digits[d.nDigits - 1] == '0')
        --d.nDigits;
    return d;
}

template<typename T> TDigits SignificantDigits(T value, int nMaxDigits)
{
    char buf[64];
    const std::to_chars_result shortest = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    TDigits d = ParseScientific(buf, shortest.ptr);
    if (d.nDigits <= nMaxDigits)
        return d;
    // At 3 digits 1234.5 becomes "1.23e+03", and 9.996 becomes "1.00e+01", where the carry has
    // already moved the exponent. Shortest text has at most 17 digits, so this line runs only for
    // smaller limits and buf is long enough.
    const int n = std::snprintf(buf, sizeof buf, "%.*e", nMaxDigits - 1, static_cast<double>(value));
    return ParseScientific(buf, buf + n);
}

void AppendZeros(QString &out, int count)
{
    for (int k = 0; k < count; ++k)
        out += u'0';
}

void Layout(QString &out, const TDigits &d, int nMaxDigits, QChar decimalSeparator)
{
    if (d.bNegative)
        out += u'-';
    const QLatin1StringView digits(d.digits, d.nDigits);
    const int e = d.nExponent;
    // e + 1 is the count of integer digits. The lower bound -5 is 0.00001: "0", the separator,
    // four zeros, then the digits.
    if (e + 1 <= nMaxDigits && e >= -5) {
        if (e < 0) {
            out += u'0';
            out += decimalSeparator;
            AppendZeros(out, -e - 1);
            out += digits;
        } else if (d.nDigits <= e + 1) {
            // Digits that stop before the units place are filled up: "15" with exponent 3 gives
            // 1500.
            out += digits;
            AppendZeros(out, e + 1 - d.nDigits);
        } else {
            // "1234" with exponent 2 is cut after e + 1 = 3 digits and gives 123.4.
            out += digits.left(e + 1);
            out += decimalSeparator;
            out += digits.mid(e + 1);
        }
        return;
    }
    out += digits.left(1);
    if (d.nDigits > 1) {
        out += decimalSeparator;
        out += digits.mid(1);
    }
    out += u'E';
    char exponent[16];
    const std::to_chars_result end = std::to_chars(exponent, exponent + sizeof exponent, e);
    out += QLatin1StringView(exponent, end.ptr - exponent);
}

template<typename T> void AppendGeneralText(QString &out, T value, int nMaxDigits, QChar decimalSeparator)
{
    if (std::isnan(value))
        out += QLatin1StringView("NaN");
    else if (std::isinf(value))
        out += value > 0 ? QLatin1StringView("Infinity") : QLatin1StringView("-Infinity");
    else if (value == 0)
        out += u'0';
    else
        Layout(out, SignificantDigits(value, std::max(1, nMaxDigits)), std::max(1, nMaxDigits), decimalSeparator);
}

} // namespace

QString FloatToGeneralText(double value, int nMaxDigits, QChar decimalSeparator)
{
    QString text;
    AppendGeneralText(text, value, nMaxDigits, decimalSeparator);
    return text;
}

QString FloatToGeneralText(float value, int nMaxDigits, QChar decimalSeparator)
{
    QString text;
    AppendGeneralText(text, value, nMaxDigits, decimalSeparator);
    return text;
}

void AppendFloatGeneralText(QString &out, double value, int nMaxDigits, QChar decimalSeparator)
{
    AppendGeneralText(out, value, nMaxDigits, decimalSeparator);
}

void AppendFloatGeneralText(QString &out, float value, int nMaxDigits, QChar decimalSeparator)
{
    AppendGeneralText(out, value, nMaxDigits, decimalSeparator);
}
