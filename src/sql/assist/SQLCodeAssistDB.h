#pragma once

#include "sql/assist/SQLCodeAssist.h"

#include <atomic>
#include <functional>
#include <memory>

class TKqExConnection;
class TTableList;

// The code-assist engine of one database connection. One engine serves every
// window on the same registered database, so the catalog read for one
// editor serves the others; the caches follow the connection's current
// schema, its cache version and the enumeration options.
//
// A request's catalog work runs on a worker thread in a busy reservation of
// the connection while the main window waits (Esc cancels); when the
// connection is busy with another run, the request runs in place and a
// catalog call that needs the server meets the busy error.
class TSQLCodeAssistDB : public TSQLCodeAssist
{
public:
    explicit TSQLCodeAssistDB(TKqExConnection *Connection);
    ~TSQLCodeAssistDB() override;

    TKqExConnection *Connection() const { return m_Connection; }
    // Binds the engine to a connection object (of the same database).
    void SetConnection(TKqExConnection *Connection);

    // The engine of the connection's database, made on first use. An engine
    // whose connection object was freed meanwhile is bound to the given one.
    static TSQLCodeAssistDB &GetCodeAssist(TKqExConnection &Connection);
    // Frees the engine of the connection's database, if any.
    static void DeleteCodeAssist(TKqExConnection &Connection);
    // Frees every engine.
    static void ClearCodeAssistList();

    QString GetCurrentSchema() override;
    bool IsOmittableSchema(const QString &sSchema) override;
    std::unique_ptr<QStringList> CreateParameterList() override;
    std::unique_ptr<TColumnList> CreateTableColumnList(const QString &sFullTableName) override;
    std::unique_ptr<TColumnList> CreateTableColumnDetailList(const QString &sFullTableName) override;
    QString GetTablePrimaryKey(const QString &sFullTableName) override;
    std::unique_ptr<TCommentDictionary> CreateTableColumnLName(const QString &sFullTableName) override;
    QString NormalizeTableName(const QString &sFullTableName) override;
    void CacheCheck() override;
    std::unique_ptr<TAssistNameList> CreateSchemaList() override;
    void EnumTable(
        const QString &sSchemaName, TAssistNameList &ssTableList, TCommentDictionary &dicTableCommentList) override;
    void EnumSP(const QString &sSchemaName, TAssistNameList &ssProcedureList,
        TCommentDictionary &dicProcedureCommentList) override;
    std::unique_ptr<TPublicSynonymList> CreatePublicSynonymList() override;
    void SepalateFullObjectName(const QString &sFullObjectName, QString &sSchemaName, QString &sObjectName) override;
    QString SafedFullObjectName(const QString &sSchemaName, const QString &sObjectName) override;
    QString QuoteCharStart() override;
    QString QuoteCharEnd() override;

protected:
    void RunRequest(const std::function<void()> &Work) override;

private:
    // The connection of the engine; raises when it was freed, or when the
    // user cancelled the request.
    TKqExConnection &Conn();

    TKqExConnection *m_Connection = nullptr;
    std::weak_ptr<const void> m_ConnectionAlive;
    std::unique_ptr<TTableList> m_TableList;
    QString m_sCurrentSchema;
    QString m_sTableSortedListDBName;
    QString m_sTableSortedListSchemaName;
    bool m_bTableSortedListAllSchema = false;
    bool m_bTableSortedListSystemTable = false;
    bool m_bSqlAssistEnumSP = false;
    quint32 m_nTableSortedListCacheVersion = 0;
    // Set by Esc while a request's catalog work runs on the worker.
    std::atomic<bool> m_bCancelled { false };
};
