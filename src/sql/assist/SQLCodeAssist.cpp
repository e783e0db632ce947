/*
 * Turns a caret position into completion candidates. A request goes through RunRequest into
 * CodeListupNow, which finds the statement around the caret, works out qualifier and typed prefix,
 * and adds either parameters or the names and keywords that fit, then snippets.
 * InternalEnumObjects must run before the cached lists are read: it calls CacheCheck, which may
 * drop them, then creates them again and loads the schemas the text needs. The table, procedure
 * and comment lists are shared between requests and grow as more schemas are named. The catalog
 * operations defined here give empty or neutral answers, so a descendant supplies the real data.
 */
#include "sql/assist/SQLCodeAssist.h"

#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "db/connection/TableList.h"
#include "settings/KqOption.h"
#include "sql/Snipet.h"
#include "sql/SqlData.h"
#include "sql/SqlDirectives.h"
#include "sql/SqlIdentifier.h"
#include "sql/SqlScanner.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// Marks the caret while a REPLACE directive rewrites the statement.
constexpr QChar kCaretMarker(0x200B);

// Both partial modes end in the same contains test; ranking prefix matches first is left to the
// list. With the prefix ORD, ORDERS passes in every mode, while CUST_ORDERS passes in the partial
// modes but not in mmPrefixMatch.
bool MatchesPrefix(const QString &sName, const QString &sPrefix, TMatchMode MatchMode)
{
    if (sPrefix.isEmpty())
        return true;
    if (MatchMode == mmPrefixMatch)
        return sName.startsWith(sPrefix, Qt::CaseInsensitive);
    return sName.contains(sPrefix, Qt::CaseInsensitive);
}

// A qualifier written as "name" or [name] is compared without the pair.
QString UnquoteQualifier(const QString &s)
{
    // The size test keeps a lone quote, which is both front and back of its text, from counting as
    // a pair.
    if (s.size() >= 2 && ((s.front() == u'"' && s.back() == u'"') || (s.front() == u'[' && s.back() == u']')))
        return s.mid(1, s.size() - 2);
    return s;
}

} // namespace

TSQLCodeAssist::TSQLCodeAssist() = default;
TSQLCodeAssist::~TSQLCodeAssist() = default;

// An empty statement names no schema, so this loads just the marked ones, or the whole database
// when there is no schema list. The reference points into the cache and ends with it: a later
// request can drop the list through CacheCheck.
const TAssistNameList &TSQLCodeAssist::TalbeSortedList()
{
    RunRequest([this] { InternalEnumObjects(QString()); });
    return *m_ssTableList;
}

const TAssistNameList &TSQLCodeAssist::SPSortedList()
{
    RunRequest([this] { InternalEnumObjects(QString()); });
    return *m_ssProcedureList;
}

// Built on first use and kept until CodeListCacheClear. It is not part of InternalEnumObjects, so
// a request that never asks for synonyms does not pay for them.
TPublicSynonymList &TSQLCodeAssist::PublicSynonymList()
{
    if (!m_PublicSynonymList)
        m_PublicSynonymList = CreatePublicSynonymList();
    return *m_PublicSynonymList;
}

// With no current schema, registObjectListToCodeAssist treats names without a schema as visible
// and hides the others unless IsOmittableSchema accepts them.
QString TSQLCodeAssist::GetCurrentSchema()
{
    return QString();
}

bool TSQLCodeAssist::IsOmittableSchema(const QString &)
{
    return false;
}

std::unique_ptr<QStringList> TSQLCodeAssist::CreateParameterList()
{
    return std::make_unique<QStringList>();
}

std::unique_ptr<TColumnList> TSQLCodeAssist::CreateTableColumnList(const QString &)
{
    return std::make_unique<TColumnList>();
}

std::unique_ptr<TColumnList> TSQLCodeAssist::CreateTableColumnDetailList(const QString &)
{
    return std::make_unique<TColumnList>();
}

