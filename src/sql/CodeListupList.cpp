/*
 * Splits text into the words that code completion works from and keeps the list of matching
 * candidates. ScanCodeAssistWords returns the word being typed and the latest tokens before it.
 * TCodeListupList filters by m_sPrefix: Add rejects candidates that do not match or are already
 * present, AddPrefix narrows the list as typing goes on, and Sort ranks it in one of the match
 * modes. The items are owned by m_CodeList, with m_Hash holding their codes for the duplicate
 * test.
 */
#include "sql/CodeListupList.h"

#include "core/Utils.h"
#include "sql/SqlScanner.h"

#include <algorithm>

namespace {

// Case is folded for ASCII letters alone, so other characters must match exactly. An empty prefix
// matches any text.
bool StartsWithAsciiCI(QStringView sText, QStringView sPrefix)
{
    if (sText.size() < sPrefix.size())
        return false;
    for (qsizetype i = 0; i < sPrefix.size(); ++i) {
        if (AsciiUpperChar(sText[i].unicode()) != AsciiUpperChar(sPrefix[i].unicode()))
            return false;
    }
    return true;
}

// Word characters of the scan: ASCII letters and digits, '_', '$' and every
// character from U+0080 up except surrogate halves.
bool IsScanWordChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 0x80)
        return !c.isSurrogate();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '$';
}

// Unlike IsScanWordChar, this rejects digits. "12ab" is therefore scanned as one token but does
// not count as a word to complete.
bool StartsWord(QChar c)
{
    const char16_t u = c.unicode();
    return u >= 0x80 || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u == '$';
}

// Doubled quotes get no special treatment: 'it''s' gives two adjacent tokens, 'it' and 's'. An
// unclosed quote runs to the end of the text.
qsizetype SkipQuote(QStringView s, qsizetype i)
{
    const QChar q = s[i];
    const qsizetype close = s.indexOf(q, i + 1);
    return close < 0 ? s.size() : close + 1;
}

// A bracketed group from its '[' to the matching ']', counting ( [ { groups
// and skipping strings and comments; unclosed, to the end.
qsizetype SkipBracketToken(QStringView s, qsizetype i)
{
    int nDepth = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c == u'\'' || c == u'"') {
            i = SkipQuote(s, i);
            continue;
        }
        if (c == u'/' && i + 1 < s.size() && s[i + 1] == u'*') {
            const qsizetype close = s.indexOf(u"*/", i + 2);
            i = close < 0 ? s.size() : close + 2;
            continue;
        }
        if (c == u'-' && i + 1 < s.size() && s[i + 1] == u'-') {
            const qsizetype lf = s.indexOf(u'\n', i + 2);
            i = lf < 0 ? s.size() : lf + 1;
            continue;
        }
        ++i;
        if (c == u'(' || c == u'[' || c == u'{') {
            ++nDepth;
        } else if (c == u')' || c == u']' || c == u'}') {
            // All bracket kinds share one counter. In "[a(b)]" the depth goes 1, 2, 1, 0 and the
            // result is 6, just behind the last bracket.
            if (--nDepth <= 0)
                return i;
        }
    }
    return i;
}

// Needs i inside the text and returns a position beyond i on each path, which is what lets the
// scan loop end.
qsizetype TokenEnd(QStringView s, qsizetype i)
{
    const QChar c = s[i];
    if (c == u'\'' || c == u'"')
        return SkipQuote(s, i);
    if (c == u'[')
        return SkipBracketToken(s, i);
    qsizetype j = i;
    while (j < s.size() && IsScanWordChar(s[j]))
        ++j;
    if (j > i)
        return j;
    // A surrogate pair is one character, never half of one.
    if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
        return i + 2;
    return i + 1;
}

bool IsScanBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

} // namespace

// An empty needle is found at 0, and -1 means not found. Comparing the first character up front
// avoids most full comparisons.
int IndexOfAsciiCI(QStringView sText, QStringView sNeedle)
{
    if (sNeedle.isEmpty())
        return 0;
    const char16_t first = AsciiUpperChar(sNeedle[0].unicode());
    for (qsizetype i = 0; i + sNeedle.size() <= sText.size(); ++i) {
        if (AsciiUpperChar(sText[i].unicode()) == first && StartsWithAsciiCI(sText.mid(i), sNeedle))
            return int(i);
    }
    return -1;
}

// "select a.id" gives the prefix "id" and the list id, ., a, select, newest first. After a
// trailing blank, or a token such as ".", the prefix is empty although the tokens stay in the
// list.
void ScanCodeAssistWords(QStringView sText, QString &sPrefix, QStringList &ssPrefixes)
{
    ssPrefixes.clear();
    QStringView word;
    qsizetype i = 0;
    while (i < sText.size()) {
        while (i < sText.size() && IsScanBlank(sText[i]))
            ++i;
        if (i >= sText.size()) {
            word = QStringView();
            break;
        }
        const qsizetype end = TokenEnd(sText, i);
        const QStringView token = sText.mid(i, end - i);
        i = end;
        ssPrefixes.prepend(token.toString());
        // Keeps the ten newest tokens. As new ones go in at the front, the last entry is the
        // oldest.
        if (ssPrefixes.size() > 10)
            ssPrefixes.removeLast();
        word = StartsWord(token[0]) ? token : QStringView();
    }
    sPrefix = word.toString();
}

