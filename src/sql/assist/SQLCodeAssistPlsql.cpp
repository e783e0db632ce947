// The declarations of a PL/SQL source visible at the caret: a tolerant,
// token-based reader that looks for a handful of keywords and takes every
// other declaration in a declaration section as a variable.

#include "core/DelimitedText.h"
#include "sql/ReservedWordList.h"
#include "sql/SqlIdentifier.h"
#include "sql/SqlScanner.h"
#include "sql/assist/SQLCodeAssist.h"

#include <algorithm>

namespace {

// Ignores case, so keywords in the source match however they are typed.
bool SameWord(const QString &sToken, const char16_t *pszWord)
{
    return sToken.compare(QStringView(pszWord), Qt::CaseInsensitive) == 0;
}

// Stores into the innermost scope; a declaration met after the scope that
// opened its section was closed goes into a new outer scope.
void AddVar(
    TPLSQLVarScopes &Scopes, const QString &sName, const QString &sType, const QString &sOptionalText, int nOptionalInt)
{
    if (Scopes.Count() == 0)
        Scopes.AddScope();
    Scopes.AddVariable(sName, sType, sOptionalText, nOptionalInt);
}

// The members of a record type's parenthesised list (inner text nFrom ..
// nTo - 1): each a name and a type built from the words after it.
std::unique_ptr<TRecordType> ReadRecordMembers(const QString &sSql, int nFrom, int nTo, TSqlQuoteRules rules)
{
    // Reads "id emp.id%TYPE, n t_name" as member id of type "emp.id%TYPE" and member n of type
    // "t_name". Each type is glued together from its tokens without blanks.
    auto record = std::make_unique<TRecordType>();
    int nPos = SkipBlanksAndComments(sSql, nFrom);
    while (nPos < nTo) {
        const QString sName = GetSqlToken(sSql, nPos, false, rules);
        if (sName.isEmpty())
            break;
        nPos = SkipBlanksAndComments(sSql, nPos + int(sName.size()));
        QString sType;
        // Set while the type ends in a word. A second word without a dot or percent sign between
        // them ends the type, which keeps a trailing DEFAULT or NOT NULL out of it.
        bool bAfterWord = false;
        while (nPos < nTo) {
            const QString t = GetSqlToken(sSql, nPos, false, rules);
            if (t == u"%" || t == u".") {
                sType += t;
                bAfterWord = false;
                nPos += 1;
            } else if (t == u"TYPE" || t == u"ROWTYPE") {
                sType += t;
                bAfterWord = true;
                nPos += int(t.size());
            } else if (t == u"(") {
                // A length or precision such as (20) is stepped over and left out of the stored
                // type.
                nPos = SkipBracketGroup(sSql, nPos, false, true, rules, false);
            } else if (IsSqlIdentifier(t) && !GetReservedWords().Contains(t) && !bAfterWord) {
                sType += t;
                bAfterWord = true;
                nPos += int(t.size());
            } else {
                break;
            }
            nPos = SkipBlanksAndComments(sSql, nPos);
        }
        // Skips whatever remains of the member, such as its default. With no comma left the search
        // ends past the limit, and the loop stops after this member.
        const int nComma = FindKeywordPos(sSql, nPos, nTo - 1, QStringLiteral(","), rules);
        record->AddMember(sName, sType);
        nPos = SkipBlanksAndComments(sSql, nComma + 1);
    }
    // Null tells the caller to store no record type, so a list without members leaves no empty
    // entry.
    if (record->Count() == 0)
        return nullptr;
    return record;
}

} // namespace

