#pragma once

#include "db/connection/DBVendorOp.h"

#include <functional>

class TColumnInfo;
class TDataSet;

// Operations for PostgreSQL servers (and Redshift reached through ODBC).
//
// The work is spread over one source file per area:
// - DBVendorOp_PostgreSQL.cpp: recognition and session set-up, naming and
//   literal rules, current schema and search path, row limits, error
//   position;
// - DBVendorOp_PostgreSQL_Catalog.cpp: schemas, tables with partitions,
//   columns, primary keys, indexes, comments;
// - DBVendorOp_PostgreSQLSource.cpp: object sources and execution plans;
// - DBVendorOp_PostgreSQLObjects.cpp: routines and their parameters, foreign
//   keys, constraints, triggers, object and property lists;
// - PostgreSQLSupport.h: helpers the files share (reading catalog rows).
//
// Every name and value reaches catalog SQL only as a string literal made by
// QuoteSqlString, or as an identifier quoted by SafedFullObjectName.
class TDBVendorOp_PostgreSQL : public TDBVendorOp
{
public:
    TDBVendorOp_PostgreSQL();

    TDBVendorFamily VendorFamily() const override { return dvfPostgreSQL; }

    // ---- Recognition and features

    // Claims a connection on which "show search_path" answers. On the native
    // driver it then sets the session up: statement timeout, application
    // name, money scale, time zone and read-only transactions.
    bool ValidateDriver(TKqExConnection &Connection) override;
    bool IsSupport(TKqExConnection &Connection, TDBOpFunctionId FunctionId) override;
    // The PostgreSQL administration window, through the main window.
    QWidget *ShowControlPanel(TKqExConnection &Connection, QWidget *Form) override;

    // ---- Catalog (DBVendorOp_PostgreSQL_Catalog.cpp)

    // Temporary schemas only with the option PgSQLEnumTempSchema.
    QStringList CreateSchemaList(TKqExConnection &Connection) override;
    // Tables, views, materialized views, foreign and partitioned tables; each
    // partitioned table knows its partitions and each partition its parent.
    // Falls back to the provider's list when the catalog cannot be read.
    std::unique_ptr<TTableList> CreateTableList(
        TKqExConnection &Connection, const QString &sSchema, bool bEnumSysTable, bool bEnumView) override;
    // A name without schema is looked for along the search path. Falls back to
    // CreateTableColumnDetailList_old when the catalog cannot be read.
    std::unique_ptr<TColumnList> CreateTableColumnDetailList(
        TKqExConnection &Connection, const QString &sFullTableName) override;
    // Every relation of the schema in one catalog query.
    TColumnListDictionary CreateSchemaColumnListDictionary(
        TKqExConnection &Connection, const QString &sSchemaName, bool bEnumSysTable, bool bEnumView) override;
    // Empty for a name without schema.
    QString GetTablePrimaryKey(TKqExConnection &Connection, const QString &sFullTableName) override;
    // What could be read; never raises for the index catalog.
    std::unique_ptr<TIndexList> CreateIndexList(TKqExConnection &Connection, const QString &sFullTableName) override;
    TIndexListDictionary CreateSchemaIndexListDictionary(
        TKqExConnection &Connection, const QString &sSchemaName) override;
    std::unique_ptr<TCommentDictionary> CreateTableCommentList(
        TKqExConnection &Connection, const QString &sSchema) override;
    std::unique_ptr<TCommentDictionary> CreateTableColumnComment(
        TKqExConnection &Connection, const QString &sFullTableName) override;
    // None before server version 10 and for a table without partitions.
    std::optional<QStringList> CreateChildPartitionList(
        TKqExConnection &Connection, const QString &sFullTableName) override;

    // ---- Routines, keys, triggers and other objects
    // (DBVendorOp_PostgreSQLObjects.cpp)