QString TSQLCodeAssist::GetTablePrimaryKey(const QString &)
{
    return QString();
}

std::unique_ptr<TCommentDictionary> TSQLCodeAssist::CreateTableColumnLName(const QString &)
{
    return std::make_unique<TCommentDictionary>();
}

QString TSQLCodeAssist::NormalizeTableName(const QString &)
{
    return QString();
}

void TSQLCodeAssist::CacheCheck() { }

// An empty list is a valid answer: InternalEnumObjects then calls EnumTable and EnumSP once with
// an empty schema name.
std::unique_ptr<TAssistNameList> TSQLCodeAssist::CreateSchemaList()
{
    return std::make_unique<TAssistNameList>();
}

void TSQLCodeAssist::EnumTable(const QString &, TAssistNameList &, TCommentDictionary &) { }

void TSQLCodeAssist::EnumSP(const QString &, TAssistNameList &, TCommentDictionary &) { }

std::unique_ptr<TPublicSynonymList> TSQLCodeAssist::CreatePublicSynonymList()
{
    return std::make_unique<TPublicSynonymList>();
}

// The quote characters come from the virtual QuoteCharStart and QuoteCharEnd, so overriding those
// two is enough to change how names are split and quoted here.
void TSQLCodeAssist::SepalateFullObjectName(const QString &sFullObjectName, QString &sSchemaName, QString &sObjectName)
{
    TDBVendorOp::SepalateFullObjectName_(sFullObjectName, sSchemaName, sObjectName, QuoteCharStart(), QuoteCharEnd());
}

QString TSQLCodeAssist::SafedFullObjectName(const QString &sSchemaName, const QString &sObjectName)
{
    return TDBVendorOp::SafedFullObjectName_(
        sSchemaName, sObjectName, QuoteCharStart(), QuoteCharEnd(), false, false, m_CaseIdentifier, nullptr);
}

QString TSQLCodeAssist::QuoteCharStart()
{
    return QStringLiteral("\"");
}

QString TSQLCodeAssist::QuoteCharEnd()
{
    return QStringLiteral("\"");
}

QString TSQLCodeAssist::IdentConv(const QString &sIdentifier)
{
    // The empty test has to come first, because front() needs at least one character.
    if (sIdentifier.isEmpty() || sIdentifier.front() == u'"')
        return sIdentifier;
    switch (GlobalOption().SqlFormatCaseIdentifier) {
    case sfcUpperCase:
        return sIdentifier.toUpper();
    case sfcLowerCase:
        return sIdentifier.toLower();
    default:
        return sIdentifier;
    }
}

void TSQLCodeAssist::CodeListup(
    const TCodeAssistOwner &Editor, TCodeListupList &CodeList, const QString &Prefix, const QStringList &ssPrefixes)
{
    TMatchMode mode;
    switch (Editor.MatchMode()) {
    case cammPrefixMatch:
        mode = mmPrefixMatch;
        break;
    case cammPartialMatch:
        mode = mmPartialMatch;
        break;
    case cammPartialMatch_PrefixPriority:
        mode = mmPartialMatch_PrefixPriority;
        break;
    default:
        // Thrown before any candidate is added, so a new editor mode has to be mapped here first.
        throw EVelqError(QStringLiteral("Not implements: TMatchMode"));
    }
    // The selection start counts from 0 and the engine's caret from 1: a caret at the very start
    // of the text, 0, becomes 1.
    CodeListup(Editor.CodeAssistText(), Editor.CodeAssistSelStart() + 1, mode, CodeList, Prefix, ssPrefixes);
}

void TSQLCodeAssist::CodeListup(const QString &sSqlText, int nCaretPos, TMatchMode MatchMode, TCodeListupList &CodeList,
    const QString &Prefix, const QStringList &ssPrefixes)
{
    // The lambda holds references to the caller's arguments, so an override of RunRequest must not
    // return before the work has ended.
    RunRequest([&] { CodeListupNow(sSqlText, nCaretPos, MatchMode, CodeList, Prefix, ssPrefixes); });
}

