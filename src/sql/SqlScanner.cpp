/*
 * Moves through SQL text by position and finds where tokens, strings, comments, bracket groups and
 * statements end. Most public functions wrap the text in a TText and pass it to an internal
 * scanner, many of which have names ending in At. These build on each other: TokenEndAt relies on
 * SkipQuotedStringAt, and FindTopLevelToken combines TokenEndAt with group and comment skipping
 * for the keyword searches. Nothing is remembered between calls; a caller carries the returned
 * position into the next one.
 */
#include "sql/SqlScanner.h"

#include "core/VelqError.h"

#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>

namespace {

// The text with 1-based access; every read outside it gives QChar(), which
// matches none of the characters the scanners look for.
struct TText
{
    // Points into the caller's text without owning it, so a TText must not outlive that text.
    // Position p is d[p - 1], which makes d[p] the character after it.
    const QChar *d;
    int n;

    explicit TText(QStringView s)
        : d(s.data())
        , n(int(s.size()))
    {
    }
    // The range check lets scanners look one character ahead or behind without testing for the
    // ends of the text.
    QChar at(int p) const { return (p >= 1 && p <= n) ? d[p - 1] : QChar(); }
    char16_t u(int p) const { return at(p).unicode(); }
    bool in(int p) const { return p >= 1 && p <= n; }
};

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

bool IsLineBreak(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

bool IsQuoteChar(char16_t c)
{
    return c == u'\'' || c == u'"' || c == u'`';
}

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsWordChar(char16_t c, bool bAsciiOnly)
{
    if (c >= 128)
        return !bAsciiOnly;
    return IsAsciiLetter(c) || IsDigit(c) || c == u'#' || c == u'$' || c == u'_';
}

bool IsTagStart(char16_t c)
{
    // "$" is left out on purpose: inside a tag it has to end the opener.
    return IsAsciiLetter(c) || c == u'_' || c >= 128;
}

// Length of the dollar-quote opener "$tag$" at p, or 0 when none starts there.
int DollarOpenerLength(const TText &t, int p)
{
    // After a word character the "$" belongs to a name, as in a$b$.
    if (t.u(p) != u'$' || (p > 1 && IsWordChar(t.u(p - 1), false)))
        return 0;
    int q = p + 1;
    if (IsTagStart(t.u(q))) {
        ++q;
        while (IsTagStart(t.u(q)) || IsDigit(t.u(q)))
            ++q;
    }
    // "$$" gives 2 and "$fn$" gives 4. "$1" gives 0, because a digit cannot start the tag and is
    // not the closing "$".
    return t.u(q) == u'$' ? q - p + 1 : 0;
}

// p is at a dollar-quote opener of the given length: the position after the
// same tag closing it, or the end of the text.
int SkipDollarQuote(const TText &t, int p, int openLen)
{
    // The tag includes both dollar signs, so $a$ is not closed by $ab$ or by a bare $$.
    const QStringView tag(t.d + p - 1, openLen);
    const QStringView rest(t.d + p - 1 + openLen, t.n - (p - 1 + openLen));
    const qsizetype i = rest.indexOf(tag);
    // For "$a$x$a$" at 1 the length is 3 and the tag is found at offset 1 of the rest, giving 1 +
    // 3 + 1 + 3 = 8, one past the 7 characters.
    return i < 0 ? t.n + 1 : int(p + openLen + i + openLen);
}

bool OpensDollarQuote(const TText &t, int p, TSqlQuoteRules rules)
{
    return rules.bDollarQuotes && t.u(p) == u'$' && DollarOpenerLength(t, p) > 0;
}

int SkipBlockCommentAt(const TText &t, int p)
{
    p += 2;
    // Strictly less, because the closing pair needs d[p] as well.
    while (p < t.n) {
        if (t.d[p - 1] == u'*' && t.d[p] == u'/')
            return p + 2;
        ++p;
    }
    return t.n + 1;
}

int SkipLineCommentAt(const TText &t, int p)
{
    p = std::max(p, 1);
    while (p <= t.n) {
        // Of a CR LF pair only the CR is consumed; the LF remains for the caller, to whom it is a
        // line break like any other.
        if (IsLineBreak(t.d[p - 1].unicode()))
            return p + 1;
        ++p;
    }
    return t.n + 1;
}

bool StartsBlockComment(const TText &t, int p)
{
    return t.u(p) == u'/' && t.u(p + 1) == u'*';
}

bool StartsLineComment(const TText &t, int p)
{
    return t.u(p) == u'-' && t.u(p + 1) == u'-';
}

int SkipBlanksAndCommentsAt(const TText &t, int p)
{
    p = std::max(p, 1);
    while (p <= t.n) {
        const char16_t c = t.d[p - 1].unicode();
        if (StartsBlockComment(t, p))
            p = SkipBlockCommentAt(t, p);
        else if (StartsLineComment(t, p))
            p = SkipLineCommentAt(t, p);
        else if (IsBlank(c) || IsLineBreak(c))
            ++p;
        else
            break;
    }
    return p;
}

int SkipQuotedStringAt(const TText &t, int p, TSqlQuoteRules rules)
{
    // Comes before the choice of a closing character, as a "$" would otherwise be treated as an
    // opener that closes with a double quote.
    if (rules.bDollarQuotes) {
        if (const int len = DollarOpenerLength(t, p))
            return SkipDollarQuote(t, p, len);
    }
    const char16_t open = t.u(p);
    char16_t close = u'"';
    if (open == u'\'' || open == u'`')
        close = open;
    else if (open == u'[')
        close = u']';
    // Testing the closing character rather than the opening one confines the escape to '...'
    // literals.
    const bool bBackSlash = rules.bBackSlashEscape && close == u'\'';
    ++p;
    while (p <= t.n) {
        const char16_t c = t.d[p - 1].unicode();
        if (c == close) {
            // A doubled closing character stands for one inside every quoted
            // form: 'it''s', "x""y", `a``b` and [a]]b] are each one token.
            if (p < t.n && t.d[p] == close) {
                p += 2;
                continue;
            }
            return p + 1;
        }
        // Jumping two characters keeps an escaped quote from reaching the closing test. When the
        // backslash is the last character, this leaves p at n + 2.
        p += (bBackSlash && c == u'\\') ? 2 : 1;
    }
    return p;
}

char16_t ClosingBracket(char16_t open)
{
    switch (open) {
    case u'[':
        return u']';
    case u'{':
        return u'}';
    case u'\'':
    case u'"':
    case u'`':
        return open;
    default:
        return u')';
    }
}

// Returns the end position and whether the group was closed. Nested groups
// are tracked on an explicit stack, so deeply nested input cannot exhaust the
// call stack.
int SkipBracketGroupAt(const TText &t, int p, bool bStopAtSemicolon, bool bNested, TSqlQuoteRules rules, bool *pbClosed)
{
    // Holds the closing characters still awaited, innermost last. It is not empty while the loop
    // runs.
    QVarLengthArray<char16_t, 32> closers;
    closers.append(ClosingBracket(t.u(p)));
    ++p;
    while (p <= t.n) {
        const char16_t c = t.d[p - 1].unicode();
        // Tested before everything else, so that a group opened by a quote character ends at its
        // partner instead of starting a new string there. A closer that is not the innermost one
        // counts as ordinary text: in "(a[b)]c)" the first ")" is passed over and the result is 9.
        if (c == closers.last()) {
            closers.removeLast();
            ++p;
            if (closers.isEmpty()) {
                *pbClosed = true;
                return p;
            }
        } else if (c == u';' && bStopAtSemicolon) {
            *pbClosed = true;
            // Stops even while inner brackets are open, and reports the group as closed so that
            // the caller does not raise.
            return p;
        } else if (!bNested) {
            // Without nesting nothing is pushed, so the first matching closer ends the group.
            ++p;
        } else if (c == u'(' || c == u'[' || c == u'{') {
            closers.append(ClosingBracket(c));
            ++p;
        } else if (IsQuoteChar(c) || OpensDollarQuote(t, p, rules)) {
            p = SkipQuotedStringAt(t, p, rules);
        } else if (StartsBlockComment(t, p)) {
            p = SkipBlockCommentAt(t, p);
        } else if (StartsLineComment(t, p)) {
            p = SkipLineCommentAt(t, p);
        } else {
            ++p;
        }
    }
    *pbClosed = false;
    // Returned as a constant rather than as p, which an unclosed string may have moved to n + 2.
    return t.n + 1;
}

int SkipNestedGroup(const TText &t, int p, TSqlQuoteRules rules)
{
    bool bClosed = false;
    // The closed flag is dropped: an unclosed group simply takes the rest of the text.
    return SkipBracketGroupAt(t, p, false, true, rules, &bClosed);
}

int TokenEndAt(const TText &t, int p, bool bAsciiOnly, TSqlQuoteRules rules)
{
    // Gives an empty token outside the text. Inside it the end is always greater than p, and the
    // loops that walk by tokens depend on this to finish.
    if (!t.in(p))
        return p;
    const char16_t c = t.d[p - 1].unicode();
    // The limit removes the extra step of a string ending in an escaping backslash, so a token
    // never reaches beyond the text.
    if (IsQuoteChar(c) || c == u'[' || OpensDollarQuote(t, p, rules))
        return std::min(SkipQuotedStringAt(t, p, rules), t.n + 1);
    int q = p;
    while (q <= t.n && IsWordChar(t.d[q - 1].unicode(), bAsciiOnly))
        ++q;
    // A character that is no word character forms a token alone: "a.b" is a, "." and b.
    return q > p ? q : p + 1;
}

// Compares the characters p .. end - 1 with an upper-case ASCII word.
bool TokenIs(const TText &t, int p, int end, QStringView upperWord)
{
    // Equal length rules out partial matches such as INTO in INTOX, and keeps the reads below
    // inside the token.
    if (end - p != upperWord.size())
        return false;
    for (int i = 0; i < upperWord.size(); ++i) {
        if (AsciiUpperChar(t.d[p - 1 + i].unicode()) != upperWord[i].unicode())
            return false;
    }
    return true;
}

// Walks the top-level tokens between nStart and nEnd the way FindKeywordPos
// and ContainsKeyword do, and returns the first one the predicate accepts.
template<typename Pred> int FindTopLevelToken(const TText &t, int nStart, int nEnd, TSqlQuoteRules rules, Pred accept)
{
    int p = SkipBlanksAndCommentsAt(t, nStart);
    // The limit applies to where a token starts; one that begins at or before nEnd may end after
    // it.
    while (p <= nEnd && p <= t.n) {
        const int end = TokenEndAt(t, p, false, rules);
        // Asked before the group is skipped, which is what makes "(" itself findable.
        if (accept(p, end))
            return p;
        const char16_t c = t.d[p - 1].unicode();
        // "[" needs no case here, because TokenEndAt already takes a [name] whole.
        p = (c == u'(' || c == u'{') ? SkipNestedGroup(t, p, rules) : end;
        p = SkipBlanksAndCommentsAt(t, p);
    }
    // Positions start at 1, so 0 can stand for not found.
    return 0;
}

} // namespace

QChar SqlCharAt(QStringView sSql, int nPos)
{
    return TText(sSql).at(nPos);
}

QString SqlCopy(const QString &sSql, int nPos, int nCount)
{
    if (nPos < 1) {
        // Drops the part of the range that lies before the text: nPos -1 with nCount 5 leaves the
        // 3 characters from position 1.
        nCount += nPos - 1;
        nPos = 1;
    }
    if (nCount <= 0 || nPos > sSql.size())
        return QString();
    return sSql.mid(nPos - 1, nCount);
}

QString AsciiUpperCase(QStringView sText)
{
    QString s = sText.toString();
    for (QChar &c : s)
        c = QChar(AsciiUpperChar(c.unicode()));
    return s;
}

QString AsciiUpperCase(const QString &sText)
{
    const bool bHasLower
        = std::any_of(sText.cbegin(), sText.cend(), [](QChar c) { return c.unicode() >= u'a' && c.unicode() <= u'z'; });
    // The explicit view selects the other overload; passing sText itself would call this function
    // again without end.
    return bHasLower ? AsciiUpperCase(QStringView(sText)) : sText;
}

QString AsciiLowerCase(QStringView sText)
{
    QString s = sText.toString();
    for (QChar &c : s) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return s;
}

bool SameTextAscii(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (AsciiUpperChar(a[i].unicode()) != AsciiUpperChar(b[i].unicode()))
            return false;
    }
    return true;
}

