/*
 * Walks SQL text token by token to find the call whose argument list holds the caret, and gathers
 * on the way the routines the script declares and an INSERT's columns. With the list's position
 * known, a second walk counts the commas up to the caret to tell the argument. The other functions
 * turn parameters into hint lines and a written name into the one the procedure list or a synonym
 * gives. No state is kept between calls; text positions are 1-based, but carets arrive as 0-based
 * offsets.
 */
#include "sql/assist/FunctionHintScan.h"

#include "db/connection/SPParamList.h"
#include "sql/SqlIdentifier.h"
#include "sql/SqlScanner.h"
#include "sql/assist/SQLCodeAssist.h"

namespace {

QString DirectionWord(TParamDirection Direction)
{
    switch (Direction) {
    case pdInput:
        return QStringLiteral("in");
    case pdOutput:
        return QStringLiteral("out");
    case pdInputOutput:
        return QStringLiteral("in/out");
    // Another direction gives no word, which leaves two blanks between name and type in the hint
    // line.
    default:
        return QString();
    }
}

// The INSERT's column lines: every column of the table, or the listed ones
// with the table's type where a column has that name.
QStringList InsertColumnLines(const TFunctionHintColumns &Columns, const QStringList *pssListed)
{
    QStringList ssLines;
    auto line = [](const QString &sName, const QString &sType) {
        return sType.isEmpty() ? sName : sName + QStringLiteral("  ") + sType;
    };
    // A null list means the INSERT names no columns, so its values follow the table's own order.
    if (!pssListed) {
        for (const auto &[sName, sType] : Columns)
            ssLines << line(sName, sType);
        return ssLines;
    }
    // Lines keep the order and spelling of the script's list, so that line n belongs to value n.
    // With a table column NAME of type VARCHAR2, a listed " name" becomes "name  VARCHAR2"; a
    // listed name the table lacks still gets its line, without a type.
    for (const QString &sListed : *pssListed) {
        const QString sName = sListed.trimmed();
        QString sType;
        for (const auto &[sColumn, sColumnType] : Columns)
            if (sColumn.compare(sName, Qt::CaseInsensitive) == 0) {
                sType = sColumnType;
                break;
            }
        ssLines << line(sName, sType);
    }
    return ssLines;
}

} // namespace

