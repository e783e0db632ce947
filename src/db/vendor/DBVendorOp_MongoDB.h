#pragma once

#include "db/connection/DBVendorOp.h"

// Operations for MongoDB servers. Statements are JSON commands; the
// operations only recognise the product and answer what the driver cannot.
class TDBVendorOp_MongoDB : public TDBVendorOp
{
public:
    // A native MongoDB connection.
    bool ValidateDriver(TKqExConnection &Connection) override;
    // Databases stand for schemas and can be switched to; nothing else.
    bool IsSupport(TKqExConnection &Connection, TDBOpFunctionId FunctionId) override;
    // Every collection is keyed by its _id.
    QString GetTablePrimaryKey(TKqExConnection &, const QString &) override { return QStringLiteral("_id"); }
};
