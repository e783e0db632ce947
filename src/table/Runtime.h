#pragma once

#include "core/FieldText.h"
#include "core/VelqError.h"
#include "table/ExprValue.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class TDataSet;
class TEncoding;
class TField;

// A filter error that points into the filter text: Position is the 1-based
// character index of the offending stretch, Length its number of characters
// (both 0 when the error has no place yet).
class EParsedExpressionException : public EVelqError
{
public:
    EParsedExpressionException(const QString &sMsg, int nPosition, int nLength);

    int Position() const { return m_nPosition; }
    int Length() const { return m_nLength; }
    void SetPosition(int nPosition) { m_nPosition = nPosition; }
    void SetLength(int nLength) { m_nLength = nLength; }

private:
    int m_nPosition;
    int m_nLength;
};

// What a name that no runtime of the chain knows evaluates to.
enum TRuntimeUndefinedAction : std::uint8_t
{
    ruaException,
    ruaEmpty,
    ruaNull
};

// Resolves the identifiers of a filter expression: its own table of names,
// then the runtime it is based on, and so on down the chain.
class TRuntime
{
public:
    explicit TRuntime(const TRuntime *BaseRuntime = nullptr);
    virtual ~TRuntime();
    TRuntime(const TRuntime &) = delete;
    TRuntime &operator=(const TRuntime &) = delete;

    const TRuntime *BaseRuntime() const { return m_BaseRuntime; }
    // Keys are lower-case (ASCII letters only).
    const QHash<QString, TExprValue> &Variables() const { return m_VariableHash; }
    TRuntimeUndefinedAction UndefinedAction() const { return m_UndefinedAction; }
    void SetUndefinedAction(TRuntimeUndefinedAction action) { m_UndefinedAction = action; }

    // The value of a name as written in the filter. A name that the whole
    // chain leaves unassigned follows UndefinedAction; ruaException raises
    // EParsedExpressionException naming it (without a position).
    TExprValue VariableValue(const QString &sVariableName) const;
    // The same for a name already lower-cased, as the parser keeps it.
    TExprValue VariableValueLower(const QString &sLowerName, const QString &sVariableName) const;
    void SetVariableValue(const QString &sVariableName, const TExprValue &Value);

protected:
    // This runtime's own answer for a lower-cased name; unassigned when it
    // does not know the name.
    virtual TExprValue DoVariableValue(const QString &sLowerName) const;

private:
    const TRuntime *m_BaseRuntime;
    QHash<QString, TExprValue> m_VariableHash;
    TRuntimeUndefinedAction m_UndefinedAction = ruaException;
};

// Knows "now": the current local date and time.
class TDefaultRuntime : public TRuntime
{
public:
    using TRuntime::TRuntime;

protected:
    TExprValue DoVariableValue(const QString &sLowerName) const override;
};

// The one default runtime: "now", and true, false and null as constants;
// unknown names are unassigned. Never changes once created.
const TDefaultRuntime &DefaultRuntime();

// The names of a data set's current record: its fields, found by name
// ignoring case. Binary values become text in the chosen mode, fixed-length
// character values lose their trailing blanks.
class TDBRuntime : public TRuntime
{
public:
    TDBRuntime(const TRuntime *BaseRuntime, TDataSet *DataSet);

    TDataSet *DataSet() const { return m_DataSet; }
    // Fields are looked up once per data set: assign the data set again (or
    // call ResetFieldCache) after it has been reopened.
    void SetDataSet(TDataSet *DataSet);
    void ResetFieldCache() { m_FieldCache.clear(); }
    TBinaryExpressionMode BinaryExpressionMode() const { return m_BinaryExpressionMode; }
    void SetBinaryExpressionMode(TBinaryExpressionMode mode) { m_BinaryExpressionMode = mode; }
    const TEncoding *BinaryEncoding() const { return m_BinaryEncoding; }
    void SetBinaryEncoding(const TEncoding *encoding) { m_BinaryEncoding = encoding; }

protected:
    TExprValue DoVariableValue(const QString &sLowerName) const override;

private:
    TExprValue FieldValue(const TField &field) const;

    TDataSet *m_DataSet;
    TBinaryExpressionMode m_BinaryExpressionMode = bemHex;
    const TEncoding *m_BinaryEncoding = nullptr;
    // Lower-cased name -> field, nullptr for a name the data set lacks. A
    // filter names few fields and asks for them on every row: a short list
    // searched in order costs less than hashing the name each time.
    mutable std::vector<std::pair<QString, TField *>> m_FieldCache;
};

// A LIKE pattern as an anchored regular expression: % is .*, _ is ., the
// regular-expression metacharacters are escaped, everything else stays.
QString LikePatternToRegex(const QString &sPattern);

// An anchored regular expression of the shape LIKE patterns become (literals,
// "." and ".*" between "^" and "$"), matched without the regular-expression
// engine: a row filter meets it once per row.
class TWildcardPattern
{
public:
    // Nothing when the expression holds anything else (classes, other
    // quantifiers, alternatives, escapes of letters or digits).
    static std::optional<TWildcardPattern> FromRegex(QStringView sRegex);

    // Whether the engine, matching case-sensitively, would find the whole
    // text; nothing for a text with line breaks or surrogates, on which the
    // engine's "." and "$" do not simply take one character and the end: the
    // caller asks the engine then.
    std::optional<bool> Match(QStringView sText) const;

private:
    enum TTokenKind : std::uint8_t
    {
        tkChar,
        tkAnyChar,
        tkAnyText
    };
    struct TToken
    {
        TTokenKind nKind;
        char16_t cChar;
    };

    std::vector<TToken> m_lstTokens;
};
