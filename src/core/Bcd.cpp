/*
 * Implements exact decimal arithmetic on strings of ASCII digits. The file-local magnitude helpers
 * work on unsigned integers without leading zeros, an empty string standing for zero, and know
 * nothing of signs or points. The TBcd methods align scales, choose the sign, call a helper and
 * pass the outcome to the private constructor, whose Trim restores the canonical form. Division
 * and conversion to an integer both finish through RoundTo, so they share its half-away-from-zero
 * rule. Parsing and conversion failures surface as EConvertError, except in TryFromString, which
 * returns false.
 */
#include "core/Bcd.h"

#include "core/VelqError.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Exponents beyond this would make absurdly long digit strings from a short text.
constexpr int kMaxExponent = 4096;

// "007" becomes "7" and "000" becomes the empty string, the form the other helpers expect for
// zero.
QByteArray StripLeadingZeros(QByteArray digits)
{
    qsizetype i = 0;
    while (i < digits.size() && digits[i] == '0')
        ++i;
    return digits.mid(i);
}

// Length decides first, which is right only while neither side has leading zeros; for equal
// lengths the byte order of ASCII digits is their numeric order.
int CompareMagnitude(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int c = std::memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size()));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The result starts one digit longer than the longer operand to hold a last carry: "95" + "7"
// gives 2 carry 1, 0 carry 1, then 1, so "102". A shorter operand counts as zero once its index
// falls below 0.
QByteArray AddMagnitude(const QByteArray &a, const QByteArray &b)
{
    QByteArray out(std::max(a.size(), b.size()) + 1, '0');
    int carry = 0;
    qsizetype ia = a.size() - 1;
    qsizetype ib = b.size() - 1;
    for (qsizetype o = out.size() - 1; o >= 0; --o, --ia, --ib) {
        const int sum = (ia >= 0 ? a[ia] - '0' : 0) + (ib >= 0 ? b[ib] - '0' : 0) + carry;
        out[o] = static_cast<char>('0' + sum % 10);
        carry = sum / 10;
    }
    return StripLeadingZeros(out);
}

// a - b for a >= b.
QByteArray SubtractMagnitude(const QByteArray &a, const QByteArray &b)
{
    // Works from the last digit with a borrow: "102" - "7" gives 5, 9 and 0, and the leading zero
    // is stripped to leave "95". With a < b the final borrow would be lost, so callers compare
    // first.
    QByteArray out = a;
    int borrow = 0;
    qsizetype ib = b.size() - 1;
    for (qsizetype o = out.size() - 1; o >= 0; --o, --ib) {
        int d = (a[o] - '0') - (ib >= 0 ? b[ib] - '0' : 0) - borrow;
        borrow = d < 0 ? 1 : 0;
        if (d < 0)
            d += 10;
        out[o] = static_cast<char>('0' + d);
    }
    return StripLeadingZeros(out);
}

// Schoolbook multiplication that sums all digit products by place before carrying. For "12" x "34"
// the cells hold 0, 3, 10, 8, and carrying turns them into 0, 4, 0, 8, so the result is "408".
QByteArray MultiplyMagnitude(const QByteArray &a, const QByteArray &b)
{
    // Zero has no digits; with two empty operands acc.size() - 1 below would wrap around.
    if (a.isEmpty() || b.isEmpty())
        return {};
    std::vector<int> acc(static_cast<size_t>(a.size() + b.size()), 0);
    for (qsizetype i = a.size() - 1; i >= 0; --i)
        for (qsizetype j = b.size() - 1; j >= 0; --j)
            acc[static_cast<size_t>(i + j + 1)] += (a[i] - '0') * (b[j] - '0');
    // Carries run from the last place to the first. The first cell needs no carry out, because a
    // product never has more digits than both factors together.
    for (size_t k = acc.size() - 1; k > 0; --k) {
        acc[k - 1] += acc[k] / 10;
        acc[k] %= 10;
    }
    QByteArray out(static_cast<qsizetype>(acc.size()), '0');
    for (size_t k = 0; k < acc.size(); ++k)
        out[static_cast<qsizetype>(k)] = static_cast<char>('0' + acc[k]);
    return StripLeadingZeros(out);
}

