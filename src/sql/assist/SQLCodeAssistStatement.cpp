// Reading the statement at the caret for its tables, aliases, subqueries,
// WITH names and columns, token by token with the scanners.

#include "core/DelimitedText.h"
#include "db/connection/TableList.h"
#include "settings/KqOption.h"
#include "sql/ReservedWordList.h"
#include "sql/SqlIdentifier.h"
#include "sql/SqlScanner.h"
#include "sql/SqlTextQueries.h"
#include "sql/assist/AssistScan.h"
#include "sql/assist/SQLCodeAssist.h"

#include <QSet>

#include <exception>

namespace {

// A table, WITH name or subquery the statement reads from. Name is the alias
// (the table's own text without one; empty for a subquery without alias);
// Source the table as written, the WITH name, or '*' and the comma text of
// the columns a subquery or alias column list gives.
struct TTableRef
{
    QString Name;
    QString Source;
    // Set for names found in the catalog list and used to choose the label. It stays null for WITH
    // names and subqueries.
    std::shared_ptr<TTableInfo> Info;
};

// Accepts a letter of either case, '$', '_' and every character from 128 up. Digits and
// punctuation fail, so a number or comma after a table is not mistaken for its alias.
bool IsIdentifierStart(QChar c)
{
    const char16_t u = AsciiUpperChar(c.unicode());
    return (u >= u'A' && u <= u'Z') || u == u'$' || u == u'_' || u >= 128;
}

bool IsReserved(const QString &sWord)
{
    return GetReservedWords().Contains(sWord);
}

// Respects case; callers pass text already in capitals.
bool IsOneOf(const QString &sWord, std::initializer_list<const char16_t *> words)
{
    for (const char16_t *w : words) {
        if (sWord == QStringView(w))
            return true;
    }
    return false;
}

// Both ends must belong to the same pair, so a name opened with '[' and ended with a double quote
// is not quoted.
bool IsQuotedName(const QString &s)
{
    if (s.size() < 2)
        return false;
    const QChar a = s.front();
    const QChar b = s.back();
    return (a == u'"' && b == u'"') || (a == u'[' && b == u']') || (a == u'`' && b == u'`');
}

// A dotted name counts as an identifier when every part is one.
bool IsDottedIdentifier(const QString &sName)
{
    const QStringList parts = sName.split(u'.');
    for (const QString &s : parts) {
        if (!IsSqlIdentifier(s))
            return false;
    }
    return true;
}

QStringList SplitCommaText(const QString &sText)
{
    // Drops empty entries, so an asterisk that expanded to nothing adds no blank line to the list.
    QStringList names;
    for (const QString &s : ReadDelimitedText(sText, u',', false)) {
        if (!s.isEmpty())
            names << s;
    }
    return names;
}

// The word after a table or subquery, optionally after AS: where it starts,
// its text and the position after it (the position itself past nEnd).
struct TNextWord
{
    int nPos = 0;
    QString sToken;
    int nAfter = 0;
    bool bAs = false;
};

TNextWord ReadNextWord(const QString &sSql, int nPos, int nEnd, TSqlQuoteRules rules)
{
    TNextWord w;
    w.nPos = SkipBlanksAndComments(sSql, nPos);
    if (w.nPos > nEnd) {
        w.nAfter = w.nPos;
        return w;
    }
    // For "emp AS e" read from position 4, the word found first is AS at 5. The reader moves on to
    // e at 8, sets bAs and returns 9 as the position after it.
    w.sToken = GetSqlToken(sSql, w.nPos, false, rules);
    if (w.sToken.compare(u"AS", Qt::CaseInsensitive) == 0) {
        w.bAs = true;
        w.nPos = SkipBlanksAndComments(sSql, w.nPos + int(w.sToken.size()));
        w.sToken = w.nPos > nEnd ? QString() : GetSqlToken(sSql, w.nPos, false, rules);
    }
    w.nAfter = w.nPos + int(w.sToken.size());
    return w;
}

// The word as an alias: not empty when it starts like a name and is no
// reserved word.
QString AliasOf(const QString &sWord)
{
    // Quotes come off before the tests, so a quoted reserved word is refused as well.
    const QString sAlias = StripIdentifierQuotes(sWord);
    if (sAlias.isEmpty() || !IsIdentifierStart(sAlias.front()) || IsReserved(sAlias))
        return QString();
    return sAlias;
}

} // namespace

