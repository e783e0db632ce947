/*
 * Answers questions about SQL texts by walking their tokens, without a full parse: which tables
 * they name, whether two texts match, and which comments caption the selected columns. The walkers
 * share one pattern: a 1-based position moves over comments, bracket groups and tokens by means of
 * the scanner functions, while a few local variables remember the current clause or the previous
 * token. ExtractTableNames and GetFirstTableName both read names through ReadDottedName, and
 * GetColumnCommentCaptions writes name=value lines through SetNameValue. The rest rewrites
 * parameter markers, applies display labels and searches string lists. No state is kept between
 * calls.
 */
#include "sql/SqlTextQueries.h"

#include "core/DataSet.h"
#include "core/DelimitedText.h"
#include "core/Field.h"
#include "sql/ReservedWordList.h"
#include "sql/SqlIdentifier.h"
#include "sql/SqlScanner.h"

namespace {

// The comparison is exact, so the caller passes a word that is already upper-cased.
bool IsOneOf(const QString &sUpper, std::initializer_list<const char16_t *> words)
{
    for (const char16_t *w : words)
        if (sUpper == QStringView(w))
            return true;
    return false;
}

// The name at nPos with every ".part" that follows, blanks and comments
// allowed around the dots; nPos moves past it.
QString ReadDottedName(const QString &sSql, int &nPos)
{
    // Blanks and comments around the dots are dropped from the result, while nPos stops right
    // behind the last part: "dbo . t x" gives "dbo.t" and leaves nPos at 8.
    QString sName = GetSqlToken(sSql, nPos, false, {});
    nPos += int(sName.size());
    for (;;) {
        const int nDot = SkipBlanksAndComments(sSql, nPos);
        if (SqlCharAt(sSql, nDot) != u'.')
            return sName;
        const int nPart = SkipBlanksAndComments(sSql, nDot + 1);
        const QString sPart = GetSqlToken(sSql, nPart, false, {});
        sName += u'.' + sPart;
        nPos = nPart + int(sPart.size());
    }
}

// The statement being scanned decides which word announces a table name; under skNone and skShow
// no word does.
enum TStatementKind
{
    skNone,
    skSelect,
    skInsert,
    skUpdate,
    skDelete,
    skCreateOrAlter,
    skShow
};

// Scans sSql from nStart up to (not including) nEnd.
void ExtractTableNamesIn(const QString &sSql, int nStart, int nEnd, QStringList &ssTables)
{
    // Kind and clause are local, so a bracketed subquery scanned by recursion cannot disturb the
    // clause of the statement around it. Names are appended as found, repeats included. "INSERT
    // INTO t (a) SELECT x FROM u, v" gives t, u, v, because SELECT switches the kind midway.
    TStatementKind Kind = skNone;
    QString sClause;
    bool bNameNext = false;
    int nPos = SkipBlanksAndComments(sSql, nStart);
    while (nPos < nEnd) {
        if (SqlCharAt(sSql, nPos) == u'(') {
            const int nAfter = SkipBracketGroup(sSql, nPos, false, true, {}, false);
            // nAfter is the position behind the closing bracket, so nAfter - 1 leaves that bracket
            // out of the inner scan.
            ExtractTableNamesIn(sSql, nPos + 1, std::min(nAfter - 1, nEnd), ssTables);
            // A derived table stands where a name was expected: the alias
            // after it names no table.
            bNameNext = false;
            nPos = SkipBlanksAndComments(sSql, nAfter);
            continue;
        }
        if (bNameNext) {
            ssTables.append(ReadDottedName(sSql, nPos));
            bNameNext = false;
            nPos = SkipBlanksAndComments(sSql, nPos);
            continue;
        }
        const QString sToken = GetSqlToken(sSql, nPos, false, {});
        const QString sUpper = AsciiUpperCase(sToken);
        if (sUpper == u"SELECT")
            Kind = skSelect;
        else if (sUpper == u"INSERT")
            Kind = skInsert;
        else if (sUpper == u"UPDATE")
            Kind = skUpdate;
        else if (sUpper == u"DELETE")
            Kind = skDelete;
        else if (sUpper == u"CREATE" || sUpper == u"ALTER")
            Kind = skCreateOrAlter;
        else if (sUpper == u"SHOW")
            Kind = skShow;

        switch (Kind) {
        case skSelect:
            // The clause is remembered because a comma separates tables in FROM but columns or
            // expressions elsewhere. WHERE, GROUP and ORDER end the FROM clause.
            if (IsOneOf(sUpper, { u"SELECT", u"FROM", u"WHERE", u"GROUP", u"ORDER" }))
                sClause = sUpper;
            if (sClause == u"FROM" && IsOneOf(sUpper, { u"FROM", u"JOIN", u"," }))
                bNameNext = true;
            break;
        case skInsert:
            // Assigned rather than just set, so the flag holds for the very next token and no
            // longer.
            bNameNext = sUpper == u"INTO";
            break;
        case skUpdate:
            bNameNext = sUpper == u"UPDATE";
            break;
        case skDelete:
            bNameNext = sUpper == u"FROM";
            break;
        case skCreateOrAlter:
            bNameNext = sUpper == u"TABLE";
            break;
        case skNone:
        case skShow:
            break;
        }
        nPos = SkipBlanksAndComments(sSql, nPos + int(sToken.size()));
    }
}

// Sets the value of a name in a list of name=value lines: the first line of
// that name (ignoring case) is replaced, or one is appended; an empty value
// removes the line.
void SetNameValue(QStringList &ss, const QString &sName, const QString &sValue)
{
    int nIdx = -1;
    for (int i = 0; i < ss.size(); ++i) {
        const QString &sLine = ss[i];
        const qsizetype nEq = sLine.indexOf(u'=');
        // A line without '=' is compared as a whole, as if it were a name with no value.
        if (QStringView(sLine).left(nEq < 0 ? sLine.size() : nEq).compare(sName, Qt::CaseInsensitive) == 0) {
            nIdx = i;
            break;
        }
    }
    if (sValue.isEmpty()) {
        if (nIdx >= 0)
            ss.removeAt(nIdx);
    } else if (nIdx >= 0) {
        ss[nIdx] = sName + u'=' + sValue;
    } else {
        ss.append(sName + u'=' + sValue);
    }
}

bool IsEnclosedName(const QString &sToken)
{
    // Without this test a single quote character would count as both its own opening and closing
    // mark.
    if (sToken.size() < 2)
        return false;
    const QChar cFirst = sToken.front();
    const QChar cLast = sToken.back();
    return (cFirst == u'"' && cLast == u'"') || (cFirst == u'[' && cLast == u']') || (cFirst == u'`' && cLast == u'`');
}

// Digits are refused, so "@1" is left as it is. Codes from 128 to 255 are refused too, while those
// above 255, such as Japanese letters, are accepted.
bool IsAtMarkerStart(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'$' || c == u'_' || c.unicode() > 255;
}

} // namespace