// floor(n / d) for d > 0, by long division.
QByteArray DivideMagnitude(const QByteArray &n, const QByteArray &d)
{
    // Brings down one digit at a time: 100 / 8 yields quotient digits 0, 1, 2, stripped to "12".
    // The remainder is below d before each step, so q never exceeds 9. A zero divisor would keep
    // the inner loop running forever, which is why Divide rejects it beforehand.
    QByteArray quotient;
    QByteArray remainder;
    for (const char digit : n) {
        remainder = StripLeadingZeros(remainder + digit);
        int q = 0;
        while (CompareMagnitude(remainder, d) >= 0) {
            remainder = SubtractMagnitude(remainder, d);
            ++q;
        }
        quotient += static_cast<char>('0' + q);
    }
    return StripLeadingZeros(quotient);
}

// Also works on zero: the empty string becomes "1", which RoundTo needs when 0.6 rounds up to 1.
QByteArray IncrementMagnitude(const QByteArray &a)
{
    return AddMagnitude(a, QByteArrayLiteral("1"));
}

} // namespace

// The digits may arrive with leading zeros and zero may arrive with a minus sign; Trim settles
// both, so callers need not care.
TBcd::TBcd(bool negative, QByteArray digits, int scale)
    : m_bNegative(negative)
    , m_digits(std::move(digits))
    , m_nScale(scale)
{
    Trim();
}

// Clears the sign of zero, so there is no negative zero and the comparison can rely on signs alone
// when they differ. The scale stays: 0.00 remains a zero with two decimals.
void TBcd::Trim()
{
    m_digits = StripLeadingZeros(m_digits);
    if (m_digits.isEmpty())
        m_bNegative = false;
}

// The result is assigned only at the very end, so a failed parse leaves the caller's value
// untouched.
bool TBcd::TryFromString(QStringView text, TBcd &result, QChar decimalSeparator)
{
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        negative = t[i] == u'-';
        ++i;
    }
    QByteArray digits;
    int fraction = 0;
    bool any = false;
    // QChar::isDigit also accepts digits of other scripts, whose low byte is no ASCII digit; the
    // limit of 128 keeps them out.
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
        digits += static_cast<char>(t[i].unicode());
        any = true;
        ++i;
    }
    // The point is accepted beside the given separator, so with a comma both "1,5" and "1.5" are
    // read. Grouping separators are not supported.
    if (i < t.size() && (t[i] == decimalSeparator || t[i] == u'.')) {
        ++i;
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
            digits += static_cast<char>(t[i].unicode());
            ++fraction;
            any = true;
            ++i;
        }
    }
    // Rejects empty text, a lone sign and a lone point, while ".5" and "5." pass.
    if (!any)
        return false;
    int exponent = 0;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        bool expNegative = false;
        if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
            expNegative = t[i] == u'-';
            ++i;
        }
        const qsizetype start = i;
        // Reading stops as soon as the exponent exceeds the limit, so a long run of digits cannot
        // overflow the int.
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128 && exponent <= kMaxExponent) {
            exponent = exponent * 10 + (t[i].unicode() - '0');
            ++i;
        }
        if (i == start || exponent > kMaxExponent)
            return false;
        if (expNegative)
            exponent = -exponent;
    }
    // Whatever is left over after the number makes the whole text invalid.
    if (i != t.size())
        return false;
    // The exponent moves the point: "1.25E1" has digits 125 and scale 2 - 1 = 1, hence 12.5. For
    // "1.5E3" the scale would be -2, so two zeros are appended, giving 1500 with scale 0.
    int scale = fraction - exponent;
    if (scale < 0) {
        digits += QByteArray(-scale, '0');
        scale = 0;
    }
    result = TBcd(negative, digits, scale);
    return true;
}

TBcd TBcd::FromString(QStringView text, QChar decimalSeparator)
{
    TBcd result;
    if (!TryFromString(text, result, decimalSeparator))
        throw EConvertError(QStringLiteral("'%1' is not a valid decimal number").arg(text));
    return result;
}

TBcd TBcd::FromInt64(qint64 value)
{
    const bool negative = value < 0;
    // Through unsigned so that the smallest value keeps its digits.
    const quint64 magnitude = negative ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value);
    return TBcd(negative, QByteArray::number(magnitude), 0);
}

