#pragma once

#include "db/connection/native/NativeBackend.h"

// The backend of the native provider's ODBC family (a definition with
// ProviderName=ODBC and the keys DSN, UserName, Password): the same ODBC
// session and statements as the ODBC provider, so such a connection reaches
// its data source through the one driver-manager path while it stays an
// internal connection for the catalog rules. Its catalog listings come from
// the ODBC catalog functions (CreateMetaDataSource).
std::unique_ptr<TNativeBackend> CreateOdbcBackend();
