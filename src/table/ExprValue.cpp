/*
 * Implements the values of filter expressions and the operators that work on them. Apart from
 * modulo and power, which convert directly, a two-operand operator asks CommonKind how to take its
 * operands, converts both to that kind and wraps the result in a new value. Arithmetic holds this
 * path for add, subtract and multiply, and Logical for AND and OR; cases with rules of their own
 * are taken out before. Unreadable text, a zero divisor and currency overflow end in
 * EConvertError, whereas integer arithmetic wraps around.
 */
#include "table/ExprValue.h"

#include "core/FloatText.h"
#include "core/FormatSettings.h"
#include "core/VelqError.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// CurrencyText pads the fraction to four digits to match this scale, so the two must change
// together.
constexpr qint64 kCurrencyScale = 10000;

// The kind both operands of a binary operation are taken as.
enum class TCommonKind
{
    DateTime,
    Currency,
    Double,
    String,
    Boolean,
    Integer,
};

bool IsKind(const TExprValue &v, TExprValueKind kind)
{
    return v.Kind() == kind;
}

// Numbers take part in bitwise NOT, AND and OR, truncated to integers.
bool IsNumber(const TExprValue &v)
{
    return IsKind(v, TExprValueKind::Integer) || IsKind(v, TExprValueKind::Boolean) || IsKind(v, TExprValueKind::Double)
        || IsKind(v, TExprValueKind::Currency);
}

// The order of the tests is the order of precedence, so moving one changes the language. Integer 2
// with text "10" gives Double, two texts give String, and a Boolean with an Integer falls through
// to Integer.
TCommonKind CommonKind(const TExprValue &a, const TExprValue &b)
{
    const auto either = [&](TExprValueKind k) {
        return IsKind(a, k) || IsKind(b, k);
    };
    if (either(TExprValueKind::DateTime))
        return TCommonKind::DateTime;
    if (either(TExprValueKind::Currency))
        return TCommonKind::Currency;
    const bool aStr = IsKind(a, TExprValueKind::String);
    const bool bStr = IsKind(b, TExprValueKind::String);
    if (either(TExprValueKind::Double) || (aStr && IsKind(b, TExprValueKind::Integer))
        || (bStr && IsKind(a, TExprValueKind::Integer)))
        return TCommonKind::Double;
    if (aStr && bStr)
        return TCommonKind::String;
    if (IsKind(a, TExprValueKind::Boolean) && IsKind(b, TExprValueKind::Boolean))
        return TCommonKind::Boolean;
    // Text paired with a number has already been taken as Double or Currency, so the partner left
    // for a text here is a Boolean.
    if (aStr || bStr)
        return TCommonKind::Boolean;
    return TCommonKind::Integer;
}

[[noreturn]] void RaiseConvert(const QString &text, const char *what)
{
    // Both arguments go into one arg() call, which replaces the markers in a single pass; a "%2"
    // inside the user's text therefore stays as it is.
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
}

[[noreturn]] void RaiseDivisionByZero()
{
    throw EConvertError(QStringLiteral("Division by zero"));
}

[[noreturn]] void RaiseOverflow()
{
    throw EConvertError(QStringLiteral("Arithmetic overflow"));
}

// Signed overflow is undefined in C++, so the sum is formed in unsigned arithmetic, which wraps
// modulo 2^64: the largest qint64 plus 1 gives the smallest. WrapSub and WrapMul work the same
// way.
qint64 WrapAdd(qint64 a, qint64 b)
{
    return static_cast<qint64>(static_cast<quint64>(a) + static_cast<quint64>(b));
}

qint64 WrapSub(qint64 a, qint64 b)
{
    return static_cast<qint64>(static_cast<quint64>(a) - static_cast<quint64>(b));
}

qint64 WrapMul(qint64 a, qint64 b)
{
    return static_cast<qint64>(static_cast<quint64>(a) * static_cast<quint64>(b));
}

