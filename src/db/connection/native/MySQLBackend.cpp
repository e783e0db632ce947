#include "db/connection/native/NativeBackend.h"

#include "db/connection/KqDBException.h"

// The MySQL and MariaDB backend on libmariadb replaces this file.
std::unique_ptr<TNativeBackend> CreateMySQLBackend()
{
    throw TKqDBException(QStringLiteral("driver not available on this system: MySQL"));
}
