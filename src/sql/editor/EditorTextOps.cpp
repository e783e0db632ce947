/*
 * Transforms blocks of text for an editor and answers questions about columns, quotes and
 * brackets; the functions keep no state between calls. Columns count from 1 and TabColCount
 * defines the tab stops for the conversions in both directions and for ColToColPos, whereas the
 * quote and bracket lookups work with offsets from 0. Indenting and unindenting share one line
 * walker and differ only in what they append per line.
 */
#include "sql/editor/EditorTextOps.h"

#include <QStringList>

namespace {

// Lines split at CR LF, CR or LF; a final line break yields no empty line.
QStringList SplitBlockLines(const QString &sText, bool &bEndsWithBreak)
{
    bEndsWithBreak = sText.endsWith(u'\r') || sText.endsWith(u'\n');
    QString s = sText;
    // The pair has to go first, or each CR LF would turn into two breaks and add an empty line.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    if (bEndsWithBreak)
        s.chop(1);
    return s.split(u'\n');
}

// Passes each line of the block (split at CR LF, CR or LF, without its
// break) to fn, which appends its result; the results are joined by sEol and
// a final line break stays one. One pass, no list of lines: the blocks can
// be whole scripts.
template<typename Fn> QString MapBlockLines(const QString &sText, const QString &sEol, qsizetype nExtra, Fn fn)
{
    QString sOut;
    sOut.reserve(sText.size() + nExtra);
    const QStringView text(sText);
    const qsizetype n = text.size();
    qsizetype i = 0;
    for (;;) {
        qsizetype j = i;
        while (j < n && text[j] != u'\n' && text[j] != u'\r')
            ++j;
        // This runs at least once, so even an empty text passes one empty line to fn, and
        // indenting it yields the single character.
        fn(text.mid(i, j - i), sOut);
        if (j >= n)
            break;
        j += text[j] == u'\r' && j + 1 < n && text[j + 1] == u'\n' ? 2 : 1;
        sOut += sEol;
        // The text ended with a break: it has been written, and no empty line follows it.
        if (j >= n)
            break;
        i = j;
    }
    return sOut;
}

} // namespace

QString IndentLines(const QString &sText, QChar ch, const QString &sEol)
{
    return MapBlockLines(sText, sEol, sText.size() / 16, [ch](QStringView line, QString &sOut) {
        sOut += ch;
        sOut += line;
    });
}

QString UnindentLines(const QString &sText, int nTabWidth, const QString &sEol)
{
    return MapBlockLines(sText, sEol, 0, [nTabWidth](QStringView line, QString &sOut) {
        // Takes off one tab or up to nTabWidth spaces, not both: with width 4, two spaces and a
        // tab lose only the spaces.
        qsizetype n = 0;
        if (line.startsWith(u'\t'))
            n = 1;
        else
            while (n < nTabWidth && n < line.size() && line[n] == u' ')
                ++n;
        sOut += line.mid(n);
    });
}

int TabColCount(int nCol, int nTabWidth)
{
    nTabWidth = qMax(1, nTabWidth);
    // Distance to the next tab stop, from 1 to nTabWidth for columns from 1 up: with width 4,
    // column 1 gives 4, column 4 gives 1 and column 5 gives 4 again.
    return nTabWidth - ((nCol - 1) % nTabWidth);
}

int ColToColPos(int nCol, const QString &sLine, int nTabWidth)
{
    // Turns a character position into a display column. For "a", tab, "b" with width 4, position 3
    // gives 5: the letter leads to column 2 and the tab adds 3. A surrogate pair takes two
    // positions but one column.
    int nColumn = 1;
    int i = 1;
    while (i < nCol && i <= sLine.size()) {
        const QChar c = sLine[i - 1];
        nColumn += c == u'\t' ? TabColCount(nColumn, nTabWidth) : 1;
        i += c.isHighSurrogate() ? 2 : 1;
    }
    return nColumn;
}

QString TabsToSpaces(const QString &sText, int nStartCol, int nTabWidth)
{
    // Room for the widest expansion up front: growing a script-sized result
    // step by step would copy it again and again.
    QString out;
    out.reserve(sText.size() + sText.count(u'\t') * qMax(0, nTabWidth - 1));
    int nColumn = nStartCol;
    for (QChar c : sText) {
        if (c == u'\r' || c == u'\n') {
            out += c;
            // nStartCol holds for the first line only; later lines start at column 1.
            nColumn = 1;
        } else if (c == u'\t') {
            const int n = TabColCount(nColumn, nTabWidth);
            for (int k = 0; k < n; ++k)
                out += u' ';
            nColumn += n;
        } else {
            out += c;
            if (!c.isLowSurrogate())
                ++nColumn;
        }
    }
    return out;
}

