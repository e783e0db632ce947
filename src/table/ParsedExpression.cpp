/*
 * Computes the value of a parsed filter expression for one row. Evaluate on the root calls
 * Evaluate on the operands down to the leaves, where constants return their stored value and
 * variables ask the runtime by name. An operator node gives false when its first operand is
 * unassigned, and NULL when it is NULL, unless the operator settles NULL itself. Constant
 * regular-expression patterns are compiled while the node is built, other patterns at each match.
 */
#include "table/ParsedExpression.h"

#include "core/VelqError.h"
#include "sql/SqlScanner.h"

namespace {

// A range test that relies on the four regular-expression codes being consecutive, 120 to 123. The
// LIKE codes, 146 to 149, lie outside it.
bool IsPatternOperator(TParsedOperator op)
{
    return op >= poRegexMatch && op <= poRegexNotMatchI;
}

bool IgnoresCase(TParsedOperator op)
{
    return op == poRegexMatchI || op == poRegexNotMatchI || op == poILike || op == poNotILike;
}

// Throws for an invalid pattern instead of returning it: matching with an invalid
// QRegularExpression just finds nothing, which a negated operator would turn into true.
QRegularExpression CompilePattern(const QString &sPattern, bool bIgnoreCase)
{
    QRegularExpression re(
        sPattern, bIgnoreCase ? QRegularExpression::CaseInsensitiveOption : QRegularExpression::NoPatternOption);
    if (!re.isValid())
        throw EVelqError(QStringLiteral("Invalid regular expression \"%1\": %2").arg(sPattern, re.errorString()));
    re.optimize();
    return re;
}

TExprValue Bool(bool value)
{
    return TExprValue::FromBoolean(value);
}

// An unordered result makes poNotEqual true and the other five tests false. The default branch
// serves poGreaterEqual, so callers must pass one of the six comparison codes.
TExprValue Compare(TParsedOperator op, const TExprValue &a, const TExprValue &b)
{
    const std::partial_ordering c = ExprCompare(a, b);
    switch (op) {
    case poEqual:
        return Bool(c == 0);
    case poNotEqual:
        return Bool(c != 0);
    case poLess:
        return Bool(c < 0);
    case poLessEqual:
        return Bool(c <= 0);
    case poGreater:
        return Bool(c > 0);
    default:
        return Bool(c >= 0);
    }
}

// SQL's three-valued AND and OR when at least one side is NULL: a known side
// that decides the result alone wins, else the result is NULL.
TExprValue LogicalWithNull(TParsedOperator op, const TExprValue &a, const TExprValue &b)
{
    // The deciding value is true for OR and false for AND: NULL AND false is false, while NULL AND
    // true stays NULL.
    const bool decisive = op == poOr;
    for (const TExprValue *v : { &a, &b }) {
        // Other kinds, such as a number beside NULL, do not count as known and leave the result
        // NULL.
        const bool known = v->Kind() == TExprValueKind::Boolean || v->Kind() == TExprValueKind::String;
        if (known && v->ToBoolean() == decisive)
            return Bool(decisive);
    }
    return TExprValue::Null();
}

} // namespace

TParsedExpression::~TParsedExpression() = default;

// Compiles the pattern ahead only for the four regular-expression codes with a non-NULL constant
// as second operand. A NULL constant needs no pattern, since Evaluate returns NULL before it gets
// to Match.
TUniBinOperatorParsedExpression::TUniBinOperatorParsedExpression(
    TParsedExpressionPtr Operand1, TParsedExpressionPtr Operand2, TParsedOperator Ope)
    : m_Operand1(std::move(Operand1))
    , m_Operand2(std::move(Operand2))
    , m_Ope(Ope)
{
    if (IsPatternOperator(m_Ope)) {
        if (const auto *c = dynamic_cast<const TConstParsedExpression *>(m_Operand2.get()); c && !c->Value().IsNull()) {
            // An invalid constant pattern is reported when evaluated, as a
            // pattern read from a field would be.
            QRegularExpression re(c->Value().ToText(),
                IgnoresCase(m_Ope) ? QRegularExpression::CaseInsensitiveOption : QRegularExpression::NoPatternOption);
            if (re.isValid()) {
                re.optimize();
                m_Regex = std::move(re);
                // The wildcard is made from the pattern text alone, without the case option, so
                // the case-insensitive operators stay with the regex engine.
                if (!IgnoresCase(m_Ope))
                    m_Wildcard = TWildcardPattern::FromRegex(m_Regex->pattern());
            }
        }
    }
}

