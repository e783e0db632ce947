#pragma once

#include "db/connection/DBVendorOp.h"

#include <QStringList>

// Operations for SQL Server databases: recognition, features, bracket
// quoting, the current schema, the TOP row limit, CONVERT literals and the
// switch that lets explicit values into identity columns.
class TDBVendorOp_SQLServer : public TDBVendorOp
{
public:
    TDBVendorOp_SQLServer() = default;

    TDBVendorFamily VendorFamily() const override { return dvfSQLServer; }

    // Built-in SQL Server connections, the SQLOLEDB and SQLNCLI providers,
    // and ODBC sources whose product name says Microsoft SQL Server (but not
    // Compact). Sends no statement.
    bool ValidateDriver(TKqExConnection &Connection) override;
    bool IsSupport(TKqExConnection &Connection, TDBOpFunctionId FunctionId) override;

    // "dbo" on servers up to version 8 and when asking fails; otherwise
    // SCHEMA_NAME() of the session.
    QString GetCurrentSchema(TKqExConnection &Connection) override;
    // A top-level TOP outside strings, bracketed names, comments and groups.
    bool IsRowLimitQuery(const QString &sSql) override;

    QString QuoteCharStart() override { return QStringLiteral("["); }
    QString QuoteCharEnd() override { return QStringLiteral("]"); }
    QString SafedFullObjectName(const QString &sSchemaName, const QString &sTableName, const QString &sQuoteCharStart,
        const QString &sQuoteCharEnd, bool bCaseSencitive) override;

    // convert(Date,'yyyymmdd',112), convert(Time,'hh:nn:ss:zzz',14) and
    // convert(DateTime,'yyyy-mm-dd hh:nn:ss.zzz',21), with fixed separators.
    QString DateToExpression(TDateTime Val) override;
    QString TimeToExpression(TDateTime Val) override;
    QString DateTimeToExpression(TDateTime Val) override;
    // 0x and upper-case hexadecimal pairs.
    QString BinaryToExpression(const QByteArray &Bytes) override;

    // Switches IDENTITY_INSERT of the table on or off. False, with no SET
    // statement sent, when the table has no identity column. A name without
    // schema is looked up in the session's default schema.
    bool SetIdentityInsert(TKqExConnection &Connection, const QString &sFullTableName, bool bIdentityInsert);

private:
    // Names never quoted; none for this product.
    const QStringList m_ssNoQuotedList;
};