// Makes one pass from the start of the source up to the caret, since the enclosing declarations
// come before the statement being edited. DECLARE, PACKAGE BODY and each PROCEDURE or FUNCTION
// open a scope, and END followed by ';' closes one. With bVarOnly set, cursors, types and routine
// names are left out, while record member lists are still stored.
std::unique_ptr<TPLSQLVarScopes> TSQLCodeAssist::CreatePlsqlVars(
    const QString &sSql, int, int nEnd, int nCurretPos, bool bVarOnly)
{
    const TSqlQuoteRules rules = QuoteRules();
    auto scopes = std::make_unique<TPLSQLVarScopes>();
    // Searches stop at the caret, so a declaration still being typed ends there and does not
    // swallow the text after it.
    const int nLimit = std::min(nCurretPos, nEnd);
    // The end of a declaration: the next top-level ';' or BEGIN, else past the limit.
    const auto declEnd = [&](int nFrom) {
        return FindKeywordPos(sSql, nFrom, nLimit, QStringLiteral(";\tBEGIN"), rules);
    };
    const auto tokenAt = [&](int nPos) {
        return GetSqlToken(sSql, nPos, false, rules);
    };

    QString sPrev;
    bool bDecl = false;
    int nPos = SkipBlanksAndComments(sSql, 1);
    while (nPos <= nCurretPos && nPos <= nEnd) {
        const QString T = tokenAt(nPos);
        if (T.isEmpty())
            break;
        const QString U = T.toUpper();
        int nNext = nPos + int(T.size());

        if (U == u"DECLARE") {
            scopes->AddScope();
            bDecl = true;
        } else if (U == u"BEGIN") {
            // Ends the declaration section but keeps the scope, so its variables stay visible in
            // the body.
            bDecl = false;
        } else if (sPrev == u"END" && U == u";") {
            // Needs END directly before the semicolon, so END IF; and END LOOP; leave the scope
            // open.
            scopes->DelScope();
        } else if (sPrev == u"PACKAGE" && U == u"BODY") {
            scopes->AddScope();
            const int nFound = FindKeywordPos(sSql, nNext, nLimit, QStringLiteral("AS\tPROCEDURE\tFUNCTION"), rules);
            // When a routine comes before AS, the walk resumes on PROCEDURE or FUNCTION itself, so
            // the branch for routines reads it. Past the limit, the main loop ends.
            nNext = nFound;
            if (nFound <= nLimit && SameWord(tokenAt(nFound), u"AS")) {
                bDecl = true;
                nNext = nFound + 2;
            }
        } else if (U == u"PROCEDURE" || U == u"FUNCTION") {
            const int nName = SkipBlanksAndComments(sSql, nNext);
            const QString sName = tokenAt(nName);
            int nAfter = nName + int(sName.size());
            QString sArgs;
            int nArgs = 0;
            // A parenthesis counts as the argument list only when it comes before RETURN, IS, AS
            // and BEGIN.
            int nFound = FindKeywordPos(sSql, nAfter, nLimit, QStringLiteral("(\tRETURN\tIS\tAS\tBEGIN"), rules);
            if (nFound <= nLimit && SqlCharAt(sSql, nFound) == u'(') {
                const int nClose = SkipBracketGroup(sSql, nFound, false, true, rules, false);
                nArgs = nFound + 1;
                // Copies the text between the parentheses. With '(' at 10 and ')' at 20, nClose is
                // 21 and the length is 21 - 10 - 2 = 9, which covers positions 11 to 19.
                sArgs = SqlCopy(sSql, nArgs, nClose - nFound - 2);
                nAfter = nClose;
            }
            QString sReturn;
            nFound = FindKeywordPos(sSql, nAfter, nLimit, QStringLiteral("RETURN\tIS\tAS\tBEGIN"), rules);
            if (nFound <= nLimit && SameWord(tokenAt(nFound), u"RETURN"))
                sReturn = tokenAt(SkipBlanksAndComments(sSql, nFound + 6));
            // Without IS or AS the walk resumes right after the head. If BEGIN comes first, the
            // main loop then meets it and turns declarations off.
            nNext = nAfter;
            nFound = FindKeywordPos(sSql, nAfter, nLimit, QStringLiteral("IS\tAS\tBEGIN"), rules);
            if (nFound <= nLimit && !SameWord(tokenAt(nFound), u"BEGIN")) {
                bDecl = true;
                nNext = nFound + 2;
            }
            // A stand-alone head has no enclosing scope to be listed in.
            if (scopes->Count() > 0 && !bVarOnly) {
                const QString sKind = U == u"FUNCTION" ? QStringLiteral("Function") : QStringLiteral("Procedure");
                // Gives a label such as "<Function>: NUMBER", or "<Procedure>" when there is no
                // return type.
                scopes->AddVariable(
                    sName, u'<' + sKind + (sReturn.isEmpty() ? QStringLiteral(">") : ">: " + sReturn), QString(), 9);
            }
            // Opened after the routine's own name was stored, so the name belongs to the enclosing
            // scope and the arguments to the routine's.
            scopes->AddScope();
            // Each argument: a name, then its mode, type and default up to a top-level comma.
            int nArg = SkipBlanksAndComments(sArgs, 1);
            // Positions count from 1, so the last character sits at size() and the test includes
            // it.
            while (nArg <= sArgs.size()) {
                const QString sArgName = GetSqlToken(sArgs, nArg, false, rules);
                const int nTypeStart = nArg + int(sArgName.size());
                const int nComma = FindKeywordPos(sArgs, nTypeStart, int(sArgs.size()), QStringLiteral(","), rules);
                const QString sType = SqlCopy(sArgs, nTypeStart, nComma - nTypeStart).trimmed();
                // Mode and default stay in the text: "p IN NUMBER DEFAULT 0" is listed as p with
                // "<Argument> IN NUMBER DEFAULT 0".
                scopes->AddVariable(sArgName, QStringLiteral("<Argument> ") + sType, QString(), 12);
                nArg = SkipBlanksAndComments(sArgs, nComma + 1);
            }
        } else if (bDecl && U == u"CURSOR") {
            const int nName = SkipBlanksAndComments(sSql, nNext);
            const QString sName = tokenAt(nName);
            int nQuery = SkipBlanksAndComments(sSql, nName + int(sName.size()));
            const QString sIs = tokenAt(nQuery);
            if (SameWord(sIs, u"IS") || SameWord(sIs, u"AS"))
                nQuery += int(sIs.size());
            nNext = declEnd(nQuery);
            // The query text is kept as the optional text, from which parseSql_PlsqlVars later
            // works out the columns of a variable declared as cursor%ROWTYPE.
            if (!bVarOnly)
                AddVar(*scopes, sName, QStringLiteral("<Cursor>"), SqlCopy(sSql, nQuery, nNext - nQuery).trimmed(), 11);
        } else if (bDecl && U == u"TYPE") {
            const int nName = SkipBlanksAndComments(sSql, nNext);
            const QString sName = tokenAt(nName);
            int nWord = SkipBlanksAndComments(sSql, nName + int(sName.size()));
            QString sWord = tokenAt(nWord);
            if (SameWord(sWord, u"IS")) {
                nWord = SkipBlanksAndComments(sSql, nWord + int(sWord.size()));
                sWord = tokenAt(nWord);
            }
            int nAfter = nWord + int(sWord.size());
            const bool bRecord = SameWord(sWord, u"RECORD");
            if (!bVarOnly)
                AddVar(*scopes, sName, bRecord ? QStringLiteral("<Record>") : QStringLiteral("<Type>"), QString(), 11);
            const int nOpen = SkipBlanksAndComments(sSql, nAfter);
            if (bRecord && SqlCharAt(sSql, nOpen) == u'(') {
                const int nClose = SkipBracketGroup(sSql, nOpen, false, true, rules, false);
                // The member list is filed under the type's name, which is how a variable of that
                // type finds it again. nClose - 1 is the closing parenthesis, an exclusive end for
                // the reader.
                if (auto record = ReadRecordMembers(sSql, nOpen + 1, nClose - 1, rules))
                    scopes->AddRecordType(sName, std::move(record));
                nAfter = nClose;
            }
            nNext = declEnd(nAfter);
        } else if (bDecl && IsAsciiIdentifier(T) && !GetReservedWords().Contains(T)) {
            const int nDeclEnd = declEnd(nNext);
            // For "a, b NUMBER;" the text after the first name is ", b NUMBER". The loop below
            // moves b to the names and leaves "NUMBER" as the type of both.
            QString sType = NormalizeSqlText(SqlCopy(sSql, nNext, nDeclEnd - nNext), rules).trimmed();
            QStringList names { T };
            // Several names declared together share the type after the last.
            while (sType.startsWith(u',')) {
                const QString sRest = sType.mid(1).trimmed();
                const QString sName = GetSqlToken(sRest, 1, false, rules);
                if (sName.isEmpty())
                    break;
                names << sName;
                sType = sRest.mid(sName.size()).trimmed();
            }
            for (const QString &sName : std::as_const(names))
                AddVar(*scopes, sName, sType, QString(), 11);
            // Steps over a semicolon but stops on BEGIN, which the main loop must still see to
            // leave the declaration section.
            nNext = SqlCharAt(sSql, nDeclEnd) == u';' ? nDeclEnd + 1 : nDeclEnd;
        }
        // Holds the word that started this step, even when the step read far beyond it.
        sPrev = U;
        nPos = SkipBlanksAndComments(sSql, nNext);
    }
    return scopes;
}

