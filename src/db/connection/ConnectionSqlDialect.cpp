/*
 * Maps a connection to the SQL dialect of its product. MongoDB is recognised by provider type
 * before the vendor family is considered; without a vendor object the family counts as dvfOther
 * and backslash escapes are off.
 */
#include "db/connection/ConnectionSqlDialect.h"

#include "db/connection/DBVendorOp.h"
#include "db/connection/KqExConnection.h"

TSqlDialect ConnectionSqlDialect(TKqExConnection &Connection)
{
    TDBVendorOp *op = Connection.VendorOp();
    const bool bEscape = op && op->BackSlashEscape();
    if (Connection.InternalDBProviderType() == iptMongoDB)
        return TSqlDialect::ForFamily(spfMongoDB, bEscape);
    switch (op ? op->VendorFamily() : dvfOther)
    {
    case dvfPostgreSQL:
        return TSqlDialect::ForFamily(spfPostgreSQL, bEscape);
    case dvfSQLServer:
        return TSqlDialect::ForFamily(spfSqlServer, bEscape);
    case dvfOracle:
        return TSqlDialect::ForFamily(spfOracle, bEscape);
    default:
        return TSqlDialect::ForFamily(spfOther, bEscape);
    }
}