void ExtractTableNames(const QString &sSql, QStringList &ssTables)
{
    // The caller's earlier entries are dropped; the end passed on is one past the last character,
    // as the scan excludes it.
    ssTables.clear();
    ExtractTableNamesIn(sSql, 1, int(sSql.size()) + 1, ssTables);
}

// Gives the first table of a SELECT, DELETE, UPDATE or INSERT, or an empty string. Statements
// opening with another word, such as WITH, match no condition and also give an empty string.
QString GetFirstTableName(const QString &sSql)
{
    int nPos = SkipBlanksAndComments(sSql, 1);
    // One opening bracket is stepped into, so that "(SELECT a FROM t) UNION ..." still yields t.
    if (SqlCharAt(sSql, nPos) == u'(')
        nPos = SkipBlanksAndComments(sSql, nPos + 1);
    const QString sStatement = AsciiUpperCase(GetSqlToken(sSql, nPos, false, {}));
    const int nLength = int(sSql.size());
    // The loop starts again at the statement word itself, since for UPDATE that word is the one
    // before the table name.
    while (nPos <= nLength) {
        const QString sToken = GetSqlToken(sSql, nPos, false, {});
        const QString sUpper = AsciiUpperCase(sToken);
        // Skipping groups keeps a subquery in the column list from answering first: "SELECT
        // (SELECT MAX(x) FROM a) FROM b" gives b.
        if (sToken == u"(" || sToken == u"{" || sToken == u"[") {
            nPos = SkipBlanksAndComments(sSql, SkipBracketGroup(sSql, nPos, false, true, {}, false));
            continue;
        }
        if ((sUpper == u"FROM" && (sStatement == u"SELECT" || sStatement == u"DELETE"))
            || (sUpper == u"UPDATE" && sStatement == u"UPDATE") || (sUpper == u"INTO" && sStatement == u"INSERT")) {
            nPos = SkipBlanksAndComments(sSql, nPos + int(sToken.size()));
            // A derived table has no name to give.
            if (SqlCharAt(sSql, nPos) == u'(')
                return {};
            return ReadDottedName(sSql, nPos);
        }
        // Past these words no table of this statement can follow, so the search stops early.
        if (IsOneOf(sUpper, { u"WHERE", u"GROUP", u"HAVING", u"ORDER" }))
            return {};
        nPos = SkipBlanksAndComments(sSql, nPos + int(sToken.size()));
    }
    return {};
}

