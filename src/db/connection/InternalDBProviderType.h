#pragma once

// The database family a native definition's ProviderName selects. The order
// is stored and compared, so new members go at the end.
enum TInternalDBProviderType
{
    iptUnknown,
    iptOracle,
    iptDB2,
    iptSQLServer,
    iptSQLServerCompact,
    iptPostgreSQL,
    iptMySQL,
    iptInterbase,
    iptSQLite,
    iptAccess,
    iptMongoDB,
    iptODBC,
};