// Takes the exact 128-bit result, so the range is tested before anything is lost by narrowing.
qint64 CheckedCurrency(__int128 v)
{
    if (v > std::numeric_limits<qint64>::max() || v < std::numeric_limits<qint64>::min())
        RaiseOverflow();
    return static_cast<qint64>(v);
}

// Rounding takes halves away from zero (2.5 to 3, -2.5 to -3), otherwise the fraction is dropped
// (-2.7 to -2). The range test must precede the cast, which is undefined for values that do not
// fit; NaN and infinities raise as well.
qint64 DoubleToInt64(double d, bool bRound)
{
    const double r = bRound ? std::round(d) : std::trunc(d);
    // 2^63 is exactly representable; anything at or past it does not fit.
    if (!std::isfinite(r) || r >= 9223372036854775808.0 || r < -9223372036854775808.0)
        RaiseOverflow();
    return static_cast<qint64>(r);
}

QString CurrencyText(qint64 units)
{
    const bool negative = units < 0;
    // Negating in unsigned arithmetic also works for the smallest qint64, whose magnitude has no
    // signed counterpart.
    const quint64 magnitude = negative ? 0 - static_cast<quint64>(units) : static_cast<quint64>(units);
    QString s = QString::number(magnitude / kCurrencyScale);
    quint64 frac = magnitude % kCurrencyScale;
    if (frac != 0) {
        // The padding keeps the leading zeros of the fraction: 50 units give "0050", then "005"
        // and so "0.005". The loop below ends because a nonzero fraction has a digit other than
        // zero.
        QString digits = QString::number(frac).rightJustified(4, u'0');
        while (digits.endsWith(u'0'))
            digits.chop(1);
        s += u'.' + digits;
    }
    return negative ? u'-' + s : s;
}

// Text or day numbers on either side; the result of + and - stays a date-time
// unless both sides were date-times and are subtracted.
TExprValue DateTimeResult(double value)
{
    return TExprValue::FromDateTime(value);
}

// Applies the one of the three functions that fits the common kind. String operands are read as
// numbers here, so "2" * "3" gives the double 6; ExprAdd has to take out two texts beforehand to
// join them.
template<typename IntOp, typename CurOp, typename DblOp>
TExprValue Arithmetic(const TExprValue &a, const TExprValue &b, IntOp intOp, CurOp curOp, DblOp dblOp)
{
    switch (CommonKind(a, b)) {
    case TCommonKind::Currency:
        return TExprValue::FromCurrencyUnits(curOp(a.ToCurrencyUnits(), b.ToCurrencyUnits()));
    case TCommonKind::Double:
    case TCommonKind::String:
        return TExprValue::FromDouble(dblOp(a.ToDouble(), b.ToDouble()));
    case TCommonKind::Boolean:
        return TExprValue::FromInteger(intOp(a.ToBoolean() ? -1 : 0, b.ToBoolean() ? -1 : 0));
    case TCommonKind::Integer:
        return TExprValue::FromInteger(intOp(a.ToInteger(), b.ToInteger()));
    // ExprAdd and ExprSubtract handle date-times themselves, so this is reached from ExprMultiply,
    // whose result is a plain double.
    case TCommonKind::DateTime:
        break;
    }
    return TExprValue::FromDouble(dblOp(a.ToDateTime(), b.ToDateTime()));
}

} // namespace

TExprValue TExprValue::Null()
{
    return TExprValue(TExprValueKind::Null);
}

// A factory fills just the member its kind uses. Integer and Currency share m_nValue, and Double
// and DateTime share m_dValue, so a raw member means nothing until the kind is known.
TExprValue TExprValue::FromBoolean(bool value)
{
    TExprValue v(TExprValueKind::Boolean);
    v.m_bValue = value;
    return v;
}

