#pragma once

#include "db/connection/DBVendorOp.h"

// Operations for PostgreSQL servers of the generation before schemas: the
// catalog tables are read by relation name alone, full names are bare
// relation names, and the schema arguments of the lists are not used. Such a
// server reaches this object because the current PostgreSQL operations,
// asked first, refuse a server without a search path.
class TDBVendorOp_PostgreSQL72 : public TDBVendorOp
{
public:
    TDBVendorFamily VendorFamily() const override { return dvfPostgreSQL72; }

    // A PostgreSQL connection on which pg_tables can be read. Sends no session
    // statement.
    bool ValidateDriver(TKqExConnection &Connection) override;
    // Plans and comments only.
    bool IsSupport(TKqExConnection &Connection, TDBOpFunctionId FunctionId) override;

    // Empty: the database has no schemas.
    QStringList CreateSchemaList(TKqExConnection &Connection) override;
    // Tables, views, sequences and composite types from pg_class; "pg_"
    // relations only with bEnumSysTable, as system tables.
    std::unique_ptr<TTableList> CreateTableList(
        TKqExConnection &Connection, const QString &sSchema, bool bEnumSysTable, bool bEnumView) override;
    // The probe's columns with the catalog's type texts (with length or
    // precision and scale) and not-null flags. A catalog failure keeps what
    // was read.
    std::unique_ptr<TColumnList> CreateTableColumnDetailList(
        TKqExConnection &Connection, const QString &sFullTableName) override;
    // The columns of the index marked primary; on ODBC the driver's answer
    // when none is.
    QString GetTablePrimaryKey(TKqExConnection &Connection, const QString &sFullTableName) override;
    // What could be read; never raises.
    std::unique_ptr<TIndexList> CreateIndexList(TKqExConnection &Connection, const QString &sFullTableName) override;
    // Every routine name once; the driver's list when pg_proc cannot be read.
    std::unique_ptr<TProcList> CreateProcedureList(TKqExConnection &Connection, const QString &sSchema) override;
    // Relation name -> comment.
    std::unique_ptr<TCommentDictionary> CreateTableCommentList(
        TKqExConnection &Connection, const QString &sSchema) override;
    // Column name -> comment; the table is looked up in lower case.
    std::unique_ptr<TCommentDictionary> CreateTableColumnComment(
        TKqExConnection &Connection, const QString &sFullTableName) override;
    // The table's pg_tables row as name=value lines (empty values when it has
    // none).
    QStringList CreateExtendPropertyList(
        TKqExConnection &Connection, const QString &sFullTableName, const QString &sObjectType) override;

    // The name as given.
    QString NormalizeTableName(TKqExConnection &Connection, const QString &sIncompleteTableName) override;
    // Empty: there are no schemas.
    QString GetCurrentSchema(TKqExConnection &Connection) override;
    // The indented text plan as a tree; lines continuing a step are joined to
    // it.
    bool GetExplain(TKqExConnection &Connection, const QString &sSql, TExplainTree &ExplainTree,
        TExplainInfo &ExplainInfo) override;
    // A LIMIT token outside strings and parentheses.
    bool IsRowLimitQuery(const QString &sSql) override;
    bool IsAsyncSupport() override { return false; }
    // These servers read a backslash in a literal as an escape: it is doubled
    // as well as the single quotes.
    QString QuoteSqlString(const QString &sValue) override;
};
