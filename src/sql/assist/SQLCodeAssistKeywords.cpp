/*
 * Picks the SQL and PL/SQL keywords that fit at the caret. One forward walk over the statement's
 * tokens keeps three things: the statement kind, the clause reached and the word read last. When
 * the walk ends, these three choose the words, which go into the caller's list in the configured
 * letter case. Tokens are raised to capitals before they are compared, as the word tests respect
 * case. A name qualified by a table or alias gets no keywords, and turning the keyword option off
 * leaves just null.
 */
#include "settings/KqOption.h"
#include "sql/SqlIdentifier.h"
#include "sql/SqlScanner.h"
#include "sql/assist/SQLCodeAssist.h"

#include <initializer_list>

namespace {

// The words that fix the statement kind. MERGE counts as a kind but has no word list below, so a
// MERGE statement is offered null alone. WITH is absent, so the kind stays open until a listed
// word follows it.
const QStringList &StatementWords()
{
    static const QStringList words { QStringLiteral("SELECT"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
        QStringLiteral("DELETE"), QStringLiteral("CREATE"), QStringLiteral("ALTER"), QStringLiteral("DROP"),
        QStringLiteral("MERGE") };
    return words;
}

bool IsComparison(const QString &sWord)
{
    static const QStringList ops { QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("<"),
        QStringLiteral("<="), QStringLiteral(">"), QStringLiteral(">=") };
    return ops.contains(sWord);
}

// Compares with case, so callers pass text already in capitals.
bool IsOneOf(const QString &sWord, std::initializer_list<const char16_t *> words)
{
    for (const char16_t *w : words) {
        if (sWord == QStringView(w))
            return true;
    }
    return false;
}

// The words a PL/SQL source may go on with; TYPE and ROWTYPE stay in
// capitals as they follow a '%'.
const QStringList &PlsqlWords()
{
    static const QStringList words = QStringLiteral(
        "alter create or replace procedure function in is as var variable cursor declare begin end exception fetch "
        "clusters cluster colauth columns compress nocompress connect crash current default exclusive lock mode of "
        "option prior public range record resource share size sql start subtype tabauth table unique use views if "
        "then else for in loop while do case when return goto TYPE ROWTYPE")
                                         .split(u' ');
    return words;
}

} // namespace

void TSQLCodeAssist::parseSql_KeywordList(const QString &sSql, int nStart, int nEnd, int nCurretPos,
    TCodeListupList &CodeList, const QString &sPreTableAlias, const QString &)
{
    // Only the upper-case setting changes the words; under the other settings they appear as
    // spelled here.
    const bool bUpper = GlobalOption().SqlFormatCaseKeyword == sfcUpperCase;
    const auto add = [&](std::initializer_list<const char *> words) {
        for (const char *w : words) {
            const QString sWord = QString::fromLatin1(w);
            CodeList.Add(bUpper ? sWord.toUpper() : sWord, QStringLiteral("<Keyword>"), 6);
        }
    };
    const bool bQualified = !sPreTableAlias.isEmpty();
    // Added ahead of the option test further down, so null is offered even when keywords are
    // switched off.
    if (!bQualified)
        add({ "null" });

    QString sKind;
    QString sClause;
    QString sPrev;
    const TSqlQuoteRules rules = QuoteRules();
    int nPos = SkipBlanksAndComments(sSql, nStart);
    while (nPos <= nEnd) {
        const QString sToken = GetSqlToken(sSql, nPos, false, rules);
        if (sToken.isEmpty())
            break;
        const QString w = sToken.toUpper();
        // The first statement word fixes the kind. Later ones leave it alone, except for the
        // SELECT of an INSERT.
        if (sKind.isEmpty()) {
            if (StatementWords().contains(w))
                sKind = w;
        } else if (sKind == u"SELECT") {
            // In IS DISTINCT FROM the FROM belongs to a comparison and must not open the FROM
            // clause.
            if (w == u"FROM" && sPrev != u"DISTINCT")
                sClause = w;
            else if (IsOneOf(w, { u"WHERE", u"GROUP", u"HAVING", u"ORDER", u"UNION" }))
                sClause = w;
            else if (w == u"BY" && (sClause == u"GROUP" || sClause == u"ORDER"))
                sClause += QStringLiteral(" BY");
        } else if (sKind == u"INSERT") {
            if (w == u"INTO" || w == u"VALUES")
                sClause = w;
            else if (w == u"SELECT") {
                // INSERT ... SELECT goes on as a SELECT. The clause is cleared because an empty
                // clause stands for the select list in that kind.
                sKind = w;
                sClause.clear();
            }
        } else if (sKind == u"UPDATE") {
            if (w == u"SET" || w == u"WHERE")
                sClause = w;
        } else if (sKind == u"DELETE") {
            if ((w == u"FROM" && sPrev != u"DISTINCT") || w == u"WHERE")
                sClause = w;
        } else if (IsOneOf(sKind, { u"CREATE", u"ALTER", u"DROP" }) && sClause.isEmpty()) {
            // Only the first object word counts, as the branch needs an empty clause. Once it is
            // found, no further object words are offered.
            if (IsOneOf(w, { u"TABLE", u"INDEX", u"SYNONYM", u"SEQUENCE", u"USER", u"SCHEMA" }))
                sClause = w;
        }
        sPrev = w;
        const int nNext = nPos + int(sToken.size());
        // The token that reaches the caret has already updated the kind, clause and last word, so
        // it still influences the choice. Text beyond it does not.
        if (nNext > nCurretPos)
            break;
        nPos = SkipBlanksAndComments(sSql, nNext);
    }

    if (bQualified || !GlobalOption().SqlAssistEnumKeyword)
        return;

    const auto aggregates = [&] {
        add({ "sum", "avg", "max", "min" });
    };
    const auto addInto = [&] {
        if (m_bIsProcedure)
            add({ "into" });
    };
    // The words of a WHERE condition (or a HAVING one in a SELECT).
    const auto condition = [&](bool bSelect) {
        // After "WHERE a =" a value is due, so only aggregates are offered. After "WHERE" or "AND"
        // a new condition starts, and after "WHERE a" the operators and, in a SELECT, the
        // following clauses fit.
        if (IsComparison(sPrev)) {
            aggregates();
        } else if (IsOneOf(sPrev, { u"WHERE", u"AND", u"OR" }) || (bSelect && sPrev == u"HAVING")) {
            add({ "any", "in", "not", "between", "exists", "like" });
            aggregates();
        } else {
            add({ "any", "in", "not", "and", "or" });
            if (bSelect)
                add({ "group", "having", "order" });
            aggregates();
        }
    };

    if (sKind == u"SELECT") {
        if (sClause == u"FROM") {
            // Needs a finished table name or alias: right after FROM or a comma a table is
            // expected, and no clause word is offered.
            if (sPrev != u"FROM" && IsSqlIdentifier(sPrev))
                add({ "on", "where", "group", "order" });
        } else if (sClause == u"GROUP" || sClause == u"ORDER") {
            add({ "by" });
        } else if (sClause == u"GROUP BY") {
            add({ "order", "having" });
        } else if (sClause == u"ORDER BY") {
            if (sPrev != u"BY" && IsSqlIdentifier(sPrev))
                add({ "desc", "asc" });
        } else if (sClause == u"UNION") {
            add({ "all", "select" });
        } else if (sClause == u"WHERE" || sClause == u"HAVING") {
            condition(true);
        } else if (sPrev == u"SELECT") {
            add({ "distinct" });
            aggregates();
            addInto();
        } else if (sPrev == u",") {
            aggregates();
            addInto();
        } else {
            add({ "from" });
            addInto();
        }
        add({ "union", "nowait" });
    } else if (sKind == u"INSERT") {
        // Right after INTO the table name is due, so nothing is offered until another word has
        // been read.
        if ((sClause == u"INTO" || sClause == u"VALUES") && sPrev != u"INTO")
            add({ "values", "select" });
        else if (sClause.isEmpty())
            add({ "into" });
    } else if (sKind == u"UPDATE" || sKind == u"DELETE") {
        if (sClause == u"WHERE")
            condition(false);
        else if (sKind == u"UPDATE" && sClause.isEmpty())
            add({ "set" });
        else if (sKind == u"UPDATE" && sClause == u"SET")
            add({ "where" });
        else if (sKind == u"DELETE" && sClause.isEmpty())
            add({ "from" });
        else if (sKind == u"DELETE" && sClause == u"FROM")
            add({ "where" });
    } else if (IsOneOf(sKind, { u"CREATE", u"ALTER", u"DROP" })) {
        if (sClause.isEmpty())
            add({ "table", "index", "synonym", "sequence", "user", "schema" });
    } else if (sKind.isEmpty()) {
        // No statement word has been read yet, so a new statement may start. In a procedure source
        // the PL/SQL words are added to these.
        add({ "select", "insert", "update", "delete", "with", "create", "alter", "drop", "merge" });
        if (m_bIsProcedure) {
            for (const QString &sWord : PlsqlWords()) {
                const bool bKeepCase = sWord == u"TYPE" || sWord == u"ROWTYPE";
                CodeList.Add(bUpper && !bKeepCase ? sWord.toUpper() : sWord, QStringLiteral("<Keyword>"), 6);
            }
        }
    }
}