void TSQLCodeAssist::CodeListupNow(const QString &sSqlText, int nCaretPos, TMatchMode MatchMode,
    TCodeListupList &CodeList, const QString &Prefix, const QStringList &ssPrefixesIn)
{
    // A copy, because a directive can change the statement and the tokens are then collected again
    // below.
    QStringList ssPrefixes = ssPrefixesIn;
    // A number and a dot: a decimal being typed, nothing to offer.
    if (ssPrefixes.size() >= 2 && ssPrefixes.at(0) == u"." && ssPrefixes.at(1) >= u"0" && ssPrefixes.at(1) <= u"9")
        return;
    QString sPrefix = Prefix.toUpper();

    const auto isParamMark = [](const QString &s) {
        return s == u":" || s == u"@";
    };
    // The caret stands right after the mark, so all parameters are offered.
    if (!ssPrefixes.isEmpty() && isParamMark(ssPrefixes.at(0))) {
        const std::unique_ptr<QStringList> params = CreateParameterList();
        for (const QString &sName : *params)
            CodeList.Add(sName, QStringLiteral("<Parameter>"), 8);
    } else if (ssPrefixes.size() >= 2 && isParamMark(ssPrefixes.at(1))) {
        // For ":cu" the tokens are "cu" and ":", nearest first. The typed part must begin the
        // parameter name, whatever MatchMode says.
        const QString &sTyped = ssPrefixes.at(0);
        const std::unique_ptr<QStringList> params = CreateParameterList();
        for (const QString &sName : *params) {
            if (sName.left(sTyped.size()).compare(sTyped, Qt::CaseInsensitive) == 0)
                CodeList.Add(sName, QStringLiteral("<Parameter>"), 8);
        }
    } else {
        const QString sCurrentSchema = GetCurrentSchema();
        const TSqlQuoteRules rules = QuoteRules();
        const TSqlRange range = GetSqlRangeAtPos(sSqlText, nCaretPos, m_SqlSeparator == mssSemicolon,
            m_SqlSeparator == mssSlash, m_SqlSeparator == mssGO, rules);
        QString sSql = SqlCopy(sSqlText, range.StartPos, range.EndPos - range.StartPos);
        // Makes the caret relative to the statement: position 25 in a statement starting at 21
        // becomes 5. The clamp keeps it between 1 and one past the end when the caret lies outside
        // the range found.
        int nCaret = std::clamp(nCaretPos - range.StartPos + 1, 1, int(sSql.size()) + 1);

        // Directives before the caret: analyse the statement as it will run.
        const QString sDirectives = ExtractLeadingDirectives(sSql.left(nCaret - 1));
        if (!sDirectives.isEmpty()) {
            TSqlData data;
            // A rewrite can change the length of the text before the caret, so an offset would no
            // longer fit. The marker travels with the text instead and is looked up afterwards.
            data.SetSql(QString(sSql).insert(nCaret - 1, kCaretMarker));
            for (const QString &sLine : sDirectives.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
                const QString sTrimmed = sLine.trimmed();
                // Other directives are passed over; REPLACE is the one applied to the text here.
                if (GetSqlToken(sTrimmed, 1, false, TSqlQuoteRules()).compare(u"Replace", Qt::CaseInsensitive) == 0)
                    ApplyReplaceDirective(sTrimmed, data);
            }
            // Must be read before the marker is removed. The index counts from 0, so one is added
            // to get the caret position.
            const int nMarker = int(data.Sql().indexOf(kCaretMarker));
            sSql = data.Sql();
            sSql.remove(kCaretMarker);
            // A rewrite that swallowed the marker leaves the caret at the end.
            nCaret = nMarker >= 0 ? nMarker + 1 : int(sSql.size()) + 1;

            // The tokens handed in describe the text before the rewrite, so they are rebuilt from
            // the new text, from its start up to the caret.
            ssPrefixes.clear();
            int nLastEnd = 0;
            int nPos = SkipBlanksAndComments(sSql, 1);
            while (nPos < nCaret && nPos <= sSql.size()) {
                // Cuts a token the caret stands in: with the caret at 10 and ORDERS starting at 7,
                // the token becomes ORD.
                const QString sToken = GetSqlToken(sSql, nPos, false, rules).left(nCaret - nPos);
                // An empty token would leave the position where it is and the loop would not end.
                if (sToken.isEmpty())
                    break;
                ssPrefixes.insert(0, sToken);
                // Inserting at the front keeps the nearest token first, so dropping the last entry
                // discards the farthest one and leaves nine.
                if (ssPrefixes.size() > 9)
                    ssPrefixes.removeLast();
                nLastEnd = nPos + int(sToken.size());
                nPos = SkipBlanksAndComments(sSql, nLastEnd);
            }
            // Only a word that touches the caret is being typed.
            sPrefix.clear();
            if (!ssPrefixes.isEmpty() && nLastEnd == nCaret && IsSqlIdentifier(ssPrefixes.at(0)))
                sPrefix = ssPrefixes.at(0).toUpper();
        }

        // Upper-cased because schema names are searched in upper case. This also guarantees that
        // the lists dereferenced below exist.
        InternalEnumObjects(sSql.toUpper());

        QString sQualifier;
        // Tokens are nearest first. For "S.T." they are ".", "T", ".", "S" and give the qualifier
        // S.T; for "S.T.CO" the typed word comes first, so the same parts sit one place further
        // on.
        if (ssPrefixes.size() >= 2 && ssPrefixes.at(0) == u".") {
            sQualifier = ssPrefixes.at(1);
            if (ssPrefixes.size() >= 4 && ssPrefixes.at(2) == u".")
                sQualifier = ssPrefixes.at(3) + u'.' + ssPrefixes.at(1);
        } else if (ssPrefixes.size() >= 3 && ssPrefixes.at(1) == u".") {
            sQualifier = ssPrefixes.at(2);
            if (ssPrefixes.size() >= 5 && ssPrefixes.at(3) == u".")
                sQualifier = ssPrefixes.at(4) + u'.' + ssPrefixes.at(2);
        }
        // AddTables and registObjectListToCodeAssist compare the qualifier with upper-cased schema
        // names without folding it again, so it has to be in upper case here.
        sQualifier = UnquoteQualifier(sQualifier.toUpper());

        // AddTables offers whatever m_ssWithTables holds, so names from the previous request must
        // be gone before this statement is parsed.
        m_ssWithTables.clear();
        m_ssWithTableColumns.clear();
        const int nEnd = int(sSql.size());
        parseSql_CodeList(sSql, 1, nEnd, nCaret, *m_ssTableList, *m_dicTableCommentList, CodeList, sQualifier, sPrefix);
        if (m_bIsProcedure)
            parseSql_PlsqlVars(sSql, 1, nEnd, nCaret, CodeList, sQualifier, sPrefix, ssPrefixes, *m_ssTableList);
        parseSql_KeywordList(sSql, 1, nEnd, nCaret, CodeList, sQualifier, sPrefix);

        AddTables(MatchMode, CodeList, sQualifier, sPrefix);

        // The synonym conversion changes sQualifier, so it comes after the parsing steps and
        // AddTables, which work with the qualifier as typed.
        if (GlobalOption().SqlAssistEnumSP) {
            TPublicSynonymList &synonyms = PublicSynonymList();
            if (!sQualifier.isEmpty())
                sQualifier = synonyms.Convert(sQualifier);
            registObjectListToCodeAssist(MatchMode, CodeList, *m_ssProcedureList, m_dicProcedureCommentList.get(),
                sQualifier, sPrefix, sCurrentSchema, QString(), 9);
        }

        // Schemas make sense just for an unqualified word. They are added without testing the
        // prefix.
        if (sQualifier.isEmpty()) {
            for (const QString &sSchema : m_ssSchemaList->Keys())
                CodeList.Add(IdentConv(sSchema), QStringLiteral("<Schema>"), 1);
        }
    }

    // Reached after parameters as well as after names; the decimal case above is the one that
    // returns earlier. A null list means no snippets.
    if (const TSnipetList *snipets = ShellServices().MainWindow().SnipetList()) {
        for (const TSnipet &snipet : snipets->Items())
            CodeList.Add(snipet.Identifier, QStringLiteral("<Snipet> ") + snipet.Description, -1, snipet.Snipet);
    }
}

