#pragma once

#include "core/DateTimeUtils.h"

#include <QString>

#include <compare>
#include <cstdint>

// The kinds of value a filter expression computes with. Unassigned is "no
// value at all" (a name no runtime knows) and differs from NULL.
enum class TExprValueKind : std::uint8_t
{
    Unassigned,
    Null,
    Boolean,
    Integer,
    Double,
    // Fixed point with four decimals, held as the value times 10000.
    Currency,
    DateTime,
    String,
};

// One value of a filter expression. The operations below give the mixed-kind
// rules the filter language promises:
//  - a date-time on either side makes both date-times (text read as a date
//    and time in the user's format, numbers as day counts);
//  - else currency on either side makes both currency;
//  - else a double on either side, or text with a number, makes both doubles
//    (text read as a number with "." as the decimal point, in every locale);
//  - two texts compare by UTF-16 code units, + joins them;
//  - a Boolean with text reads the text as a Boolean;
//  - a Boolean with a number counts True as -1 and False as 0;
//  - two integers stay integers; their arithmetic wraps around.
// A text that cannot be read as the kind required raises EConvertError.
class TExprValue
{
public:
    TExprValue() = default;

    static TExprValue Null();
    static TExprValue FromBoolean(bool value);
    static TExprValue FromInteger(qint64 value);
    static TExprValue FromDouble(double value);
    // The value times 10000.
    static TExprValue FromCurrencyUnits(qint64 units);
    static TExprValue FromDateTime(TDateTime value);
    static TExprValue FromString(const QString &value);

    TExprValueKind Kind() const { return m_nKind; }
    bool IsUnassigned() const { return m_nKind == TExprValueKind::Unassigned; }
    bool IsNull() const { return m_nKind == TExprValueKind::Null; }
    // True only for the Boolean True: what a row filter accepts.
    bool IsTrue() const { return m_nKind == TExprValueKind::Boolean && m_bValue; }

    // The raw value of the matching kind.
    bool BooleanValue() const { return m_bValue; }
    qint64 IntegerValue() const { return m_nValue; }
    double DoubleValue() const { return m_dValue; }
    qint64 CurrencyUnits() const { return m_nValue; }
    TDateTime DateTimeValue() const { return m_dValue; }
    const QString &StringValue() const { return m_sValue; }

    // Conversions by the rules above; EConvertError when impossible.
    double ToDouble() const;
    bool ToBoolean() const;
    // Truncated toward zero.
    qint64 ToInteger() const;
    TDateTime ToDateTime() const;
    qint64 ToCurrencyUnits() const;
    // The text form used by || and the pattern operators: numbers with ".",
    // date-times in the user's format, Booleans as True and False, NULL and
    // unassigned as an empty text.
    QString ToText() const;

    // Same kind and same value (NaN equal to itself): for tests and caches,
    // not the language's "=".
    bool SameAs(const TExprValue &other) const;

private:
    explicit TExprValue(TExprValueKind kind)
        : m_nKind(kind)
    {
    }

    TExprValueKind m_nKind = TExprValueKind::Unassigned;
    bool m_bValue = false;
    qint64 m_nValue = 0;
    double m_dValue = 0;
    QString m_sValue;
};

// Operations on two values neither of which is NULL or unassigned.
// Comparison is unordered only when a double is NaN.
std::partial_ordering ExprCompare(const TExprValue &a, const TExprValue &b);
bool ExprEquals(const TExprValue &a, const TExprValue &b);
TExprValue ExprAdd(const TExprValue &a, const TExprValue &b);
TExprValue ExprSubtract(const TExprValue &a, const TExprValue &b);
TExprValue ExprMultiply(const TExprValue &a, const TExprValue &b);
// As real numbers (currency as currency); a zero divisor raises.
TExprValue ExprDivide(const TExprValue &a, const TExprValue &b);
// Integer remainder after truncating both toward zero; a zero divisor raises.
TExprValue ExprModulo(const TExprValue &a, const TExprValue &b);
TExprValue ExprPower(const TExprValue &a, const TExprValue &b);
TExprValue ExprNegate(const TExprValue &a);
// Logical for Booleans (and texts read as Booleans), bitwise for numbers
// (truncated to integers).
TExprValue ExprNot(const TExprValue &a);
TExprValue ExprAnd(const TExprValue &a, const TExprValue &b);
TExprValue ExprOr(const TExprValue &a, const TExprValue &b);

// Reads a decimal number written with "." ("12", "1.5", "1e3", " -2.5 ");
// false for anything else, infinities and overflow included.
bool TryReadExprNumber(QStringView text, double &value);
