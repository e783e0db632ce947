#pragma once

#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/PublicSynonymList.h"
#include "settings/OptionTypes.h"
#include "sql/CodeListupList.h"
#include "sql/SqlDialect.h"
#include "sql/assist/AssistNameList.h"
#include "sql/assist/PLSQLSupport.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// The text without one pair of enclosing identifier quotes ("", [], ``).
QString StripIdentifierQuotes(const QString &sText);

// How the engine tests names against the typed prefix. The two partial modes
// test alike; the list puts prefix matches first in the third.
enum TMatchMode
{
    mmPrefixMatch,
    mmPartialMatch,
    mmPartialMatch_PrefixPriority,
};

// The code-assist engine: decides which names, keywords, parameters and
// snippets the editor's pulldown offers at the caret. What it knows of a
// database comes through the virtual operations, so a live connection and an
// ER document can each feed it. The catalog caches fill schema by schema as
// statements name them and live until CodeListCacheClear.
class TSQLCodeAssist
{
public:
    TSQLCodeAssist();
    virtual ~TSQLCodeAssist();
    TSQLCodeAssist(const TSQLCodeAssist &) = delete;
    TSQLCodeAssist &operator=(const TSQLCodeAssist &) = delete;

    // Set by the caller before every request: one engine may serve several
    // windows in turn.
    TMultiSqlSeparator SqlSeparator() const { return m_SqlSeparator; }
    void SetSqlSeparator(TMultiSqlSeparator v) { m_SqlSeparator = v; }
    bool IsProcedure() const { return m_bIsProcedure; }
    void SetIsProcedure(bool b) { m_bIsProcedure = b; }
    TCaseIdentifier CaseIdentifier() const { return m_CaseIdentifier; }
    void SetCaseIdentifier(TCaseIdentifier v) { m_CaseIdentifier = v; }
    bool BackSlashEscape() const { return m_bBackSlashEscape; }
    void SetBackSlashEscape(bool b) { m_bBackSlashEscape = b; }
    // The dollar-quote rule of the connection's product, set with the others.
    bool DollarQuotes() const { return m_bDollarQuotes; }
    void SetDollarQuotes(bool b) { m_bDollarQuotes = b; }
    TSqlQuoteRules QuoteRules() const { return TSqlQuoteRules(m_bBackSlashEscape, m_bDollarQuotes); }

    // The caches as loaded for an empty statement (the always-loaded schemas).
    const TAssistNameList &TalbeSortedList();
    const TAssistNameList &SPSortedList();
    TPublicSynonymList &PublicSynonymList();

    // The catalog of the data source.
    virtual QString GetCurrentSchema();
    virtual bool IsOmittableSchema(const QString &sSchema);
    virtual std::unique_ptr<QStringList> CreateParameterList();
    virtual std::unique_ptr<TColumnList> CreateTableColumnList(const QString &sFullTableName);
    virtual std::unique_ptr<TColumnList> CreateTableColumnDetailList(const QString &sFullTableName);
    virtual QString GetTablePrimaryKey(const QString &sFullTableName);
    virtual std::unique_ptr<TCommentDictionary> CreateTableColumnLName(const QString &sFullTableName);
    virtual QString NormalizeTableName(const QString &sFullTableName);
    // Clears the caches when they no longer fit the data source.
    virtual void CacheCheck();
    // All schemas; an item that is not null (TAssistNameList::Marker) marks a
    // schema whose objects are always loaded.
    virtual std::unique_ptr<TAssistNameList> CreateSchemaList();
    // Adds the tables of a schema (empty: of the database) keyed by name, each
    // with the data source's shared TTableInfo, and their comments.
    virtual void EnumTable(
        const QString &sSchemaName, TAssistNameList &ssTableList, TCommentDictionary &dicTableCommentList);
    virtual void EnumSP(
        const QString &sSchemaName, TAssistNameList &ssProcedureList, TCommentDictionary &dicProcedureCommentList);
    virtual std::unique_ptr<TPublicSynonymList> CreatePublicSynonymList();
    virtual void SepalateFullObjectName(const QString &sFullObjectName, QString &sSchemaName, QString &sObjectName);
    virtual QString SafedFullObjectName(const QString &sSchemaName, const QString &sObjectName);
    virtual QString QuoteCharStart();
    virtual QString QuoteCharEnd();