// The parts are stored with the list entry, so a key is split once and later requests reuse the
// result while the list lives. bDone is set last: if the split throws, the entry is split again
// next time.
const TAssistNameList::TSplit &TSQLCodeAssist::SplitKey(const TAssistNameList &List, qsizetype nIdx)
{
    TAssistNameList::TSplit &split = List.Split(nIdx);
    if (!split.bDone) {
        SepalateFullObjectName(List.Strings(nIdx), split.sSchema, split.sName);
        split.sUpperSchema = split.sSchema.toUpper();
        split.bDone = true;
    }
    return split;
}

// Relies on the list holding a table under two kinds of key. With a qualifier, entries such as
// HR.EMP whose schema equals it are offered by their bare name; without one, entries that have no
// schema, such as EMP, are offered. A table present just as HR.EMP is therefore not suggested
// until the schema is typed. The qualifier must arrive in upper case.
void TSQLCodeAssist::AddTables(
    TMatchMode MatchMode, TCodeListupList &CodeList, const QString &sPreTableAlias, const QString &sPrefix)
{
    const TAssistNameList &tables = *m_ssTableList;
    const qsizetype nCount = tables.Count();
    if (!sPreTableAlias.isEmpty()) {
        // Remembers the last name offered, so repeats are dropped when they follow one another;
        // the same name further down the list is offered again.
        QString sLastAdded;
        for (qsizetype i = 0; i < nCount; ++i) {
            const TAssistNameList::TSplit &split = SplitKey(tables, i);
            if (split.sUpperSchema != sPreTableAlias || split.sName == sLastAdded)
                continue;
            const QString sCode = IdentConv(split.sName);
            if (!MatchesPrefix(sCode, sPrefix, MatchMode))
                continue;
            CodeList.Add(sCode, QStringLiteral("<Table> ") + m_dicTableCommentList->Get(tables.Strings(i)), 2);
            sLastAdded = split.sName;
        }
        return;
    }

    // WITH names are added without a prefix test, and not at all after a qualifier.
    for (qsizetype i = 0; i < m_ssWithTables.size(); ++i)
        CodeList.Add(IdentConv(m_ssWithTables.at(i)), QStringLiteral("<Common table> "), 7);

    QString sPrevious;
    for (qsizetype i = 0; i < nCount; ++i) {
        const TAssistNameList::TSplit &split = SplitKey(tables, i);
        const QString &sCandidate = split.sSchema.isEmpty() ? split.sName : split.sSchema;
        const bool bRepeated = i > 0 && sCandidate == sPrevious;
        // Updated before the skip, so the comparison is with the entry directly before this one,
        // whether or not that entry was offered.
        sPrevious = sCandidate;
        if (!split.sSchema.isEmpty() || bRepeated)
            continue;
        // An entry without a TTableInfo gives null and stays a plain table with no comment.
        const auto info = std::dynamic_pointer_cast<TTableInfo>(tables.Objects(i));
        QString sComment;
        QString sLabel = QStringLiteral("<Table> ");
        int nImage = 2;
        if (info) {
            // The comment is looked up by the full name from the info, not by the list key: the
            // entry EMP with schema HR reads the comment of HR.EMP.
            const QString sCommentKey
                = info->SchemaName.isEmpty() ? info->TableName : info->SchemaName + u'.' + info->TableName;
            sComment = m_dicTableCommentList->Get(sCommentKey);
            if (info->IsSynonym()) {
                sLabel = QStringLiteral("<Synonym> ");
                nImage = 4;
            } else if (info->IsMaterializedView()) {
                // Tested before IsView, so an object that answers yes to both gets the more
                // specific label.
                sLabel = QStringLiteral("<Materialized View> ");
                nImage = 3;
            } else if (info->IsView()) {
                sLabel = QStringLiteral("<View> ");
                nImage = 3;
            }
        }
        const QString sCode = IdentConv(split.sName);
        // The comment counts too, so a table can be found by typing words of its description. An
        // empty comment matches no typed prefix.
        if (MatchesPrefix(sCode, sPrefix, MatchMode) || MatchesPrefix(sComment, sPrefix, MatchMode))
            CodeList.Add(sCode, sLabel + sComment, nImage);
    }
}