TExprValue TExprValue::FromInteger(qint64 value)
{
    TExprValue v(TExprValueKind::Integer);
    v.m_nValue = value;
    return v;
}

TExprValue TExprValue::FromDouble(double value)
{
    TExprValue v(TExprValueKind::Double);
    v.m_dValue = value;
    return v;
}

TExprValue TExprValue::FromCurrencyUnits(qint64 units)
{
    TExprValue v(TExprValueKind::Currency);
    v.m_nValue = units;
    return v;
}

TExprValue TExprValue::FromDateTime(TDateTime value)
{
    TExprValue v(TExprValueKind::DateTime);
    v.m_dValue = value;
    return v;
}

TExprValue TExprValue::FromString(const QString &value)
{
    TExprValue v(TExprValueKind::String);
    v.m_sValue = value;
    return v;
}

// On failure the caller's value is left untouched.
bool TryReadExprNumber(QStringView text, double &value)
{
    text = text.trimmed();
    // std::from_chars does not accept a leading plus sign, so it is removed first.
    if (text.startsWith(u'+'))
        text = text.mid(1);
    // The length limit keeps the copy below within the buffer.
    if (text.isEmpty() || text.size() > 400)
        return false;
    char buf[401];
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Besides rejecting other characters, this shuts out "inf" and "nan", which
        // std::from_chars would accept.
        const bool ok = (c >= u'0' && c <= u'9') || c == u'.' || c == u'e' || c == u'E' || c == u'-' || c == u'+';
        if (!ok)
            return false;
        buf[i] = static_cast<char>(c);
    }
    const char *end = buf + text.size();
    double d = 0;
    const auto [ptr, ec] = std::from_chars(buf, end, d, std::chars_format::general);
    // Parsing stops at the first character that does not fit, so the end must have been reached:
    // "1.5.2" and "1e" fail here. "1e999" fails through the error code.
    if (ec != std::errc() || ptr != end || !std::isfinite(d))
        return false;
    value = d;
    return true;
}

double TExprValue::ToDouble() const
{
    switch (m_nKind) {
    case TExprValueKind::Boolean:
        return m_bValue ? -1 : 0;
    case TExprValueKind::Integer:
        return static_cast<double>(m_nValue);
    case TExprValueKind::Currency:
        return static_cast<double>(m_nValue) / kCurrencyScale;
    case TExprValueKind::Double:
    case TExprValueKind::DateTime:
        return m_dValue;
    case TExprValueKind::String: {
        double d = 0;
        if (!TryReadExprNumber(m_sValue, d))
            RaiseConvert(m_sValue, "floating point value");
        return d;
    }
    case TExprValueKind::Null:
    case TExprValueKind::Unassigned:
        break;
    }
    throw EConvertError(QStringLiteral("NULL cannot be used as a number"));
}

// Text may be "true" or "false" in any case with spaces around it, or else a number, where nonzero
// means True: "0.0" is False, while "yes" and an empty text raise.
bool TExprValue::ToBoolean() const
{
    switch (m_nKind) {
    case TExprValueKind::Boolean:
        return m_bValue;
    case TExprValueKind::String: {
        const QString t = m_sValue.trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        double d = 0;
        if (!TryReadExprNumber(t, d))
            RaiseConvert(m_sValue, "Boolean value");
        return d != 0;
    }
    case TExprValueKind::Integer:
    case TExprValueKind::Currency:
        return m_nValue != 0;
    case TExprValueKind::Double:
    case TExprValueKind::DateTime:
        return m_dValue != 0;
    case TExprValueKind::Null:
    case TExprValueKind::Unassigned:
        break;
    }
    throw EConvertError(QStringLiteral("NULL cannot be used as a Boolean value"));
}

