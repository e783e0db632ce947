/*
 * Answers questions about SQL text by walking its tokens with the scanner functions, and turns
 * dataset rows into tab-separated console lines. IsSelectInto and CheckEmptySelectList pass a
 * callback to ForEachToken, which feeds it top-level tokens until it answers false.
 * CheckCreateProcedure pulls tokens from TTokenReader instead, one call at a time. The text checks
 * keep no state between calls. Reading a dataset moves its current row, so that code takes a
 * bookmark before it starts.
 */
#include "sql/SqlQuerySupport.h"

#include "core/DataSet.h"
#include "core/Field.h"
#include "core/FieldText.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "sql/SqlIdentifier.h"
#include "sql/SqlScanner.h"
#include "sql/SqlTextQueries.h"

#include <algorithm>

namespace {

bool IsBracketOpen(const QString &sToken)
{
    return sToken == QLatin1String("(") || sToken == QLatin1String("[") || sToken == QLatin1String("{");
}

bool IsQuoteChar(QChar c)
{
    return c == u'\'' || c == u'"' || c == u'`';
}

// The position after the significant token at nPos (blanks and comments are
// the caller's): a bracket group or quoted string whole.
int SkipSignificantToken(const QString &sSql, int nPos, const QString &sToken, TSqlQuoteRules Rules)
{
    // An unclosed group does not raise here: the scanner then gives size() + 1, which ends the
    // caller's walk.
    if (IsBracketOpen(sToken))
        return SkipBracketGroup(sSql, nPos, false, true, Rules, false);
    // GetSqlToken returns a quoted string whole, so a token of just one quote character means the
    // quote is the last character of the text.
    if (sToken.size() == 1 && IsQuoteChar(sToken.at(0)))
        return SkipQuotedString(sSql, nPos, Rules);
    // A complete string or [name] is already one token, so its length carries the walk past it.
    return nPos + int(sToken.size());
}

// Walks the significant tokens of a text: blanks and comments are skipped,
// each token reported with its position until fn answers false.
template<class Fn> void ForEachToken(const QString &sSql, TSqlQuoteRules Rules, Fn fn)
{
    int nPos = SkipBlanksAndComments(sSql, 1);
    while (nPos <= sSql.size())
    {
        const QString sToken = GetSqlToken(sSql, nPos, false, Rules);
        if (sToken.isEmpty() || !fn(nPos, sToken))
            return;
        // The callback has seen the opening "(" or "{" by now, but not what is inside: for "f(a)
        // b" it gets f, "(" and b.
        nPos = SkipBlanksAndComments(sSql, SkipSignificantToken(sSql, nPos, sToken, Rules));
    }
}

// The routine definition check reads its tokens one at a time.
class TTokenReader
{
public:
    TTokenReader(const QString &sText, TSqlQuoteRules Rules)
        : m_sText(sText)
        , m_Rules(Rules)
    {
    }
    // Steps by token length only, so the contents of round and curly brackets are read too, unlike
    // in ForEachToken. At the end of the text it gives an empty token, and goes on doing so on
    // further calls.
    QString Next()
    {
        m_nPos = SkipBlanksAndComments(m_sText, m_nPos);
        const QString sToken = GetSqlToken(m_sText, m_nPos, false, m_Rules);
        m_nPos += int(sToken.size());
        return sToken;
    }

private:
    // Held by reference: the text must outlive the reader.
    const QString &m_sText;
    TSqlQuoteRules m_Rules;
    int m_nPos = 1;
};

// Puts a name in the form Oracle stores: scott becomes SCOTT, while "Scott" becomes Scott.
QString RoutineName(const QString &sToken)
{
    if (sToken.startsWith(u'"'))
        return sToken.mid(1, sToken.size() - 2);
    return AsciiUpperCase(sToken);
}

} // namespace

bool IsSelectInto(const QString &sSql)
{
    bool bInto = false;
    // Whichever of INTO and FROM comes first ends the walk, so "select a into b from c" stops at
    // its third token. A quoted 'INTO' cannot match, because its token includes the quotes.
    ForEachToken(sSql, TSqlQuoteRules(), [&](int, const QString &sToken) {
        if (SameTextAscii(sToken, u"INTO"))
        {
            bInto = true;
            return false;
        }
        return !SameTextAscii(sToken, u"FROM");
    });
    return bInto;
}