void TSQLCodeAssist::AddQueryColumns(
    const QString &sQuery, const QString &sBase, const TAssistNameList &ssSortedTables, TCodeListupList &CodeList)
{
    // The end passed is exclusive, hence size() + 1 for 1-based positions. Empty names, as left by
    // an asterisk that could not be resolved, are dropped below.
    const QString sColumns = parseSqlColumn(sQuery, 1, int(sQuery.size()) + 1, ssSortedTables);
    for (const QString &sName : ReadDelimitedText(sColumns, u',', false)) {
        if (!sName.isEmpty())
            CodeList.Add(sName, QStringLiteral("<Column of ") + sBase + u'>', -1);
    }
}

void TSQLCodeAssist::parseSql_PlsqlVars(const QString &sSql, int nStart, int nEnd, int nCurretPos,
    TCodeListupList &CodeList, const QString &sPreTableAlias, const QString &, const QStringList &,
    const TAssistNameList &ssSortedTables)
{
    // Without a qualifier every visible declaration is offered. With one, the variable's type
    // decides: a %ROWTYPE gives the columns of a cursor or table, a record type gives its members,
    // and other types give nothing.
    const std::unique_ptr<TPLSQLVarScopes> scopes = CreatePlsqlVars(sSql, nStart, nEnd, nCurretPos, false);
    if (sPreTableAlias.isEmpty()) {
        for (const TPLSQLVar *var : scopes->GetVariableList())
            CodeList.Add(var->VariableName, var->VariableType, var->OptionalInt);
        return;
    }
    const TPLSQLVar *var = scopes->GetVariable(sPreTableAlias);
    if (!var)
        return;
    const QString &sType = var->VariableType;
    const qsizetype nPercent = sType.indexOf(u'%');
    // For "emp%ROWTYPE" the percent sign is at index 3 and the base is "emp". A "%TYPE" fails this
    // test and is looked up as a record type instead.
    if (nPercent >= 0 && sType.mid(nPercent + 1).toUpper() == u"ROWTYPE") {
        const QString sBase = sType.left(nPercent);
        // A cursor is tried before a table. Variables without query text are passed over, so a
        // plain variable that shares a table's name does not hide the table.
        if (const TPLSQLVar *cursor = scopes->GetVariable(sBase); cursor && !cursor->OptionalText.isEmpty()) {
            AddQueryColumns(cursor->OptionalText, sBase, ssSortedTables, CodeList);
            return;
        }
        const std::unique_ptr<TColumnList> columns = CreateTableColumnDetailList(sBase);
        if (columns->Count() == 0) {
            // Second attempt through the statement reader, which looks the table up in
            // ssSortedTables and can fall back to the plain column list. The query is only parsed
            // here, not run.
            AddQueryColumns(QStringLiteral("select * from ") + sBase + QStringLiteral(" where 0=1"), sBase,
                ssSortedTables, CodeList);
            return;
        }
        for (qsizetype i = 0; i < columns->Count(); ++i) {
            const auto col = columns->GetColumnInfo(i);
            CodeList.Add(col->Name(), col->DataType(), -1);
        }
        return;
    }
    const TRecordType *record = scopes->GetRecordType(sType);
    if (!record)
        return;
    if (record->Count() == 0) {
        AddQueryColumns(
            QStringLiteral("select * from ") + sType + QStringLiteral(" where 0=1"), sType, ssSortedTables, CodeList);
        return;
    }
    for (qsizetype i = 0; i < record->Count(); ++i) {
        const auto member = record->GetColumnInfo(i);
        CodeList.Add(member->Name(), member->DataType(), -1);
    }
}
