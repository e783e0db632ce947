/*
 * Answers what a name in a filter expression stands for, and matches LIKE patterns. A lookup
 * starts at one runtime and walks through its base runtimes, asking each one's DoVariableValue
 * until a value is assigned; the overrides answer their own names first and then fall back to the
 * stored variables. TDBRuntime keeps field pointers between rows but reads the field's value
 * afresh on each lookup. LikePatternToRegex and TWildcardPattern::FromRegex share one list of
 * special characters, so that the second can take apart what the first has written.
 */
#include "table/Runtime.h"

#include "core/DataSet.h"
#include "core/Field.h"
#include "sql/SqlScanner.h"

#include <algorithm>

EParsedExpressionException::EParsedExpressionException(const QString &sMsg, int nPosition, int nLength)
    : EVelqError(sMsg)
    , m_nPosition(nPosition)
    , m_nLength(nLength)
{
}

TRuntime::TRuntime(const TRuntime *BaseRuntime)
    : m_BaseRuntime(BaseRuntime)
{
}

TRuntime::~TRuntime() = default;

TExprValue TRuntime::VariableValue(const QString &sVariableName) const
{
    return VariableValueLower(AsciiLowerCase(sVariableName), sVariableName);
}

// The undefined action is taken from the runtime the call started on; the settings of its base
// runtimes play no part. The lower-cased name does the searching, the name as written serves only
// the error message.
TExprValue TRuntime::VariableValueLower(const QString &sLowerName, const QString &sVariableName) const
{
    for (const TRuntime *rt = this; rt; rt = rt->m_BaseRuntime) {
        TExprValue v = rt->DoVariableValue(sLowerName);
        if (!v.IsUnassigned())
            return v;
    }
    switch (m_UndefinedAction) {
    case ruaEmpty:
        return TExprValue();
    case ruaNull:
        return TExprValue::Null();
    case ruaException:
        break;
    }
    throw EParsedExpressionException(QStringLiteral("%1 は定義されていない識別子です").arg(sVariableName), 0, 0);
}

void TRuntime::SetVariableValue(const QString &sVariableName, const TExprValue &Value)
{
    // Lookups arrive lower-cased, so the key has to be stored that way to be found. Setting a name
    // again replaces its value.
    m_VariableHash.insert(AsciiLowerCase(sVariableName), Value);
}

TExprValue TRuntime::DoVariableValue(const QString &sLowerName) const
{
    // For a missing key QHash returns a default-constructed value, which tells the walk in
    // VariableValueLower to go on to the base runtime.
    return m_VariableHash.value(sLowerName);
}

TExprValue TDefaultRuntime::DoVariableValue(const QString &sLowerName) const
{
    // Tested before the stored variables, so a variable set under the name "now" in this runtime
    // is not reached. The time is read on each lookup and not held for a whole filter run.
    if (sLowerName == QLatin1String("now"))
        return TExprValue::FromDateTime(Now());
    return TRuntime::DoVariableValue(sLowerName);
}

namespace {

std::unique_ptr<TDefaultRuntime> CreateDefaultRuntime()
{
    auto rt = std::make_unique<TDefaultRuntime>(nullptr);
    rt->SetUndefinedAction(ruaEmpty);
    rt->SetVariableValue(QStringLiteral("false"), TExprValue::FromBoolean(false));
    rt->SetVariableValue(QStringLiteral("true"), TExprValue::FromBoolean(true));
    rt->SetVariableValue(QStringLiteral("null"), TExprValue::Null());
    return rt;
}

bool IsFixedCharField(const TField &field)
{
    return field.DataType() == ftFixedChar || field.DataType() == ftFixedWideChar;
}

} // namespace

const TDefaultRuntime &DefaultRuntime()
{
    // Created on the first call and shared from then on; C++ runs the initialization of a local
    // static once even when threads arrive together.
    static const std::unique_ptr<TDefaultRuntime> runtime = CreateDefaultRuntime();
    return *runtime;
}

TDBRuntime::TDBRuntime(const TRuntime *BaseRuntime, TDataSet *DataSet)
    : TRuntime(BaseRuntime)
    , m_DataSet(DataSet)
{
}

void TDBRuntime::SetDataSet(TDataSet *DataSet)
{
    m_DataSet = DataSet;
    // Cleared even when the same data set is assigned again, because the cached pointers may
    // belong to fields from before a reopening.
    m_FieldCache.clear();
}

TExprValue TDBRuntime::DoVariableValue(const QString &sLowerName) const
{
    if (!m_DataSet)
        return TRuntime::DoVariableValue(sLowerName);
    auto it = std::find_if(m_FieldCache.cbegin(), m_FieldCache.cend(),
        [&](const std::pair<QString, TField *> &entry) { return entry.first == sLowerName; });
    // Inserting can move the vector's storage, so the iterator must be the one insert returns. A
    // failed search is cached too, as nullptr, which spares the data set a search for that name on
    // every row.
    if (it == m_FieldCache.cend())
        it = m_FieldCache.insert(it, { sLowerName, m_DataSet->FindField(sLowerName) });
    // Fields come before this runtime's variables, and both before the base runtime: a column
    // named "now" is asked before the default runtime's clock.
    if (!it->second)
        return TRuntime::DoVariableValue(sLowerName);
    return FieldValue(*it->second);
}