// Offers the entries one level below the qualifier. Take schema HR and name PKG.RUN: qualifier HR
// offers PKG.RUN, HR.PKG offers RUN, PKG offers RUN if HR is visible, and no qualifier offers PKG
// if HR is visible. Visible means the current schema or one IsOmittableSchema accepts.
void TSQLCodeAssist::registObjectListToCodeAssist(TMatchMode MatchMode, TCodeListupList &CodeList,
    const TAssistNameList &ssObjectList, const TCommentDictionary *dicCommentList, const QString &sPreTableAlias,
    const QString &sPrefix, const QString &sCurrentSchema, const QString &sObjectType, int nImageIdx)
{
    QString sQualifier = sPreTableAlias;
    if (!sQualifier.isEmpty()) {
        QString sSchema;
        QString sObject;
        // Splits and rejoins the qualifier with the same rules as the list keys, so the two
        // compare alike. One without a schema part is kept as it came.
        SepalateFullObjectName(sQualifier, sSchema, sObject);
        if (!sSchema.isEmpty())
            sQualifier = sSchema + u'.' + sObject;
    }

    QString sPrevSchema;
    bool bSchemaVisible = false;
    // Needed because sPrevSchema starts empty: if the first entry has no schema, the two would
    // look equal and the false default would be returned untested.
    bool bFirst = true;
    QString sLastAdded;
    const auto offer = [&](const QString &sName, const QString &sKey, bool bTrim) {
        QString sComment = sObjectType + u' ' + (dicCommentList ? dicCommentList->Get(sKey) : QString());
        // With an empty object type the text starts with a blank; trimming removes it for
        // unqualified names.
        if (bTrim)
            sComment = sComment.trimmed();
        CodeList.Add(IdentConv(sName), sComment, nImageIdx);
        sLastAdded = sName;
    };
    // The answer is kept while the schema stays the same, so a run of entries of one schema asks
    // IsOmittableSchema at most once.
    const auto visible = [&](const QString &sSchema) {
        if (bFirst || sSchema != sPrevSchema) {
            bSchemaVisible = sSchema.compare(sCurrentSchema, Qt::CaseInsensitive) == 0 || IsOmittableSchema(sSchema);
            sPrevSchema = sSchema;
            bFirst = false;
        }
        return bSchemaVisible;
    };

    const qsizetype nCount = ssObjectList.Count();
    for (qsizetype i = 0; i < nCount; ++i) {
        const TAssistNameList::TSplit &split = SplitKey(ssObjectList, i);
        const QString &sKey = ssObjectList.Strings(i);
        // Splits the name at its first dot into head and member. A name without a dot is all head,
        // and the empty member keeps it out of the member branches.
        const qsizetype nDot = split.sName.indexOf(u'.');
        const QString sHead = nDot < 0 ? split.sName : split.sName.left(nDot);
        const QString sMember = nDot < 0 ? QString() : split.sName.mid(nDot + 1);
        if (!sQualifier.isEmpty()) {
            if (split.sUpperSchema == sQualifier) {
                if (split.sName != sLastAdded && MatchesPrefix(IdentConv(split.sName), sPrefix, MatchMode))
                    offer(split.sName, sKey, false);
            } else if (!sMember.isEmpty()
                && (split.sSchema + u'.' + sHead).compare(sQualifier, Qt::CaseInsensitive) == 0) {
                offer(sMember, sKey, false);
            } else if (visible(split.sSchema) && sHead.toUpper() == sQualifier && !sMember.isEmpty()
                && sMember != sLastAdded && MatchesPrefix(IdentConv(sMember), sPrefix, MatchMode)) {
                offer(sMember, sKey, false);
            }
        } else if (visible(split.sSchema)) {
            // PKG.A followed by PKG.B gives the head PKG twice; the comparison with the last name
            // offered leaves one.
            if (sHead != sLastAdded && MatchesPrefix(IdentConv(sHead), sPrefix, MatchMode))
                offer(sHead, sKey, true);
        }
    }
}

