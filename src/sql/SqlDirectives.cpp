/*
 * Collects the directive lines from a statement's comments, turns them into changes of its
 * TSqlData record, and puts the resulting captions on the fields of the result.
 * DirectiveCommentText cuts the text out of one comment and ExtractLeadingDirectives gathers it up
 * to the first keyword; ApplySqlDirectives then hands the lines to their handlers. These work in
 * line order on the same record, so a later line sees Sql and CaptionList as the earlier ones left
 * them. Outside the record they share the parameter list, which SETPARAMETER writes and REPLACE
 * reads, and the one installed window handler. ApplyCaptionsToDataSet comes last, once the
 * result's fields exist.
 */
#include "sql/SqlDirectives.h"

#include "core/DataSet.h"
#include "core/DelimitedText.h"
#include "core/Field.h"
#include "core/FormatSettings.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "sql/ParamManager.h"
#include "sql/SqlScanner.h"
#include "sql/SqlTextQueries.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace {

// Directive arguments never take backslash escapes.
constexpr TSqlQuoteRules kPlain;

TShowParameterWindowHandler &ShowParameterWindowHandler()
{
    // A local static is built on the first call, so a handler can be installed at any point of
    // start-up. The reference lets SetShowParameterWindowHandler replace it in place.
    static TShowParameterWindowHandler handler;
    return handler;
}

bool AtLineEnd(const QString &sLine, int nPos)
{
    const QChar c = SqlCharAt(sLine, nPos);
    return c.isNull() || c == u'\r' || c == u'\n';
}

// The inside of a '...' token with '' made one quote; other text unchanged.
QString UnquoteArgument(const QString &sToken)
{
    if (!sToken.startsWith(u'\''))
        return sToken;
    // A literal left open loses only its first quote: 'ab becomes ab. The size test keeps a lone
    // quote from counting as both the opening and the closing one.
    const bool bClosed = sToken.size() >= 2 && sToken.endsWith(u'\'');
    return UnescapeSqlString(sToken.mid(1, sToken.size() - (bClosed ? 2 : 1)), false);
}

// A text that begins and ends with a single quote loses them and is
// unescaped.
QString UnquoteEnclosed(const QString &sText)
{
    if (sText.size() >= 2 && sText.startsWith(u'\'') && sText.endsWith(u'\''))
        return UnescapeSqlString(sText.mid(1, sText.size() - 2), false);
    return sText;
}

// The position after the directive word and the blanks behind it.
int AfterDirectiveWord(const QString &sLine)
{
    return SkipBlanks(sLine, GetSqlTokenEnd(sLine, 1, false, kPlain), false);
}

// ---- SETPARAMETER

[[noreturn]] void RaiseSetParameterSyntax()
{
    throw EVelqError(QStringLiteral(
        "疑似命令 SetParameter の構文が間違っています。\r\r(SetParameter <name> <value> [<type>])\r\r type "
        "に指定可能な一覧:\r    String または S\r    Integer または I\r    Short または I16\r    Float または F\r"
        "    BCD\r    Currency または Money または C\r    Boolean または B\r"
        "    Date または D\r    Time または T\r    DateTime または DT"));
}

bool IsInteger32(const QString &sText)
{
    // toInt also fails outside the int range, so 3000000000 is no integer here and SETPARAMETER
    // goes on to try it as a float.
    bool bOk = false;
    sText.toInt(&bOk, 10);
    return bOk;
}

// A floating-point number written with the decimal separator of the shared
// format settings.
bool IsLocaleFloat(const QString &sText)
{
    const QChar cDecimal = DefaultFormatSettings().DecimalSeparator;
    QString s = sText;
    // With a decimal comma, "1,5" is read as 1.5, while "1.5" is refused instead of being accepted
    // as a second notation.
    if (cDecimal != u'.') {
        if (s.contains(u'.'))
            return false;
        s.replace(cDecimal, u'.');
    }
    bool bOk = false;
    QLocale::c().toDouble(s, &bOk);
    return bOk;
}