    // Adds the candidates for the caret. nCaretPos is the 1-based position of
    // the character after the caret; ssPrefixes the tokens before it, nearest
    // first. Errors of the catalog operations and of a bad REPLACE directive
    // reach the caller; the caches stay usable.
    virtual void CodeListup(const QString &sSqlText, int nCaretPos, TMatchMode MatchMode, TCodeListupList &CodeList,
        const QString &Prefix, const QStringList &ssPrefixes);
    // The same for an editor: its whole text and selection start.
    virtual void CodeListup(const TCodeAssistOwner &Editor, TCodeListupList &CodeList, const QString &Prefix,
        const QStringList &ssPrefixes);
    // Drops every cache; the next request builds them again.
    virtual void CodeListCacheClear();

    // An identifier candidate in the identifier case of the options; a text
    // in double quotes stays as it is.
    static QString IdentConv(const QString &sIdentifier);

    // The declarations visible at the caret of a PL/SQL source, read from its
    // start; with bVarOnly only arguments and variables.
    std::unique_ptr<TPLSQLVarScopes> CreatePlsqlVars(
        const QString &sSql, int nStart, int nEnd, int nCurretPos, bool bVarOnly);
    // The output column names of the SELECT (or RETURNING list) whose tokens
    // begin at nStart .. nEnd - 1, comma-separated, asterisks expanded.
    QString parseSqlColumn(const QString &sSql, int nStart, int nEnd, const TAssistNameList &ssSortedTables);

protected:
    // Runs the work of one request (the candidates, or filling the caches);
    // a descendant may move it to a worker.
    virtual void RunRequest(const std::function<void()> &Work) { Work(); }

    // Tables, aliases, WITH names and columns of the statement.
    void parseSql_CodeList(const QString &sSql, int nStart, int nEnd, int nCurretPos,
        const TAssistNameList &ssSortedTables, const TCommentDictionary &dicTableComments, TCodeListupList &CodeList,
        const QString &sPreTableAlias, const QString &sPrefix);
    // The PL/SQL variables visible at the caret.
    void parseSql_PlsqlVars(const QString &sSql, int nStart, int nEnd, int nCurretPos, TCodeListupList &CodeList,
        const QString &sPreTableAlias, const QString &sPrefix, const QStringList &ssPrefixes,
        const TAssistNameList &ssSortedTables);
    // The keywords that may come next.
    void parseSql_KeywordList(const QString &sSql, int nStart, int nEnd, int nCurretPos, TCodeListupList &CodeList,
        const QString &sPreTableAlias, const QString &sPrefix);

    void registObjectListToCodeAssist(TMatchMode MatchMode, TCodeListupList &CodeList,
        const TAssistNameList &ssObjectList, const TCommentDictionary *dicCommentList, const QString &sPreTableAlias,
        const QString &sPrefix, const QString &sCurrentSchema, const QString &sObjectType, int nImageIdx);
    // Loads the schemas named in the upper-cased text that are not loaded yet.
    void InternalEnumObjects(const QString &sSql);

    TMultiSqlSeparator m_SqlSeparator = mssSemicolon;
    bool m_bIsProcedure = false;
    TCaseIdentifier m_CaseIdentifier = ciUpper;
    bool m_bBackSlashEscape = false;
    bool m_bDollarQuotes = false;

    std::unique_ptr<TAssistNameList> m_ssSchemaList;
    std::unique_ptr<QStringList> m_ssLoadedSchemaList;
    std::unique_ptr<TAssistNameList> m_ssTableList;
    std::unique_ptr<TCommentDictionary> m_dicTableCommentList;
    std::unique_ptr<TAssistNameList> m_ssProcedureList;
    std::unique_ptr<TCommentDictionary> m_dicProcedureCommentList;
    QStringList m_ssWithTables;
    QStringList m_ssWithTableColumns;
    std::unique_ptr<TPublicSynonymList> m_PublicSynonymList;

private:
    void CodeListupNow(const QString &sSqlText, int nCaretPos, TMatchMode MatchMode, TCodeListupList &CodeList,
        const QString &Prefix, const QStringList &ssPrefixes);
    QString ColumnListNames(const QString &sSql, int nOpen, int nListEnd, const TAssistNameList &ssSortedTables);
    // The columns a statement's table, WITH name or subquery gives.
    void AddRefColumns(const QString &sSource, const TAssistNameList &ssSortedTables, TCodeListupList &CodeList);
    void AddQueryColumns(
        const QString &sQuery, const QString &sBase, const TAssistNameList &ssSortedTables, TCodeListupList &CodeList);
    void AddTables(
        TMatchMode MatchMode, TCodeListupList &CodeList, const QString &sPreTableAlias, const QString &sPrefix);
    const TAssistNameList::TSplit &SplitKey(const TAssistNameList &List, qsizetype nIdx);
};