// With m_Regex set, the last three arguments are not looked at, as the constructor has settled
// them. Otherwise the pattern, translated first for LIKE, is compiled anew on each call, and an
// invalid one throws.
bool TUniBinOperatorParsedExpression::Match(
    const TExprValue &text, const TExprValue &pattern, bool bLike, bool bIgnoreCase) const
{
    if (m_Regex) {
        const bool bString = text.Kind() == TExprValueKind::String;
        const QString sText = bString ? QString() : text.ToText();
        const QString &sSubject = bString ? text.StringValue() : sText;
        // An empty optional means the wildcard gave no answer for this text, so the engine
        // decides.
        if (m_Wildcard)
            if (const std::optional<bool> matched = m_Wildcard->Match(sSubject))
                return *matched;
        return m_Regex->match(sSubject).hasMatch();
    }
    const QString sPattern = bLike ? LikePatternToRegex(pattern.ToText()) : pattern.ToText();
    return CompilePattern(sPattern, bIgnoreCase).match(text.ToText()).hasMatch();
}

// Works in stages: unassigned operands, then the operators with their own answer for NULL, then
// the rest with operands known not to be NULL. The right operand is evaluated before the operator
// is looked at, so AND and OR do not short-circuit: an exception from the right side surfaces even
// when the left side would decide.
TExprValue TUniBinOperatorParsedExpression::Evaluate(const TRuntime &Runtime) const
{
    const TExprValue a = m_Operand1->Evaluate(Runtime);
    if (a.IsUnassigned())
        return Bool(false);
    TExprValue b;
    if (m_Operand2) {
        b = m_Operand2->Evaluate(Runtime);
        if (b.IsUnassigned())
            return Bool(false);
    }
    switch (m_Ope) {
    case poIsNull:
        return Bool(a.IsNull());
    case poIsNotNull:
        return Bool(!a.IsNull());
    case poIsTrue:
    case poIsFalse:
        // NULL is neither true nor false: IS TRUE and IS FALSE both give false for it, and the two
        // negated tests below both give true.
        return Bool(!a.IsNull() && ExprEquals(a, Bool(m_Ope == poIsTrue)));
    case poIsNotTrue:
    case poIsNotFalse:
        return Bool(a.IsNull() || !ExprEquals(a, Bool(m_Ope == poIsNotTrue)));
    case poIsDistinctFrom:
    case poIsNotDistinctFrom: {
        // NULL against 5 is distinct, NULL against NULL is not; values are compared only when both
        // sides have one.
        bool distinct = a.IsNull() != b.IsNull();
        if (!a.IsNull() && !b.IsNull())
            distinct = !ExprEquals(a, b);
        return Bool(distinct == (m_Ope == poIsDistinctFrom));
    }
    case poAnd:
    case poOr:
        if (a.IsNull() || b.IsNull())
            return LogicalWithNull(m_Ope, a, b);
        return m_Ope == poAnd ? ExprAnd(a, b) : ExprOr(a, b);
    default:
        break;
    }
    // The check of m_Operand2 comes first because a unary operator never fills b.
    if (a.IsNull() || (m_Operand2 && b.IsNull()))
        return TExprValue::Null();
    switch (m_Ope) {
    case poNegate:
        return ExprNegate(a);
    case poNot:
        return ExprNot(a);
    case poPower:
        return ExprPower(a, b);
    case poMultiply:
        return ExprMultiply(a, b);
    case poDivide:
        return ExprDivide(a, b);
    case poModulo:
        return ExprModulo(a, b);
    case poAdd:
        return ExprAdd(a, b);
    case poSubtract:
        return ExprSubtract(a, b);
    case poConcat:
        return TExprValue::FromString(a.ToText() + b.ToText());
    case poRegexMatch:
    case poRegexMatchI:
        return Bool(Match(a, b, false, IgnoresCase(m_Ope)));
    case poRegexNotMatch:
    case poRegexNotMatchI:
        return Bool(!Match(a, b, false, IgnoresCase(m_Ope)));
    case poLike:
    case poILike:
        return Bool(Match(a, b, true, IgnoresCase(m_Ope)));
    case poNotLike:
    case poNotILike:
        return Bool(!Match(a, b, true, IgnoresCase(m_Ope)));
    case poEqual:
    case poNotEqual:
    case poLess:
    case poLessEqual:
    case poGreater:
    case poGreaterEqual:
        return Compare(m_Ope, a, b);
    default:
        break;
    }
    // The codes of IN and BETWEEN end here too if given to this node; they have node classes of
    // their own.
    throw EVelqError(QStringLiteral("Unknown operator code %1").arg(int(m_Ope)));
}