void CheckEmptySelectList(const QString &sSql)
{
    int nIndex = 0;
    ForEachToken(sSql, TSqlQuoteRules(), [&](int, const QString &sToken) {
        // Only a first token SELECT lets the walk reach the second one. There it ends either way:
        // "select from t" raises, "select 1 from t" passes.
        if (nIndex++ == 0)
            return SameTextAscii(sToken, u"SELECT");
        if (SameTextAscii(sToken, u"FROM"))
            throw EVelqError(QStringLiteral("syntax error at or near \"") + sToken + QLatin1Char('"'));
        return false;
    });
}

bool HasColonAssignment(const QString &sSql, bool bBackSlashEscape)
{
    const int nLength = int(sSql.size());
    int nPos = 1;
    while (nPos <= nLength)
    {
        const QChar c = SqlCharAt(sSql, nPos);
        if (c == u'\'')
        {
            // The result may lie beyond the text when the literal is unclosed; the loop condition
            // then ends the scan.
            nPos = SkipQuotedString(sSql, nPos, TSqlQuoteRules(bBackSlashEscape));
            continue;
        }
        if (c == u':' && nPos < nLength)
        {
            const QChar next = SqlCharAt(sSql, nPos + 1);
            // The first colon decides alone: "a := :b" gives true, ":b := a" gives false.
            return next == u'=' || next == u'\\';
        }
        ++nPos;
    }
    return false;
}

int FindFirstIdentifierPos(const QString &sSql, bool bHashComment)
{
    const int nLength = int(sSql.size());
    int nPos = 1;
    while (nPos <= nLength)
    {
        nPos = SkipBlanksAndComments(sSql, nPos);
        // Tested before the token is read, because "#" is a word character and "#note" would
        // otherwise pass as an identifier. Past the end SqlCharAt gives QChar(), so the test fails
        // there.
        if (bHashComment && SqlCharAt(sSql, nPos) == u'#')
        {
            nPos = SkipLineComment(sSql, nPos);
            continue;
        }
        // Guards the at(0) below, since the token beyond the text is empty.
        if (nPos > nLength)
            break;
        const QString sToken = GetSqlToken(sSql, nPos, false, TSqlQuoteRules());
        const QChar first = sToken.at(0);
        // Only the characters count, so a keyword qualifies as well: "12 select" gives 4.
        if (sToken == QLatin1String("(") || IsSqlIdentifier(sToken) || first == u'"' || first == u'`' || first == u'[')
            return nPos;
        nPos += int(sToken.size());
    }
    return std::max(nLength, 0);
}

TMultiSqlSeparator SearchSqlSeparator(const QString &sText, TMultiSqlSeparator Default)
{
    // Offsets in this function are 0-based, unlike the scanner positions.
    const int nLength = int(sText.size());
    int nStart = 0;
    while (nStart <= nLength)
    {
        int nEnd = nStart;
        while (nEnd < nLength && sText.at(nEnd) != u'\n' && sText.at(nEnd) != u'\r')
            ++nEnd;
        int nTrimmed = nEnd;
        while (nTrimmed > nStart && (sText.at(nTrimmed - 1) == u' ' || sText.at(nTrimmed - 1) == u'\t'))
            --nTrimmed;
        const QStringView line = QStringView(sText).mid(nStart, nTrimmed - nStart);
        if (line == u"/")
            return mssSlash;
        if (SameTextAscii(line, u"GO"))
            return mssGO;
        if (nEnd < nLength && sText.at(nEnd) == u'\r' && nEnd + 1 < nLength && sText.at(nEnd + 1) == u'\n')
            ++nEnd;
        // On the last line this gives at least nLength + 1, which ends the loop.
        nStart = nEnd + 1;
    }
    return Default;
}