QString StripIdentifierQuotes(const QString &sText)
{
    // Removes one matching outer pair and returns other text unchanged.
    return IsQuotedName(sText) ? sText.mid(1, sText.size() - 2) : sText;
}

// The names of a parenthesised column list, read as a select list; nListEnd
// is the position after its closing parenthesis.
QString TSQLCodeAssist::ColumnListNames(
    const QString &sSql, int nOpen, int nListEnd, const TAssistNameList &ssSortedTables)
{
    // With "(a, b)" opening at 10, nListEnd is 16 and the copy takes 16 - 10 - 2 = 4 characters,
    // "a, b". The SELECT in front is needed because parseSqlColumn collects names only inside a
    // select list or RETURNING.
    const QString sList = QStringLiteral("SELECT ") + SqlCopy(sSql, nOpen + 1, nListEnd - nOpen - 2);
    return parseSqlColumn(sList, 1, int(sList.size()) + 1, ssSortedTables);
}

// The WITH names, aliases and columns the statement defines. Reading stops
// early, offering nothing here, when a nested call took over the part that
// holds the caret.
void TSQLCodeAssist::parseSql_CodeList(const QString &sSql, int nStart, int nEnd, int nCurretPos,
    const TAssistNameList &ssSortedTables, const TCommentDictionary &dicTableComments, TCodeListupList &CodeList,
    const QString &sPreTableAlias, const QString &sPrefix)
{
    const TSqlQuoteRules rules = QuoteRules();
    // Reads a part of the text into the same CodeList, with an inclusive end. WITH names found so
    // far sit in m_ssWithTables, so the inner reading can resolve them.
    const auto nested = [&](int nFrom, int nTo) {
        parseSql_CodeList(
            sSql, nFrom, nTo, nCurretPos, ssSortedTables, dicTableComments, CodeList, sPreTableAlias, sPrefix);
    };
    // The columns of a parenthesised list, read as a select list.
    const auto listColumns = [&](int nOpen, int nListEnd) {
        return ColumnListNames(sSql, nOpen, nListEnd, ssSortedTables);
    };

    // State of the walk: the kind of statement, the clause at the caret, and the last word with
    // its dotted prefix. nKindPos marks where the statement starts, for reading its select list at
    // the end.
    QString sKind;
    QString sClause;
    QString sPrev;
    int nKindPos = nStart;
    std::vector<TTableRef> refs;

    int nPos = SkipBlanksAndComments(sSql, nStart);
    while (nPos <= nEnd) {
        const QChar c = SqlCharAt(sSql, nPos);
        if (c == u'.') {
            // Together with the join further down this builds dotted names: "hr", then "hr.", then
            // "hr.emp", which is the text looked up in the table list.
            if (!sPrev.isEmpty())
                sPrev += u'.';
            nPos = SkipBlanksAndComments(sSql, nPos + 1);
            continue;
        }
        if (c == u'(') {
            const int nInner = SkipBlanksAndComments(sSql, nPos + 1);
            if (GetSqlToken(sSql, nInner, false, rules).compare(u"SELECT", Qt::CaseInsensitive) != 0) {
                // A parenthesis without a SELECT is entered rather than skipped, so tables named
                // inside it, as in a bracketed join, are still found.
                nPos = SkipBlanksAndComments(sSql, nPos + 1);
                continue;
            }
            const int nOpen = nPos;
            const TAssistGroup group = ReadAssistGroup(sSql, nPos, rules);
            const int nGroupEnd = group.nEnd;
            if (nPos <= nCurretPos && nCurretPos < nGroupEnd) {
                // The caret is inside this subquery, so it is read for its own names. The walk
                // then goes on behind it, so the outer tables are offered too, as a correlated
                // subquery may use them.
                nested(nPos + 1, group.nClose - 1);
                nPos = SkipBlanksAndComments(sSql, nGroupEnd);
                sPrev.clear();
                continue;
            }
            // A derived table: its alias, if any, and the columns it gives.
            TTableRef ref;
            const TNextWord next = ReadNextWord(sSql, nGroupEnd, nEnd, rules);
            QString sAlias;
            // A quoted word straight after the parenthesis is taken as the alias without further
            // tests; other words must pass AliasOf.
            if (IsQuotedName(next.sToken) && !next.bAs)
                sAlias = StripIdentifierQuotes(next.sToken);
            else
                sAlias = AliasOf(next.sToken);
            nPos = next.sToken.isEmpty() ? next.nPos : next.nAfter;
            if (!sAlias.isEmpty()) {
                ref.Name = sAlias;
                const int nList = SkipBlanksAndComments(sSql, nPos);
                // In "(SELECT ...) d (a, b)" the list renames the columns, so Source becomes
                // "*a,b" and the subquery's own names are not read.
                if (SqlCharAt(sSql, nList) == u'(' && nList <= nEnd) {
                    const int nListEnd = SkipBracketGroup(sSql, nList, false, true, rules, false);
                    ref.Source = u'*' + listColumns(nList, nListEnd);
                    nPos = nListEnd;
                }
            }
            // Still empty when there was no column list. The end passed is exclusive, so nClose
            // itself is given here, while the nested reading above takes nClose - 1.
            if (ref.Source.isEmpty())
                ref.Source = u'*' + parseSqlColumn(sSql, nOpen + 1, group.nClose, ssSortedTables);
            refs.push_back(std::move(ref));
            sPrev.clear();
            nPos = SkipBlanksAndComments(sSql, nPos);
            continue;
        }

        const QString sToken = GetSqlToken(sSql, nPos, false, rules);
        if (sToken.isEmpty())
            break;
        int nNext = nPos + int(sToken.size());
        QString sWord = StripIdentifierQuotes(sToken);
        if (sPrev.endsWith(u'.'))
            sWord = sPrev + sWord;
        const QString W = sWord.toUpper();
        // Words beyond the caret must not change the kind or clause, which describe the caret's
        // place. Tables beyond it are still collected, so "SELECT | FROM emp" can offer the
        // columns of emp.
        const bool bCaretAtOrAfter = nCurretPos >= nPos;

        // The first word starting with a letter becomes the kind, whatever it is. Later branches
        // replace it when a SELECT or WITH follows, as in CREATE VIEW v AS SELECT.
        if (sKind.isEmpty() && !W.isEmpty() && W.front() >= u'A' && W.front() <= u'Z') {
            sKind = W;
            nKindPos = nPos;
            if (bCaretAtOrAfter)
                sClause = W;
        } else if ((sKind == u"INSERT" && W == u"SELECT") || (sKind == u"SELECT" && W == u"SELECT")) {
            if (bCaretAtOrAfter) {
                // The caret is in the later SELECT, so that part is read alone and the tables
                // gathered so far are dropped. The nested call takes this SELECT as its first word
                // in the branch above, so it does not recurse on it again.
                nested(nPos, nEnd);
                return;
            }
        } else if (sKind == u"SELECT" && W == u"UNION") {
            // With the caret before UNION, the rest belongs to another SELECT and its tables must
            // not be offered.
            if (!bCaretAtOrAfter)
                break;
        } else if (sKind == u"WITH") {
            if (IsOneOf(W, { u"SELECT", u"INSERT", u"UPDATE", u"DELETE", u"MERGE" })) {
                // The main statement after the definitions takes over the kind only if the caret
                // has reached it.
                if (bCaretAtOrAfter) {
                    sKind = W;
                    nKindPos = nPos;
                }
            } else if (IsSqlIdentifier(sWord) && W != u"RECURSIVE" && W != u"AS") {
                // A WITH definition: name AS ( body ), or name ( columns ) [AS] ( body ).
                const int nAfterName = SkipBlanksAndComments(sSql, nNext);
                // Returns the position after AS and an optional [NOT] MATERIALIZED, or -1 without
                // AS. Positions start at 1, so a result above 0 means AS was there.
                const auto skipAs = [&](int n) {
                    if (GetSqlToken(sSql, n, false, rules).compare(u"AS", Qt::CaseInsensitive) != 0)
                        return -1;
                    n = SkipBlanksAndComments(sSql, n + 2);
                    if (GetSqlToken(sSql, n, false, rules).compare(u"NOT", Qt::CaseInsensitive) == 0)
                        n = SkipBlanksAndComments(sSql, n + 3);
                    const QString sMat = GetSqlToken(sSql, n, false, rules);
                    if (sMat.compare(u"MATERIALIZED", Qt::CaseInsensitive) == 0)
                        n = SkipBlanksAndComments(sSql, n + int(sMat.size()));
                    return n;
                };
                const int nBody = skipAs(nAfterName);
                if (nBody > 0 && SqlCharAt(sSql, nBody) == u'(') {
                    const TAssistGroup body = ReadAssistGroup(sSql, nBody, rules);
                    const int nBodyEnd = body.nEnd;
                    // With the caret anywhere from the name's end to the body's end, only the body
                    // is read. Earlier WITH names are already stored and usable there; this one is
                    // stored only afterwards.
                    if (nCurretPos >= nNext && nCurretPos <= nBodyEnd) {
                        nested(nBody + 1, body.nClose - 1);
                        return;
                    }
                    const QString sFirst
                        = GetSqlToken(sSql, SkipBlanksAndComments(sSql, nBody + 1), false, rules).toUpper();
                    if (IsOneOf(sFirst, { u"SELECT", u"INSERT", u"UPDATE", u"DELETE" })) {
                        // The two lists grow together: the columns of a name sit at the same index
                        // as the name. Appending to one alone would give later names the wrong
                        // columns.
                        m_ssWithTables.append(sWord);
                        m_ssWithTableColumns.append(parseSqlColumn(sSql, nBody + 1, body.nClose, ssSortedTables));
                    }
                    nNext = nBodyEnd;
                } else if (SqlCharAt(sSql, nAfterName) == u'(') {
                    const int nListEnd = SkipBracketGroup(sSql, nAfterName, false, true, rules, false);
                    // Here the name is stored before the body is read, so a recursive body can
                    // refer to itself with the columns from its list.
                    m_ssWithTables.append(sWord);
                    m_ssWithTableColumns.append(listColumns(nAfterName, nListEnd));
                    nNext = nListEnd;
                    int nBody2 = SkipBlanksAndComments(sSql, nListEnd);
                    if (const int n = skipAs(nBody2); n > 0)
                        nBody2 = n;
                    if (SqlCharAt(sSql, nBody2) == u'(') {
                        const TAssistGroup body = ReadAssistGroup(sSql, nBody2, rules);
                        const int nBodyEnd = body.nEnd;
                        if (nBody2 <= nCurretPos && nCurretPos + 1 < nBodyEnd) {
                            nested(nBody2 + 1, body.nClose - 1);
                            return;
                        }
                        nNext = nBodyEnd;
                    }
                }
            }
        } else if (W == u"WITH" && sKind != u"SELECT") {
            // Covers a WITH that follows another first word. Inside a SELECT the word does not
            // start definitions, as in the table hint WITH (NOLOCK).
            if (bCaretAtOrAfter) {
                sKind = W;
                nKindPos = nPos;
                sClause = W;
            }
        } else if (W == u"SELECT") {
            // Reached when the kind is neither INSERT, SELECT nor WITH, for example CREATE VIEW v
            // AS SELECT. The statement is then treated as a SELECT from here on.
            if (bCaretAtOrAfter) {
                sKind = W;
                nKindPos = nPos;
                sClause = W;
            }
        } else if ((sKind == u"SELECT"
                       && ((W == u"FROM" && sPrev.toUpper() != u"DISTINCT")
                           || IsOneOf(W, { u"WHERE", u"GROUP", u"HAVING", u"ORDER" })))
            || (sKind == u"INSERT" && (W == u"INTO" || W == u"VALUES"))
            || (sKind == u"UPDATE" && (W == u"SET" || W == u"WHERE"))
            || (sKind == u"DELETE" && ((W == u"FROM" && sPrev.toUpper() != u"DISTINCT") || W == u"WHERE"))) {
            if (bCaretAtOrAfter)
                sClause = W;
        } else {
            // Remaining words are checked against the tables wherever they stand, not just after
            // FROM. The WITH names are tried when the catalog list has no match.
            const qsizetype nTable = ssSortedTables.IndexOf(W);
            const bool bWith = nTable < 0 && StringsIndexOfText(W, m_ssWithTables) >= 0;
            if (nTable >= 0 || bWith) {
                TTableRef ref;
                if (nTable >= 0)
                    ref.Info = std::dynamic_pointer_cast<TTableInfo>(ssSortedTables.Objects(nTable));
                const TNextWord next = ReadNextWord(sSql, nNext, nEnd, rules);
                nNext = next.sToken.isEmpty() ? next.nPos : next.nAfter;
                const QString sAlias = AliasOf(next.sToken);
                if (!sAlias.isEmpty()) {
                    ref.Name = sAlias;
                    const int nList = SkipBlanksAndComments(sSql, nNext);
                    if (nList <= nEnd && SqlCharAt(sSql, nList) == u'(') {
                        const int nListEnd = SkipBracketGroup(sSql, nList, false, true, rules, false);
                        // The column list after the alias replaces the table's own columns, so the
                        // catalog is not asked for them.
                        ref.Source = u'*' + listColumns(nList, nListEnd);
                        nNext = nListEnd;
                    } else {
                        ref.Source = sWord;
                    }
                } else {
                    // Equal Name and Source mark a reference without alias; the offering below
                    // relies on this to tell tables from aliases.
                    ref.Name = sWord;
                    ref.Source = sWord;
                }
                refs.push_back(std::move(ref));
            }
        }
        // Keeps the full dotted text, so a following dot extends it with the next part.
        sPrev = sWord;
        nPos = SkipBlanksAndComments(sSql, nNext);
    }

    const bool bQualified = !sPreTableAlias.isEmpty();
    const bool bTargetKind = IsOneOf(sKind, { u"INSERT", u"UPDATE", u"DELETE", u"MERGE" });
    for (size_t i = 0; i < refs.size(); ++i) {
        const TTableRef &ref = refs[i];
        // A single table without alias is not offered by name, since its columns can be used
        // unqualified.
        const bool bLoneTable = refs.size() <= 1 && ref.Name == ref.Source;
        if (!bQualified && !bLoneTable && !ref.Name.isEmpty() && IsDottedIdentifier(ref.Name)) {
            // An alias is labelled with what it stands for, such as "<Alias> (emp)", or
            // "(Subquery)" when Source carries a column list.
            if (ref.Name != ref.Source) {
                CodeList.Add(IdentConv(ref.Name),
                    ref.Source.startsWith(u'*') ? QStringLiteral("<Alias> (Subquery)")
                                                : QStringLiteral("<Alias> (") + ref.Source + u')',
                    5);
            } else if (ref.Name.contains(u'.')) {
                CodeList.Add(IdentConv(ref.Name), QStringLiteral("<Table>"), 2);
            } else {
                const QString sSchema = GetCurrentSchema();
                // Comments are keyed by schema and name, so an unqualified table gets the current
                // schema in front: EMP in schema HR is looked up as "HR.EMP".
                const QString sKey = sSchema.isEmpty() ? ref.Name : sSchema + u'.' + ref.Name;
                QString sLabel = QStringLiteral("<Common table> ");
                // The defaults describe a WITH name, which has no catalog entry to replace them.
                int nImage = 7;
                if (ref.Info) {
                    if (ref.Info->IsSynonym()) {
                        sLabel = QStringLiteral("<Synonym> ");
                        nImage = 4;
                    } else if (ref.Info->IsMaterializedView()) {
                        sLabel = QStringLiteral("<Materialized View> ");
                        nImage = 3;
                    } else if (ref.Info->IsView()) {
                        sLabel = QStringLiteral("<View> ");
                        nImage = 3;
                    } else {
                        sLabel = QStringLiteral("<Table> ");
                        nImage = 2;
                    }
                }
                CodeList.Add(IdentConv(ref.Name), sLabel + dicTableComments.Get(sKey), nImage);
            }
        }
        // A qualifier selects the reference of that name. Without one, columns come from a lone
        // reference, from the first one of an INSERT, UPDATE, DELETE or MERGE, and from tables
        // without alias. In "FROM emp e, dept" the columns of dept are offered, while those of emp
        // need "e." typed first. A subquery without alias has an empty Name, which equals the
        // empty qualifier.
        const bool bColumns = ref.Name.compare(sPreTableAlias, Qt::CaseInsensitive) == 0
            || (!bQualified && (refs.size() == 1 || (i == 0 && bTargetKind) || ref.Name == ref.Source));
        if (bColumns)
            AddRefColumns(ref.Source, ssSortedTables, CodeList);
    }

    // GROUP, HAVING and ORDER can refer to the select list, so its output names are offered too,
    // read from the statement's start at nKindPos.
    if (sKind == u"SELECT" && IsOneOf(sClause, { u"GROUP", u"HAVING", u"ORDER" }) && !bQualified) {
        for (const QString &sName : SplitCommaText(parseSqlColumn(sSql, nKindPos, nEnd + 1, ssSortedTables)))
            CodeList.Add(sName, QStringLiteral("<Column alias>"), -1);
    }
}

