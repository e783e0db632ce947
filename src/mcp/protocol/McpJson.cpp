/*
 * Holds a JSON value, writes it as text and parses UTF-8 text back into one. A value carries a
 * kind, and the accessors, the comparison and the writer look at that kind first. Arrays and
 * objects share m_Items; an object also keeps m_ssKeys in step with it, so key i belongs to item i
 * and members are written in insertion order. The writer recurses through Write into one byte
 * buffer and emits pure ASCII. The parser is a recursive descent over the raw bytes that builds
 * the tree with Insert and Append and throws EMcpJsonError at the first mistake, which TryParse
 * turns into a false return.
 */
#include "McpJson.h"

#include <charconv>
#include <cmath>
#include <limits>

TMcpJson::TMcpJson(bool bValue) : m_Kind(jkBool), m_bBool(bValue) {}

TMcpJson::TMcpJson(int nValue) : TMcpJson(static_cast<qint64>(nValue)) {}

TMcpJson::TMcpJson(qint64 nValue)
    : m_Kind(jkNumber), m_bInteger(true), m_nInteger(nValue), m_dNumber(static_cast<double>(nValue))
{
}

// Widened to qint64 because the upper half of the quint32 range does not fit an int.
TMcpJson::TMcpJson(quint32 nValue) : TMcpJson(static_cast<qint64>(nValue)) {}

TMcpJson::TMcpJson(double dValue) : m_Kind(jkNumber), m_dNumber(dValue) {}

TMcpJson::TMcpJson(const QString &sValue) : m_Kind(jkString), m_sString(sValue) {}

// Without this overload a string literal would pick the bool constructor, since pointer to bool is
// a built-in conversion and beats the one through QString.
TMcpJson::TMcpJson(const char *szValue) : TMcpJson(QString::fromUtf8(szValue)) {}

TMcpJson::TMcpJson(const QStringList &ssValues) : m_Kind(jkArray)
{
    m_Items.reserve(ssValues.size());
    for (const QString &s : ssValues)
        m_Items.emplace_back(s);
}

TMcpJson TMcpJson::Object()
{
    TMcpJson json;
    json.m_Kind = jkObject;
    return json;
}

TMcpJson TMcpJson::Array()
{
    TMcpJson json;
    json.m_Kind = jkArray;
    return json;
}

// The accessors do not convert between kinds: the number 1 or the string "true" yields bDefault
// here.
bool TMcpJson::ToBool(bool bDefault) const
{
    return m_Kind == jkBool ? m_bBool : bDefault;
}

double TMcpJson::ToDouble(double dDefault) const
{
    return m_Kind == jkNumber ? m_dNumber : dDefault;
}

// A value outside nMin to nMax is replaced by nDefault, not clamped: 70000 with nMax 65535 gives
// nDefault. So does a fraction such as 1.5.
qint64 TMcpJson::ToInteger(qint64 nDefault, qint64 nMin, qint64 nMax) const
{
    if (m_Kind != jkNumber)
        return nDefault;
    // Integers are compared as integers, so large values keep every digit instead of passing
    // through the double.
    if (m_bInteger)
        return m_nInteger >= nMin && m_nInteger <= nMax ? m_nInteger : nDefault;
    // 1.0 or 1e3 are whole numbers too.
    if (std::isfinite(m_dNumber) && std::trunc(m_dNumber) == m_dNumber && m_dNumber >= static_cast<double>(nMin)
        && m_dNumber <= static_cast<double>(nMax))
        return static_cast<qint64>(m_dNumber);
    return nDefault;
}

QString TMcpJson::ToString(const QString &sDefault) const
{
    return m_Kind == jkString ? m_sString : sDefault;
}