TCodeListupList::TCodeListupList(const TCodeAssistOwner *pOwner)
    : m_CodeAssistEditor(pOwner)
{
}

// Without an owner the list falls back to plain prefix matching.
TCodeAssistMatchMode TCodeListupList::MatchMode() const
{
    return m_CodeAssistEditor ? m_CodeAssistEditor->MatchMode() : cammPrefixMatch;
}

// Either the code or the comment may match. In the modes other than cammPrefixMatch a hit anywhere
// counts, so "er" finds "UserId" at index 2.
bool TCodeListupList::Matches(
    const QString &sCode, const QString &sComment, const QString &sPrefix, TCodeAssistMatchMode mode)
{
    if (sPrefix.isEmpty())
        return true;
    if (mode == cammPrefixMatch)
        return StartsWithAsciiCI(sCode, sPrefix) || StartsWithAsciiCI(sComment, sPrefix);
    return IndexOfAsciiCI(sCode, sPrefix) >= 0 || IndexOfAsciiCI(sComment, sPrefix) >= 0;
}

void TCodeListupList::Add(const QString &sCode, const QString &sComment, qint32 nImageIdx, const QString &sInsertCode)
{
    // The first candidate with a given code wins, and a later one is dropped even if its comment
    // or insert text differs.
    if (!Matches(sCode, sComment, m_sPrefix, MatchMode()) || m_Hash.contains(sCode))
        return;
    auto item = std::make_unique<TCodeListupItem>();
    item->Code = sCode;
    item->Comment = sComment;
    item->InsertCode = sInsertCode;
    item->ImageIdx = nImageIdx;
    item->AddIdx = qint32(m_CodeList.size());
    m_ssStringList.append(sCode);
    m_Hash.insert(sCode);
    m_CodeList.push_back(std::move(item));
}

// This can only narrow the list. Dropped items are destroyed, so going back to a shorter prefix
// needs the candidates added again.
void TCodeListupList::AddPrefix(const QString &sAdd)
{
    m_sPrefix += sAdd;
    const TCodeAssistMatchMode mode = MatchMode();
    // One compacting pass keeps the survivors in order; the string list is
    // compacted at the same indexes.
    size_t nKept = 0;
    QStringList ssKept;
    ssKept.reserve(m_ssStringList.size());
    for (size_t i = 0; i < m_CodeList.size(); ++i) {
        if (Matches(m_CodeList[i]->Code, m_CodeList[i]->Comment, m_sPrefix, mode)) {
            ssKept.append(m_ssStringList.at(qsizetype(i)));
            // Until something has been dropped, this moves an item onto itself, which leaves a
            // unique_ptr unchanged.
            m_CodeList[nKept++] = std::move(m_CodeList[i]);
        } else {
            // The code is forgotten together with its item, so the duplicate test does not block a
            // later Add of it.
            m_Hash.remove(m_CodeList[i]->Code);
        }
    }
    m_CodeList.resize(nKept);
    m_ssStringList = std::move(ssKept);
    Sort();
}

// m_sPrefix is kept, so candidates added afterwards are still filtered by it.
void TCodeListupList::Clear()
{
    m_CodeList.clear();
    m_ssStringList.clear();
    m_Hash.clear();
}

void TCodeListupList::Sort()
{
    if (MatchMode() != cammPartialMatch_PrefixPriority)
        return;
    // For the prefix "id", "ID" falls in group 0, "IdNo" in group 1 and "UserId" in group 2.
    auto group = [this](const TCodeListupItem &item) {
        if (item.Code.size() == m_sPrefix.size() && SameTextAscii(item.Code, m_sPrefix))
            return 0;
        if (item.Code.size() >= m_sPrefix.size() && AnsiCompareText(item.Code.left(m_sPrefix.size()), m_sPrefix) == 0)
            return 1;
        return 2;
    };
    std::vector<std::pair<int, TCodeListupItem *>> keys;
    keys.reserve(m_CodeList.size());
    for (const auto &item : m_CodeList)
        keys.emplace_back(group(*item), item.get());
    // Indexes are sorted instead of the items, so each unique_ptr is moved once, in the final
    // pass.
    std::vector<size_t> order(m_CodeList.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&keys](size_t a, size_t b) {
        if (keys[a].first != keys[b].first)
            return keys[a].first < keys[b].first;
        // std::sort does not preserve the order of equal elements, so AddIdx decides within a
        // group.
        return keys[a].second->AddIdx < keys[b].second->AddIdx;
    });
    std::vector<std::unique_ptr<TCodeListupItem>> sorted;
    sorted.reserve(m_CodeList.size());
    for (size_t i : order)
        sorted.push_back(std::move(m_CodeList[i]));
    m_CodeList = std::move(sorted);
}