qint64 TExprValue::ToInteger() const
{
    switch (m_nKind) {
    case TExprValueKind::Boolean:
        return m_bValue ? -1 : 0;
    case TExprValueKind::Integer:
        return m_nValue;
    case TExprValueKind::Currency:
        return m_nValue / kCurrencyScale;
    case TExprValueKind::String: {
        const QStringView t = QStringView(m_sValue).trimmed();
        bool ok = false;
        const qint64 n = t.toLongLong(&ok);
        if (ok)
            return n;
        return DoubleToInt64(ToDouble(), false);
    }
    default:
        return DoubleToInt64(ToDouble(), false);
    }
}

TDateTime TExprValue::ToDateTime() const
{
    if (m_nKind == TExprValueKind::String) {
        TDateTime dt = 0;
        if (!TryStrToDateTime(m_sValue.trimmed(), dt, DefaultFormatSettings()))
            RaiseConvert(m_sValue, "date and time");
        return dt;
    }
    return ToDouble();
}

qint64 TExprValue::ToCurrencyUnits() const
{
    switch (m_nKind) {
    case TExprValueKind::Currency:
        return m_nValue;
    case TExprValueKind::Boolean:
    case TExprValueKind::Integer:
        // The product is formed in 128 bits and then checked: 922337203685477 still fits as
        // currency, 922337203685478 raises.
        return CheckedCurrency(static_cast<__int128>(ToInteger()) * kCurrencyScale);
    default:
        // Rounds to the nearest unit instead of truncating: 1.23456 becomes 12346 units.
        return DoubleToInt64(ToDouble() * kCurrencyScale, true);
    }
}

QString TExprValue::ToText() const
{
    switch (m_nKind) {
    case TExprValueKind::Boolean:
        return m_bValue ? QStringLiteral("True") : QStringLiteral("False");
    case TExprValueKind::Integer:
        return QString::number(m_nValue);
    case TExprValueKind::Double:
        return FloatToGeneralText(m_dValue, 15, u'.');
    case TExprValueKind::Currency:
        return CurrencyText(m_nValue);
    case TExprValueKind::DateTime:
        return DateTimeToStr(m_dValue, DefaultFormatSettings());
    case TExprValueKind::String:
        return m_sValue;
    case TExprValueKind::Null:
    case TExprValueKind::Unassigned:
        break;
    }
    // NULL gives an empty text instead of raising, so the error messages of ExprNot and Logical
    // can quote any operand.
    return QString();
}

bool TExprValue::SameAs(const TExprValue &other) const
{
    // No conversion takes place: Integer 1 and Double 1 differ here, though ExprEquals treats them
    // as equal.
    if (m_nKind != other.m_nKind)
        return false;
    switch (m_nKind) {
    case TExprValueKind::Boolean:
        return m_bValue == other.m_bValue;
    case TExprValueKind::Integer:
    case TExprValueKind::Currency:
        return m_nValue == other.m_nValue;
    case TExprValueKind::Double:
    case TExprValueKind::DateTime:
        return m_dValue == other.m_dValue || (std::isnan(m_dValue) && std::isnan(other.m_dValue));
    case TExprValueKind::String:
        return m_sValue == other.m_sValue;
    case TExprValueKind::Null:
    case TExprValueKind::Unassigned:
        break;
    }
    return true;
}

// The common kind decides the order: the texts "2" and "10" compare as greater, but Integer 2
// against text "10" compares as less. Two Booleans order False before True, while a Boolean
// against an integer counts True as -1, so True does not equal 1.
std::partial_ordering ExprCompare(const TExprValue &a, const TExprValue &b)
{
    switch (CommonKind(a, b)) {
    case TCommonKind::DateTime:
        return a.ToDateTime() <=> b.ToDateTime();
    case TCommonKind::Currency:
        return a.ToCurrencyUnits() <=> b.ToCurrencyUnits();
    case TCommonKind::Double:
        return a.ToDouble() <=> b.ToDouble();
    case TCommonKind::String:
        return QStringView(a.StringValue()).compare(QStringView(b.StringValue()), Qt::CaseSensitive) <=> 0;
    case TCommonKind::Boolean:
        return int(a.ToBoolean()) <=> int(b.ToBoolean());
    case TCommonKind::Integer:
        break;
    }
    return a.ToInteger() <=> b.ToInteger();
}