// The columns of one reference. A failing catalog read ends them silently:
// the other references still offer theirs.
void TSQLCodeAssist::AddRefColumns(
    const QString &sSource, const TAssistNameList &ssSortedTables, TCodeListupList &CodeList)
{
    try {
        if (sSource.startsWith(u'*')) {
            // The asterisk only marks a ready column list and is cut off before splitting:
            // "*id,name" gives id and name.
            for (const QString &sName : SplitCommaText(sSource.mid(1)))
                CodeList.Add(IdentConv(sName), QStringLiteral("<Column>"), -1);
            return;
        }
        if (const int nWith = StringsIndexOfText(sSource, m_ssWithTables); nWith >= 0) {
            for (const QString &sName : SplitCommaText(m_ssWithTableColumns.value(nWith)))
                CodeList.Add(IdentConv(sName), QStringLiteral("<Column>"), -1);
            return;
        }
        QString sTable = sSource;
        // A listed table is addressed by its schema and name from the catalog; other names are
        // used as written.
        if (const qsizetype nIdx = ssSortedTables.IndexOf(sSource); nIdx >= 0) {
            if (const auto info = std::dynamic_pointer_cast<TTableInfo>(ssSortedTables.Objects(nIdx)))
                sTable = SafedFullObjectName(info->SchemaName, info->TableName);
        }
        const TKqOption &options = GlobalOption();
        std::unique_ptr<TColumnList> columns;
        QString sKeys;
        const bool bDetails = options.SqlAssistEnumColumnType;
        if (bDetails) {
            columns = CreateTableColumnDetailList(sTable);
            // When the detailed read finds nothing, the plain list still gives the names.
            if (columns->Count() == 0)
                columns = CreateTableColumnList(sTable);
            try {
                // Commas on both sides let the later test match whole names: ",EMP_ID," contains
                // ",EMP_ID," but not ",ID,". A failed read costs only the key marks, not the
                // columns.
                sKeys = u',' + GetTablePrimaryKey(sTable) + u',';
            } catch (const std::exception &) {
                sKeys.clear();
            }
        } else {
            columns = CreateTableColumnList(sTable);
        }
        std::unique_ptr<TCommentDictionary> lnames;
        if (options.SqlAssistEnumColumnComment) {
            try {
                // A failed comment read leaves an empty dictionary, so the columns are still
                // offered, just without comments.
                lnames = CreateTableColumnLName(sTable.contains(u'.') ? sTable : NormalizeTableName(sTable));
            } catch (const std::exception &) {
                lnames = std::make_unique<TCommentDictionary>();
            }
        }
        for (qsizetype i = 0; i < columns->Count(); ++i) {
            const auto col = columns->GetColumnInfo(i);
            QString sComment = bDetails ? col->DataType() : QStringLiteral("<Column>");
            if (lnames)
                sComment += u' ' + lnames->Get(col->Name());
            int nImage = -1;
            // The key test comes first, so a key column that is also NOT NULL gets 0 and not 10.
            // Without the detail option sKeys is empty and no key is marked.
            if (sKeys.contains(u',' + col->Name() + u','))
                nImage = 0;
            else if (col->IsNotNull())
                nImage = 10;
            CodeList.Add(IdentConv(col->Name()), sComment, nImage);
        }
    } catch (const std::exception &) {
        // This reference's columns end here; the next one continues.
    }
}