TExprValue TDBRuntime::FieldValue(const TField &field) const
{
    // Null is settled before the type, so the conversions below only see fields that hold a value.
    if (field.IsNull())
        return TExprValue::Null();
    if (IsBinaryField(field))
        return TExprValue::FromString(
            FieldValueToText(field, vtemAll, m_BinaryExpressionMode, m_BinaryEncoding, false, false, bsTrueFalse));
    switch (field.Kind()) {
    case TValueKind::Bool:
        return TExprValue::FromBoolean(field.AsBoolean());
    case TValueKind::Int32:
    case TValueKind::Int64:
        return TExprValue::FromInteger(field.AsLargeInt());
    case TValueKind::Double:
    case TValueKind::Decimal:
        // Currency fields are rebuilt from currency units instead of passing on the raw double;
        // the other numbers stay doubles.
        if (field.DataType() == ftCurrency)
            return TExprValue::FromCurrencyUnits(TExprValue::FromDouble(field.AsFloat()).ToCurrencyUnits());
        return TExprValue::FromDouble(field.AsFloat());
    case TValueKind::DateTime:
    case TValueKind::DateTimeOffset:
        return TExprValue::FromDateTime(field.AsDateTime());
    case TValueKind::Text:
    case TValueKind::Bytes:
        break;
    }
    QString text = field.AsString();
    if (IsFixedCharField(field)) {
        qsizetype n = text.size();
        // Only blanks at the end go: "AB  " becomes "AB", and a value of nothing but blanks
        // becomes an empty text, not null.
        while (n > 0 && text[n - 1] == u' ')
            --n;
        text.truncate(n);
    }
    return TExprValue::FromString(text);
}

namespace {

// The characters LikePatternToRegex escapes: all that the engine treats
// specially outside a class, and the closing brackets.
const QString &RegexSpecialChars()
{
    static const QString kSpecial = QStringLiteral("$()*+.?[\\]^{|}");
    return kSpecial;
}

// Characters the engine may take as a line break, where "." stops and "$"
// may match before.
bool IsLineBreakOrSurrogate(char16_t c)
{
    // Most text is printable ASCII: one comparison decides.
    if (c > u'\r' && c < u'\x85')
        return false;
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == u'\x85' || c == u'\x2028' || c == u'\x2029'
        || (c >= 0xD800 && c <= 0xDFFF);
}

} // namespace

// Works character by character: "50%_a.b" becomes "^50.*.a\.b$". There is no escape character, so
// a backslash in the pattern is a literal and gets escaped like the other special characters.
QString LikePatternToRegex(const QString &sPattern)
{
    const QString &kSpecial = RegexSpecialChars();
    QString re;
    // A character grows to two at most, and the anchors add two more.
    re.reserve(sPattern.size() * 2 + 2);
    re += u'^';
    for (const QChar c : sPattern) {
        if (c == u'%')
            re += QLatin1String(".*");
        else if (c == u'_')
            re += u'.';
        else {
            if (kSpecial.contains(c))
                re += u'\\';
            re += c;
        }
    }
    re += u'$';
    return re;
}

std::optional<TWildcardPattern> TWildcardPattern::FromRegex(QStringView sRegex)
{
    // The shortest expression accepted is "^$", which gives no tokens and so matches only an empty
    // text. In "^a\$" the final "$" is really an escaped literal; the body then ends in a lone
    // backslash, which the loop refuses.
    if (sRegex.size() < 2 || !sRegex.startsWith(u'^') || !sRegex.endsWith(u'$'))
        return std::nullopt;
    const QStringView body = sRegex.mid(1, sRegex.size() - 2);
    const QString &special = RegexSpecialChars();
    TWildcardPattern pattern;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (c == u'.') {
            // The star is consumed together with its dot. A star in any other place reaches the
            // special-character test and is refused, as is the "?" of ".*?".
            const bool star = i + 1 < body.size() && body[i + 1] == u'*';
            pattern.m_lstTokens.push_back({ star ? tkAnyText : tkAnyChar, 0 });
            if (star)
                ++i;
        } else if (c == u'\\') {
            // Only an escaped special character is a plain literal; "\d",
            // "\Q" and the like are the engine's.
            if (i + 1 >= body.size() || !special.contains(body[i + 1]))
                return std::nullopt;
            pattern.m_lstTokens.push_back({ tkChar, body[++i].unicode() });
        } else if (special.contains(c) || IsLineBreakOrSurrogate(c.unicode())) {
            return std::nullopt;
        } else {
            pattern.m_lstTokens.push_back({ tkChar, c.unicode() });
        }
    }
    return pattern;
}

std::optional<bool> TWildcardPattern::Match(QStringView sText) const
{
    for (const QChar c : sText)
        if (IsLineBreakOrSurrogate(c.unicode()))
            return std::nullopt;
    // Left to right; on a mismatch after ".*", that ".*" takes one more
    // character and the rest is tried again.
    const qsizetype nText = sText.size();
    const qsizetype nTokens = qsizetype(m_lstTokens.size());
    qsizetype t = 0;
    qsizetype p = 0;
    qsizetype starToken = -1;
    qsizetype starText = 0;
    // An ".*" first takes nothing and grows only on a mismatch. For "^a.*bc$" on "abxbc", "b" fits
    // at 1 but "c" fails at 2; the star grows to 2, then to 3, where "bc" fits. Going back to the
    // latest star is enough, since whatever an earlier one could gain by growing, the later one
    // can cover. Text left over after the last token counts as a mismatch too, which keeps the
    // match anchored at the end.
    while (t < nText) {
        if (p < nTokens && m_lstTokens[p].nKind == tkAnyText) {
            starToken = p++;
            starText = t;
        } else if (p < nTokens && (m_lstTokens[p].nKind == tkAnyChar || m_lstTokens[p].cChar == sText[t].unicode())) {
            ++p;
            ++t;
        } else if (starToken >= 0) {
            p = starToken + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    // Stars left at the end match nothing, so "^a.*$" accepts "a"; any other token left over means
    // the text was too short.
    while (p < nTokens && m_lstTokens[p].nKind == tkAnyText)
        ++p;
    return p == nTokens;
}