bool IsSqlWordChar(QChar c, bool bAsciiOnly)
{
    return IsWordChar(c.unicode(), bAsciiOnly);
}

bool StartsDollarQuote(const QString &sSql, int nPos, TSqlQuoteRules Rules)
{
    return OpensDollarQuote(TText(sSql), nPos, Rules);
}

int SkipBlanks(const QString &sSql, int nPos, bool bLineBreaks)
{
    const TText t(sSql);
    int p = std::max(nPos, 1);
    while (p <= t.n) {
        const char16_t c = t.d[p - 1].unicode();
        if (!IsBlank(c) && !(bLineBreaks && IsLineBreak(c)))
            break;
        ++p;
    }
    return p;
}

int SkipBlanksAndComments(const QString &sSql, int nPos)
{
    return SkipBlanksAndCommentsAt(TText(sSql), nPos);
}

int SkipBlockComment(const QString &sSql, int nPos)
{
    const TText t(sSql);
    return std::min(SkipBlockCommentAt(t, std::max(nPos, 1)), t.n + 1);
}

int SkipLineComment(const QString &sSql, int nPos)
{
    return SkipLineCommentAt(TText(sSql), nPos);
}

int SkipQuotedString(const QString &sSql, int nPos, TSqlQuoteRules Rules)
{
    const TText t(sSql);
    nPos = std::max(nPos, 1);
    // Without this, stepping over an opener that is not there would return a position further
    // beyond the end.
    if (nPos > t.n)
        return t.n + 1;
    return SkipQuotedStringAt(t, nPos, Rules);
}