// Sets a member and returns a reference to the stored value, so that a caller can go on filling
// it. The reference points into m_Items and should not be held across a further Insert, which may
// move the items. The key search is linear.
TMcpJson &TMcpJson::Insert(const QString &sKey, TMcpJson Value)
{
    const qsizetype i = m_ssKeys.indexOf(sKey);
    // A known key keeps its place and gets the new value. Parsing {"a":1,"b":2,"a":3} therefore
    // gives a=3, b=2, in that order.
    if (i >= 0) {
        m_Items[static_cast<size_t>(i)] = std::move(Value);
        return m_Items[static_cast<size_t>(i)];
    }
    // Key and value must be appended together; Find and Write use one index for both lists.
    m_ssKeys.append(sKey);
    m_Items.push_back(std::move(Value));
    return m_Items.back();
}

// Null means the key is absent or this is no object. A member that is present with the value null
// gives a non-null pointer, which operator[] cannot tell apart from a missing one.
const TMcpJson *TMcpJson::Find(const QString &sKey) const
{
    if (m_Kind != jkObject)
        return nullptr;
    const qsizetype i = m_ssKeys.indexOf(sKey);
    return i >= 0 ? &m_Items[static_cast<size_t>(i)] : nullptr;
}

const TMcpJson &TMcpJson::operator[](const QString &sKey) const
{
    // One shared null value stands in for whatever is missing, so lookups can be chained:
    // json["a"]["b"] is null when "a" is absent or no object.
    static const TMcpJson Null;
    const TMcpJson *p = Find(sKey);
    return p ? *p : Null;
}

TMcpJson &TMcpJson::Append(TMcpJson Value)
{
    m_Items.push_back(std::move(Value));
    return m_Items.back();
}

// Object members are compared in order, so {"a":1,"b":2} and {"b":2,"a":1} are unequal.
bool TMcpJson::operator==(const TMcpJson &other) const
{
    if (m_Kind != other.m_Kind)
        return false;
    switch (m_Kind) {
    case jkNull:
        return true;
    case jkBool:
        return m_bBool == other.m_bBool;
    case jkNumber:
        // Two integers are compared exactly, since neighbours above 2^53 can share one double. A
        // mixed pair compares as doubles, so 1 equals 1.0.
        if (m_bInteger && other.m_bInteger)
            return m_nInteger == other.m_nInteger;
        return m_dNumber == other.m_dNumber;
    case jkString:
        return m_sString == other.m_sString;
    case jkArray:
        return m_Items == other.m_Items;
    case jkObject:
        return m_ssKeys == other.m_ssKeys && m_Items == other.m_Items;
    }
    return false;
}

// --- Writer ------------------------------------------------------------------

void WriteMcpJsonString(QByteArray &out, const QString &sText)
{
    static const char kHex[] = "0123456789abcdef";
    out.append('"');
    for (const QChar ch : sText) {
        const char16_t c = ch.unicode();
        if (c == u'"') {
            out.append("\\\"");
        } else if (c == u'\\') {
            out.append("\\\\");
        } else if (c < 0x20 || c > 0x7F) {
            const char esc[6] = { '\\', 'u', kHex[(c >> 12) & 0xF], kHex[(c >> 8) & 0xF], kHex[(c >> 4) & 0xF],
                                  kHex[c & 0xF] };
            out.append(esc, 6);
        } else {
            out.append(static_cast<char>(c));
        }
    }
    out.append('"');
}

// The length WriteMcpJsonString would produce, without the two enclosing quotes. The cases must
// stay the same as there. For a, a quote and U+00E9 the sum is 1 + 2 + 6 = 9.
qint64 McpJsonStringBytes(QStringView sText)
{
    qint64 nBytes = 0;
    for (const QChar ch : sText) {
        const char16_t c = ch.unicode();
        nBytes += c == u'"' || c == u'\\' ? 2 : c < 0x20 || c > 0x7F ? 6 : 1;
    }
    return nBytes;
}

// to_chars ignores the locale, so the decimal separator is a point everywhere, and it writes the
// shortest text that reads back as the same double. A double 1.0 comes out as 1 and is parsed back
// as an integer.
static void WriteNumber(QByteArray &out, bool bInteger, qint64 nInteger, double dNumber)
{
    char buf[64];
    std::to_chars_result r;
    if (bInteger)
        r = std::to_chars(buf, buf + sizeof buf, nInteger);
    else if (!std::isfinite(dNumber))
        return out.append("null"), void(); // JSON has no infinities
    else
        r = std::to_chars(buf, buf + sizeof buf, dNumber);
    out.append(buf, r.ptr - buf);
}