bool ExprEquals(const TExprValue &a, const TExprValue &b)
{
    // NaN compares as unordered, which is not equivalent, so it does not even equal itself.
    return ExprCompare(a, b) == std::partial_ordering::equivalent;
}

TExprValue ExprAdd(const TExprValue &a, const TExprValue &b)
{
    const TCommonKind kind = CommonKind(a, b);
    // Only two texts are joined: "2" + "3" gives "23", whereas "2" plus Integer 3 goes on to
    // Arithmetic and gives the double 5.
    if (kind == TCommonKind::String)
        return TExprValue::FromString(a.StringValue() + b.StringValue());
    if (kind == TCommonKind::DateTime)
        return DateTimeResult(a.ToDateTime() + b.ToDateTime());
    return Arithmetic(
        a, b, WrapAdd, [](qint64 x, qint64 y) { return CheckedCurrency(static_cast<__int128>(x) + y); },
        [](double x, double y) { return x + y; });
}

TExprValue ExprSubtract(const TExprValue &a, const TExprValue &b)
{
    if (CommonKind(a, b) == TCommonKind::DateTime) {
        const double diff = a.ToDateTime() - b.ToDateTime();
        // A text counts as a date here because ToDateTime has just read it as one. Date minus date
        // gives a number of days, while date minus 1 gives a date-time one day earlier.
        const bool bothDates = (IsKind(a, TExprValueKind::DateTime) || IsKind(a, TExprValueKind::String))
            && (IsKind(b, TExprValueKind::DateTime) || IsKind(b, TExprValueKind::String));
        return bothDates ? TExprValue::FromDouble(diff) : DateTimeResult(diff);
    }
    return Arithmetic(
        a, b, WrapSub, [](qint64 x, qint64 y) { return CheckedCurrency(static_cast<__int128>(x) - y); },
        [](double x, double y) { return x - y; });
}

// The product of two unit counts carries the scale twice, so it is divided out once: 1.5 * 2.5 is
// 15000 * 25000 / 10000 = 37500 units, or 3.75. The 128-bit product cannot overflow, and digits
// past the fourth decimal are dropped.
TExprValue ExprMultiply(const TExprValue &a, const TExprValue &b)
{
    return Arithmetic(
        a, b, WrapMul,
        [](qint64 x, qint64 y) { return CheckedCurrency(static_cast<__int128>(x) * y / kCurrencyScale); },
        [](double x, double y) { return x * y; });
}

TExprValue ExprDivide(const TExprValue &a, const TExprValue &b)
{
    if (CommonKind(a, b) == TCommonKind::Currency) {
        const qint64 divisor = b.ToCurrencyUnits();
        // Tested after conversion, so a double divisor such as 0.00001, which rounds to 0 units,
        // raises too.
        if (divisor == 0)
            RaiseDivisionByZero();
        // Scaling before dividing keeps four decimals: 20 / 3 is 200000 * 10000 / 30000 = 66666,
        // remainder 20000.
        const __int128 scaled = static_cast<__int128>(a.ToCurrencyUnits()) * kCurrencyScale;
        // Rounded half away from zero to the fourth decimal.
        __int128 q = scaled / divisor;
        const __int128 r = scaled % divisor;
        // Twice the remainder is compared with the divisor, so 40000 against 30000 turns 66666
        // into 66667. The direction comes from the operands' signs because the quotient may be 0
        // and have none: -0.0001 / 2 becomes -0.0001.
        if (r != 0 && (r < 0 ? -r : r) * 2 >= (divisor < 0 ? -static_cast<__int128>(divisor) : divisor))
            q += ((scaled < 0) != (divisor < 0)) ? -1 : 1;
        return TExprValue::FromCurrencyUnits(CheckedCurrency(q));
    }
    // The remaining kinds divide as doubles, two integers included: 7 / 2 gives 3.5.
    const double x = CommonKind(a, b) == TCommonKind::DateTime ? a.ToDateTime() : a.ToDouble();
    const double y = CommonKind(a, b) == TCommonKind::DateTime ? b.ToDateTime() : b.ToDouble();
    if (y == 0)
        RaiseDivisionByZero();
    return TExprValue::FromDouble(x / y);
}

