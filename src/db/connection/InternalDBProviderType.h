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

// The path a connection definition takes: a plain OLE DB string, an ODBC
// data source of the system, a legacy driver definition, or a product
// connection of the native providers.
enum TConnectionType
{
    ctADO,
    ctODBC,
    ctDBExpress,
    ctInternal,
};