// Expects the word in upper case and compares whole words, so INT16 gives ftSmallint and INT gives
// ftInteger. An unknown word raises, so a return means a valid type.
TFieldType TypeOfWord(const QString &sWord)
{
    static const struct
    {
        const char *pszWords;
        TFieldType Type;
    } kTypes[] = {
        { "STRING S", ftString },
        { "SHORT INT16 SHORTINT I16", ftSmallint },
        { "INTEGER INT INT32 LONG LONGINT I", ftInteger },
        { "BOOLEAN BOOL B", ftBoolean },
        { "FLOAT REAL F", ftFloat },
        { "CURRENCY MONEY C", ftCurrency },
        { "BCD", ftBCD },
        { "DATE D", ftDate },
        { "TIME T", ftTime },
        { "DATETIME DT", ftDateTime },
    };
    for (const auto &entry : kTypes) {
        if (QString::fromLatin1(entry.pszWords).split(u' ').contains(sWord))
            return entry.Type;
    }
    RaiseSetParameterSyntax();
}

// ---- REPLACE

// One search or replacement argument; nPos moves past it and the blanks
// behind it.
QString ReadReplaceArgument(const QString &sLine, int &nPos)
{
    const QString sToken = GetSqlToken(sLine, nPos, false, kPlain);
    nPos = SkipBlanks(sLine, nPos + int(sToken.size()), false);
    // A parameter reference such as :name is replaced by the parameter's text. That text is used
    // as it stands, without the unquoting a literal gets.
    if (sToken == u":" || sToken == u"@") {
        const QString sName = GetSqlToken(sLine, nPos, false, kPlain);
        nPos = SkipBlanks(sLine, nPos + int(sName.size()), false);
        return GetParamManager().GetParamText(sName);
    }
    return UnquoteArgument(sToken);
}

// Lets a plain search text run through the same regular-expression code as a pattern: a.b becomes
// a\.b and matches only a real dot.
QString EscapeRegexMetaChars(const QString &sText)
{
    static const QString kMeta = QStringLiteral("$()*+.?[]\\^{}|");
    QString s;
    s.reserve(sText.size() * 2);
    for (const QChar c : sText) {
        if (kMeta.contains(c))
            s += u'\\';
        s += c;
    }
    return s;
}

// The replacement of one regular-expression match: a backslash takes the next
// character literally, $n and ${n} (1 <= n <= the pattern's groups) stand for
// group n, and any other "$" stays.
QString ExpandReplacement(const QString &sReplacement, const QRegularExpressionMatch &Match, int nGroups)
{
    QString s;
    const int nLen = int(sReplacement.size());
    for (int i = 0; i < nLen; ++i) {
        const QChar c = sReplacement[i];
        // Turns \$1 into the literal text $1. A backslash at the very end has nothing to escape
        // and is copied.
        if (c == u'\\' && i + 1 < nLen) {
            s += sReplacement[++i];
            continue;
        }
        if (c == u'$' && i + 1 < nLen) {
            const bool bBrace = sReplacement[i + 1] == u'{';
            int j = i + 1 + (bBrace ? 1 : 0);
            const int nDigits = j;
            // Takes all digits in a row: with three groups, $12 means group 12, not group 1
            // followed by "2", and so stays as text. isDigit alone would also accept the digits of
            // other scripts.
            while (j < nLen && sReplacement[j].isDigit() && sReplacement[j].unicode() < 128)
                ++j;
            bool bValid = j > nDigits && (!bBrace || (j < nLen && sReplacement[j] == u'}'));
            // toInt clears bValid when the number overflows, and the "$" is then copied like other
            // text.
            const int nGroup = bValid ? sReplacement.mid(nDigits, j - nDigits).toInt(&bValid) : 0;
            if (bValid && nGroup > 0 && nGroup <= nGroups) {
                s += Match.captured(nGroup);
                // Leaves i on the last character used, since the loop adds one. For ${2} that is
                // the closing brace at j; for $2 it is the digit before j.
                i = bBrace ? j : j - 1;
                continue;
            }
        }
        s += c;
    }
    return s;
}

} // namespace

// ---- Comments

QString DirectiveCommentText(QStringView sComment)
{
    if (sComment.size() < 3)
        return QString();
    qsizetype nStar = 0;
    if (sComment[2] == u'*')
        nStar = 2;
    else if (sComment[2] == u' ' && sComment.size() > 3 && sComment[3] == u'*')
        nStar = 3;
    else
        return QString();
    const qsizetype nLen = sComment.size();
    if (sComment.startsWith(u"--"))
        return sComment.mid(nStar + 1).toString();
    // The opening asterisk never closes the comment.
    const bool bClosed = nLen - 2 >= 2 && sComment.endsWith(u"*/");
    const qsizetype nInnerEnd = bClosed ? std::max(nLen - 2, nStar + 1) : nLen;
    return sComment.mid(nStar + 1, nInnerEnd - nStar - 1).toString() + QStringLiteral("\r\n");
}