TFunctionHintScan ScanFunctionHint(const QString &sText, int nCaret, int nStatementEnd, TSqlQuoteRules Rules,
    const TFunctionHintColumnsFn &fnColumns, int nFrom)
{
    // A line break after the text, as the editor's line list gives: an
    // unclosed list then ends beyond the caret at the very end.
    const QString T = sText + QLatin1Char('\n');
    // The caret stands before the character at this position. In "f(a)" the bracket is at 2 and
    // the group ends at 5, so offsets 2 and 3 are inside the list, while 1 and 4 are outside.
    const int nCaretPos = nCaret + 1;
    // A token that starts at or after the caret cannot enclose it, so the walk stops there, or at
    // the statement's end if that comes first.
    const int L = std::min(nStatementEnd, nCaret);
    TFunctionHintScan result;
    QString K; // the statement's first word
    QString sPrev; // the previous token
    // Grows over name, dot and name, so "pkg . proc" gives pkg.proc despite the blanks. An
    // operator clears it, so the bracket in "a * (b)" counts as no call.
    QString N; // a dotted name being built
    bool bInsertColumns = false;
    auto token = [&](int nPos) { return GetSqlToken(T, nPos, false, Rules); };
    auto skip = [&](int nPos) { return SkipBlanksAndComments(T, nPos); };
    auto group = [&](int nPos) { return SkipBracketGroup(T, nPos, false, true, Rules, false); };

    int nPos = skip(std::max(1, nFrom));
    while (nPos <= L && nPos <= T.size()) {
        const QString sToken = token(nPos);
        // An empty token would not move nPos forward, and the loop would never end.
        if (sToken.isEmpty())
            break;
        const QString sUpper = AsciiUpperCase(sToken);
        // The whole string is stepped over, so brackets, semicolons and words inside it are not
        // read as SQL.
        if (sToken == QLatin1String("'")) {
            nPos = skip(SkipQuotedString(T, nPos, Rules));
            sPrev = sToken;
            continue;
        }
        // What belongs to one statement is dropped here. ssDeclarations stays, since a later
        // statement may call a routine declared earlier.
        if (sToken == QLatin1String(";")) {
            K.clear();
            N.clear();
            result.ssInsertColumns.clear();
            bInsertColumns = false;
            nPos = skip(nPos + 1);
            sPrev = sToken;
            continue;
        }
        if (sUpper == QLatin1String("PROCEDURE") || sUpper == QLatin1String("FUNCTION")) {
            const int nNamePos = skip(nPos + int(sToken.size()));
            const QString sName = token(nNamePos);
            const int nAfter = nNamePos + int(sName.size());
            // Stopping at RETURN, IS, AS or BEGIN keeps a bracket in the body of a routine without
            // parameters from passing for its parameter list; such a routine gets no entry.
            const int nFound = FindKeywordPos(T, nAfter, L, QStringLiteral("(\tRETURN\tIS\tAS\tBEGIN"), Rules);
            if (nFound <= L && SqlCharAt(T, nFound) == QLatin1Char('(')) {
                const int nClose = group(nFound);
                // nClose is the position after the closing bracket, hence the 2: for "(a, b)"
                // opening at 5, nClose is 11 and the 4 characters from 6 are copied. The walk goes
                // on behind the list, so a declaration's own bracket is not taken for a call.
                result.ssDeclarations << AsciiUpperCase(sName) + QLatin1Char('=')
                        + SqlCopy(T, nFound + 1, std::max(0, nClose - nFound - 2));
                nPos = nClose;
            } else {
                nPos = nFound;
            }
            N.clear();
            sPrev = sToken;
            nPos = skip(nPos);
            continue;
        }
        if (K.isEmpty())
            K = sUpper;
        // The dotted name a "(" may call.
        if (IsSqlIdentifier(sToken) || sToken.startsWith(QLatin1Char('"')))
            N = sPrev == QLatin1String(".") && !N.isEmpty() ? N + sToken : sToken;
        else if (sToken == QLatin1String("."))
            N = N.isEmpty() ? N : N + sToken;
        else if (sToken != QLatin1String("("))
            N.clear();
        // The walk afterwards enters the group instead of stepping over it, so a nested call
        // around the caret overwrites the outer one: in "f(a, g(1))" with the caret at the 1, g is
        // reported. A plain bracket inside a call has no name and leaves the outer call in place.
        if (sToken == QLatin1String("(")) {
            const int nEnd = group(nPos);
            if (nPos < nCaretPos && nCaretPos < nEnd && !N.isEmpty()) {
                result.sName = N;
                result.nOpenPos = nPos;
                result.nEndPos = nEnd;
            }
            N.clear();
        }
        if (K == QLatin1String("INSERT") && sUpper == QLatin1String("INTO")) {
            int nNext = skip(nPos + int(sToken.size()));
            QString sTable = token(nNext);
            nNext = skip(nNext + int(sTable.size()));
            if (SqlCharAt(T, nNext) == QLatin1Char('.')) {
                const int nPart = skip(nNext + 1);
                const QString sPart = token(nPart);
                sTable += QLatin1Char('.') + sPart;
                nNext = skip(nPart + int(sPart.size()));
            }
            // An exception from fnColumns leaves the scan with no result. Without the function the
            // column set is empty, and listed columns appear without types.
            const TFunctionHintColumns columns = fnColumns ? fnColumns(sTable) : TFunctionHintColumns();
            bInsertColumns = true;
            N.clear();
            sPrev = sTable;
            if (SqlCharAt(T, nNext) != QLatin1Char('(')) {
                result.ssInsertColumns = InsertColumnLines(columns, nullptr);
                nPos = nNext;
                continue;
            }
            // A table name with its column list looks just like a call. Reading the list here and
            // going on behind it keeps the table from being reported as a routine.
            const int nClose = group(nNext);
            const QStringList ssListed
                = SqlCopy(T, nNext + 1, std::max(0, nClose - nNext - 2)).split(QLatin1Char(','), Qt::SkipEmptyParts);
            result.ssInsertColumns = InsertColumnLines(columns, &ssListed);
            sPrev = QStringLiteral(")");
            nPos = skip(nClose);
            continue;
        }
        if (K == QLatin1String("INSERT") && sUpper == QLatin1String("VALUES")) {
            const int nNext = skip(nPos + int(sToken.size()));
            sPrev = sToken;
            // The flag shows that INTO was read in this statement, so ssInsertColumns belongs to
            // these values. No routine is called here, hence the fixed marker in place of a name.
            if (SqlCharAt(T, nNext) == QLatin1Char('(') && bInsertColumns) {
                const int nClose = group(nNext);
                if (nNext < nCaretPos && nCaretPos < nClose) {
                    result.sName = TFunctionHintScan::kInsertValues;
                    result.nOpenPos = nNext;
                    result.nEndPos = nClose;
                }
                nPos = skip(nClose);
            } else {
                nPos = nNext;
            }
            continue;
        }
        sPrev = sToken;
        nPos = skip(nPos + int(sToken.size()));
    }
    return result;
}

