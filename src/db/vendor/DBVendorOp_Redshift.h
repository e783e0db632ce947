#pragma once

#include "db/vendor/DBVendorOp_PostgreSQL.h"

// Operations for Redshift clusters: the PostgreSQL operations, with tables,
// foreign keys and constraints read from the information_schema views
// (falling back to the PostgreSQL catalog reading when such a statement
// fails), backslashes always escaped in literals, and major version 8.
class TDBVendorOp_Redshift : public TDBVendorOp_PostgreSQL
{
public:
    // The native driver's Redshift provider (without a statement), or a
    // driver naming Redshift as its product on which "show search_path" runs;
    // the session then uses UTF-8.
    bool ValidateDriver(TKqExConnection &Connection) override;
    bool IsSupport(TKqExConnection &Connection, TDBOpFunctionId FunctionId) override;

    std::unique_ptr<TTableList> CreateTableList(
        TKqExConnection &Connection, const QString &sSchema, bool bEnumSysTable, bool bEnumView) override;
    // Columns of both sides joined by ","; no delete or update rules.
    std::unique_ptr<TFKList> CreateFkList(
        TKqExConnection &Connection, const QString &sPkFullTableName, const QString &sFkFullTableName) override;
    // Primary-key and unique constraints with their columns, check
    // constraints with their clause.
    std::unique_ptr<TConstraintList> CreateConstraintList(
        TKqExConnection &Connection, const QString &sFullTableName) override;

    // Redshift reads a backslash in a literal as an escape.
    QString QuoteSqlString(const QString &sValue) override;
    // "8", without asking the cluster.
    QString GetRDBMSMajorVersion(TKqExConnection &Connection) override;
    // from_hex('<hex>').
    QString BinaryToExpression(const QByteArray &Bytes) override;
};