TExprValue TConstParsedExpression::Evaluate(const TRuntime &) const
{
    return m_Value;
}

// The lower-case name is made once here, so that evaluating row after row need not convert it
// again.
TVariableParsedExpression::TVariableParsedExpression(const QString &sName, int nPosition)
    : m_sName(sName)
    , m_sLowerName(AsciiLowerCase(sName))
    , m_nPosition(nPosition)
{
}

TExprValue TVariableParsedExpression::Evaluate(const TRuntime &Runtime) const
{
    try {
        return Runtime.VariableValueLower(m_sLowerName, m_sName);
    } catch (EParsedExpressionException &e) {
        // The runtime knows only the name, so the place in the filter text is added here. The
        // exception is caught by reference and rethrown with a bare throw, which keeps these
        // changes.
        e.SetPosition(m_nPosition);
        e.SetLength(int(m_sName.size()));
        throw;
    }
}

TListParsedExpression::~TListParsedExpression()
{
    // Items go from the last to the first.
    while (!m_ExpressionList.empty())
        m_ExpressionList.pop_back();
}

TExprValue TListParsedExpression::Evaluate(const TRuntime &) const
{
    return TExprValue();
}

TInOperatorParsedExpression::TInOperatorParsedExpression(
    TParsedExpressionPtr Operand1, std::unique_ptr<TListParsedExpression> Operand2, TParsedOperator Ope)
    : m_Operand1(std::move(Operand1))
    , m_Operand2(std::move(Operand2))
    , m_Ope(Ope)
{
}

// Items are evaluated in list order up to the first match; those after it are not evaluated.
TExprValue TInOperatorParsedExpression::Evaluate(const TRuntime &Runtime) const
{
    const TExprValue value = m_Operand1->Evaluate(Runtime);
    if (value.IsUnassigned())
        return Bool(false);
    if (value.IsNull())
        return TExprValue::Null();
    for (const TParsedExpressionPtr &item : m_Operand2->ExpressionList()) {
        const TExprValue v = item->Evaluate(Runtime);
        // NULL and unassigned items are passed over and never make the result NULL: 3 NOT IN (1,
        // NULL) is true.
        if (v.IsNull() || v.IsUnassigned())
            continue;
        if (ExprEquals(value, v))
            return Bool(m_Ope == poIn);
    }
    return Bool(m_Ope != poIn);
}

TBetweenOperatorParsedExpression::TBetweenOperatorParsedExpression(TParsedExpressionPtr OperandValue,
    TParsedExpressionPtr OperandMin, TParsedExpressionPtr OperandMax, TParsedOperator Ope)
    : m_OperandValue(std::move(OperandValue))
    , m_OperandMin(std::move(OperandMin))
    , m_OperandMax(std::move(OperandMax))
    , m_Ope(Ope)
{
}

// One NULL among the three operands gives NULL, even where the other bound alone would rule the
// value out. Unassigned operands are dealt with first and give false for both operators.
TExprValue TBetweenOperatorParsedExpression::Evaluate(const TRuntime &Runtime) const
{
    const TExprValue value = m_OperandValue->Evaluate(Runtime);
    if (value.IsUnassigned())
        return Bool(false);
    const TExprValue low = m_OperandMin->Evaluate(Runtime);
    if (low.IsUnassigned())
        return Bool(false);
    const TExprValue high = m_OperandMax->Evaluate(Runtime);
    if (high.IsUnassigned())
        return Bool(false);
    if (value.IsNull() || low.IsNull() || high.IsNull())
        return TExprValue::Null();
    // Both bounds are included, so 5 BETWEEN 1 AND 5 is true. Bounds are not swapped: 5 BETWEEN 9
    // AND 1 is false, and NOT BETWEEN is then true.
    const bool inside = ExprCompare(low, value) <= 0 && ExprCompare(value, high) <= 0;
    return Bool(inside == (m_Ope == poBetween));
}