    // Every routine (functions, procedures, aggregates) as a function, its
    // oid as overload id.
    std::unique_ptr<TProcList> CreateProcedureList(TKqExConnection &Connection, const QString &sSchema) override;
    // A "Result" entry, then the parameters read from the routine's
    // definition.
    std::unique_ptr<TSPParamList> CreateProcedureParameterList(
        TKqExConnection &Connection, const QString &sFullProcedureName, const QString &sOverloadId) override;
    // One list per overload, in oid order.
    std::unique_ptr<TSPParamListOverloads> CreateProcedureParameterListAll(
        TKqExConnection &Connection, const QString &sFullProcedureName) override;
    std::unique_ptr<TFKList> CreateFkList(
        TKqExConnection &Connection, const QString &sPkFullTableName, const QString &sFkFullTableName) override;
    // Primary keys, unique and check constraints (not-null columns as
    // checks); empty for a name without schema.
    std::unique_ptr<TConstraintList> CreateConstraintList(
        TKqExConnection &Connection, const QString &sFullTableName) override;
    TConstraintListDictionary CreateSchemaConstraintListDictionary(
        TKqExConnection &Connection, const QString &sSchemaName) override;
    // One entry per trigger and event, in name order; the update entry holds
    // the columns of the trigger's column list.
    std::unique_ptr<TTriggerList> CreateTriggerList(
        TKqExConnection &Connection, const QString &sFullTableName) override;
    TTriggerListDictionary CreateSchemaTriggerListDictionary(
        TKqExConnection &Connection, const QString &sSchemaName) override;
    // Constraints, indexes, sequences and triggers of a schema (of every
    // schema for an empty name).
    std::unique_ptr<TDBObjectList> CreateObjectList(TKqExConnection &Connection, const QString &sSchema) override;
    // Users, roles, databases, tablespaces and languages; readable without
    // superuser rights, passwords never read.
    std::unique_ptr<TDBObjectList> CreateAdminObjectList(TKqExConnection &Connection) override;
    QStringList CreateExtendPropertyList(
        TKqExConnection &Connection, const QString &sFullTableName, const QString &sObjectType) override;
    // Tables and views only.
    TExtendPropertyDictionary CreateSchemaExtendPropertyDictionary(
        TKqExConnection &Connection, const QString &sSchemaName, const QString &sObjectType) override;

    // The field type of a catalog type name; an array maps like its element.
    static TFieldType PgTypeNameToFieldType(const QString &sTypeName);
    // The rule text of a pg_constraint action code; empty for no action.
    static QString PgFkRuleName(const QString &sCode);

    // ---- Sources and plans (DBVendorOp_PostgreSQLSource.cpp)

    // Tables, views, materialized views, indexes and routines (object types
    // as written, case matters); empty for any other type.
    QString GetSource(TKqExConnection &Connection, const QString &sFullObjectName, const QString &sObjectType,
        const QString &sOverloadId) override;
    // CREATE TABLE (or CREATE FOREIGN TABLE with its server) that runs as
    // written; empty for a table without columns.
    QString GetTableSource(TKqExConnection &Connection, const QString &sFullTableName) override;
    QString GetMaterializedViewSource(TKqExConnection &Connection, const QString &sFullObjectName);
    // The server's CREATE OR REPLACE text of the routine (the first overload
    // when no overload id is given); raises for an aggregate, which has none.
    QString GetProcedureSource(TKqExConnection &Connection, const QString &sFullObjectName, const QString &sOverloadId);
    // The server's text plan as a tree; detail lines join their node's text.
    bool GetExplain(TKqExConnection &Connection, const QString &sSql, TExplainTree &ExplainTree,
        TExplainInfo &ExplainInfo) override;

    // Fallbacks for servers whose catalog the queries above cannot read.
    std::unique_ptr<TColumnList> CreateTableColumnDetailList_old(
        TKqExConnection &Connection, const QString &sFullTableName);
    QString GetTablePrimaryKey_old(TKqExConnection &Connection, const QString &sFullTableName);

    // ---- Errors, schemas, row limits