void TMcpJson::Write(QByteArray &out) const
{
    switch (m_Kind) {
    case jkNull:
        out.append("null");
        break;
    case jkBool:
        out.append(m_bBool ? "true" : "false");
        break;
    case jkNumber:
        WriteNumber(out, m_bInteger, m_nInteger, m_dNumber);
        break;
    case jkString:
        WriteMcpJsonString(out, m_sString);
        break;
    case jkArray:
        out.append('[');
        for (size_t i = 0; i < m_Items.size(); ++i) {
            if (i)
                out.append(',');
            m_Items[i].Write(out);
        }
        out.append(']');
        break;
    case jkObject:
        out.append('{');
        for (size_t i = 0; i < m_Items.size(); ++i) {
            if (i)
                out.append(',');
            WriteMcpJsonString(out, m_ssKeys[static_cast<qsizetype>(i)]);
            out.append(':');
            m_Items[i].Write(out);
        }
        out.append('}');
        break;
    }
}

QByteArray TMcpJson::ToJsonBytes() const
{
    QByteArray out;
    Write(out);
    return out;
}

QString TMcpJson::ToJson() const
{
    // Latin-1 is enough because the writer emits ASCII only.
    return QString::fromLatin1(ToJsonBytes());
}

// --- Parser ------------------------------------------------------------------

namespace {

// Reads one document with a single cursor, m_p, that moves forward to m_end. It keeps pointers
// into the caller's bytes, so these must outlive the parser. Each Parse method expects m_p on the
// first character of its construct and leaves it just behind the last; blanks are skipped by the
// callers.
class TMcpJsonParser
{
public:
    explicit TMcpJsonParser(const QByteArray &text) : m_p(text.constData()), m_end(text.constData() + text.size()) {}

    TMcpJson ParseDocument()
    {
        SkipBlanks();
        TMcpJson value = ParseValue(0);
        SkipBlanks();
        // Only blanks may follow the value, so "1 2" is rejected rather than read as 1.
        if (m_p != m_end)
            Fail("unexpected text after the value");
        return value;
    }

private:
    [[noreturn]] void Fail(const char *szWhat) const
    {
        // The offset counts bytes from the start of the input, beginning at 0, not characters.
        throw EMcpJsonError(QStringLiteral("JSON: %1 at byte %2").arg(QLatin1String(szWhat)).arg(m_p - m_begin()));
    }
    const char *m_begin() const { return m_end - m_nSize; }

    void SkipBlanks()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }

    // Moves m_p only on a full match, so the error for "tru" points at the t. What follows the
    // word is left to the caller: in "truex" the x fails there as unexpected text.
    bool Literal(const char *szWord)
    {
        const char *p = m_p;
        for (; *szWord; ++szWord, ++p)
            if (p >= m_end || *p != *szWord)
                return false;
        m_p = p;
        return true;
    }

    // Chooses the construct from its first byte. nDepth is the number of containers around the
    // value; only an object or array adds one.
    TMcpJson ParseValue(int nDepth)
    {
        if (m_p >= m_end)
            Fail("unexpected end");
        switch (*m_p) {
        case '{':
            return ParseObject(nDepth + 1);
        case '[':
            return ParseArray(nDepth + 1);
        case '"':
            return TMcpJson(ParseString());
        case 't':
            if (Literal("true"))
                return TMcpJson(true);
            break;
        case 'f':
            if (Literal("false"))
                return TMcpJson(false);
            break;
        case 'n':
            if (Literal("null"))
                return TMcpJson();
            break;
        default:
            if (*m_p == '-' || (*m_p >= '0' && *m_p <= '9'))
                return ParseNumber();
        }
        // Reached by an unknown first byte and by a misspelt literal. Fail does not return, so no
        // value is needed here.
        Fail("invalid value");
    }

