/*
 * Derives a view's attributes from the text of its query, and lays out and draws the view at a
 * level it can show. UpdateAttribute hands the query to parseSqlColumns, which gathers the
 * diagram's entity names and starts ParseColumns. That scanner walks the text once, collecting
 * select items, sources and column comments, and re-enters itself through ParseGroup for bracketed
 * statements. Stars are resolved after the scan, because the sources of a star usually follow it
 * in the FROM clause.
 */
#include "core/DelimitedText.h"
#include "er/model/ERDocument.h"
#include "er/model/ERView.h"
#include "sql/ReservedWordList.h"
#include "sql/SqlIdentifier.h"
#include "sql/SqlScanner.h"

#include <QHash>

#include <optional>
#include <vector>

namespace {

// Derived tables nested deeper than this are skipped rather than parsed, so
// that a pathological text cannot exhaust the stack.
constexpr int nMaxNesting = 64;

// The level a view box is laid out and drawn at: a view has no data types,
// and logical names only when they come from comments.
TERViewMode ViewLevel(TERViewMode Mode, bool bLNameByComment)
{
    // vmAttrLandPandType becomes vmAttrLandP when logical names come from comments and vmAttribute
    // otherwise; vmEntity and vmKey pass unchanged.
    switch (Mode) {
    case vmAttrAndType:
    case vmAttrAndType2:
        return vmAttribute;
    case vmAttrLandP:
    case vmAttrLandPandType:
    case vmAttrLandPandType2:
        return bLNameByComment ? vmAttrLandP : vmAttribute;
    default:
        return Mode;
    }
}

// Puts the view's level on the current page for one call and restores the
// page's own level afterwards, also when the call fails.
class TViewLevelScope
{
public:
    TViewLevelScope(const TERDocument *Doc, bool bLNameByComment)
        : m_Page(Doc ? Doc->GetCurrentPageInfo() : nullptr)
    {
        // Without a document or current page the scope does nothing, and the destructor makes the
        // same test.
        if (!m_Page)
            return;
        m_OldMode = m_Page->ViewMode;
        m_Page->ViewMode = ViewLevel(m_OldMode, bLNameByComment);
    }
    ~TViewLevelScope()
    {
        if (m_Page)
            m_Page->ViewMode = m_OldMode;
    }
    // A copy would write the old level back a second time, perhaps over a level set in between.
    TViewLevelScope(const TViewLevelScope &) = delete;
    TViewLevelScope &operator=(const TViewLevelScope &) = delete;

private:
    TERPage *m_Page;
    TERViewMode m_OldMode = vmAttribute;
};

// A table the select list can draw columns from: an alias and either the
// diagram name of an entity or "*" followed by a comma list of columns.
struct TSource
{
    QString sAlias;
    // An entity is stored as "ORDERS", a derived table with two columns as "*ID,NAME".
    QString sValue;
};

// One context serves all nesting levels, so positions in nested calls still refer to the whole
// text.
struct TParseContext
{
    // Held by reference: the text must outlive the context.
    const QString &sSql;
    const TERDocument *Doc;
    // Case-folded physical name -> the name as the diagram writes it.
    QHash<QString, QString> Entities;
};

// A token without its enclosing double quotes, brackets or back quotes (and
// single quotes when asked).
QString Unquote(const QString &sToken, bool bSingleQuotes)
{
    // A lone quote character cannot be both opening and closing quote, so it is returned as it is.
    if (sToken.size() < 2)
        return sToken;
    const QChar f = sToken.front();
    const QChar l = sToken.back();
    if ((f == u'"' && l == u'"') || (f == u'[' && l == u']') || (f == u'`' && l == u'`')
        || (bSingleQuotes && f == u'\'' && l == u'\''))
        return sToken.mid(1, sToken.size() - 2);
    return sToken;
}

bool IsAliasStart(QChar c)
{
    // Expects an upper-cased character: "a" to "z" are not accepted here, so the caller passes the
    // upper-cased candidate.
    return (c >= u'A' && c <= u'Z') || c == u'$' || c == u'_' || c.unicode() > 127;
}

bool IsStopWord(const QString &sUpper)
{
    static const QStringList words = {QStringLiteral("WHERE"), QStringLiteral("GROUP"), QStringLiteral("HAVING"),
        QStringLiteral("ORDER"), QStringLiteral("UNION"), QStringLiteral("INTERSECT"), QStringLiteral("EXCEPT"),
        QStringLiteral("MINUS")};
    return words.contains(sUpper);
}

// Declared ahead because ParseGroup and ParseColumns call each other.
QString ParseColumns(const TParseContext &C, int nStart, int nEnd, QStringList *ssLNames, int nDepth);

// Parses the body of a bracket group that opens at nOpen and whose end
// SkipBracketGroup gave as nAfter (the closing bracket left out).
QString ParseGroup(const TParseContext &C, int nOpen, int nAfter, int nEnd, int nDepth)
{
    if (nDepth >= nMaxNesting)
        return QString();
    int nBodyEnd = nAfter;
    // For "(SELECT A)" opening at 1, nAfter is 11 and position 10 holds the bracket, so the body
    // is 2 up to but excluding 10. A group that never closes keeps its last character.
    if (nAfter - 1 > nOpen && SqlCharAt(C.sSql, nAfter - 1) == u')')
        nBodyEnd = nAfter - 1;
    // The null list means that comments inside a nested statement give no logical names.
    return ParseColumns(C, nOpen + 1, std::min(nBodyEnd, nEnd), nullptr, nDepth + 1);
}

QString ParseColumns(const TParseContext &C, int nStart, int nEnd, QStringList *ssLNames, int nDepth)
{
    const QString &sSql = C.sSql;
    const TSqlQuoteRules Rules;
    // Positions are 1-based and nEnd is exclusive, so the largest useful end is one past the
    // length.
    nEnd = std::min(nEnd, static_cast<int>(sSql.size()) + 1);
    // The scan state: sClause is the last clause keyword and sPrev the latest token with its
    // qualifier. sLastColumn is a column just committed that may still get a comment on its line.
    // Pending is a comment waiting for its column to be committed. bLineBreak tells that a line
    // ended since the last token or comma, after which a new comment is not picked up.
    QString sClause;
    QString sPrev;
    QString sLastColumn;
    std::optional<QString> Pending;
    bool bLineBreak = false;
    bool bFirstSelect = false;
    QStringList items;
    std::vector<TSource> sources;

    auto StoreComment = [&](const QString &sColumn, const QString &sComment) {
        // Callers test ssLNames first, since it is null when no comments are wanted.
        ssLNames->append(sColumn + QLatin1Char('=') + sComment);
    };
    auto Commit = [&](QString X) {
        // A star is kept with its qualifier for the expansion at the end and takes no comment.
        if (X.endsWith(u'*')) {
            items.append(X);
            sLastColumn.clear();
            return;
        }
        // Drops the qualifiers one by one: "S.T.ID" becomes "T.ID", then "ID".
        for (qsizetype nDot = X.indexOf(u'.'); nDot >= 0; nDot = X.indexOf(u'.'))
            X = X.mid(nDot + 1);
        X = X.trimmed();
        // An item whose last token is no identifier yields no column.
        if (!IsSqlIdentifier(X))
            return;
        items.append(X);
        sLastColumn = X;
        if (ssLNames && Pending) {
            StoreComment(X, *Pending);
            Pending.reset();
            sLastColumn.clear();
        }
    };
    auto AfterToken = [&]() {
        Pending.reset();
        sLastColumn.clear();
        bLineBreak = false;
    };

    int nPos = SkipBlanks(sSql, std::max(nStart, 1), true);
    while (nPos < nEnd) {
        const QChar c = SqlCharAt(sSql, nPos);
        const QChar c2 = SqlCharAt(sSql, nPos + 1);
        if (c == u' ' || c == u'\t') {
            ++nPos;
        } else if (c == u'\r' || c == u'\n') {
            // A comment after the comma counts for the column only while it is on the same line.
            sLastColumn.clear();
            bLineBreak = true;
            ++nPos;
        } else if (c == u'/' && c2 == u'*') {
            const int nAfter = SkipBlockComment(sSql, nPos);
            if (!bLineBreak) {
                const bool bClosed = nAfter - 2 >= nPos + 2 && SqlCopy(sSql, nAfter - 2, 2) == QLatin1String("*/");
                Pending = SqlCopy(sSql, nPos + 2, (bClosed ? nAfter - 2 : nAfter) - nPos - 2);
            }
            if (Pending) {
                // A comment spanning several lines is not used as a logical name.
                if (Pending->contains(u'\r') || Pending->contains(u'\n')) {
                    Pending.reset();
                } else {
                    Pending = Pending->trimmed();
                    if (ssLNames && !sLastColumn.isEmpty()) {
                        StoreComment(sLastColumn, *Pending);
                        Pending.reset();
                    }
                }
            }
            sLastColumn.clear();
            bLineBreak = false;
            nPos = nAfter;
        } else if (c == u'-' && c2 == u'-') {
            const int nAfter = SkipLineComment(sSql, nPos);
            if (!bLineBreak) {
                // The returned position may lie behind a line break, which must not become part of
                // the comment text.
                int nTextEnd = nAfter;
                const QChar Last = SqlCharAt(sSql, nAfter - 1);
                if (nAfter - 1 >= nPos + 2 && (Last == u'\r' || Last == u'\n'))
                    --nTextEnd;
                Pending = SqlCopy(sSql, nPos + 2, nTextEnd - nPos - 2).trimmed();
            }
            // Handles "ID, -- number", where the comma has already committed ID. In "ID -- number"
            // followed by a comma on the next line, the text stays in Pending until Commit.
            if (ssLNames && !sLastColumn.isEmpty() && Pending && !Pending->isEmpty()) {
                StoreComment(sLastColumn, *Pending);
                Pending.reset();
            }
            sLastColumn.clear();
            // A line comment ends its line, even when its line break was consumed with it.
            bLineBreak = true;
            nPos = nAfter;
        } else if (c == u',') {
            // The last token before the comma names the column, so "A AS B" gives B. Commas in
            // other clauses commit nothing.
            if (sClause == QLatin1String("SELECT") && !sPrev.isEmpty())
                Commit(sPrev);
            Pending.reset();
            bLineBreak = false;
            ++nPos;
        } else if (c == u'*') {
            if (sClause == QLatin1String("SELECT"))
                sPrev = sPrev.endsWith(u'.') ? sPrev + u'*' : QStringLiteral("*");
            AfterToken();
            ++nPos;
        } else if (c == u'.') {
            // The trailing dot makes the next token or star join its qualifier.
            sPrev += u'.';
            AfterToken();
            ++nPos;
        } else if (c == u'(') {
            const QString sFirst = GetSqlToken(sSql, SkipBlanks(sSql, nPos + 1, true), false, Rules);
            const int nAfter = SkipBracketGroup(sSql, nPos, false, true, Rules, false);
            // The first token inside tells a nested statement from function arguments or an
            // expression.
            if (SameTextAscii(sFirst, u"SELECT")) {
                // A whole statement in brackets is the statement inside.
                if (sClause.isEmpty())
                    return ParseGroup(C, nPos, nAfter, nEnd, nDepth);
                const int nAlias = SkipBlanks(sSql, nAfter, true);
                const QString sAlias = nAlias < nEnd ? Unquote(GetSqlToken(sSql, nAlias, false, Rules), false) : QString();
                // "(SELECT ID FROM T) D" is stored as alias D with the value "*ID".
                sources.push_back({sAlias, QLatin1Char('*') + ParseGroup(C, nPos, nAfter, nEnd, nDepth)});
            }
            // Forgets the function name, so "COUNT(ID)" without an alias gives no column, while
            // "COUNT(ID) AS N" gives N.
            sPrev.clear();
            AfterToken();
            // Moving on by at least one position guarantees that the loop ends.
            nPos = std::max(nAfter, nPos + 1);
        } else if (c == u'{') {
            // A group in braces is skipped whole; names inside it are not read as columns.
            nPos = std::max(SkipBracketGroup(sSql, nPos, false, true, Rules, false), nPos + 1);
            sPrev.clear();
            AfterToken();
        } else {
            const QString sRaw = GetSqlToken(sSql, nPos, false, Rules);
            // An empty token still advances by one character, or the loop would never finish.
            int nNext = nPos + std::max(1, static_cast<int>(sRaw.size()));
            // Single quotes are removed directly after AS, where they enclose an alias; elsewhere
            // they mark a literal and stay.
            QString sToken = Unquote(sRaw, SameTextAscii(sPrev, u"AS"));
            if (sPrev.endsWith(u'.'))
                sToken = sPrev + sToken;
            const QString sUpper = AsciiUpperCase(sToken);
            if (sUpper == QLatin1String("AS") && sClause == QLatin1String("WITH")) {
                // A common table expression named by the previous token.
                const int nBody = SkipBlanksAndComments(sSql, nNext);
                if (nBody < nEnd && SqlCharAt(sSql, nBody) == u'(') {
                    const int nAfter = SkipBracketGroup(sSql, nBody, false, true, Rules, false);
                    // In "WITH X AS (SELECT ID FROM T)" sPrev is still X here, giving the source X
                    // with "*ID". nNext then jumps over the body, so its SELECT is not taken for
                    // the outer one.
                    sources.push_back({sPrev, QLatin1Char('*') + ParseGroup(C, nBody, nAfter, nEnd, nDepth)});
                    nNext = std::max(nAfter, nNext);
                }
            } else if (sUpper == QLatin1String("WITH")) {
                sClause = sUpper;
            } else if (sUpper == QLatin1String("SELECT")) {
                // A second SELECT is another statement or a set operation.
                if (bFirstSelect)
                    break;
                bFirstSelect = true;
                sClause = sUpper;
            } else if (sUpper == QLatin1String("FROM")) {
                // The last select item has no comma after it, so FROM commits it.
                if (sClause == QLatin1String("SELECT") && !sPrev.isEmpty())
                    Commit(sPrev);
                sClause = sUpper;
            } else if (IsStopWord(sUpper)) {
                break;
            } else if (sClause == QLatin1String("FROM")) {
                // Words in the FROM clause that name no entity of the diagram are passed over
                // here.
                const auto Found = C.Entities.constFind(sToken.toCaseFolded());
                if (Found != C.Entities.constEnd()) {
                    const QString &sTable = Found.value();
                    const int nAliasPos = SkipBlanks(sSql, nNext, true);
                    QString sCandidate;
                    if (nAliasPos < nEnd) {
                        const QChar q = SqlCharAt(sSql, nAliasPos);
                        if (q == u'"' || q == u'[' || q == u'`') {
                            const int nQuoteEnd = SkipQuotedString(sSql, nAliasPos, Rules);
                            sCandidate = Unquote(SqlCopy(sSql, nAliasPos, nQuoteEnd - nAliasPos), false);
                        } else {
                            sCandidate = GetSqlToken(sSql, nAliasPos, false, Rules);
                        }
                    }
                    const QString sCandidateUpper = AsciiUpperCase(sCandidate);
                    // "ORDERS O" gives the alias O. When a reserved word or nothing usable
                    // follows, the table goes by its own name, so that "ORDERS.*" still finds it.
                    if (!sCandidateUpper.isEmpty() && IsAliasStart(sCandidateUpper.front())
                        && !GetReservedWords().Contains(sCandidateUpper))
                        sources.push_back({sCandidate, sTable});
                    else
                        sources.push_back({sTable, sTable});
                }
            }
            sPrev = sToken;
            AfterToken();
            nPos = nNext;
        }
    }

    // Stars become the columns of the sources they name.
    QStringList result;
    for (const QString &sItem : std::as_const(items)) {
        if (!sItem.endsWith(u'*')) {
            result.append(sItem);
            continue;
        }
        // "O.*" has the qualifier O and takes the sources of that alias; a bare "*" has none and
        // takes all sources in the order they were found.
        const QString sQualifier = sItem.endsWith(QLatin1String(".*")) ? sItem.left(sItem.size() - 2).trimmed() : QString();
        QStringList parts;
        for (const TSource &Source : sources) {
            if (!sQualifier.isEmpty() && !ERSameText(Source.sAlias, sQualifier))
                continue;
            QString sColumns;
            // With O standing for ORDERS (ID, NO) and D for "*QTY", a bare star gives "ID,NO,QTY"
            // and "O.*" gives "ID,NO".
            if (Source.sValue.startsWith(u'*')) {
                sColumns = Source.sValue.mid(1);
            } else if (const TEREntity *Entity = C.Doc ? C.Doc->SearchEntity(Source.sValue) : nullptr) {
                QStringList names;
                for (const TERAttribute *Attribute : Entity->Attributes())
                    names.append(Attribute->PName);
                sColumns = WriteDelimitedText(names, QLatin1Char(','), false);
            }
            if (!sColumns.isEmpty())
                parts.append(sColumns);
        }
        result.append(parts.join(QLatin1Char(',')));
    }
    return result.join(QLatin1Char(','));
}

} // namespace

