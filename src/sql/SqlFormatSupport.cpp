/*
 * Holds the two word helpers that both formatters lean on: changing the case of a word, and
 * telling which layout word it is. Recognition goes through a lookup table built once from a flat
 * word list, and a word that is not in the list is answered with swkOther.
 */
#include "sql/SqlFormatSupport.h"

#include <array>
#include <vector>

namespace {

struct TKindEntry
{
    QStringView word;
    TSqlWordKind kind;
};

// Entries must be in capitals, begin with A-Z and have at most kLongest letters, because length
// and first letter index the lookup table directly.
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
        // Only the 26 letters of the opposite case are shifted, so digits, underscores and
        // non-ASCII letters pass through unchanged.
        Out.Append(c >= from && c < from + 26 ? char16_t(c + shift) : c);
    }
}

TSqlWordKind SqlWordKind(QStringView sWord)
{
    // The entries by length and first letter, so that a word is compared with
    // one or two of them at most.
    constexpr qsizetype kLongest = 9;
    // Built on the first call and only read afterwards. For "when" the lookup takes length 4 and
    // letter 22 (W), which holds WITH and WHEN; WITH drops out at the second letter.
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
        // Starts at the second letter, since the choice of the table cell has already matched the
        // first.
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
