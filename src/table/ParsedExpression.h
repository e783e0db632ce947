#pragma once

#include "table/ExprValue.h"
#include "table/Runtime.h"

#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Operator codes of the filter language. The code divided by 20 is the
// precedence group; a higher group binds more loosely.
enum TParsedOperator : std::uint8_t
{
    poNegate = 20,
    poIsNull = 40,
    poIsNotNull = 41,
    poIsTrue = 42,
    poIsFalse = 43,
    poIsNotTrue = 44,
    poIsNotFalse = 45,
    poPower = 60,
    poMultiply = 80,
    poDivide = 81,
    poModulo = 82,
    poAdd = 100,
    poSubtract = 101,
    poConcat = 102,
    poRegexMatch = 120,
    poRegexNotMatch = 121,
    poRegexMatchI = 122,
    poRegexNotMatchI = 123,
    poEqual = 140,
    poNotEqual = 141,
    poLess = 142,
    poLessEqual = 143,
    poGreater = 144,
    poGreaterEqual = 145,
    poLike = 146,
    poNotLike = 147,
    poILike = 148,
    poNotILike = 149,
    poIn = 150,
    poNotIn = 151,
    poBetween = 152,
    poNotBetween = 153,
    poIsDistinctFrom = 154,
    poIsNotDistinctFrom = 155,
    poNot = 160,
    poAnd = 180,
    poOr = 200,
};

class TListParsedExpression;

// A node of a parsed filter expression. Parse builds a tree from filter
// text; the caller owns it and evaluates it once per row against a runtime.
// A tree never changes once built, so evaluating it leaves it as it was.
class TParsedExpression
{
public:
    TParsedExpression() = default;
    virtual ~TParsedExpression();
    TParsedExpression(const TParsedExpression &) = delete;
    TParsedExpression &operator=(const TParsedExpression &) = delete;

    virtual TExprValue Evaluate(const TRuntime &Runtime) const = 0;

    // The whole text, or the characters nStart .. nStart + nLength - 1
    // (1-based); positions in errors always count from the start of sSource.
    // Errors raise EParsedExpressionException, except a lone quote inside a
    // string ("String unescape error") and an unclosed bracket met while
    // looking for the AND of a BETWEEN, which raise EVelqError.
    static std::unique_ptr<TParsedExpression> Parse(const QString &sSource);
    static std::unique_ptr<TParsedExpression> Parse(const QString &sSource, int nStart, int nLength);
    // The bracketed list after IN.
    static std::unique_ptr<TListParsedExpression> ParseExpressionList(const QString &sSource, int nStart, int nLength);
};

using TParsedExpressionPtr = std::unique_ptr<TParsedExpression>;

// A prefix, postfix or binary operator; Oerand2 is empty for the unary ones.
class TUniBinOperatorParsedExpression : public TParsedExpression
{
public:
    TUniBinOperatorParsedExpression(TParsedExpressionPtr Operand1, TParsedExpressionPtr Operand2, TParsedOperator Ope);

    const TParsedExpression *Oerand1() const { return m_Operand1.get(); }
    const TParsedExpression *Oerand2() const { return m_Operand2.get(); }
    TParsedOperator Ope() const { return m_Ope; }

    TExprValue Evaluate(const TRuntime &Runtime) const override;

private:
    bool Match(const TExprValue &text, const TExprValue &pattern, bool bLike, bool bIgnoreCase) const;

    TParsedExpressionPtr m_Operand1;
    TParsedExpressionPtr m_Operand2;
    TParsedOperator m_Ope;
    // The compiled pattern of a regular-expression operator whose pattern is
    // a constant, so it is compiled once rather than per row.
    std::optional<QRegularExpression> m_Regex;
    // The same pattern when it is a case-sensitive wildcard (what LIKE
    // becomes), tried before the engine.
    std::optional<TWildcardPattern> m_Wildcard;
};

class TConstParsedExpression : public TParsedExpression
{
public:
    explicit TConstParsedExpression(const TExprValue &Value)
        : m_Value(Value)
    {
    }

    const TExprValue &Value() const { return m_Value; }
    TExprValue Evaluate(const TRuntime &Runtime) const override;

private:
    TExprValue m_Value;
};

class TVariableParsedExpression : public TParsedExpression
{
public:
    TVariableParsedExpression(const QString &sName, int nPosition);

    const QString &Name() const { return m_sName; }
    int Position() const { return m_nPosition; }
    TExprValue Evaluate(const TRuntime &Runtime) const override;

private:
    QString m_sName;
    QString m_sLowerName;
    int m_nPosition;
};

// The items of an IN list. It has no value of its own: the IN node reads
// its items.
class TListParsedExpression : public TParsedExpression
{
public:
    TListParsedExpression() = default;
    ~TListParsedExpression() override;

    const std::vector<TParsedExpressionPtr> &ExpressionList() const { return m_ExpressionList; }
    void Add(TParsedExpressionPtr item) { m_ExpressionList.push_back(std::move(item)); }
    TExprValue Evaluate(const TRuntime &Runtime) const override;

private:
    std::vector<TParsedExpressionPtr> m_ExpressionList;
};

class TInOperatorParsedExpression : public TParsedExpression
{
public:
    TInOperatorParsedExpression(
        TParsedExpressionPtr Operand1, std::unique_ptr<TListParsedExpression> Operand2, TParsedOperator Ope);

    const TParsedExpression *Oerand1() const { return m_Operand1.get(); }
    const TListParsedExpression *Oerand2() const { return m_Operand2.get(); }
    TParsedOperator Ope() const { return m_Ope; }
    TExprValue Evaluate(const TRuntime &Runtime) const override;

private:
    TParsedExpressionPtr m_Operand1;
    std::unique_ptr<TListParsedExpression> m_Operand2;
    TParsedOperator m_Ope;
};

class TBetweenOperatorParsedExpression : public TParsedExpression
{
public:
    TBetweenOperatorParsedExpression(TParsedExpressionPtr OperandValue, TParsedExpressionPtr OperandMin,
        TParsedExpressionPtr OperandMax, TParsedOperator Ope);

    const TParsedExpression *OerandValue() const { return m_OperandValue.get(); }
    const TParsedExpression *OerandMin() const { return m_OperandMin.get(); }
    const TParsedExpression *OerandMax() const { return m_OperandMax.get(); }
    TParsedOperator Ope() const { return m_Ope; }
    TExprValue Evaluate(const TRuntime &Runtime) const override;

private:
    TParsedExpressionPtr m_OperandValue;
    TParsedExpressionPtr m_OperandMin;
    TParsedExpressionPtr m_OperandMax;
    TParsedOperator m_Ope;
};
