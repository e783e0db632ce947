/*
 * Recognises MongoDB by the provider type of the connection alone, and reports support just for
 * listing schemas and switching between them.
 */
#include "db/vendor/DBVendorOp_MongoDB.h"

#include "core/Logger.h"
#include "db/connection/KqExConnection.h"

bool TDBVendorOp_MongoDB::ValidateDriver(TKqExConnection &Connection)
{
    if (Connection.InternalDBProviderType() != iptMongoDB)
        return false;
    Connection.Logger().Write(QStringLiteral("DB : MongoDB"));
    return true;
}

bool TDBVendorOp_MongoDB::IsSupport(TKqExConnection &, TDBOpFunctionId FunctionId)
{
    return FunctionId == dbfSchema || FunctionId == dbfChangeSchema;
}