    TMcpJson ParseObject(int nDepth)
    {
        // Bounds the recursion, so deeply nested input ends in an error instead of exhausting the
        // stack. The outermost container has depth 1.
        if (nDepth > TMcpJson::kMaxDepth)
            Fail("nesting too deep");
        ++m_p;
        TMcpJson obj = TMcpJson::Object();
        SkipBlanks();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            return obj;
        }
        for (;;) {
            SkipBlanks();
            // Also reached after a comma, which is why {"a":1,} fails here: the closing brace is
            // accepted only after a member or in an empty object.
            if (m_p >= m_end || *m_p != '"')
                Fail("member name expected");
            const QString sKey = ParseString();
            SkipBlanks();
            if (m_p >= m_end || *m_p != ':')
                Fail("':' expected");
            ++m_p;
            SkipBlanks();
            obj.Insert(sKey, ParseValue(nDepth));
            SkipBlanks();
            if (m_p < m_end && *m_p == ',') {
                ++m_p;
                continue;
            }
            if (m_p < m_end && *m_p == '}') {
                ++m_p;
                return obj;
            }
            Fail("',' or '}' expected");
        }
    }

    TMcpJson ParseArray(int nDepth)
    {
        if (nDepth > TMcpJson::kMaxDepth)
            Fail("nesting too deep");
        ++m_p;
        TMcpJson arr = TMcpJson::Array();
        SkipBlanks();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            return arr;
        }
        for (;;) {
            SkipBlanks();
            // After a comma a value must follow, so [1,] fails in ParseValue at the bracket.
            arr.Append(ParseValue(nDepth));
            SkipBlanks();
            if (m_p < m_end && *m_p == ',') {
                ++m_p;
                continue;
            }
            if (m_p < m_end && *m_p == ']') {
                ++m_p;
                return arr;
            }
            Fail("',' or ']' expected");
        }
    }

    int HexDigit(char c) const
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // One UTF-8 sequence at m_p, checked (no overlong forms, no surrogates,
    // nothing above U+10FFFF).
    char32_t DecodeUtf8()
    {
        const auto b0 = static_cast<unsigned char>(*m_p);
        int nMore = 0;
        char32_t cp = 0;
        // The smallest code point that needs this length. The bytes C0 AF decode to 0x2F, below
        // 0x80, and are refused as overlong.
        char32_t nMin = 0;
        if (b0 < 0x80) {
            ++m_p;
            return b0;
        } else if ((b0 & 0xE0) == 0xC0) {
            nMore = 1, cp = b0 & 0x1F, nMin = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            nMore = 2, cp = b0 & 0x0F, nMin = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            nMore = 3, cp = b0 & 0x07, nMin = 0x10000;
        } else {
            Fail("invalid UTF-8");
        }
        // The whole sequence must lie before m_end: with nMore = 2, at least three bytes have to
        // be left.
        if (m_end - m_p <= nMore)
            Fail("invalid UTF-8");
        for (int i = 1; i <= nMore; ++i) {
            const auto b = static_cast<unsigned char>(m_p[i]);
            if ((b & 0xC0) != 0x80)
                Fail("invalid UTF-8");
            // Each following byte adds six bits. E2 82 AC starts with 0x2, becomes 0x82 and ends
            // as 0x20AC.
            cp = (cp << 6) | (b & 0x3F);
        }
        if (cp < nMin || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            Fail("invalid UTF-8");
        // Advanced only after all checks, so an error reports the first byte of the sequence.
        m_p += nMore + 1;
        return cp;
    }

    QString ParseString()
    {
        ++m_p; // opening quote
        QString s;
        for (;;) {
            if (m_p >= m_end)
                Fail("unterminated string");
            const char c = *m_p;
            if (c == '"') {
                ++m_p;
                return s;
            }
            // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative
            // and be taken for control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                Fail("control character in string");
            if (c != '\\') {
                const char32_t cp = DecodeUtf8();
                if (cp < 0x10000) {
                    s.append(QChar(static_cast<char16_t>(cp)));
                } else {
                    // QString holds UTF-16, so a code point above U+FFFF takes two units: U+1F600
                    // is stored as D83D DE00.
                    s.append(QChar(QChar::highSurrogate(cp)));
                    s.append(QChar(QChar::lowSurrogate(cp)));
                }
                continue;
            }
            if (m_end - m_p < 2)
                Fail("unterminated string");
            const char e = m_p[1];
            m_p += 2;
            switch (e) {
            case '"':
                s.append(u'"');
                break;
            case '\\':
                s.append(u'\\');
                break;
            case '/':
                s.append(u'/');
                break;
            case 'b':
                s.append(u'\b');
                break;
            case 'f':
                s.append(u'\f');
                break;
            case 'n':
                s.append(u'\n');
                break;
            case 'r':
                s.append(u'\r');
                break;
            case 't':
                s.append(u'\t');
                break;
            case 'u': {
                if (m_end - m_p < 4)
                    Fail("bad \\u escape");
                int n = 0;
                for (int i = 0; i < 4; ++i) {
                    const int d = HexDigit(m_p[i]);
                    if (d < 0)
                        Fail("bad \\u escape");
                    n = n * 16 + d;
                }
                m_p += 4;
                // Appends one UTF-16 unit. A character above U+FFFF comes as two escapes, whose
                // units end up side by side and form the surrogate pair.
                s.append(QChar(static_cast<char16_t>(n)));
                break;
            }
            default:
                // Steps back from behind the escape to its letter, so that the error points at the
                // offending character.
                m_p -= 1;
                Fail("bad escape");
            }
        }
    }

    // Checks the JSON grammar by hand first, because from_chars alone would accept forms JSON
    // forbids, such as "1.". The scanned range then goes to from_chars.
    TMcpJson ParseNumber()
    {
        const char *pStart = m_p;
        bool bInteger = true;
        if (*m_p == '-')
            ++m_p;
        if (m_p >= m_end)
            Fail("bad number");
        // A leading zero stands alone: for "01" the number ends after 0 and the caller fails on
        // the 1.
        if (*m_p == '0') {
            ++m_p;
        } else if (*m_p >= '1' && *m_p <= '9') {
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
        } else {
            Fail("bad number");
        }
        if (m_p < m_end && *m_p == '.') {
            bInteger = false;
            ++m_p;
            if (m_p >= m_end || *m_p < '0' || *m_p > '9')
                Fail("bad number");
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            bInteger = false;
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (m_p >= m_end || *m_p < '0' || *m_p > '9')
                Fail("bad number");
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
        }
        // A whole number too large for qint64, such as 9223372036854775808, is not an error; it
        // falls through and is kept as a double.
        if (bInteger) {
            qint64 n = 0;
            const auto r = std::from_chars(pStart, m_p, n);
            if (r.ec == std::errc() && r.ptr == m_p)
                return TMcpJson(n);
        }
        double d = 0;
        const auto r = std::from_chars(pStart, m_p, d);
        if (r.ec == std::errc::result_out_of_range)
            return TMcpJson(pStart[0] == '-' ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max());
        if (r.ec != std::errc())
            Fail("bad number");
        return TMcpJson(d);
    }

    const char *m_p;
    const char *m_end;
    // Must stay declared after m_p and m_end, since members are initialised in declaration order.
    // It records the full size before m_p moves, which lets m_begin() find the start again.
    qsizetype m_nSize = m_end - m_p;
};

} // namespace

// Throws EMcpJsonError on malformed input; empty or blank input counts as malformed.
TMcpJson TMcpJson::Parse(const QByteArray &utf8)
{
    return TMcpJsonParser(utf8).ParseDocument();
}

bool TMcpJson::TryParse(const QByteArray &utf8, TMcpJson &Result, QString *psError)
{
    try {
        Result = Parse(utf8);
        return true;
    } catch (const EMcpJsonError &e) {
        if (psError)
            *psError = e.Message();
        // A failed parse leaves null in Result, not its earlier content. On success *psError is
        // not touched, so the return value decides, not the text.
        Result = TMcpJson();
        return false;
    }
}
