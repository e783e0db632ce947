#include "core/FloatText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <system_error>

namespace {

// A finite, non-zero value as significant digits (no trailing zeros) and the
// decimal exponent of the first digit: value = d1.d2d3... * 10^nExponent.
struct TDigits
{
    bool bNegative = false;
    std::string sDigits;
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
        if (*p >= '0' && *p <= '9')
            d.sDigits.push_back(*p);
    }
    if (p < last)
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), last, d.nExponent);
    while (d.sDigits.size() > 1 && d.sDigits.back() == '0')
        d.sDigits.pop_back();
    return d;
}

template<typename T> TDigits SignificantDigits(T value, int nMaxDigits)
{
    char buf[64];
    const std::to_chars_result shortest = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    TDigits d = ParseScientific(buf, shortest.ptr);
    if (static_cast<int>(d.sDigits.size()) <= nMaxDigits)
        return d;
    const int n = std::snprintf(buf, sizeof buf, "%.*e", nMaxDigits - 1, static_cast<double>(value));
    return ParseScientific(buf, buf + n);
}

QString Layout(const TDigits &d, int nMaxDigits, QChar decimalSeparator)
{
    QString text;
    if (d.bNegative)
        text += u'-';
    const QString digits = QString::fromLatin1(d.sDigits.data(), static_cast<qsizetype>(d.sDigits.size()));
    const int e = d.nExponent;
    if (e + 1 <= nMaxDigits && e >= -5) {
        if (e < 0) {
            text += u'0';
            text += decimalSeparator;
            text += QString(-e - 1, u'0');
            text += digits;
        } else if (digits.size() <= e + 1) {
            text += digits;
            text += QString(e + 1 - digits.size(), u'0');
        } else {
            text += digits.left(e + 1);
            text += decimalSeparator;
            text += digits.mid(e + 1);
        }
        return text;
    }
    text += digits.left(1);
    if (digits.size() > 1) {
        text += decimalSeparator;
        text += digits.mid(1);
    }
    text += u'E';
    text += QString::number(e);
    return text;
}

template<typename T> QString GeneralText(T value, int nMaxDigits, QChar decimalSeparator)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (value == 0)
        return QStringLiteral("0");
    nMaxDigits = std::max(1, nMaxDigits);
    return Layout(SignificantDigits(value, nMaxDigits), nMaxDigits, decimalSeparator);
}

} // namespace

QString FloatToGeneralText(double value, int nMaxDigits, QChar decimalSeparator)
{
    return GeneralText(value, nMaxDigits, decimalSeparator);
}

QString FloatToGeneralText(float value, int nMaxDigits, QChar decimalSeparator)
{
    return GeneralText(value, nMaxDigits, decimalSeparator);
}
