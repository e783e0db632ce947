/*
 * Reads JSON text into a tree of TKintoneJson values by recursive descent and looks members up in
 * it. Parse runs a parser over the text; ParseValue picks the rule from the first character, and
 * objects and arrays call it again for their contents. The position in the text is shared by all
 * the rules and only moves forward, so a false from any of them ends the whole parse and the
 * partly filled value is dropped. Find and FindPath then return pointers into the tree, valid as
 * long as it lives unchanged.
 */
#include "er/generate/KintoneJson.h"

#include <QStringList>

// A strict reader (RFC 8259) over UTF-8 text: what it refuses, the answer
// is reported as unreadable.
class TKintoneJsonParser
{
public:
    // Only a reference to the text is kept, so the bytes must outlive the parser.
    explicit TKintoneJsonParser(const QByteArray &Text)
        : m_Text(Text)
    {
    }

    // Blanks may follow the value, but other leftover text makes the document invalid: "1 2" stops
    // at the 2 and is refused.
    bool ParseDocument(TKintoneJson &Value)
    {
        if (!ParseValue(Value, 0))
            return false;
        SkipBlanks();
        return m_nPos == m_Text.size();
    }

private:
    void SkipBlanks()
    {
        while (m_nPos < m_Text.size()) {
            const char c = m_Text[m_nPos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return;
            ++m_nPos;
        }
    }

    bool Take(char c)
    {
        SkipBlanks();
        if (m_nPos < m_Text.size() && m_Text[m_nPos] == c) {
            ++m_nPos;
            return true;
        }
        return false;
    }

    // Moves only on a full match, so the words can be tried one after another from the same place.
    // What follows the word is left to the caller: "truex" fails at the x.
    bool TakeWord(const char *pszWord)
    {
        const QByteArray Word(pszWord);
        if (m_Text.mid(m_nPos, Word.size()) != Word)
            return false;
        m_nPos += Word.size();
        return true;
    }

    bool ParseValue(TKintoneJson &Value, int nDepth)
    {
        SkipBlanks();
        if (m_nPos >= m_Text.size())
            return false;
        const char c = m_Text[m_nPos];
        if (c == '{' || c == '[') {
            // Counted from 0 at the top value: the 200th nested bracket arrives with depth 199 and
            // passes, the 201st with 200 and is refused. This bounds the recursion, so a long run
            // of "[" cannot exhaust the stack.
            if (nDepth >= TKintoneJson::kMaxDepth)
                return false;
            return c == '{' ? ParseObject(Value, nDepth + 1) : ParseArray(Value, nDepth + 1);
        }
        if (c == '"') {
            Value.m_Kind = TKintoneJson::jkString;
            return ParseString(Value.m_sText);
        }
        // c was read before the word was taken, so it still tells which of the two matched.
        if (TakeWord("true") || TakeWord("false")) {
            Value.m_Kind = TKintoneJson::jkBool;
            Value.m_sText = c == 't' ? QStringLiteral("true") : QStringLiteral("false");
            return true;
        }
        if (TakeWord("null")) {
            Value.m_Kind = TKintoneJson::jkNull;
            return true;
        }
        return ParseNumber(Value);
    }

    // Called with the position on the brace. An empty object returns early; after a comma a quoted
    // key is required, so a trailing comma as in {"a":1,} fails.
    bool ParseObject(TKintoneJson &Value, int nDepth)
    {
        Value.m_Kind = TKintoneJson::jkObject;
        ++m_nPos;
        if (Take('}'))
            return true;
        do {
            SkipBlanks();
            QString sKey;
            if (m_nPos >= m_Text.size() || m_Text[m_nPos] != '"' || !ParseString(sKey) || !Take(':'))
                return false;
            TKintoneJson Member;
            if (!ParseValue(Member, nDepth))
                return false;
            // A repeated key keeps its first place and takes the later value.
            bool bReplaced = false;
            for (auto &[sName, Old] : Value.m_Members) {
                if (sName == sKey) {
                    Old = std::move(Member);
                    bReplaced = true;
                    break;
                }
            }
            if (!bReplaced)
                Value.m_Members.emplace_back(sKey, std::move(Member));
        } while (Take(','));
        return Take('}');
    }

    bool ParseArray(TKintoneJson &Value, int nDepth)
    {
        Value.m_Kind = TKintoneJson::jkArray;
        ++m_nPos;
        if (Take(']'))
            return true;
        do {
            TKintoneJson Item;
            if (!ParseValue(Item, nDepth))
                return false;
            Value.m_Items.push_back(std::move(Item));
        } while (Take(','));
        return Take(']');
    }

    // Keeps the digits as written instead of converting them, so long ids and decimals lose
    // nothing: "1.50" stays "1.50".
    bool ParseNumber(TKintoneJson &Value)
    {
        const qsizetype nStart = m_nPos;
        // Takes a run of digits and tells whether there was at least one; "-", "1." and "1e" are
        // refused through it.
        const auto digits = [this] {
            const qsizetype n = m_nPos;
            while (m_nPos < m_Text.size() && m_Text[m_nPos] >= '0' && m_Text[m_nPos] <= '9')
                ++m_nPos;
            return m_nPos > n;
        };
        if (m_nPos < m_Text.size() && m_Text[m_nPos] == '-')
            ++m_nPos;
        // A leading zero stands alone: for "012" the number ends after the 0, and the remaining
        // "12" fails in the caller.
        if (m_nPos < m_Text.size() && m_Text[m_nPos] == '0')
            ++m_nPos;
        else if (!digits())
            return false;
        if (m_nPos < m_Text.size() && m_Text[m_nPos] == '.') {
            ++m_nPos;
            if (!digits())
                return false;
        }
        if (m_nPos < m_Text.size() && (m_Text[m_nPos] == 'e' || m_Text[m_nPos] == 'E')) {
            ++m_nPos;
            if (m_nPos < m_Text.size() && (m_Text[m_nPos] == '+' || m_Text[m_nPos] == '-'))
                ++m_nPos;
            if (!digits())
                return false;
        }
        Value.m_Kind = TKintoneJson::jkNumber;
        Value.m_sText = QString::fromLatin1(m_Text.mid(nStart, m_nPos - nStart));
        return true;
    }

    bool Hex4(char16_t &Unit)
    {
        if (m_nPos + 4 > m_Text.size())
            return false;
        bool bOk = false;
        Unit = char16_t(m_Text.mid(m_nPos, 4).toUShort(&bOk, 16));
        m_nPos += 4;
        return bOk;
    }

    // Starts on the opening quote and ends behind the closing one; text that runs out first gives
    // false. Plain bytes gather in Raw and are decoded together, since one character may span
    // several UTF-8 bytes.
    bool ParseString(QString &sOut)
    {
        ++m_nPos;
        QByteArray Raw;
        sOut.clear();
        const auto flush = [&] {
            sOut += QString::fromUtf8(Raw);
            Raw.clear();
        };
        while (m_nPos < m_Text.size()) {
            const char c = m_Text[m_nPos++];
            if (c == '"') {
                flush();
                return true;
            }
            // Control characters must be escaped in JSON. The cast matters where char is signed:
            // UTF-8 bytes from 0x80 up would be negative and be refused as well.
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                Raw += c;
                continue;
            }
            if (m_nPos >= m_Text.size())
                return false;
            const char e = m_Text[m_nPos++];
            if (e == 'u') {
                char16_t Unit = 0;
                if (!Hex4(Unit))
                    return false;
                flush();
                sOut += QChar(Unit);
                continue;
            }
            // The two tables run in parallel: "n" is at index 5 in the first, and index 5 of the
            // second is the line feed.
            static const QByteArray Escapes("\"\\/bfnrt");
            static const QByteArray Unescaped("\"\\/\b\f\n\r\t");
            const qsizetype nEscape = Escapes.indexOf(e);
            if (nEscape < 0)
                return false;
            Raw += Unescaped[nEscape];
        }
        return false;
    }