QString SpacesToTabs(const QString &sText, int nStartCol, int nTabWidth)
{
    QString out;
    out.reserve(sText.size());
    int nColumn = nStartCol;
    for (qsizetype i = 0; i < sText.size(); ++i) {
        const QChar c = sText[i];
        if (c == u'\r' || c == u'\n') {
            out += c;
            nColumn = 1;
            continue;
        }
        const int n = TabColCount(nColumn, nTabWidth);
        if (c == u'\t') {
            out += c;
            nColumn += n;
            continue;
        }
        if (c == u' ') {
            int nRun = 1;
            // Spaces become a tab only if they reach the next stop. At column 3 with width 4 it
            // takes two; at column 4 a single space is enough.
            while (nRun < n && i + nRun < sText.size() && sText[i + nRun] == u' ')
                ++nRun;
            if (nRun == n) {
                out += u'\t';
                // One less than the run, since the loop adds the last step itself.
                i += n - 1;
                nColumn += n;
                continue;
            }
        }
        out += c;
        if (!c.isLowSurrogate())
            ++nColumn;
    }
    return out;
}

// Tells whether a caret with nCol characters before it stands inside quotes. In "a 'b' c" that
// holds for 3 and 4, but not for 2 or 5. The other kind of quote is skipped as content, and an
// unclosed quote reaches to the end of the line.
bool InEncloseCaret(const QString &sLine, int nCol)
{
    qsizetype i = 0;
    while (i < nCol && i < sLine.size()) {
        const QChar c = sLine[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype close = sLine.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? sLine.size() : close;
            if (end >= nCol)
                return true;
            i = end + 1;
        } else {
            ++i;
        }
    }
    return false;
}

QChar EnclosePartner(QChar ch)
{
    switch (ch.unicode()) {
    case u'(':
        return u')';
    case u'[':
        return u']';
    case u'{':
        return u'}';
    case u'<':
        return u'>';
    default:
        return ch;
    }
}

// Without a match the result is the text length when searching forward and 0 when searching
// backward, so 0 can also be a real hit.
int MatchBracketIndex(const QString &sText, int nIndex)
{
    static const QString kOpen = QStringLiteral("([{");
    static const QString kClose = QStringLiteral(")]}");
    const int nLength = int(sText.size());
    const QChar ch = nIndex >= 0 && nIndex < nLength ? sText[nIndex] : QChar();
    if (const qsizetype k = kOpen.indexOf(ch); !ch.isNull() && k >= 0) {
        // Only brackets of the same kind are counted. In "(a(b)c)" from 0, the bracket at 2 raises
        // the depth, the one at 4 lowers it, and 6 is returned.
        int nDepth = 0;
        for (int i = nIndex + 1; i < nLength; ++i) {
            if (sText[i] == ch)
                ++nDepth;
            else if (sText[i] == kClose[k] && nDepth-- == 0)
                return i;
        }
        return nLength;
    }
    if (const qsizetype k = kClose.indexOf(ch); !ch.isNull() && k >= 0) {
        int nDepth = 0;
        for (int i = nIndex - 1; i >= 0; --i) {
            if (sText[i] == ch)
                ++nDepth;
            else if (sText[i] == kOpen[k] && nDepth-- == 0)
                return i;
        }
        return 0;
    }
    if (ch == u'\'' || ch == u'"') {
        const qsizetype i = sText.indexOf(ch, nIndex + 1);
        return i < 0 ? nLength : int(i);
    }
    // On any other character, or past the end, the nearest opening bracket of any kind to the left
    // is taken.
    for (int i = qMin(nIndex, nLength) - 1; i >= 0; --i) {
        if (kOpen.contains(sText[i]))
            return i;
    }
    return 0;
}

QString JoinLineBreaks(const QString &sText)
{
    QString s = sText;
    return s.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
}

int TextLineCount(const QString &sText)
{
    // Splitting an empty text would still give one line, hence the separate answer.
    if (sText.isEmpty())
        return 0;
    bool bEndsWithBreak = false;
    return int(SplitBlockLines(sText, bEndsWithBreak).size());
}