TBcd TBcd::FromDouble(double value)
{
    if (!std::isfinite(value))
        throw EConvertError(QStringLiteral("'%1' is not a valid decimal number").arg(value));
    // The 'g' format may produce an exponent such as "1e+20", which FromString reads; a double's
    // exponents stay far inside kMaxExponent.
    return FromString(QString::number(value, 'g', QLocale::FloatingPointShortest));
}

// 0.05 is stored as "5" with scale 2, so the difference is -1 and is raised to 0.
int TBcd::IntegerDigits() const
{
    return std::max(0, static_cast<int>(m_digits.size()) - m_nScale);
}

int TBcd::Precision() const
{
    return std::max(1, IntegerDigits() + m_nScale);
}

// Cuts the digit string and looks only at the first dropped digit. 2.675 to two places keeps
// "267", sees 5 and becomes 2.68; 1250 to scale -2 keeps "12", rounds up to "13" and is refilled
// to 1300.
TBcd TBcd::RoundTo(int scale) const
{
    if (scale >= m_nScale)
        return *this;
    const qsizetype drop = m_nScale - scale;
    const qsizetype keepCount = m_digits.size() - drop;
    QByteArray kept;
    bool up = false;
    // A count of 0 still has a digit to look at, so 0.6 rounds to 1. A negative count means the
    // first dropped place is an unstored zero, as for 0.04 to scale 0, and the result is zero.
    if (keepCount >= 0) {
        kept = m_digits.left(keepCount);
        up = keepCount < m_digits.size() && m_digits[keepCount] >= '5';
    }
    if (up)
        kept = IncrementMagnitude(kept);
    if (scale < 0 && !kept.isEmpty())
        kept += QByteArray(-scale, '0');
    return TBcd(m_bNegative, kept, std::max(scale, 0));
}

TBcd TBcd::RoundToSignificant(int digits) const
{
    const int significant = static_cast<int>(m_digits.size());
    if (digits <= 0 || significant <= digits)
        return *this;
    // Drops the surplus digits by lowering the scale: 123.45 to three digits uses scale 2 - 2 = 0
    // and gives 123, while 12345 to two uses scale -3 and gives 12000.
    return RoundTo(m_nScale - (significant - digits));
}

TBcd TBcd::TruncateTo(int scale) const
{
    // Unlike RoundTo, a negative scale yields zero here.
    if (scale >= m_nScale || scale < 0)
        return scale < 0 ? TBcd() : *this;
    const qsizetype keepCount = m_digits.size() - (m_nScale - scale);
    return TBcd(m_bNegative, keepCount > 0 ? m_digits.left(keepCount) : QByteArray(), scale);
}

TBcd TBcd::WithScale(int scale) const
{
    scale = std::max(scale, 0);
    if (scale < m_nScale)
        return RoundTo(scale);
    if (m_digits.isEmpty())
        return TBcd(false, {}, scale);
    return TBcd(m_bNegative, m_digits + QByteArray(scale - m_nScale, '0'), scale);
}

TBcd TBcd::Normalized() const
{
    qsizetype zeros = 0;
    // Stops at the point, so 1.500 becomes 1.5 and 100.0 becomes 100, but 1200 keeps its zeros.
    while (zeros < m_nScale && zeros < m_digits.size() && m_digits[m_digits.size() - 1 - zeros] == '0')
        ++zeros;
    if (m_digits.isEmpty())
        return TBcd();
    return TBcd(m_bNegative, m_digits.left(m_digits.size() - zeros), m_nScale - static_cast<int>(zeros));
}

QByteArray TBcd::ToLatin1() const
{
    // Pads to at least one digit before the point: "5" with scale 2 becomes "005", then "0.05".
    // The sign goes on last, so it does not count as a digit in the padding.
    QByteArray digits = m_digits;
    if (digits.size() < m_nScale + 1)
        digits.prepend(QByteArray(m_nScale + 1 - digits.size(), '0'));
    if (m_nScale > 0)
        digits.insert(digits.size() - m_nScale, '.');
    if (m_bNegative)
        digits.prepend('-');
    return digits;
}