    // The position the server gave with the error, from the native driver.
    void GetLastErrorPos(TKqExConnection &Connection, TSqlErrorInfo &SqlErrorInfo) override;
    // The first schema of the search path where the name (as typed, in lower
    // case, in upper case) opens; the name as typed when none does.
    QString NormalizeTableName(TKqExConnection &Connection, const QString &sIncompleteTableName) override;
    QString GetCurrentSchema(TKqExConnection &Connection) override;
    // Sets the search path to the schema, then public.
    void SetCurrentSchema(TKqExConnection &Connection, const QString &sSchemaName) override;
    // The search path in upper case, then pg_catalog.
    QStringList CreateOmittedSchemaList(TKqExConnection &Connection) override;
    bool IsOmittableSchema(TKqExConnection &Connection, const QString &sSchema) override;
    // A LIMIT token outside strings, comments and parentheses.
    bool IsRowLimitQuery(const QString &sSql) override;
    // A SELECT gets " limit n" at its end; other statements stay as they are.
    QString ToRowLimitQuery(const QString &sSql, int nLimit) override;

    // ---- Naming and literals

    bool IsAsyncSupport() override { return true; }
    TCaseIdentifier CaseIdentifier() override { return ciLower; }
    // An escape-string literal (E'...') when the text holds a backslash.
    QString QuoteSqlString(const QString &sValue) override;
    // "public" is never quoted.
    QString SafedFullObjectName(const QString &sSchemaName, const QString &sTableName, const QString &sQuoteCharStart,
        const QString &sQuoteCharEnd, bool bCaseSencitive) override;
    // DECODE('<base64>', 'base64').
    QString BinaryToExpression(const QByteArray &Bytes) override;

    // Sets the session's statement timeout; callers send it before each run
    // so that a changed option reaches the session.
    void SetStatementTimeout(TKqExConnection &Connection, int nSecond);
    // The statement SetStatementTimeout sends.
    static QString StatementTimeoutSql(int nSecond);

protected:
    // Guarded by OpenBelowSavepoint.
    std::unique_ptr<TDataSet> OpenColumnProbe(TKqExConnection &Connection, const QString &sSql) override;
    // Runs Open; inside a transaction below a savepoint, since a failed
    // statement would otherwise abort the whole transaction. Failures pass on.
    static std::unique_ptr<TDataSet> OpenBelowSavepoint(
        TKqExConnection &Connection, const std::function<std::unique_ptr<TDataSet>()> &Open);

    // Offset of the client's local time from UTC now, in seconds.
    virtual int LocalUtcOffsetSeconds() const;

    // The session's search path, unquoted entries in lower case, "$user"
    // replaced by sUserEntry.
    QStringList SearchPathList(TKqExConnection &Connection, const QString &sUserEntry);
    // The schemas to look a table up in: its own, else the search path with
    // "$user" as UserEntry answers.
    QStringList SchemasToTry(
        TKqExConnection &Connection, const QString &sSchema, const std::function<QString()> &UserEntry);

private:
    void SetUpSession(TKqExConnection &Connection);
    // The schema and table of a name; a name without schema is the table
    // the search path finds (the schema stays empty when none is found).
    void TableOnSearchPath(
        TKqExConnection &Connection, const QString &sFullTableName, QString &sSchema, QString &sTable);
    void SetMoneyScaleRatio(TKqExConnection &Connection);
    void AlignTimeZone(TKqExConnection &Connection);
    // The omitted-schema view of the search path: upper case, "$USER" as
    // the connected user.
    QStringList OmittedSearchPath(TKqExConnection &Connection, bool bUserUpper);

    // Columns of one table (sTable) or of every relation of the schema.
    std::unique_ptr<TDataSet> OpenColumnQuery(
        TKqExConnection &Connection, const QString &sSchema, const QString &sTable);
    // Appends the column of the current row to Columns.
    void AddCatalogColumn(TColumnList &Columns, const TDataSet &DataSet);
    // Adds the PostGIS geometry type and SRID to a geometry or geography
    // column; a failed look-up leaves it unchanged.
    void AddGeometryType(
        TKqExConnection &Connection, TColumnInfo &Column, const QString &sSchema, const QString &sTable);

    QStringList m_ssNoQuotedList;
};
