/*
 * Rewrites text held in strings and returns the result, keeping no state between calls. Line
 * sorting and the literal list both cut the text with SplitTextLines and join the lines again
 * afterwards. The two conversions of names in a SQL text share MapSqlNames, which walks the text
 * token by token and hands each plain name to a lambda along with its reserved-word flag. A
 * compound word is taken apart and rebuilt character by character in ConvertCompoundWord.
 */
#include "sql/SqlEditText.h"

#include "sql/ReservedWordList.h"
#include "sql/SqlIdentifier.h"
#include "sql/SqlScanner.h"

#include <QStringList>

#include <algorithm>
#include <functional>

namespace {

// Lines as a string list reads a text: a final line break ends the last line
// and starts none.
QStringList SplitTextLines(const QString &sText)
{
    QStringList ssLines;
    qsizetype nStart = 0;
    const qsizetype n = sText.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sText[i];
        if (c != u'\r' && c != u'\n')
            continue;
        ssLines << sText.mid(nStart, i - nStart);
        // CR LF counts as one break; without this step the LF would end a second, empty line.
        // "a\r\nb" gives the two lines "a" and "b".
        if (c == u'\r' && i + 1 < n && sText[i + 1] == u'\n')
            ++i;
        nStart = i + 1;
    }
    if (nStart < n)
        ssLines << sText.mid(nStart);
    return ssLines;
}

// Compares letters as capitals, character by character. When one text is the beginning of the
// other, the shorter one comes first, so "ab" sorts before "ABC".
int CompareAsciiNoCase(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ca = AsciiUpperChar(a[i].unicode());
        const char16_t cb = AsciiUpperChar(b[i].unicode());
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

QString ApplyCase(const QString &sWord, TFormatCaseOption Casing)
{
    switch (Casing) {
    case coUpperCase:
        return AsciiUpperCase(sWord);
    case coLowerCase:
        return AsciiLowerCase(QStringView(sWord));
    default:
        return sWord;
    }
}

// Cuts a SQL text into tokens and gives each name (a plain identifier) to
// fnName with whether it is a reserved word; comments, strings, quoted names
// and every other token are copied as they stand.
QString MapSqlNames(const QString &sText, const std::function<QString(const QString &, bool)> &fnName)
{
    QString sOut;
    sOut.reserve(sText.size());
    const int n = int(sText.size());
    int p = 1;
    while (p <= n) {
        const QChar c = sText[p - 1];
        const QChar next = p < n ? sText[p] : QChar();
        int nEnd;
        if (c == u'-' && next == u'-')
            nEnd = SkipLineComment(sText, p);
        else if (c == u'/' && next == u'*')
            nEnd = SkipBlockComment(sText, p);
        else
            nEnd = GetSqlTokenEnd(sText, p, false, TSqlQuoteRules());
        // Moves on by at least one character and never past the end, so the loop finishes whatever
        // end the scanner answers.
        nEnd = std::clamp(nEnd, p + 1, n + 1);
        const QString sToken = sText.mid(p - 1, nEnd - p);
        if (IsSqlWordChar(c) && IsSqlIdentifier(sToken))
            sOut += fnName(sToken, GetReservedWords().Contains(sToken));
        else
            sOut += sToken;
        p = nEnd;
    }
    return sOut;
}

} // namespace

QString SortTextLines(const QString &sText, bool bDescending, const QString &sEol)
{
    QStringList ssLines = SplitTextLines(sText);
    std::stable_sort(ssLines.begin(), ssLines.end(),
        [](const QString &a, const QString &b) { return CompareAsciiNoCase(a, b) < 0; });
    // Turning round a stable sort also turns round the lines that compare equal: "a" followed by
    // "A" comes out as "A", "a".
    if (bDescending)
        std::reverse(ssLines.begin(), ssLines.end());
    QString sOut;
    for (const QString &sLine : std::as_const(ssLines))
        sOut += sLine + sEol;
    return sOut;
}

QString LinesToCommaLiteral(const QString &sText)
{
    QStringList ssLines = SplitTextLines(sText);
    for (QString &sLine : ssLines) {
        if (sLine.isEmpty())
            continue;
        // A lone quote is no quoted line: it would leave the literal open.
        const bool bQuoted = sLine.size() >= 2 && sLine.startsWith(u'\'') && sLine.endsWith(u'\'');
        // The copy is needed because replace() changes the string it is called on. The line it's
        // becomes 'it''s'.
        if (!bQuoted)
            sLine = u'\'' + QString(sLine).replace(u'\'', QStringLiteral("''")) + u'\'';
    }
    return ssLines.join(u',');
}

QString ConvertKeywordIdentifierCaseText(
    const QString &sText, TFormatCaseOption KeywordCasing, TFormatCaseOption IdentifierCasing)
{
    return MapSqlNames(sText, [&](const QString &sName, bool bReserved) {
        return ApplyCase(sName, bReserved ? KeywordCasing : IdentifierCasing);
    });
}

QString ConvertCompoundWord(const QString &sText, TCompoundWordCase Casing)
{
    const qsizetype n = sText.size();
    qsizetype nBegin = 0;
    while (nBegin < n && sText[nBegin] == u'_')
        ++nBegin;
    // An empty text, or one of underscores only, has no core to convert.
    if (nBegin == n)
        return sText;
    qsizetype nEnd = n;
    while (nEnd > nBegin && sText[nEnd - 1] == u'_')
        --nEnd;
    const QString sCore = sText.mid(nBegin, nEnd - nBegin);
    // A core without lower-case letters counts as snake style even without an underscore.
    // Otherwise USER would be split at each capital and become u_s_e_r.
    const bool bSnake = sCore.contains(u'_') || sCore == sCore.toUpper();

    QString sOut = sText.left(nBegin);
    bool bWordStart = true;
    bool bFirst = true;
    for (const QChar c : sCore) {
        if (bSnake && c == u'_') {
            // Underscores in a row only set the flag again, so a__b becomes a_b.
            bWordStart = true;
            continue;
        }
        if (!bSnake && c >= u'A' && c <= u'Z')
            bWordStart = true;
        switch (Casing) {
        case cwcLowerSnakeCase:
        case cwcUpperSnakeCase:
            // The first word gets no separator. For _userName in upper snake case the core is
            // userName: "u" adds none, "N" begins a word and adds one, and with the leading
            // underscore the result is _USER_NAME.
            if (bWordStart && !bFirst)
                sOut += u'_';
            sOut += Casing == cwcLowerSnakeCase ? c.toLower() : c.toUpper();
            break;
        case cwcPascalCase:
            sOut += (bWordStart || bFirst) ? c.toUpper() : c.toLower();
            break;
        case cwcCamelCase:
            sOut += (bWordStart && !bFirst) ? c.toUpper() : c.toLower();
            break;
        }
        bWordStart = false;
        bFirst = false;
    }
    return sOut + sText.mid(nEnd);
}

QString ConvertCompoundWordText(const QString &sText, TCompoundWordCase Casing)
{
    return MapSqlNames(sText, [Casing](const QString &sName, bool bReserved) {
        return bReserved ? sName : ConvertCompoundWord(sName, Casing);
    });
}
