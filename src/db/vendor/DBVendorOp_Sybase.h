#pragma once

#include "db/connection/DBVendorOp.h"

// Operations for Sybase ASE servers: schemas, TOP row limits and bracket
// quoting; everything else is the driver's.
class TDBVendorOp_Sybase : public TDBVendorOp
{
public:
    // The ASEOLEDB provider, or a driver naming SQL Server without
    // Microsoft as its product.
    bool ValidateDriver(TKqExConnection &Connection) override;
    bool IsSupport(TKqExConnection &Connection, TDBOpFunctionId FunctionId) override;
    // "dbo", or on servers past version 8 reached through ODBC the session's
    // schema; "dbo" whenever that cannot be read.
    QString GetCurrentSchema(TKqExConnection &Connection) override;
    // A TOP outside parentheses and strings.
    bool IsRowLimitQuery(const QString &sSql) override;
    QString QuoteCharStart() override { return QStringLiteral("["); }
    QString QuoteCharEnd() override { return QStringLiteral("]"); }
};
