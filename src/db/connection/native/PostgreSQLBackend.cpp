#include "db/connection/native/NativeBackend.h"

#include "db/connection/KqDBException.h"

std::unique_ptr<TNativeBackend> CreatePostgreSQLBackend()
{
    throw TKqDBException(QStringLiteral("driver not available on this system: PostgreSQL"));
}