int SkipBracketGroup(
    const QString &sSql, int nPos, bool bStopAtSemicolon, bool bNested, TSqlQuoteRules Rules, bool bRaiseIfUnclosed)
{
    const TText t(sSql);
    nPos = std::max(nPos, 1);
    bool bClosed = false;
    // bClosed stays false when nPos is beyond the text, so bRaiseIfUnclosed raises in that case
    // too.
    const int p = nPos > t.n ? t.n + 1 : SkipBracketGroupAt(t, nPos, bStopAtSemicolon, bNested, Rules, &bClosed);
    if (!bClosed && bRaiseIfUnclosed)
        throw EVelqError(QStringLiteral("No matching closing parenthesis found"));
    return p;
}

QString GetSqlToken(const QString &sSql, int nPos, bool bAsciiOnly, TSqlQuoteRules Rules)
{
    const TText t(sSql);
    nPos = std::max(nPos, 1);
    // Beyond the text the end equals nPos, so the count is 0 and the token is empty.
    return SqlCopy(sSql, nPos, TokenEndAt(t, nPos, bAsciiOnly, Rules) - nPos);
}

int GetSqlTokenEnd(const QString &sSql, int nPos, bool bAsciiOnly, TSqlQuoteRules Rules)
{
    return TokenEndAt(TText(sSql), std::max(nPos, 1), bAsciiOnly, Rules);
}

