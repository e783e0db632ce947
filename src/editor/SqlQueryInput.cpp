/*
 * Computes what the editor's typing aids and pop-ups need from plain strings and numbers; nothing
 * is stored between calls and the caller applies the result. Caret columns come in 0-based while
 * the SQL scanner counts from 1, hence the shifts by one. AllColumnsText and ApplyTableAlias work
 * as a pair: the first sets the "*" marks that the second replaces.
 */
#include "editor/SqlQueryInput.h"

#include "sql/ReservedWordList.h"
#include "sql/SqlScanner.h"

namespace SqlQueryInput {

bool UppercasesKeywordBefore(QChar ch)
{
    const char16_t u = ch.unicode();
    // The ranges run from "%" to "/", from "[" to "^" and from "{" to "~". Tabs and line breaks
    // lie outside them and give false.
    return u == 32 || u == 33 || u == 34 || u == 35 || (u >= 37 && u <= 47) || (u >= 91 && u <= 94)
        || (u >= 123 && u <= 126);
}

int CaretLeftKeywordStart(const QString &sLine, int nCol)
{
    if (nCol <= 0 || nCol > sLine.size())
        return -1;
    int nPos = 1;
    while (nPos <= sLine.size() && (sLine[nPos - 1] == u' ' || sLine[nPos - 1] == u'\t'))
        ++nPos;
    while (nPos <= nCol) {
        const int nEnd = GetSqlTokenEnd(sLine, nPos, false, TSqlQuoteRules());
        // A token that does not advance would keep this loop running forever.
        if (nEnd <= nPos)
            return -1;
        // nEnd is the 1-based position after the token. For "select" with the caret at column 6,
        // nEnd is 7 and the result is 0. A token reaching past the caret ends the loop with -1.
        if (nEnd == nCol + 1)
            return GetReservedWords().Contains(QStringView(sLine).mid(nPos - 1, nEnd - nPos)) ? nPos - 1 : -1;
        nPos = nEnd;
    }
    return -1;
}

bool InsideStringLiteral(QStringView sTextBeforeCaret)
{
    bool bString = false;
    bool bName = false;
    for (const QChar ch : sTextBeforeCaret) {
        // A doubled quote inside a string flips the flag twice, so the text after it still counts
        // as inside.
        if (ch == u'\'' && !bName)
            bString = !bString;
        else if (ch == u'"' && !bString)
            bName = !bName;
    }
    return bString;
}

int SpaceUnindentCount(const QString &sLine, int nCol, int nTabWidth)
{
    if (nCol <= 0 || nCol > sLine.size() || sLine[nCol - 1] != u' ' || nTabWidth <= 0)
        return 0;
    // With a tab width of 4, column 6 asks for 2 spaces and column 8 for 4. The loop below stops
    // early at the first character that is no space.
    const int nWanted = nCol % nTabWidth == 0 ? nTabWidth : nCol % nTabWidth;
    int nCount = 0;
    while (nCount < nWanted && nCol - nCount > 0 && sLine[nCol - nCount - 1] == u' ')
        ++nCount;
    return nCount;
}

bool PeriodBelongsToNumber(const QStringList &ssPrefixes)
{
    return ssPrefixes.size() >= 2 && ssPrefixes[0] == QLatin1String(".")
        && QString::compare(ssPrefixes[1], QLatin1String("0")) >= 0
        && QString::compare(ssPrefixes[1], QLatin1String("9")) <= 0;
}

QString OpenAsTableCaption(const QString &sSelected)
{
    if (sSelected.isEmpty())
        return QStringLiteral("キャレット位置の単語をテーブルとして開く");
    const QString sShown = sSelected.size() > 20 ? sSelected.left(20) + QStringLiteral("…") : sSelected;
    return QStringLiteral("%1 をテーブルとして開く").arg(sShown);
}

QString AllColumnsText(const QStringList &ssColumns)
{
    QStringList ssMarked;
    ssMarked.reserve(ssColumns.size());
    for (const QString &sColumn : ssColumns)
        ssMarked << QStringLiteral("*") + sColumn;
    return ssMarked.join(QStringLiteral(", "));
}

QString ApplyTableAlias(const QString &sText, const QString &sAlias)
{
    QString sResult = sText;
    // With alias "t", "*id, *name" becomes "t.id, t.name"; with an empty alias it becomes "id,
    // name".
    return sResult.replace(u'*', sAlias.isEmpty() ? QString() : sAlias + QStringLiteral("."));
}

int ResizedEditorPaneHeight(int nSqlPane, int nEditorPane)
{
    // A SQL pane of 300 gives 250: an editor pane of 280 shrinks to that, one of 200 keeps its
    // height.
    const int nHeight = nSqlPane - 50;
    return nHeight < nEditorPane && nHeight > 10 ? nHeight : -1;
}

} // namespace SqlQueryInput