// Compares token by token, so differences in spacing and comments do not count.
bool IsSameSqlIgnoringComments(const QString &sSql1, const QString &sSql2)
{
    const TReservedWordList &Words = GetReservedWords();
    int nPos1 = SkipBlanksAndComments(sSql1, 1);
    int nPos2 = SkipBlanksAndComments(sSql2, 1);
    while (nPos1 <= sSql1.size()) {
        const QString sToken1 = GetSqlToken(sSql1, nPos1, false, {});
        const QString sToken2 = GetSqlToken(sSql2, nPos2, false, {});
        // Reserved words match in either case; everything else, names and literals included, must
        // match exactly.
        const bool bSame = Words.Contains(sToken1) ? SameTextAscii(sToken1, sToken2) : sToken1 == sToken2;
        if (!bSame)
            return false;
        nPos1 = SkipBlanksAndComments(sSql1, nPos1 + int(sToken1.size()));
        nPos2 = SkipBlanksAndComments(sSql2, nPos2 + int(sToken2.size()));
    }
    // The second text must be used up as well, or "SELECT 1" would equal "SELECT 1 FROM t".
    return nPos2 > sSql2.size();
}

// Replaces the '@' of a parameter marker with ':' and copies the rest. One character stands for
// one, so positions in the result equal those in sSql.
QString ConvertAtParamToColon(const QString &sSql, TSqlQuoteRules Rules)
{
    const int nLength = int(sSql.size());
    QString sResult;
    sResult.reserve(sSql.size());
    QString sPrevToken;
    int nPos = 1;
    while (nPos <= nLength) {
        const QChar c = SqlCharAt(sSql, nPos);
        const QChar cNext = SqlCharAt(sSql, nPos + 1);
        int nNext = 0;
        if (c == u'/' && cNext == u'*')
            nNext = SkipBlockComment(sSql, nPos);
        else if (c == u'-' && cNext == u'-')
            nNext = SkipLineComment(sSql, nPos);
        if (nNext > 0) {
            sResult += QStringView(sSql).mid(nPos - 1, nNext - nPos);
            // A comment counts as a blank, so a name before it does not stop a marker after it
            // from being converted.
            sPrevToken = QStringLiteral(" ");
            nPos = nNext;
            continue;
        }
        const QString sToken = GetSqlToken(sSql, nPos, false, Rules);
        // In "id=@id" the token before '@' is "=", so the result is "id=:id". In "user1@host" an
        // identifier touches the '@', which therefore stays unless that word is reserved. "@@x"
        // stays as well: the first '@' is followed by another and the second is preceded by one.
        if (sToken == u"@" && nPos > 1 && nPos < nLength && IsAtMarkerStart(cNext) && SqlCharAt(sSql, nPos - 1) != u'@'
            && cNext != u'@' && (!IsSqlIdentifier(sPrevToken) || GetReservedWords().Contains(sPrevToken)))
            sResult += u':';
        else
            sResult += sToken;
        sPrevToken = sToken;
        nPos += int(sToken.size());
    }
    return sResult;
}