// Returns the output columns of the statement from nStart up to but not including nEnd, as comma
// text. The walk collects select-list or RETURNING items and the tables read; asterisks are
// expanded afterwards, because FROM comes after the select list. "SELECT e.id, name AS n FROM emp
// e" gives "id,n". Derived tables are read by a recursive call.
QString TSQLCodeAssist::parseSqlColumn(const QString &sSql, int nStart, int nEnd, const TAssistNameList &ssSortedTables)
{
    const TSqlQuoteRules rules = QuoteRules();
    struct TRef
    {
        QString Name;
        // Holds the table name, or '*' and column names. A WITH name is turned into its columns at
        // once, so the expansion below need not look it up again.
        QString Source;
        std::shared_ptr<TTableInfo> Info;
    };
    QString sKind;
    QString sClause;
    QString sPrev;
    std::vector<TRef> refs;
    QStringList outputs;

    const auto takeColumn = [&](const QString &sWord) {
        // Asterisks are kept with their qualifier for the expansion at the end. Other items keep
        // the part after the last dot, "e.id" becoming id, and text that is no identifier, such as
        // a literal, is dropped.
        if (sWord.endsWith(u'*')) {
            outputs << sWord;
            return;
        }
        const QString sName = sWord.mid(sWord.lastIndexOf(u'.') + 1).trimmed();
        if (IsSqlIdentifier(sName))
            outputs << sName;
    };
    const auto atColumnEnd = [&] {
        // Tells whether a comma or the end of the text closes an output column: in the select list
        // of a SELECT, or after RETURNING in the other kinds.
        return (sKind == u"SELECT" && sClause == u"SELECT") || (sKind != u"SELECT" && sClause == u"RETURNING");
    };
    const auto listColumns = [&](int nOpen, int nListEnd) {
        return ColumnListNames(sSql, nOpen, nListEnd, ssSortedTables);
    };

    int nPos = SkipBlanksAndComments(sSql, nStart);
    while (nPos < nEnd) {
        const QChar c = SqlCharAt(sSql, nPos);
        if (c == u'(') {
            const TAssistGroup group = ReadAssistGroup(sSql, nPos, rules);
            const int nGroupEnd = group.nEnd;
            const int nInner = SkipBlanksAndComments(sSql, nPos + 1);
            if (sClause == u"FROM"
                && GetSqlToken(sSql, nInner, false, rules).compare(u"SELECT", Qt::CaseInsensitive) == 0) {
                // A derived table: the word after it is its alias, whatever it is.
                const TNextWord next = ReadNextWord(sSql, nGroupEnd, int(sSql.size()), rules);
                TRef ref;
                ref.Name = StripIdentifierQuotes(next.sToken);
                int nAfter = next.sToken.isEmpty() ? next.nPos : next.nAfter;
                const int nList = SkipBlanksAndComments(sSql, nAfter);
                if (!ref.Name.isEmpty() && SqlCharAt(sSql, nList) == u'(') {
                    const int nListEnd = SkipBracketGroup(sSql, nList, false, true, rules, false);
                    ref.Source = u'*' + listColumns(nList, nListEnd);
                    nAfter = nListEnd;
                } else {
                    ref.Source = u'*' + parseSqlColumn(sSql, nPos + 1, group.nClose, ssSortedTables);
                }
                refs.push_back(std::move(ref));
                nPos = nAfter;
            } else {
                // Other groups are stepped over whole, so commas in a function call do not split
                // an item. Clearing the last word means "COUNT(*)" yields no column, while
                // "COUNT(*) AS n" yields n.
                nPos = nGroupEnd;
            }
            sPrev.clear();
        } else if (c == u'*') {
            // After "e." this builds "e.*". In a product such as "a * b" the next word replaces
            // the asterisk, so it is not taken for a column wildcard.
            if (sClause == u"SELECT" || sClause == u"RETURNING")
                sPrev = sPrev.endsWith(u'.') ? sPrev + u'*' : QStringLiteral("*");
            ++nPos;
        } else if (c == u',') {
            if (atColumnEnd())
                takeColumn(sPrev);
            ++nPos;
        } else if (c == u'.') {
            sPrev += u'.';
            ++nPos;
        } else if (c == u'{') {
            nPos = SkipBracketGroup(sSql, nPos, false, true, rules, false);
            sPrev.clear();
        } else if (c == u')' && sClause == u"SELECT") {
            if (IsSqlIdentifier(sPrev))
                outputs << sPrev;
            ++nPos;
        } else {
            const QString sToken = GetSqlToken(sSql, nPos, false, rules);
            if (sToken.isEmpty())
                break;
            int nNext = nPos + int(sToken.size());
            QString sWord = StripIdentifierQuotes(sToken);
            // An alias may be written as a string after AS: 'Total' becomes Total, which can then
            // pass the identifier test.
            if (sPrev.compare(u"AS", Qt::CaseInsensitive) == 0 && sWord.size() >= 2 && sWord.front() == u'\''
                && sWord.back() == u'\'')
                sWord = sWord.mid(1, sWord.size() - 2);
            if (sPrev.endsWith(u'.'))
                sWord = sPrev + sWord;
            const QString W = sWord.toUpper();
            if (IsOneOf(W, { u"SELECT", u"INSERT", u"UPDATE", u"DELETE", u"MERGE" })) {
                sKind = W;
                sClause = W;
            } else if (W == u"FROM" && sPrev.toUpper() != u"DISTINCT") {
                // No comma follows the last item of a select list, so FROM has to take it. The
                // clause changes right after, which keeps the final take behind the loop from
                // adding it again.
                if (sClause == u"SELECT" && !sPrev.isEmpty())
                    takeColumn(sPrev);
                sClause = W;
            } else if (sKind == u"SELECT" && IsOneOf(W, { u"WHERE", u"GROUP", u"HAVING", u"ORDER", u"UNION" })) {
                // Ends the walk before a further SELECT can add columns: "SELECT 1 AS a UNION
                // SELECT 2 AS b" gives a alone, taken after the loop as the clause is still
                // SELECT.
                break;
            } else if (IsOneOf(W, { u"INTO", u"VALUES", u"WHERE", u"SET", u"RETURNING" })) {
                sClause = W;
            } else if (sClause == u"FROM" || (sKind == u"INSERT" && sClause == u"INTO")
                || (sKind == u"UPDATE" && sClause == u"UPDATE")) {
                // Tables count only where the enclosing test allows them. A table that is in
                // neither list makes no reference, so an asterisk over it expands to nothing.
                const qsizetype nTable = ssSortedTables.IndexOf(W);
                const int nWith = nTable < 0 ? StringsIndexOfText(W, m_ssWithTables) : -1;
                if (nTable >= 0 || nWith >= 0) {
                    TRef ref;
                    if (nTable >= 0) {
                        ref.Source = ssSortedTables.Strings(nTable);
                        ref.Info = std::dynamic_pointer_cast<TTableInfo>(ssSortedTables.Objects(nTable));
                    } else {
                        ref.Source = u'*' + m_ssWithTableColumns.value(nWith);
                    }
                    const TNextWord next = ReadNextWord(sSql, nNext, int(sSql.size()), rules);
                    nNext = next.sToken.isEmpty() ? next.nPos : next.nAfter;
                    ref.Name = AliasOf(next.sToken);
                    if (ref.Name.isEmpty()) {
                        ref.Name = sWord;
                    } else if (const int nList = nTable >= 0 ? SkipBlanksAndComments(sSql, nNext) : nNext;
                               SqlCharAt(sSql, nList) == u'(') {
                        const int nListEnd = SkipBracketGroup(sSql, nList, false, true, rules, false);
                        // Names given after the alias replace the source, and the catalog entry is
                        // dropped with it.
                        ref.Source = u'*' + listColumns(nList, nListEnd);
                        ref.Info.reset();
                        nNext = nListEnd;
                    }
                    refs.push_back(std::move(ref));
                }
            }
            sPrev = sWord;
            nPos = nNext;
        }
        nPos = SkipBlanksAndComments(sSql, nPos);
    }
    // Takes the last item when the text ends inside the list. In the "SELECT a, b" built by
    // ColumnListNames, the comma takes a and this takes b.
    if (atColumnEnd())
        takeColumn(sPrev);

    // Asterisks stand for the columns of the references they name.
    QStringList result;
    for (const QString &sOutput : std::as_const(outputs)) {
        if (!sOutput.endsWith(u'*')) {
            result << sOutput;
            continue;
        }
        // "e.*" is reduced to the qualifier "e", which must equal a reference's name regardless of
        // case. A bare "*" leaves it empty and takes every reference in the order read.
        QString sQualifier = sOutput.left(sOutput.size() - 1);
        if (sQualifier.endsWith(u'.'))
            sQualifier.chop(1);
        sQualifier = sQualifier.trimmed();
        QStringList parts;
        for (const TRef &ref : refs) {
            if (!sQualifier.isEmpty() && ref.Name.compare(sQualifier, Qt::CaseInsensitive) != 0)
                continue;
            if (ref.Source.startsWith(u'*')) {
                parts << ref.Source.mid(1);
                continue;
            }
            const QString sTable
                = ref.Info ? SafedFullObjectName(ref.Info->SchemaName, ref.Info->TableName) : ref.Source;
            QStringList names;
            try {
                std::unique_ptr<TColumnList> columns;
                // The inner handler turns a failing detailed read into a second attempt with the
                // plain list. If that fails too, the outer one leaves this reference without names
                // and the others are still expanded.
                try {
                    columns = CreateTableColumnDetailList(sTable);
                } catch (const std::exception &) {
                    columns.reset();
                }
                if (!columns || columns->Count() == 0)
                    columns = CreateTableColumnList(sTable);
                for (qsizetype i = 0; i < columns->Count(); ++i)
                    names << columns->GetColumnInfo(i)->Name();
            } catch (const std::exception &) {
                names.clear();
            }
            parts << WriteDelimitedText(names, u',', false);
        }
        // One entry may hold many names or none. The final join makes a flat list of them, and
        // callers skip the empty entries when they split it.
        result << parts.join(u',');
    }
    return result.join(u',');
}