int FindSqlEnd(const QString &sSql, int nPos, bool bSemicolon, bool bSlash, bool bGO, TSqlQuoteRules Rules)
{
    const TText t(sSql);
    int p = std::max(nPos, 1);
    // Starts as no line break, so a slash or GO at nPos does not end the statement before it has
    // begun.
    char16_t prev = 0;
    while (p <= t.n) {
        const char16_t c = t.d[p - 1].unicode();
        const int from = p;
        if (c == u';' && bSemicolon)
            return p;
        if (c == u'/' && bSlash && prev == u'\n')
            return p;
        if (bGO && prev == u'\n' && (c == u'G' || c == u'g') && (t.u(p + 1) == u'O' || t.u(p + 1) == u'o'))
            return p;
        // Goes through TokenEndAt for its limit, so that p does not pass n + 1 on an unclosed
        // literal.
        if (IsQuoteChar(c) || c == u'[' || OpensDollarQuote(t, p, Rules))
            p = TokenEndAt(t, p, false, Rules);
        else if (StartsBlockComment(t, p))
            p = SkipBlockCommentAt(t, p);
        else if (StartsLineComment(t, p))
            p = SkipLineCommentAt(t, p);
        else
            ++p;
        // A CR is stored as LF, so that the slash and GO tests need to compare with one character
        // only.
        prev = t.d[from - 1].unicode() == u'\r' ? u'\n' : t.d[from - 1].unicode();
    }
    return t.n + 1;
}

TSqlRange GetSqlRangeAtPos(const QString &sSql, int nPos, bool bSemicolon, bool bSlash, bool bGO, TSqlQuoteRules Rules)
{
    const TText t(sSql);
    int start = 1;
    while (start <= t.n) {
        const int end = FindSqlEnd(sSql, start, bSemicolon, bSlash, bGO, Rules);
        // FindSqlEnd returns just a position, so the kind of separator is read again from the
        // text: GO takes two characters, the others one.
        const bool bAtGO
            = bGO && (t.u(end) == u'G' || t.u(end) == u'g') && (t.u(end + 1) == u'O' || t.u(end + 1) == u'o');
        const int next = bAtGO ? end + 2 : end + 1;
        // The separator itself is included: in "a;b" position 2 gives (1, 2, 3) and position 3
        // gives (3, 4, 5).
        if (start <= nPos && nPos <= end)
            return { start, end, next };
        start = next;
    }
    return { 1, t.n + 1, t.n + 1 };
}

