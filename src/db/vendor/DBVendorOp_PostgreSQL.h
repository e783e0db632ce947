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
    std::unique_ptr<TCommentDictionary> CreateTableCommentList(
        TKqExConnection &Connection, const QString &sSchema) override;
    std::unique_ptr<TCommentDictionary> CreateTableColumnComment(
        TKqExConnection &Connection, const QString &sFullTableName) override;
    // None before server version 10 and for a table without partitions.
    std::optional<QStringList> CreateChildPartitionList(
        TKqExConnection &Connection, const QString &sFullTableName) override;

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
