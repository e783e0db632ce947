/*
 * Decides which catalog entries an AI table picker shows. Filter walks a table list in order and
 * passes each name, entry and optional comment to Matches, which checks kind and schema first and
 * leaves the typed text to MatchesText. The settings are read on each call and nothing is cached,
 * so a changed field takes effect with the next call.
 */
#include "ai/AiTableListFilter.h"

#include "db/connection/CommentDictionary.h"
#include "db/connection/TableList.h"
#include "sql/SqlScanner.h"

#include <QRegularExpression>

bool TAiTableListFilter::Matches(const QString &sFullName, const TTableInfo &Info, const QString &sComment) const
{
    const bool bView = Info.IsView() || Info.IsMaterializedView();
    // A system entry that is no view counts as neither plain nor view, so the two list flags do
    // not remove it.
    const bool bPlainTable = !bView && !Info.IsSynonym() && !Info.IsSystem();
    if ((bPlainTable && !m_bListupTable) || (bView && !m_bListupView) || (Info.IsSynonym() && m_bSkipSynonym)
        || (!Info.PartitionParentName().isEmpty() && m_bSkipPartition)
        || (!m_sSchema.isEmpty() && Info.SchemaName != m_sSchema))
        return false;
    return MatchesText(sFullName, sComment);
}

bool TAiTableListFilter::MatchesText(const QString &sFullName, const QString &sComment) const
{
    if (m_sFilter.isEmpty())
        return true;
    // For example "/^a\d/" has six characters, so mid(1, 4) yields ^a\d.
    if (m_sFilter.startsWith(u'/') && m_sFilter.endsWith(u'/')) {
        // The pattern as typed: upper-casing it would turn \d into \D. A
        // lone slash is the empty expression, which matches everything.
        const QRegularExpression expression(
            m_sFilter.mid(1, qMax<qsizetype>(0, m_sFilter.size() - 2)), QRegularExpression::CaseInsensitiveOption);
        // Name and comment form one subject, so ^ anchors at the start of the name and $ after the
        // comment.
        return expression.isValid() && expression.match(sFullName + u'\t' + sComment).hasMatch();
    }
    // Name and comment are searched separately here, so plain text cannot match across the two.
    const QString sUpper = AsciiUpperCase(m_sFilter);
    return AsciiUpperCase(sFullName).contains(sUpper) || AsciiUpperCase(sComment).contains(sUpper);
}

std::unique_ptr<TTableList> TAiTableListFilter::Filter(const TTableList &List, const TCommentDictionary *Comments) const
{
    auto result = std::make_unique<TTableList>();
    const TNamedList &names = List.TableList();
    for (qsizetype i = 0; i < List.Count(); ++i) {
        const QString &sName = names.Strings(i);
        const std::shared_ptr<TTableInfo> info = List.GetTableInfo(i);
        if (Matches(sName, *info, Comments ? Comments->Get(sName) : QString()))
            result->AddTableInfo(sName, info);
    }
    return result;
}
