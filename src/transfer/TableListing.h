#pragma once

#include <QRegularExpression>
#include <QString>

#include <memory>
#include <optional>

class TCommentDictionary;
class TKqExConnection;
class TTableInfo;
class TTableList;

// The kinds of catalog objects a table listing shows.
struct TTableListupKinds
{
    bool bTable = true; // plain tables
    bool bView = true; // views and materialized views
    bool bSysTable = false;
    bool bSynonym = true;
    bool bPartition = false; // partition children
};

// The filter of a table listing. A filter between slashes (a lone "/" too)
// is a regular expression, matched as typed and without regard to case
// against the name, a tab and the comment; an invalid one keeps nothing.
// Any other filter keeps names or comments that contain it in any case; an
// empty one keeps everything.
class TTableListFilter
{
public:
    explicit TTableListFilter(const QString &sFilter);
    bool Passes(const QString &sName, const QString &sComment) const { return Passes(sName, sComment, sName); }
    // A regular expression meets sExpressionName instead of the name.
    bool Passes(const QString &sName, const QString &sComment, const QString &sExpressionName) const;

private:
    QString m_sUpperFilter;
    std::optional<QRegularExpression> m_Expression;
};

// The table listing of the batch export, the batch import and the masking
// dialogs: which objects of a catalog list a dialog offers.
class TTableListing
{
public:
    // The entries of List (shared with it) that pass, in list order: the
    // kinds, the schema (exact compare; empty for all) and the filter
    // (TTableListFilter). Comments may be none. With bExpressionOnObjectName
    // a regular expression meets the bare object name, so that an anchored
    // one works whatever schema or quotes the full name carries.
    static std::unique_ptr<TTableList> ListupTables(const TTableList &List, const TTableListupKinds &Kinds,
        const QString &sSchema, const QString &sFilter, const TCommentDictionary *Comments,
        bool bExpressionOnObjectName = false);
    // The same over the connection's list of all schemas, with system tables
    // and views as the kinds say.
    static std::unique_ptr<TTableList> ListupTables(TKqExConnection &Connection, const TTableListupKinds &Kinds,
        const QString &sSchema, const QString &sFilter, const TCommentDictionary *Comments,
        bool bExpressionOnObjectName = false);
    // "<Table> ", "<View> ", "<Materialized View> ", "<Synonym> " or
    // "<System Table> ": the tag drawn before an entry's comment.
    static QString KindTag(const TTableInfo &Info);
};
