#pragma once

#include "db/connection/KqClientConnectionProvider.h"
#include "db/connection/KqExSqlCommand.h"

#include <memory>
#include <mutex>

class TOdbcSession;
class TOdbcStatement;

// The provider of every ODBC definition (and of OLE DB style definitions that
// name the ODBC bridge): one ODBC connection through the driver manager.
// Statements run synchronously on the calling thread and are cancelled from
// another one with SQLCancel. Result sets are client-side: the whole result is
// read while the data set opens, and the statement is released before the
// data set is handed out. Catalog lists come from the ODBC catalog functions.
class TKqOdbcConnectionProvider : public TKqClientConnectionProvider
{
public:
    explicit TKqOdbcConnectionProvider(TKqExConnection &Connection);
    ~TKqOdbcConnectionProvider() override;

    TKqConnectionProviderKind Kind() const override { return cpkOdbc; }

    // The open session; raises when not connected.
    TOdbcSession &Session() const;
    // The ODBC connection string the provider connected with.
    const QString &OdbcConnectionString() const { return m_sOdbcConnectionString; }

    // Runs a statement on the session with the statement time-out of the
    // options, registered for cancel while it runs. Params (optional) are
    // bound to its ":name" markers; they must outlive the statement. With
    // bQuery the statement is left on its first result with columns.
    std::unique_ptr<TOdbcStatement> RunStatement(
        const QString &sSql, TKqExParameters *Params, int nMaxRows, bool bQuery);

    // The primary-key columns of a table in key order, and the key's name
    // ("" when the driver gives none); raises the driver's error.
    void ReadPrimaryKey(const QString &sSchema, const QString &sTable, QStringList &Columns, QString &sKeyName) const;

protected:
    void DoConnect(const QString &sConnectionString) override;
    void DoDisconnect() override;
    std::int32_t DoExecuteSQL(const QString &sSql, TKqExParameters *Params) override;
    std::unique_ptr<TDataSet> DoCreateResultSet(const QString &sSql, TKqExParameters *Params, bool bBidirectional,
        std::int32_t nMaxRecords, bool bCachedUpdates) override;
    bool DoIsConnected() const override;
    bool DoInTransaction() const override;
    void DoBeginTrans() override;
    void DoCommitTrans() override;
    void DoRollbackTrans() override;
    QString DoGetUserId() override;
    std::unique_ptr<TKqExSqlCommand> DoCreateSqlCommand() override;
    std::unique_ptr<TKqStoredProc> DoSetupStoredProc(
        const QString &sStoredProcName, const TSPParamList &ParamList) override;
    TDataSet *DoExecStoredProc(TKqStoredProc &StoredProc, bool bIsQuery) override;
    void DoCancelStoredProc(TKqStoredProc &StoredProc) override;
    QStringList DoCreateSchemaList() override;
    std::unique_ptr<TTableList> DoCreateTableList(const QString &sSchema, bool bEnumSysTable, bool bEnumView) override;
    std::unique_ptr<TColumnList> DoCreateTableColumnDetailList(const QString &sFullTableName) override;
    QString DoGetTablePrimaryKey(const QString &sFullTableName) override;
    std::unique_ptr<TIndexList> DoCreateIndexList(const QString &sFullTableName) override;
    std::unique_ptr<TProcList> DoCreateProcedureList(const QString &sSchema) override;
    std::unique_ptr<TSPParamList> DoCreateProcedureParameterList(
        const QString &sFullProcedureName, const QString &sOverloadId) override;
    std::unique_ptr<TFKList> DoCreateFkList(const QString &sPkFullTableName, const QString &sFkFullTableName) override;
    std::unique_ptr<TConstraintList> DoCreateConstraintList(const QString &sFullTableName) override;
    QVariant DoGetDatabaseProperty(const QString &sPropertyName) override;
    QString DoGetRDBMSName() override;
    QString DoGetRDBMSVersion() override;
    // The connection string's attributes as the driver completed them, then
    // the driver's and the DBMS's names and versions.
    TConnectionPropertyList DoConnectionProperties() override;

private:
    // A statement handle for a catalog function.
    std::unique_ptr<TOdbcStatement> CatalogStatement() const;
    // The unique-constraint names of a table, from the information schema;
    // empty when the product has none.
    QStringList UniqueConstraintNames(const QString &sSchema, const QString &sTable);

    std::shared_ptr<TOdbcSession> m_Session;
    QString m_sOdbcConnectionString;
};

// The command of the ODBC provider: runs its statement on the session of the
// connection's provider, binding its parameters to the ":name" markers.
class TKqExSqlCommand_Odbc : public TKqExSqlCommand
{
public:
    std::int32_t Execute() override;
    void CancelExecute() override;

private:
    std::mutex m_Mutex;
    TOdbcStatement *m_Running = nullptr;
};

// Registers the ODBC provider for ODBC definitions; returns the factory it
// replaces.
TKqConnectionProviderFactory RegisterOdbcConnectionProvider();
