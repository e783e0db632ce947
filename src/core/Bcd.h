#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringView>

#include <compare>

// An exact decimal number: a sign, a string of decimal digits and a scale (the
// number of those digits after the point). No value ever passes through binary
// floating point unless asked to (FromDouble, ToDouble), so text round-trips
// digit for digit and rounding works on the decimal digits (2.675 rounded to
// two places is 2.68).
class TBcd
{
public:
    TBcd() = default;

    // Reads "[+|-]digits[.digits][E[+|-]digits]" with blanks around; the
    // separator is "." or the one given. Raises EConvertError naming the text.
    static TBcd FromString(QStringView text, QChar decimalSeparator = u'.');
    static bool TryFromString(QStringView text, TBcd &result, QChar decimalSeparator = u'.');
    static TBcd FromInt64(qint64 value);
    // The shortest decimal text that reads back as the same double; NaN and
    // infinities raise EConvertError.
    static TBcd FromDouble(double value);

    bool IsNegative() const { return m_bNegative; }
    bool IsZero() const { return m_digits.isEmpty(); }
    // Digits after the point as stored (trailing zeros included: 1.50 has 2).
    int Scale() const { return m_nScale; }
    // Digits stored: those of the integer part (none for 0.x) plus Scale, at
    // least 1. 123.45 has 5, 0.05 has 2.
    int Precision() const;
    // Digits before the point, without leading zeros (0 for 0.x).
    int IntegerDigits() const;

    // Half away from zero. A negative scale rounds to tens, hundreds, ...
    TBcd RoundTo(int scale) const;
    // Rounds to at most this many significant digits (half away from zero),
    // never adding digits after the point.
    TBcd RoundToSignificant(int digits) const;
    TBcd TruncateTo(int scale) const;
    // The same value with Scale() changed: padded with zeros or rounded.
    TBcd WithScale(int scale) const;
    // Trailing zeros after the point removed.
    TBcd Normalized() const;

    // Plain text: sign, digits, point and exactly Scale() decimals; no exponent.
    QString ToString(QChar decimalSeparator = u'.') const;
    QByteArray ToLatin1() const;
    double ToDouble() const;
    // Rounded half away from zero; out of range raises EConvertError.
    qint64 ToInt64() const;

    TBcd operator-() const;
    TBcd Abs() const;
    friend TBcd operator+(const TBcd &a, const TBcd &b);
    friend TBcd operator-(const TBcd &a, const TBcd &b) { return a + -b; }
    friend TBcd operator*(const TBcd &a, const TBcd &b);
    // Quotient rounded half away from zero to the given scale; division by
    // zero raises EConvertError.
    static TBcd Divide(const TBcd &a, const TBcd &b, int scale);

    // Compares values, not representations: 1.5 == 1.50.
    friend std::strong_ordering operator<=>(const TBcd &a, const TBcd &b);
    friend bool operator==(const TBcd &a, const TBcd &b) { return (a <=> b) == 0; }

private:
    TBcd(bool negative, QByteArray digits, int scale);
    void Trim();

    bool m_bNegative = false;
    // ASCII digits, most significant first, no leading zeros; empty for zero.
    QByteArray m_digits;
    int m_nScale = 0;
};
