#pragma once

#include <QString>

#include <memory>

class TCommentDictionary;
class TTableInfo;
class TTableList;

// Which catalog entries the AI table pickers list, and the filter text typed
// over them. A filter between slashes is a regular expression taken as typed
// and matched without regard to case against the full name, a tab and the
// comment (an invalid one lists nothing); any other filter lists the entries
// whose ASCII-upper-cased full name or comment contains the ASCII-upper-cased
// filter.
class TAiTableListFilter
{
public:
    bool m_bListupTable = true; // plain tables (not views, synonyms or system tables)
    bool m_bListupView = true; // views and materialized views
    bool m_bSkipSynonym = true;
    bool m_bSkipPartition = true; // entries with a partition parent
    QString m_sSchema; // empty: every schema; else compared exactly
    QString m_sFilter;

    // Whether the entry named sFullName with that comment is listed.
    bool Matches(const QString &sFullName, const TTableInfo &Info, const QString &sComment) const;
    // The listed entries of List in its order, shared with it; Comments may
    // be none.
    std::unique_ptr<TTableList> Filter(const TTableList &List, const TCommentDictionary *Comments) const;

private:
    bool MatchesText(const QString &sFullName, const QString &sComment) const;
};
