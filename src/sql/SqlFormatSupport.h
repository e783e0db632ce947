#pragma once

// Pieces shared by the one-line and the multi-line formatter.

#include "sql/ReservedWordList.h"
#include "sql/SqlFormatter.h"
#include "sql/SqlScanner.h"

#include <QString>
#include <QStringView>

#include <array>
#include <string>

// 1-based read access to the text being formatted; outside it every read
// gives 0, which matches none of the characters the formatters look for.
struct TSqlText
{
    const QChar *d;
    int n;

    explicit TSqlText(QStringView s)
        : d(s.data())
        , n(int(s.size()))
    {
    }
    char16_t u(int p) const { return (p >= 1 && p <= n) ? d[p - 1].unicode() : 0; }
    // A scanner's "position after" clamped to the end of the text.
    int Clamp(int p) const { return p > n + 1 ? n + 1 : p; }
    // The characters from..to-1, clamped to the text.
    QStringView View(int from, int to) const
    {
        from = qMax(from, 1);
        to = qMin(to, n + 1);
        return to > from ? QStringView(d + from - 1, to - from) : QStringView();
    }
    QString Mid(int from, int to) const { return View(from, to).toString(); }
    bool StartsLineComment(int p) const { return u(p) == u'-' && u(p + 1) == u'-'; }
    bool StartsBlockComment(int p) const { return u(p) == u'/' && u(p + 1) == u'*'; }
};

// Output text of the formatters. Appending short pieces is the bulk of their
// work, so it goes to a plain character buffer, inline, rather than through
// QString's shared, out-of-line append.
class TSqlTextBuffer
{
public:
    qsizetype Size() const { return qsizetype(m_s.size()); }
    char16_t At(qsizetype i) const { return m_s[size_t(i)]; }
    QStringView View() const { return QStringView(m_s.data(), Size()); }
    QStringView Mid(qsizetype from) const { return View().mid(from); }
    QString ToString() const { return View().toString(); }

    void Reserve(qsizetype n) { m_s.reserve(size_t(n)); }
    void Append(char16_t c) { m_s.push_back(c); }
    void Append(QStringView s) { m_s.append(reinterpret_cast<const char16_t *>(s.data()), size_t(s.size())); }
    void AppendRepeated(qsizetype n, char16_t c)
    {
        if (n > 0)
            m_s.append(size_t(n), c);
    }
    void Truncate(qsizetype n) { m_s.resize(size_t(n)); }
    void Insert(qsizetype pos, QStringView s)
    {
        m_s.insert(size_t(pos), reinterpret_cast<const char16_t *>(s.data()), size_t(s.size()));
    }

private:
    std::u16string m_s;
};

// The position after the token at p, as GetSqlTokenEnd gives it (not ASCII
// only), clamped to the text. A plain word, the token of most steps, is read
// here as the run of word characters it is; everything else is left to the
// scanner.
inline int SqlTokenEnd(const TSqlText &t, const QString &sSql, int p, TSqlQuoteRules Rules)
{
    // The scanners' word characters (IsSqlWordChar) by table: the formatters
    // read nearly every character of a script through this.
    static constexpr auto kAsciiWord = [] {
        std::array<bool, 128> word {};
        for (char16_t c = 0; c < 128; ++c) {
            word[c] = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'
                || c == u'#' || c == u'$';
        }
        return word;
    }();
    const auto isWordChar = [](char16_t c) {
        return c >= 128 || kAsciiWord[c];
    };
    const char16_t c = t.u(p);
    if (c != u'$' && isWordChar(c)) {
        int q = p + 1;
        while (q <= t.n && isWordChar(t.d[q - 1].unicode()))
            ++q;
        return q;
    }
    return t.Clamp(GetSqlTokenEnd(sSql, p, false, Rules));
}

// The arguments of FormatSqlOneLine beside the text and its range.
struct TSqlOneLineStyle
{
    TSqlLetterCase CaseKeyword;
    TSqlLetterCase CaseIdentifier;
    TSqlQuoteKind QuoteKind;
    bool bNoSpaceAfterComment;
    TSqlQuoteRules Rules;
    TSqlCommentMove CommaMove;
    TSqlCommentMove AndOrMove;
};

// FormatSqlOneLine appending to sOut, for callers that build a larger text.
void AppendSqlOneLine(TSqlTextBuffer &Out, const QString &sSql, int nStart, int nEnd, const TSqlOneLineStyle &Style);

inline bool IsSqlLineBreak(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

inline bool IsSqlSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || IsSqlLineBreak(c);
}

// Characters that open a quoted string or a quoted name.
inline bool IsSqlQuoteOpener(char16_t c)
{
    return c == u'\'' || c == u'"' || c == u'`' || c == u'[';
}

// Appends the word in upper or lower case (ASCII letters only).
void AppendChangedCase(TSqlTextBuffer &Out, QStringView sWord, TSqlLetterCase Case);
inline void AppendLetterCase(TSqlTextBuffer &Out, QStringView sWord, TSqlLetterCase Case)
{
    if (Case == slcNoproc)
        Out.Append(sWord);
    else
        AppendChangedCase(Out, sWord, Case);
}

// Whether the shared reserved-word list holds the word, ignoring ASCII case.
inline bool IsReservedWord(QStringView sWord)
{
    return GetReservedWords().Contains(sWord);
}

// The words the layout gives a place of their own, recognised in any case.
enum TSqlWordKind
{
    swkOther,
    swkSelect,
    swkDelete,
    swkInsert,
    swkUnion,
    swkMinus,
    swkIntersect,
    swkExcept,
    swkFrom,
    swkWhere,
    swkHaving,
    swkSet,
    swkLimit,
    swkWindow,
    swkOutput,
    swkGroup,
    swkOrder,
    swkStart,
    swkConnect,
    swkBy,
    swkWith,
    swkInto,
    swkValues,
    swkInner,
    swkLeft,
    swkRight,
    swkFull,
    swkNatural,
    swkCross,
    swkJoin,
    swkOuter,
    swkOn,
    swkUsing,
    swkAnd,
    swkOr,
    swkCase,
    swkWhen,
    swkThen,
    swkElse,
    swkEnd,
    swkDistinct,
    swkGo,
    swkBetween,
    swkAs,
    swkWithin,
    swkCast,
    swkN,
};
TSqlWordKind SqlWordKind(QStringView sWord);
