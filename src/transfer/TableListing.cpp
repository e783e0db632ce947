/*
 * Narrows a list of tables by kind, schema and a filter text, and gives the tag that names an
 * entry's kind. The overload taking a connection fetches the list and passes it to the other one,
 * which does the selecting. That one builds a single TTableListFilter, so a regular expression is
 * set up once and then tried on each entry that its kind and schema let through.
 */
#include "transfer/TableListing.h"

#include "db/connection/CommentDictionary.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"

TTableListFilter::TTableListFilter(const QString &sFilter)
    : m_sUpperFilter(sFilter.toUpper())
{
    // "/ab/" has 4 characters, so 2 are taken from position 1, giving "ab".
    if (sFilter.startsWith(u'/') && sFilter.endsWith(u'/')) {
        // As typed: upper-casing the pattern would turn \d, \w and \s into
        // their negations. A lone "/" is an empty pattern, as "//" is.
        m_Expression.emplace(sFilter.mid(1, qMax(0, sFilter.size() - 2)), QRegularExpression::CaseInsensitiveOption);
    }
}

bool TTableListFilter::Passes(const QString &sName, const QString &sComment, const QString &sExpressionName) const
{
    // An invalid pattern passes nothing. Name and comment are matched as one text with a tab
    // between them, so "^" stands for the start of the name and "$" for the end of the comment.
    if (m_Expression)
        return m_Expression->isValid() && m_Expression->match(sExpressionName + u'\t' + sComment).hasMatch();
    return m_sUpperFilter.isEmpty() || sName.toUpper().contains(m_sUpperFilter)
        || sComment.toUpper().contains(m_sUpperFilter);
}

std::unique_ptr<TTableList> TTableListing::ListupTables(const TTableList &List, const TTableListupKinds &Kinds,
    const QString &sSchema, const QString &sFilter, const TCommentDictionary *Comments, bool bExpressionOnObjectName)
{
    auto result = std::make_unique<TTableList>();
    const TTableListFilter filter(sFilter);
    const TNamedList &names = List.TableList();
    for (qsizetype i = 0; i < List.Count(); ++i) {
        const std::shared_ptr<TTableInfo> info = List.GetTableInfo(i);
        // View and synonym go before system: a system view depends on bView, not on bSysTable.
        const bool bViewKind = info->IsView() || info->IsMaterializedView();
        const bool bPlain = !bViewKind && !info->IsSynonym() && !info->IsSystem();
        // A partition needs its own kind and bPartition as well. The schema is compared exactly,
        // case included.
        if ((bPlain && !Kinds.bTable) || (bViewKind && !Kinds.bView) || (info->IsSynonym() && !Kinds.bSynonym)
            || (info->IsSystem() && !bViewKind && !info->IsSynonym() && !Kinds.bSysTable)
            || (!info->PartitionParentName().isEmpty() && !Kinds.bPartition)
            || (!sSchema.isEmpty() && info->SchemaName != sSchema))
            continue;
        const QString &sName = names.Strings(i);
        const QString sComment = Comments ? Comments->Get(sName) : QString();
        // Just the regular expression sees this name; a plain filter text is searched in the
        // listed name.
        const QString &sExpressionName
            = bExpressionOnObjectName && !info->TableName.isEmpty() ? info->TableName : sName;
        if (filter.Passes(sName, sComment, sExpressionName))
            result->AddTableInfo(sName, info);
    }
    return result;
}

std::unique_ptr<TTableList> TTableListing::ListupTables(TKqExConnection &Connection, const TTableListupKinds &Kinds,
    const QString &sSchema, const QString &sFilter, const TCommentDictionary *Comments, bool bExpressionOnObjectName)
{
    const std::unique_ptr<TTableList> all = Connection.CreateTableList(QString(), Kinds.bSysTable, Kinds.bView);
    return ListupTables(*all, Kinds, sSchema, sFilter, Comments, bExpressionOnObjectName);
}

// The first match wins, so a system view is tagged as a view, in line with the choice made in
// ListupTables.
QString TTableListing::KindTag(const TTableInfo &Info)
{
    if (Info.IsView())
        return QStringLiteral("<View> ");
    if (Info.IsMaterializedView())
        return QStringLiteral("<Materialized View> ");
    if (Info.IsSynonym())
        return QStringLiteral("<Synonym> ");
    if (Info.IsSystem())
        return QStringLiteral("<System Table> ");
    return QStringLiteral("<Table> ");
}