// The remainder takes the sign of the left operand: -7 modulo 3 is -1. A divisor of 0.5 truncates
// to 0 and raises.
TExprValue ExprModulo(const TExprValue &a, const TExprValue &b)
{
    const qint64 x = a.ToInteger();
    const qint64 y = b.ToInteger();
    if (y == 0)
        RaiseDivisionByZero();
    // The one quotient that does not fit leaves no remainder.
    if (y == -1)
        return TExprValue::FromInteger(0);
    return TExprValue::FromInteger(x % y);
}

// The result is a double even for two integers. std::pow does not throw, so a negative base with a
// fractional exponent gives NaN instead of an error.
TExprValue ExprPower(const TExprValue &a, const TExprValue &b)
{
    return TExprValue::FromDouble(std::pow(a.ToDouble(), b.ToDouble()));
}

// Subtracting from Integer 0 takes over the kind rules of ExprSubtract: currency stays currency,
// text "5" becomes the double -5, and True, counted as -1, becomes Integer 1.
TExprValue ExprNegate(const TExprValue &a)
{
    return ExprSubtract(TExprValue::FromInteger(0), a);
}

TExprValue ExprNot(const TExprValue &a)
{
    // Text is read as a Boolean even when it holds a number, so NOT "5" is False, while NOT of
    // Integer 5 flips the bits and gives -6.
    if (IsKind(a, TExprValueKind::Boolean) || IsKind(a, TExprValueKind::String))
        return TExprValue::FromBoolean(!a.ToBoolean());
    if (IsNumber(a))
        return TExprValue::FromInteger(~a.ToInteger());
    throw EConvertError(QStringLiteral("NOT cannot be applied to '%1'").arg(a.ToText()));
}

namespace {

// Boolean and text pairs use boolOp, and numbers use intOp. Text with a number has the common kind
// Double but fails IsNumber, so it raises, as date-times do.
template<typename BoolOp, typename IntOp>
TExprValue Logical(const TExprValue &a, const TExprValue &b, const char *name, BoolOp boolOp, IntOp intOp)
{
    const TCommonKind kind = CommonKind(a, b);
    if (kind == TCommonKind::Boolean || kind == TCommonKind::String)
        return TExprValue::FromBoolean(boolOp(a.ToBoolean(), b.ToBoolean()));
    if (IsNumber(a) && IsNumber(b))
        return TExprValue::FromInteger(intOp(a.ToInteger(), b.ToInteger()));
    throw EConvertError(
        QStringLiteral("%1 cannot be applied to '%2' and '%3'").arg(QLatin1String(name), a.ToText(), b.ToText()));
}

} // namespace

// Both operands are converted before the operation runs, so False AND "abc" raises instead of
// stopping at False. True with a number is bitwise, and -1 has all bits set: True AND 6 gives 6.
TExprValue ExprAnd(const TExprValue &a, const TExprValue &b)
{
    return Logical(
        a, b, "AND", [](bool x, bool y) { return x && y; }, [](qint64 x, qint64 y) { return x & y; });
}

// With a number, True OR 4 gives Integer -1, not a Boolean.
TExprValue ExprOr(const TExprValue &a, const TExprValue &b)
{
    return Logical(
        a, b, "OR", [](bool x, bool y) { return x || y; }, [](qint64 x, qint64 y) { return x | y; });
}
