#include "sql/SqlFormatSupport.h"

#include "sql/ReservedWordList.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Longer words are in no list the formatters consult by this path; the
// shared list's longest built-in word has 21 characters.
constexpr qsizetype kMaxWord = 64;

// Folds a-z to A-Z into buf; false when the word is too long to be a keyword.
bool FoldUpper(QStringView sWord, char16_t (&buf)[kMaxWord])
{
    if (sWord.size() > kMaxWord)
        return false;
    for (qsizetype i = 0; i < sWord.size(); ++i) {
        const char16_t c = sWord[i].unicode();
        buf[i] = (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    }
    return true;
}

struct TKindEntry
{
    QStringView word;
    TSqlWordKind kind;
};

const TKindEntry kKinds[] = {
    { u"SELECT", swkSelect },
    { u"DELETE", swkDelete },
    { u"INSERT", swkInsert },
    { u"UNION", swkUnion },
    { u"MINUS", swkMinus },
    { u"INTERSECT", swkIntersect },
    { u"EXCEPT", swkExcept },
    { u"FROM", swkFrom },
    { u"WHERE", swkWhere },
    { u"HAVING", swkHaving },
    { u"SET", swkSet },
    { u"LIMIT", swkLimit },
    { u"WINDOW", swkWindow },
    { u"OUTPUT", swkOutput },
    { u"GROUP", swkGroup },
    { u"ORDER", swkOrder },
    { u"START", swkStart },
    { u"CONNECT", swkConnect },
    { u"BY", swkBy },
    { u"WITH", swkWith },
    { u"INTO", swkInto },
    { u"VALUES", swkValues },
    { u"INNER", swkInner },
    { u"LEFT", swkLeft },
    { u"RIGHT", swkRight },
    { u"FULL", swkFull },
    { u"NATURAL", swkNatural },
    { u"CROSS", swkCross },
    { u"JOIN", swkJoin },
    { u"OUTER", swkOuter },
    { u"ON", swkOn },
    { u"USING", swkUsing },
    { u"AND", swkAnd },
    { u"OR", swkOr },
    { u"CASE", swkCase },
    { u"WHEN", swkWhen },
    { u"THEN", swkThen },
    { u"ELSE", swkElse },
    { u"END", swkEnd },
    { u"DISTINCT", swkDistinct },
    { u"GO", swkGo },
    { u"BETWEEN", swkBetween },
    { u"AS", swkAs },
    { u"WITHIN", swkWithin },
    { u"CAST", swkCast },
    { u"N", swkN },
};

} // namespace

void AppendChangedCase(TSqlTextBuffer &Out, QStringView sWord, TSqlLetterCase Case)
{
    const char16_t from = Case == slcUpperCase ? u'a' : u'A';
    const int shift = Case == slcUpperCase ? -32 : 32;
    for (const QChar ch : sWord) {
        const char16_t c = ch.unicode();
        Out.Append(c >= from && c < from + 26 ? char16_t(c + shift) : c);
    }
}

bool IsReservedWord(QStringView sWord)
{
    char16_t buf[kMaxWord];
    if (sWord.isEmpty() || !FoldUpper(sWord, buf))
        return false;
    const qsizetype n = sWord.size();
    // Ordinal order of UTF-16 units, as the list is sorted; written out
    // because the words are short and this runs for every word.
    const auto less = [n, &buf](const QString &a) {
        const qsizetype m = std::min(a.size(), n);
        const QChar *d = a.constData();
        for (qsizetype i = 0; i < m; ++i) {
            if (d[i].unicode() != buf[i])
                return d[i].unicode() < buf[i];
        }
        return a.size() < n;
    };
    const QStringList &words = GetReservedWords().Words();
    const auto it = std::partition_point(words.cbegin(), words.cend(), less);
    return it != words.cend() && QStringView(*it) == QStringView(buf, n);
}

TSqlWordKind SqlWordKind(QStringView sWord)
{
    // The entries by length and first letter, so that a word is compared with
    // one or two of them at most.
    constexpr qsizetype kLongest = 9;
    static const auto table = [] {
        std::array<std::array<std::vector<TKindEntry>, 26>, kLongest + 1> t;
        for (const TKindEntry &e : kKinds)
            t[e.word.size()][e.word[0].unicode() - u'A'].push_back(e);
        return t;
    }();
    const qsizetype n = sWord.size();
    if (n == 0 || n > kLongest)
        return swkOther;
    char16_t first = sWord[0].unicode();
    if (first >= u'a' && first <= u'z')
        first = char16_t(first - 32);
    if (first < u'A' || first > u'Z')
        return swkOther;
    for (const TKindEntry &e : table[n][first - u'A']) {
        qsizetype i = 1;
        for (; i < n; ++i) {
            char16_t c = sWord[i].unicode();
            if (c >= u'a' && c <= u'z')
                c = char16_t(c - 32);
            if (c != e.word[i].unicode())
                break;
        }
        if (i == n)
            return e.kind;
    }
    return swkOther;
}