int FunctionHintArgumentIndex(const QString &sText, int nFrom, int nCaret, TSqlQuoteRules Rules)
{
    // nFrom has to lie behind the opening bracket; started on the bracket, the walk would skip the
    // whole list and give 0. In "f(a, g(1,2), b)" from 3 with the caret at offset 13, the commas
    // at 4 and 12 count and the one inside g does not, which gives index 2. A caret inside a
    // nested group ends the walk, as the skip lands beyond it.
    int nIndex = 0;
    int nPos = std::max(1, nFrom);
    while (nPos <= nCaret && nPos <= sText.size()) {
        const QChar ch = SqlCharAt(sText, nPos);
        const QChar next = SqlCharAt(sText, nPos + 1);
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"') || ch == QLatin1Char('`'))
            nPos = SkipQuotedString(sText, nPos, Rules);
        else if (ch == QLatin1Char('(') || ch == QLatin1Char('[') || ch == QLatin1Char('{'))
            nPos = SkipBracketGroup(sText, nPos, false, true, Rules, false);
        else if ((ch == QLatin1Char('-') && next == QLatin1Char('-')) || (ch == QLatin1Char('/') && next == QLatin1Char('*')))
            nPos = SkipBlanksAndComments(sText, nPos);
        else {
            if (ch == QLatin1Char(','))
                ++nIndex;
            ++nPos;
        }
    }
    return nIndex;
}

QStringList FunctionHintLines(const TSPParamList &Params)
{
    QStringList ssLines;
    for (qsizetype i = 0; i < Params.Count(); ++i) {
        const std::shared_ptr<TSPParamInfo> param = Params.GetParamInfo(i);
        // A call does not write the return value as an argument, so a line for it would shift the
        // lines against the argument index.
        if (!param || param->Direction() == pdReturnValue || param->FieldName().isEmpty())
            continue;
        // An input parameter reads "p_id in NUMBER", and "[p_id in NUMBER]" when optional.
        QString sLine = param->FieldName() + QLatin1Char(' ') + DirectionWord(param->Direction()) + QLatin1Char(' ')
            + param->FieldTypeName();
        if (param->Optional())
            sLine = QLatin1Char('[') + sLine + QLatin1Char(']');
        ssLines << sLine;
    }
    return ssLines;
}

QStringList DeclaredFunctionHintLines(const QStringList &ssDeclarations, const QString &sName)
{
    // The equals sign makes the prefix test match whole names: "GET=" does not fit an entry
    // starting "GETALL=". Both sides are upper-cased, so the comparison may be exact, and the
    // first matching entry wins.
    const QString sKey = AsciiUpperCase(sName) + QLatin1Char('=');
    for (const QString &sEntry : ssDeclarations) {
        if (!sEntry.startsWith(sKey))
            continue;
        QStringList ssLines;
        for (const QString &sPart : sEntry.mid(sKey.size()).split(QLatin1Char(',')))
            if (!sPart.trimmed().isEmpty())
                ssLines << sPart.trimmed();
        return ssLines;
    }
    return {};
}

QString ResolveFunctionHintName(const QString &sName, TSQLCodeAssist &Engine, const QStringList &ssSchemas,
    const QString &sCurrentSchema)
{
    QString S;
    QString M;
    Engine.SepalateFullObjectName(sName, S, M);
    const TAssistNameList &procedures = Engine.SPSortedList();
    if (!S.isEmpty()) {
        // A real schema goes before a package of the same name, and the name is returned as
        // written.
        if (ssSchemas.contains(S, Qt::CaseInsensitive))
            return sName;
        // A package (or another object) named like a schema.
        const QString sInPackage = Engine.SafedFullObjectName(sCurrentSchema, S) + QLatin1Char('.')
            + Engine.SafedFullObjectName(QString(), M);
        if (procedures.Contains(sInPackage))
            return sInPackage;
        // The list has no such package in the current schema, so the first part is tried as a
        // public synonym and the routine name is attached to its target.
        return Engine.SafedFullObjectName(Engine.PublicSynonymList().Convert(S), M);
    }
    const QString sQualified = Engine.SafedFullObjectName(sCurrentSchema, M);
    const qsizetype nIndex = procedures.IndexOf(sQualified);
    // The search ignores case, so the list's own spelling is returned instead of the one typed.
    if (nIndex >= 0)
        return procedures.Strings(nIndex);
    const QString sTarget = Engine.PublicSynonymList().Convert(M);
    // The catalog reads a routine by schema and name: the current schema's
    // routines, which the list keeps unqualified, and names no synonym
    // stands for are read in the current schema.
    if (sTarget.compare(M, Qt::CaseInsensitive) != 0 || sCurrentSchema.isEmpty())
        return sTarget;
    return sQualified;
}