void TERView::Fit()
{
    // Must come before the layout, which needs the attributes in place. A view that already has
    // some is not derived again here.
    if (AttributeCount() == 0 && !Query.isEmpty())
        UpdateAttribute();
    // Must stay a named local: the page keeps the reduced level until the function returns.
    const TViewLevelScope Scope(m_Document, LNameByComment);
    TEREntity::Fit();
}

void TERView::Draw(bool bIsFocus, bool bColor, bool bDraftMode)
{
    const TViewLevelScope Scope(m_Document, LNameByComment);
    TEREntity::Draw(bIsFocus, bColor, bDraftMode);
}

void TERView::UpdateAttribute()
{
    // Attributes are rebuilt from nothing, so earlier logical names survive only if the query's
    // comments supply them again.
    Attributes().Clear();
    QStringList ssLNames;
    const QString sColumns
        = parseSqlColumns(Query, 1, static_cast<int>(Query.size()) + 1, LNameByComment ? &ssLNames : nullptr);
    // Logical names by column; the first comment of a name wins.
    QHash<QString, QString> comments;
    for (const QString &sEntry : std::as_const(ssLNames)) {
        // The first "=" ends the column name, so a comment may contain more: "NO=a=b" gives "a=b"
        // for NO.
        const qsizetype nEq = sEntry.indexOf(u'=');
        const QString sKey = sEntry.left(nEq).toCaseFolded();
        if (!comments.contains(sKey))
            comments.insert(sKey, sEntry.mid(nEq + 1));
    }
    for (const QString &sName : ReadDelimitedText(sColumns, QLatin1Char(','), true)) {
        auto Attribute = std::make_unique<TERAttribute>();
        Attribute->PName = sName;
        // The lookup ignores case, like the keys above. A column without a comment, or with an
        // empty one, uses its physical name as logical name.
        const QString sComment = comments.value(sName.toCaseFolded());
        Attribute->LName = sComment.isEmpty() ? sName : sComment;
        Attributes().AddAttribute(std::move(Attribute));
    }
}

QString TERView::parseSqlColumns(const QString &sSql, int nStart, int nEnd, QStringList *ssLNames) const
{
    TParseContext Context{sSql, m_Document, {}};
    if (m_Document) {
        for (const TERObject *Object : m_Document->Objects()) {
            const auto *Entity = dynamic_cast<const TEREntity *>(Object);
            // Views and subtype symbols are entities too and can serve as sources. If two names
            // differ only in case, the first in object order is kept.
            if (Entity && !Context.Entities.contains(Entity->PName().toCaseFolded()))
                Context.Entities.insert(Entity->PName().toCaseFolded(), Entity->PName());
        }
    }
    return ParseColumns(Context, nStart, nEnd, ssLNames, 0);
}