// Takes comma-separated name=label pairs and matches names ignoring case. Only the first '='
// splits a pair, so "a=x=y" labels a as "x=y".
void ApplyDisplayLabels(TDataSet &DataSet, const QString &sLabels)
{
    const QStringList ssPairs = ReadDelimitedText(sLabels, u',', false);
    for (int i = 0; i < DataSet.FieldCount(); ++i) {
        TField *pField = DataSet.Fields(i);
        for (const QString &sPair : ssPairs) {
            const qsizetype nEq = sPair.indexOf(u'=');
            if (nEq < 0 || QStringView(sPair).left(nEq).compare(pField->FieldName(), Qt::CaseInsensitive) != 0)
                continue;
            const QString sLabel = sPair.mid(nEq + 1);
            if (!sLabel.isEmpty())
                pField->SetDisplayLabel(sLabel);
            // The first pair naming the field decides, even when its label is empty and the field
            // keeps its current one.
            break;
        }
    }
}

// Collects comments from a select list as column captions, up to nEnd (not included) or the first
// clause word after the list. A comment may stand before or after the comma: "a, -- Name" and "a
// -- Name" both give a=Name. The results are merged into pCaptions, which may be null.
void GetColumnCommentCaptions(const QString &sSql, int nStart, int nEnd, QStringList *pCaptions, TSqlQuoteRules Rules)
{
    QString sColumn;
    QString sCaption;
    QString sPrevToken;
    bool bSelectSeen = false;
    bool bAfterLineBreak = false;

    // An empty caption reaches SetNameValue as an empty value and so removes an existing line for
    // that column.
    auto Store = [&] {
        if (pCaptions && !sColumn.isEmpty())
            SetNameValue(*pCaptions, sColumn, sCaption);
        sCaption.clear();
    };
    // A comment's text becomes the caption of the column before it on the
    // same line; it is stored at once when that column is known.
    auto TakeComment = [&](const QString &sText) {
        sCaption = sText.trimmed();
        if (!sColumn.isEmpty())
            Store();
    };

    int nPos = SkipBlanks(sSql, nStart, true);
    while (nPos < nEnd && nPos <= sSql.size()) {
        const QChar c = SqlCharAt(sSql, nPos);
        const QChar cNext = SqlCharAt(sSql, nPos + 1);
        if (c == u' ' || c == u'\t') {
            ++nPos;
        } else if (c == u'\r' || c == u'\n') {
            // With the column already cleared, Store just drops the waiting caption, so no caption
            // crosses a line break.
            if (!sCaption.isEmpty())
                Store();
            sColumn.clear();
            bAfterLineBreak = true;
            ++nPos;
        } else if (c == u'/' && cNext == u'*') {
            const int nAfter = SkipBlockComment(sSql, nPos);
            // A comment that opens a line follows no column on that line, so it gives no caption.
            if (!bAfterLineBreak) {
                const bool bClosed
                    = nAfter - nPos >= 4 && SqlCharAt(sSql, nAfter - 2) == u'*' && SqlCharAt(sSql, nAfter - 1) == u'/';
                const QString sInner = SqlCopy(sSql, nPos + 2, nAfter - nPos - (bClosed ? 4 : 2));
                if (sInner.contains(u'\r') || sInner.contains(u'\n'))
                    sCaption.clear();
                else
                    TakeComment(sInner);
            }
            sColumn.clear();
            bAfterLineBreak = false;
            nPos = nAfter;
        } else if (c == u'-' && cNext == u'-') {
            const int nAfter = SkipLineComment(sSql, nPos);
            if (!bAfterLineBreak) {
                QString sText = SqlCopy(sSql, nPos + 2, nAfter - nPos - 2);
                while (sText.endsWith(u'\r') || sText.endsWith(u'\n'))
                    sText.chop(1);
                TakeComment(sText);
            }
            sColumn.clear();
            // The line comment took its line break with it, so the next token starts a new line.
            bAfterLineBreak = true;
            nPos = nAfter;
        } else if (c == u',') {
            // Before SELECT (a range that starts inside the list) a comma
            // still ends a column, but names none.
            QString sName = sPrevToken.mid(sPrevToken.lastIndexOf(u'.') + 1).trimmed();
            if (bSelectSeen && IsSqlIdentifier(sName) && !sName.endsWith(u'*')) {
                sColumn = sName;
                if (!sCaption.isEmpty())
                    Store();
            }
            sCaption.clear();
            ++nPos;
        } else if (c == u'(' || c == u'{') {
            // Skipping the group keeps an inner FROM from ending the scan. An expression has no
            // name of its own, so the previous token and column are forgotten until an alias
            // comes.
            nPos = SkipBracketGroup(sSql, nPos, false, true, Rules, false);
            sPrevToken.clear();
            sCaption.clear();
            sColumn.clear();
        } else {
            QString sToken = GetSqlToken(sSql, nPos, false, Rules);
            nPos += int(sToken.size());
            // Text in single quotes is a name only directly after AS; elsewhere it is a literal
            // and keeps its quotes.
            const bool bQuotedAlias = sToken.size() >= 2 && sToken.front() == u'\'' && sToken.back() == u'\''
                && SameTextAscii(sPrevToken, u"AS");
            if (IsEnclosedName(sToken) || bQuotedAlias)
                sToken = sToken.mid(1, sToken.size() - 2);
            const QString sUpper = AsciiUpperCase(sToken);
            if (sUpper == u"SELECT") {
                bSelectSeen = true;
            } else if (IsOneOf(sUpper,
                           { u"FROM", u"WHERE", u"GROUP", u"HAVING", u"ORDER", u"UNION", u"INTERSECT", u"EXCEPT",
                               u"MINUS" })) {
                return;
            } else {
                // Each further word replaces the column, so in "x AS total" the alias total is the
                // one that gets the caption.
                sColumn = sToken;
                sCaption.clear();
            }
            sPrevToken = sToken;
            bAfterLineBreak = false;
        }
    }
}

int StringsIndexOfText(const QString &sText, const QStringList &ss)
{
    return IndexOfText(ss, sText, false);
}

bool StringsContainsText(const QString &sText, const QStringList &ss)
{
    return StringsIndexOfText(sText, ss) >= 0;
}

// Binary search: ss must be sorted ascending in the order of AnsiCompareText, or entries can be
// missed. Among equal entries it returns whichever it meets first. An empty list starts with nHigh
// = -1 and returns -1 at once. Searching e in a, c, e tries index 1, then 2, and returns 2.
int SortedStringsIndexOfText(const QString &sText, const QStringList &ss)
{
    int nLow = 0;
    int nHigh = int(ss.size()) - 1;
    while (nLow <= nHigh) {
        const int nMid = (nLow + nHigh) / 2;
        const int nCompare = AnsiCompareText(ss[nMid], sText);
        if (nCompare > 0)
            nHigh = nMid - 1;
        else if (nCompare < 0)
            nLow = nMid + 1;
        else
            return nMid;
    }
    return -1;
}

bool SortedStringsContainsText(const QString &sText, const QStringList &ss)
{
    return SortedStringsIndexOfText(sText, ss) >= 0;
}