QString ExtractLeadingDirectives(const QString &sSql)
{
    static const QStringList kKeywords = { QStringLiteral("SELECT"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
        QStringLiteral("DELETE"), QStringLiteral("CREATE"), QStringLiteral("ALTER"), QStringLiteral("DROP"),
        QStringLiteral("COMMENT"), QStringLiteral("VALUES"), QStringLiteral("SHOW"), QStringLiteral("DESCRIBE"),
        QStringLiteral("DESC"), QStringLiteral("WITH"), QStringLiteral("EXPLAIN") };
    QString sDirectives;
    const int nLen = int(sSql.size());
    int nPos = SkipBlanks(sSql, 1, true);
    // Strings and bracket groups are stepped over whole, so a keyword inside them does not end the
    // scan. Without any keyword the scan runs to the end of the text and takes in every directive
    // comment on the way.
    while (nPos <= nLen) {
        const QChar c = SqlCharAt(sSql, nPos);
        const QChar cNext = SqlCharAt(sSql, nPos + 1);
        int nEnd;
        if ((c == u'/' && cNext == u'*') || (c == u'-' && cNext == u'-')) {
            // nEnd is the 1-based position after the comment. The cap at nLen + 1 keeps the length
            // passed to mid within the text when the comment is the last thing in it.
            nEnd = std::min(c == u'/' ? SkipBlockComment(sSql, nPos) : SkipLineComment(sSql, nPos), nLen + 1);
            sDirectives += DirectiveCommentText(QStringView(sSql).mid(nPos - 1, nEnd - nPos));
        } else if (c == u'\'' || c == u'"') {
            nEnd = SkipQuotedString(sSql, nPos, kPlain);
        } else if (c == u'(') {
            nEnd = SkipBracketGroup(sSql, nPos, false, true, kPlain, false);
        } else {
            const QString sToken = GetSqlToken(sSql, nPos, false, kPlain);
            if (kKeywords.contains(AsciiUpperCase(sToken)))
                break;
            nEnd = nPos + int(sToken.size());
        }
        // Moves on by at least one character even if a token comes back empty; otherwise the loop
        // would not end.
        nPos = SkipBlanks(sSql, std::max(nEnd, nPos + 1), true);
    }
    return sDirectives;
}

int SkipBlanksAndComma(const QString &sText, int nPos)
{
    nPos = SkipBlanks(sText, nPos, false);
    if (SqlCharAt(sText, nPos) == u',')
        nPos = SkipBlanks(sText, nPos + 1, false);
    return nPos;
}

// ---- Interpretation

void ApplySqlDirectives(const QString &sDirectives, TSqlData &SqlData, const TSqlDirectiveHooks &Hooks)
{
    // When a line raises, what the lines before it did stays done: a parameter already set and
    // saved is not taken back.
    for (const QString &sRawLine : SplitTextLines(sDirectives)) {
        const QString sLine = sRawLine.trimmed();
        if (sLine.isEmpty())
            continue;
        const QString sWord = AsciiUpperCase(GetSqlToken(sLine, 1, false, kPlain));
        if (sWord == u"DATATITLE") {
            ApplyDataTitleDirective(sLine, SqlData);
        } else if (sWord == u"CAPTIONS") {
            ApplyCaptionsDirective(sLine, SqlData);
        } else if (sWord == u"CAPTIONLIST") {
            ApplyCaptionListDirective(sLine, SqlData);
        } else if (sWord == u"CAPTIONFROMCOMMENT") {
            ApplyCaptionFromCommentDirective(sLine, SqlData, Hooks.bBackSlashEscape);
        } else if (sWord == u"SETPARAMETER") {
            ApplySetParameterDirective(sLine, SqlData);
        } else if (sWord == u"SHOWPARAMETERWINDOW") {
            ApplyShowParameterWindowDirective(sLine, SqlData);
        } else if (sWord == u"REPLACE") {
            ApplyReplaceDirective(sLine, SqlData);
        } else if (sWord == u"BACKUPTOTEMPTABLE") {
            // Without a handler the line still counts as a directive, so the lines after it are
            // interpreted.
            if (Hooks.OnBackupToTempTable)
                Hooks.OnBackupToTempTable(sLine, SqlData);
        } else if (sWord == u"RESTOREFROMTEMPTABLE") {
            if (Hooks.OnRestoreFromTempTable)
                Hooks.OnRestoreFromTempTable(sLine, SqlData);
        } else {
            return;
        }
    }
}

void ApplyDataTitleDirective(const QString &sLine, TSqlData &SqlData)
{
    const int nPos = AfterDirectiveWord(sLine);
    // For a quoted title only the literal counts and the rest of the line is ignored. An unquoted
    // title runs to the end of the line, blanks and commas included.
    if (SqlCharAt(sLine, nPos) == u'\'')
        SqlData.SetTitle(UnquoteArgument(GetSqlToken(sLine, nPos, false, kPlain)));
    else
        SqlData.SetTitle(UnquoteEnclosed(sLine.mid(nPos - 1).trimmed()));
}

void ApplyCaptionsDirective(const QString &sLine, TSqlData &SqlData)
{
    // The added comma gives the last item the same end mark as the others.
    const QString sText = sLine + u',';
    const int nLen = int(sText.size());
    QStringList ssItems;
    int nPos = AfterDirectiveWord(sText);
    while (nPos <= nLen) {
        const QChar c = SqlCharAt(sText, nPos);
        // Commas in a row produce no item, so a,,b gives two captions. To leave a column without a
        // caption, write '' in its place: that adds an empty item, which ApplyCaptionsToDataSet
        // passes over.
        if (c == u',') {
            nPos = SkipBlanks(sText, nPos + 1, true);
            continue;
        }
        // A quoted caption may hold commas: 'A, B', C gives the two items "A, B" and "C".
        if (c == u'\'') {
            const QString sToken = GetSqlToken(sText, nPos, false, kPlain);
            ssItems << UnquoteArgument(sToken).trimmed();
            nPos += int(sToken.size());
        } else {
            int nComma = int(sText.indexOf(u',', nPos - 1)) + 1;
            if (nComma <= 0)
                nComma = nLen + 1;
            ssItems << UnquoteEnclosed(sText.mid(nPos - 1, nComma - nPos).trimmed()).trimmed();
            nPos = nComma;
        }
        nPos = SkipBlanks(sText, nPos, true);
    }
    SqlData.SetCaptions(WriteDelimitedText(ssItems, u',', true));
}

void ApplyCaptionListDirective(const QString &sLine, TSqlData &SqlData)
{
    const int nPos = AfterDirectiveWord(sLine);
    if (SqlCharAt(sLine, nPos) != u'\'')
        return;
    const QString sToken = GetSqlToken(sLine, nPos, false, kPlain);
    const QString sPairs = UnescapeSqlString(sToken.mid(1, sToken.size() - 2), false);
    // New pairs go in front of the old ones. ApplyCaptionsToDataSet takes the first pair that fits
    // a field, so the later directive wins. The comma left behind an empty list only yields an
    // entry without "=", which is skipped there.
    SqlData.SetCaptionList(sPairs + u',' + SqlData.CaptionList());
}

void ApplyCaptionFromCommentDirective(const QString &, TSqlData &SqlData, bool bBackSlashEscape)
{
    QStringList ssCaptions;
    const QString &sSql = SqlData.Sql();
    // Reads the SQL as it is now, so a REPLACE line above this one also affects the captions
    // found. The captions go in front of the list, as with CAPTIONLIST.
    GetColumnCommentCaptions(sSql, 1, int(sSql.size()) + 1, &ssCaptions, TSqlQuoteRules(bBackSlashEscape));
    SqlData.SetCaptionList(WriteDelimitedText(ssCaptions, u',', true) + u',' + SqlData.CaptionList());
}

void ApplySetParameterDirective(const QString &sLine, TSqlData &)
{
    int nPos = AfterDirectiveWord(sLine);
    if (AtLineEnd(sLine, nPos))
        RaiseSetParameterSyntax();
    const QString sNameToken = GetSqlToken(sLine, nPos, false, kPlain);
    const QString sName = UnquoteArgument(sNameToken);
    nPos = SkipBlanksAndComma(sLine, nPos + int(sNameToken.size()));
    if (AtLineEnd(sLine, nPos))
        RaiseSetParameterSyntax();

    QString sValue;
    bool bNull = false;
    TFieldType ftType = ftUnknown;
    // The form of the value suggests a type: 'abc' string, #...# date and time, -5 integer, TRUE
    // boolean, NULL a null string. A type word after it overrides the suggestion.
    const QChar c = SqlCharAt(sLine, nPos);
    if (c == u'\'') {
        const QString sToken = GetSqlToken(sLine, nPos, false, kPlain);
        sValue = UnquoteArgument(sToken);
        ftType = ftString;
        nPos += int(sToken.size());
    } else if (c == u'#') {
        // nPos is 1-based, so as a 0-based index it already points behind the opening "#". With
        // "#" at position 10 and the text 1/2, the search starts at index 10, nClose becomes 14
        // and mid(10, 3) yields 1/2.
        const int nClose = int(sLine.indexOf(u'#', nPos)) + 1;
        if (nClose <= 0)
            RaiseSetParameterSyntax();
        sValue = sLine.mid(nPos, nClose - nPos - 1);
        ftType = ftDateTime;
        nPos = nClose + 1;
    } else {
        sValue = GetSqlToken(sLine, nPos, false, kPlain);
        nPos += int(sValue.size());
        // The sign is a token of its own; blanks after it are dropped, so "- 5" is read as -5.
        if (sValue == u"-") {
            nPos = SkipBlanks(sLine, nPos, false);
            const QString sNumber = GetSqlToken(sLine, nPos, false, kPlain);
            sValue += sNumber;
            nPos += int(sNumber.size());
        }
        // Joins the parts of a decimal number that the scanner returned separately, such as 1, "."
        // and 5.
        if (SqlCharAt(sLine, nPos) == u'.') {
            const QString sFraction = GetSqlToken(sLine, nPos + 1, false, kPlain);
            sValue += u'.' + sFraction;
            nPos += 1 + int(sFraction.size());
        }
        // Only the bare word means null; a quoted 'NULL' took the branch above and stays a
        // four-letter string.
        if (SameTextAscii(sValue, u"NULL")) {
            sValue.clear();
            bNull = true;
            ftType = ftString;
        } else if (IsInteger32(sValue)) {
            ftType = ftInteger;
        } else if (IsLocaleFloat(sValue)) {
            ftType = ftFloat;
        } else if (SameTextAscii(sValue, u"TRUE") || SameTextAscii(sValue, u"FALSE")) {
            ftType = ftBoolean;
        }
    }

    nPos = SkipBlanksAndComma(sLine, nPos);
    if (!AtLineEnd(sLine, nPos))
        ftType = TypeOfWord(AsciiUpperCase(UnquoteArgument(GetSqlToken(sLine, nPos, false, kPlain))));
    // Reached by a bare word such as abc with no type after it; the same word followed by S is
    // accepted as a string.
    if (ftType == ftUnknown)
        RaiseSetParameterSyntax();

    // The shared list is touched only after all syntax checks, so a faulty line changes no
    // parameter.
    TParamManager &Manager = GetParamManager();
    Manager.SetParameter(sName, sValue, bNull, ftType);
    Manager.SaveParam();
}

void ApplyShowParameterWindowDirective(const QString &, TSqlData &)
{
    // Modal, so the directives below wait until the window is hidden again.
    ShowParameterWindow(true);
}

void ApplyReplaceDirective(const QString &sLine, TSqlData &SqlData)
{
    int nPos = AfterDirectiveWord(sLine);
    const QString sSearch = ReadReplaceArgument(sLine, nPos);
    QString sReplacement = ReadReplaceArgument(sLine, nPos);

    bool bIgnoreCase = false;
    bool bRegex = false;
    // Options act in the order written, and each quoting option wraps the replacement as it stands
    // by then. The first unknown word ends the options and the rest of the line is ignored.
    while (!AtLineEnd(sLine, nPos)) {
        const QString sToken = GetSqlToken(sLine, nPos, false, kPlain);
        const QString sOption = AsciiUpperCase(sToken);
        if (sOption == u"IC" || sOption == u"IGNORE_CASE")
            bIgnoreCase = true;
        else if (sOption == u"R" || sOption == u"REGEX")
            bRegex = true;
        else if (sOption == u"Q" || sOption == u"Q1")
            sReplacement = u'\'' + DoubleSingleQuotes(sReplacement) + u'\'';
        else if (sOption == u"Q2")
            sReplacement = u'"' + QString(sReplacement).replace(u'"', QStringLiteral("\"\"")) + u'"';
        else
            break;
        nPos = SkipBlanks(sLine, nPos + int(sToken.size()), false);
    }

    QRegularExpression Pattern(bRegex ? sSearch : EscapeRegexMetaChars(sSearch));
    if (bIgnoreCase)
        Pattern.setPatternOptions(QRegularExpression::CaseInsensitiveOption);
    // Must come before any change to the record, so that a bad pattern leaves Sql and its position
    // maps as they were.
    if (!Pattern.isValid())
        throw EVelqError(Pattern.errorString());

    // A reference into the record: SetSql below changes the text behind it, so all copying has to
    // be finished by then.
    const QString &sSql = SqlData.Sql();
    const int nGroups = Pattern.captureCount();
    QString sNew;
    // Starts with the filler for entry 0. From here on the map must stay exactly one entry longer
    // than sNew, or ConvertSourcePosition returns wrong positions.
    TPositionMap Map { -1 };
    qsizetype nCopied = 0;
    bool bMatched = false;
    // Copies the unchanged text between matches, each character mapped to its own old position.
    auto Copy = [&](qsizetype nUpTo) {
        sNew += QStringView(sSql).mid(nCopied, nUpTo - nCopied);
        for (qsizetype i = nCopied; i < nUpTo; ++i)
            Map << int(i) + 1;
        nCopied = nUpTo;
    };
    QRegularExpressionMatchIterator it = Pattern.globalMatch(sSql);
    while (it.hasNext()) {
        const QRegularExpressionMatch Match = it.next();
        bMatched = true;
        Copy(Match.capturedStart());
        // Without the regex option the replacement goes in as it is, so $1 or a backslash in it
        // has no special meaning.
        const QString sInserted = bRegex ? ExpandReplacement(sReplacement, Match, nGroups) : sReplacement;
        sNew += sInserted;
        // Every inserted character points to the start of the match. Replacing a with bc in
        // "SELECT a" gives entries 8 and 9 the value 8, so an error reported at position 9 is
        // shown at 8.
        Map.append(QList<int>(sInserted.size(), int(Match.capturedStart()) + 1));
        nCopied = Match.capturedEnd();
    }
    // Without a match no map is added, as the text did not change; the rewrite flag below is set
    // all the same.
    if (bMatched) {
        Copy(sSql.size());
        SqlData.SetSql(sNew);
        SqlData.SourcePositionList().append(Map);
    }
    SqlData.SetSqlRewrite(true);
}

// ---- Results

void ApplyCaptionsToDataSet(TDataSet &DataSet, const TSqlData &SqlData)
{
    const QStringList ssCaptions = ReadDelimitedText(SqlData.Captions(), u',', true);
    for (int i = 0; i < DataSet.FieldCount() && i < ssCaptions.size(); ++i) {
        // An empty caption leaves the field's label alone. Surplus captions and surplus fields are
        // ignored.
        if (!ssCaptions[i].isEmpty())
            DataSet.Fields(i)->SetDisplayLabel(ssCaptions[i]);
    }

    QStringList ssPairs = ReadDelimitedText(SqlData.CaptionList(), u',', true);
    for (QString &sPair : ssPairs)
        sPair = sPair.trimmed();
    for (int i = 0; i < DataSet.FieldCount(); ++i) {
        TField &Field = *DataSet.Fields(i);
        for (const QString &sPair : ssPairs) {
            // Splits at the first "=", so a caption may contain further ones: rate=a=b labels the
            // field rate with "a=b".
            const qsizetype nEqual = sPair.indexOf(u'=');
            if (nEqual < 0 || QStringView(sPair).left(nEqual).compare(Field.FieldName(), Qt::CaseInsensitive) != 0)
                continue;
            const QString sCaption = sPair.mid(nEqual + 1);
            if (!sCaption.isEmpty())
                Field.SetDisplayLabel(sCaption);
            // The first pair with the field's name decides, even when its caption is empty: with
            // ID=,ID=No the field ID keeps the label it had.
            break;
        }
    }
}

void ShowParameterWindow(bool bModal)
{
    if (const TShowParameterWindowHandler &handler = ShowParameterWindowHandler())
        handler(bModal);
}

TShowParameterWindowHandler SetShowParameterWindowHandler(TShowParameterWindowHandler Handler)
{
    // Hands back the old handler so that a caller can install it again later. An empty handler
    // switches the window off.
    return std::exchange(ShowParameterWindowHandler(), std::move(Handler));
}