bool CheckCreateProcedure(
    const QString &sText, QString &sTypeName, QString &sSchemaName, QString &sProcName, TSqlQuoteRules Rules)
{
    // Cleared first, so an early return leaves no names from a previous call.
    sTypeName.clear();
    sSchemaName.clear();
    sProcName.clear();
    TTokenReader reader(sText, Rules);
    QString sToken = AsciiUpperCase(reader.Next());
    if (sToken == QLatin1String("DECLARE") || sToken == QLatin1String("BEGIN"))
        return true;
    if (sToken != QLatin1String("CREATE"))
        return false;
    sToken = AsciiUpperCase(reader.Next());
    if (sToken == QLatin1String("OR"))
    {
        if (AsciiUpperCase(reader.Next()) != QLatin1String("REPLACE"))
            return false;
        sToken = AsciiUpperCase(reader.Next());
    }
    if (sToken != QLatin1String("PROCEDURE") && sToken != QLatin1String("FUNCTION") &&
        sToken != QLatin1String("TRIGGER") && sToken != QLatin1String("PACKAGE"))
        return false;
    QString sTypeFound = sToken;
    // Read without upper-casing, so that RoutineName can still keep the case of a quoted name.
    QString sName = reader.Next();
    // BODY is part of the type, not the name. A package named "BODY" in quotes does not match, as
    // its token includes the quotes.
    if (sTypeFound == QLatin1String("PACKAGE") && SameTextAscii(sName, u"BODY"))
    {
        sTypeFound = QStringLiteral("PACKAGE BODY");
        sName = reader.Next();
    }
    sTypeName = sTypeFound;
    sProcName = RoutineName(sName);
    // The first name turns out to be the schema only when a dot follows: "create or replace
    // package body scott.pkg" gives PACKAGE BODY, SCOTT and PKG.
    if (reader.Next() == QLatin1String("."))
    {
        sSchemaName = sProcName;
        sProcName = RoutineName(reader.Next());
    }
    // Text that ends before the name gives false, although sTypeName is already set.
    return !sProcName.isEmpty();
}

QString PLSQLErrorQuery(const QString &sOwner, const QString &sName)
{
    const QString sColumns = QStringLiteral("select LINE as \"行\", POSITION as \"列\", TEXT as \"メッセージ\" from ");
    // The comparison is case-sensitive, so the name must be given as Oracle stores it, upper-case
    // unless it was created quoted.
    const QString sWhere = QStringLiteral("NAME = '") + EscapeSqlQuote(sName) + QStringLiteral("' order by SEQUENCE");
    if (sOwner.isEmpty())
        return sColumns + QStringLiteral("USER_ERRORS where ") + sWhere;
    return sColumns + QStringLiteral("ALL_ERRORS where OWNER = '") + EscapeSqlQuote(sOwner) + QStringLiteral("' and ") + sWhere;
}

QStringList DataSetConsoleLines(TDataSet &DataSet, int nMaxRows, const QString &sNullText)
{
    QStringList ssLines;
    QStringList ssValues;
    for (int i = 0; i < DataSet.FieldCount(); ++i)
        ssValues << DataSet.Fields(i)->DisplayLabel();
    // The label line is there even when the dataset has no rows or nMaxRows is 0.
    ssLines << ssValues.join(u'\t');
    const TBookmark current = DataSet.GetBookmark();
    // Needs a matching EnableControls on both ways out, the normal one and the exception.
    DataSet.DisableControls();
    try
    {
        DataSet.First();
        for (int nRow = 0; nRow < nMaxRows && !DataSet.Eof(); ++nRow, DataSet.Next())
        {
            ssValues.clear();
            for (int i = 0; i < DataSet.FieldCount(); ++i)
            {
                const TField &field = *DataSet.Fields(i);
                // The null test comes first, so that a null shows as sNullText and stays distinct
                // from an empty value.
                ssValues << (field.IsNull() ? sNullText
                                            : FieldValueToText(field, vtemShort, bemHex, nullptr, false, false, bsTrueFalse));
            }
            ssLines << ssValues.join(u'\t');
        }
    }
    catch (...)
    {
        DataSet.EnableControls();
        throw;
    }
    // Done while the controls are still disabled, so they do not follow the move back. With an
    // empty or invalid bookmark the cursor stays where the loop left it.
    if (!current.isEmpty() && DataSet.BookmarkValid(current))
        DataSet.GotoBookmark(current);
    DataSet.EnableControls();
    return ssLines;
}

void WriteDataSetToConsole(TDataSet &DataSet, int nMaxRows, const QString &sNullText)
{
    IMainWindowService &mainWindow = ShellServices().MainWindow();
    // The lines are complete before the first is written, so an error while reading leaves the
    // console untouched.
    for (const QString &sLine : DataSetConsoleLines(DataSet, nMaxRows, sNullText))
        mainWindow.WriteConsole(sLine);
}