QString TBcd::ToString(QChar decimalSeparator) const
{
    QString text = QString::fromLatin1(ToLatin1());
    // The point is located from the end, so a leading minus sign does not matter.
    if (decimalSeparator != u'.' && m_nScale > 0)
        text[text.size() - m_nScale - 1] = decimalSeparator;
    return text;
}

double TBcd::ToDouble() const
{
    return ToLatin1().toDouble();
}

qint64 TBcd::ToInt64() const
{
    const TBcd whole = RoundTo(0);
    bool ok = true;
    // Checks the range after rounding, while the error message quotes the unrounded value.
    const qint64 value = whole.IsZero() ? 0 : whole.ToLatin1().toLongLong(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is out of the 64-bit integer range").arg(ToString()));
    return value;
}

TBcd TBcd::operator-() const
{
    return TBcd(!m_bNegative, m_digits, m_nScale);
}

TBcd TBcd::Abs() const
{
    return TBcd(false, m_digits, m_nScale);
}

TBcd operator+(const TBcd &a, const TBcd &b)
{
    const int scale = std::max(a.m_nScale, b.m_nScale);
    // Brings both operands to the larger scale: 1.5 + 0.25 adds "150" and "25" to "175", which is
    // 1.75. Zero must stay empty, since padded to "00" it would count as longer than "1" in
    // CompareMagnitude.
    const QByteArray da = a.m_digits.isEmpty() ? QByteArray() : a.m_digits + QByteArray(scale - a.m_nScale, '0');
    const QByteArray db = b.m_digits.isEmpty() ? QByteArray() : b.m_digits + QByteArray(scale - b.m_nScale, '0');
    if (a.m_bNegative == b.m_bNegative)
        return TBcd(a.m_bNegative, AddMagnitude(da, db), scale);
    // With unlike signs the smaller magnitude is taken from the larger, whose sign wins: 1 - 1.5
    // computes 15 - 10 = 5 with scale 1, so -0.5.
    if (CompareMagnitude(da, db) >= 0)
        return TBcd(a.m_bNegative, SubtractMagnitude(da, db), scale);
    return TBcd(b.m_bNegative, SubtractMagnitude(db, da), scale);
}

TBcd operator*(const TBcd &a, const TBcd &b)
{
    // The scales add up and nothing is rounded: 1.5 x 0.25 is 15 x 25 = 375 with scale 3, so
    // 0.375.
    return TBcd(a.m_bNegative != b.m_bNegative, MultiplyMagnitude(a.m_digits, b.m_digits), a.m_nScale + b.m_nScale);
}

TBcd TBcd::Divide(const TBcd &a, const TBcd &b, int scale)
{
    if (b.IsZero())
        throw EConvertError(QStringLiteral("Decimal division by zero"));
    scale = std::max(scale, 0);
    // a/b * 10^(scale+1) = A * 10^e / B with e below; one extra digit to round.
    const int e = scale + 1 + b.m_nScale - a.m_nScale;
    QByteArray n = a.m_digits;
    QByteArray d = b.m_digits;
    // A negative power of ten lengthens the divisor instead, so no digits of the dividend are cut
    // away beforehand.
    if (e >= 0)
        n += QByteArray(e, '0');
    else
        d += QByteArray(-e, '0');
    // One truncated extra digit is enough, because RoundTo looks at the next digit alone: 2 / 3 to
    // two places gives 2000 / 3 = 666, that is 0.666, then 0.67.
    const TBcd extra(a.m_bNegative != b.m_bNegative, DivideMagnitude(n, d), scale + 1);
    return extra.RoundTo(scale);
}

std::strong_ordering operator<=>(const TBcd &a, const TBcd &b)
{
    if (a.m_bNegative != b.m_bNegative)
        return a.m_bNegative ? std::strong_ordering::less : std::strong_ordering::greater;
    // Between two negatives the smaller magnitude is the greater value: for -1.5 and -2 the
    // difference 2 - 1.5 is positive, so -1.5 is greater.
    const TBcd diff = a.m_bNegative ? b.Abs() - a.Abs() : a - b;
    if (diff.IsZero())
        return std::strong_ordering::equal;
    return diff.IsNegative() ? std::strong_ordering::less : std::strong_ordering::greater;
}