void TSQLCodeAssist::InternalEnumObjects(const QString &sSql)
{
    // Has to come first, because it may reset the lists that the blocks below create.
    CacheCheck();
    if (!m_ssSchemaList) {
        m_ssSchemaList = CreateSchemaList();
        m_ssLoadedSchemaList = std::make_unique<QStringList>();
    }
    if (!m_ssTableList) {
        m_ssTableList = std::make_unique<TAssistNameList>();
        m_dicTableCommentList = std::make_unique<TCommentDictionary>();
    }
    if (!m_ssProcedureList) {
        m_ssProcedureList = std::make_unique<TAssistNameList>();
        m_dicProcedureCommentList = std::make_unique<TCommentDictionary>();
    }

    const qsizetype nSchemas = m_ssSchemaList->Count();
    if (nSchemas > 0) {
        for (qsizetype i = 0; i < nSchemas; ++i) {
            const QString sSchema = m_ssSchemaList->Strings(i);
            // A plain substring test: HR is also found inside THREAD. That loads a schema too many
            // but does not miss one that is spelled out in the text.
            if (!m_ssSchemaList->Objects(i) && !sSql.contains(sSchema.toUpper()))
                continue;
            if (m_ssLoadedSchemaList->contains(sSchema))
                continue;
            EnumTable(sSchema, *m_ssTableList, *m_dicTableCommentList);
            EnumSP(sSchema, *m_ssProcedureList, *m_dicProcedureCommentList);
            // Recorded after both calls have succeeded, so a schema whose loading threw is tried
            // again by the next request.
            m_ssLoadedSchemaList->append(sSchema);
        }
    } else if (m_ssLoadedSchemaList->isEmpty()) {
        EnumTable(QString(), *m_ssTableList, *m_dicTableCommentList);
        EnumSP(QString(), *m_ssProcedureList, *m_dicProcedureCommentList);
        // The empty name makes the loaded list non-empty, which is what stops a source without
        // schemas from being read again on the next request.
        m_ssLoadedSchemaList->append(QString());
    }
}

// The loaded-schema list must go together with the name lists. If it stayed, its schemas would
// count as loaded while the new lists were empty. References returned earlier into these caches
// end here.
void TSQLCodeAssist::CodeListCacheClear()
{
    m_ssSchemaList.reset();
    m_ssLoadedSchemaList.reset();
    m_ssTableList.reset();
    m_dicTableCommentList.reset();
    m_ssProcedureList.reset();
    m_dicProcedureCommentList.reset();
    m_PublicSynonymList.reset();
}