    const QByteArray &m_Text;
    qsizetype m_nPos = 0;
};

std::optional<TKintoneJson> TKintoneJson::Parse(const QByteArray &Text)
{
    TKintoneJson Value;
    TKintoneJsonParser Parser(Text);
    if (!Parser.ParseDocument(Value))
        return std::nullopt;
    return Value;
}

QString TKintoneJson::Text() const
{
    return m_sText;
}

bool TKintoneJson::IsTrue() const
{
    return (m_Kind == jkBool || m_Kind == jkString) && m_sText == QLatin1String("true");
}

// Members exist only on objects, so other kinds run through an empty list and give null.
const TKintoneJson *TKintoneJson::Find(const QString &sKey) const
{
    for (const auto &[sName, Value] : m_Members) {
        if (sName == sKey)
            return &Value;
    }
    return nullptr;
}

// Each step searches the value found before it, so a path through a string or an array ends in
// null. A key that itself contains a dot cannot be reached this way; use Find for it.
const TKintoneJson *TKintoneJson::FindPath(const QString &sPath) const
{
    const TKintoneJson *pValue = this;
    for (const QString &sKey : sPath.split(QLatin1Char('.'))) {
        pValue = pValue->Find(sKey);
        if (!pValue)
            return nullptr;
    }
    return pValue;
}