int FindKeywordPos(const QString &sSql, int nStart, int nEnd, const QString &sKeywords, TSqlQuoteRules Rules)
{
    const TText t(sSql);
    // Upper-cased once here, because TokenIs folds only the text and expects its word in upper
    // case.
    const QStringList keywords = AsciiUpperCase(sKeywords).split(u'\t');
    const int found = FindTopLevelToken(t, nStart, nEnd, Rules, [&](int p, int end) {
        return std::any_of(keywords.cbegin(), keywords.cend(),
            [&](const QString &k) { return !k.isEmpty() && TokenIs(t, p, end, k); });
    });
    // Not found becomes the position after the searched part, so the result can serve directly as
    // that part's end.
    return found ? found : nEnd + 1;
}

bool ContainsKeyword(const QString &sSql, const QString &sKeyword, TSqlQuoteRules Rules)
{
    const TText t(sSql);
    const QString keyword = AsciiUpperCase(sKeyword);
    if (keyword.isEmpty())
        return false;
    return FindTopLevelToken(t, 1, t.n, Rules, [&](int p, int end) { return TokenIs(t, p, end, keyword); }) != 0;
}

int FindTokenPos(const QString &sSql, const QString &sWord, bool bIncludeParentheses, TSqlQuoteRules Rules)
{
    const TText t(sSql);
    const QString word = AsciiUpperCase(sWord);
    int p = 1;
    while (true) {
        p = SkipBlanksAndCommentsAt(t, p);
        if (p > t.n)
            return 0;
        const char16_t c = t.d[p - 1].unicode();
        // With bIncludeParentheses a "(" falls through to the token branch as a single character,
        // and the walk continues with what is inside.
        if ((c == u'(' && !bIncludeParentheses) || c == u'{') {
            p = SkipNestedGroup(t, p, Rules);
        } else if (c == u'[') {
            bool bClosed = false;
            p = SkipBracketGroupAt(t, p, false, false, Rules, &bClosed);
        } else if (IsQuoteChar(c) || OpensDollarQuote(t, p, Rules)) {
            // May give n + 2, which the test against t.n above handles like any other end.
            p = SkipQuotedStringAt(t, p, Rules);
        } else {
            const int end = TokenEndAt(t, p, false, Rules);
            // A token here has at least one character, so an empty sWord is never found and gives
            // 0.
            if (TokenIs(t, p, end, word))
                return p;
            p = end;
        }
    }
}

QString NormalizeSqlText(const QString &sSql, TSqlQuoteRules Rules)
{
    const TText t(sSql);
    QString result;
    // Enough for the whole result, since each blank added replaces at least one source character.
    result.reserve(sSql.size());
    int p = SkipBlanksAndCommentsAt(t, 1);
    while (p <= t.n) {
        const int end = TokenEndAt(t, p, false, Rules);
        const char16_t c = t.d[p - 1].unicode();
        // A lone opening quote or bracket at the very end carries nothing.
        const bool bLoneOpener = p == t.n && (IsQuoteChar(c) || c == u'[');
        if (!bLoneOpener)
            result.append(QStringView(t.d + p - 1, end - p));
        const int next = SkipBlanksAndCommentsAt(t, end);
        if (next > end)
            result.append(u' ');
        p = next;
    }
    return result;
}

bool StartsWithOnClause(const QString &sRule)
{
    int nPos = SkipBlanksAndComments(sRule, 1);
    const QString sOn = GetSqlToken(sRule, nPos, false, TSqlQuoteRules());
    // Compares the whole token, so a word that merely starts with ON fails, as does the empty
    // token of an empty rule.
    if (sOn.compare(QLatin1String("ON"), Qt::CaseInsensitive) != 0)
        return false;
    nPos = SkipBlanksAndComments(sRule, nPos + int(sOn.size()));
    const QString sWhat = GetSqlToken(sRule, nPos, false, TSqlQuoteRules());
    return sWhat.compare(QLatin1String("DELETE"), Qt::CaseInsensitive) == 0
        || sWhat.compare(QLatin1String("UPDATE"), Qt::CaseInsensitive) == 0;
}
