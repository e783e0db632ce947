#include "db/connection/native/NativeBackend.h"

#include "db/connection/KqDBException.h"

// The InterBase and Firebird backend on libfbclient replaces this file.
std::unique_ptr<TNativeBackend> CreateInterbaseBackend()
{
    throw TKqDBException(QStringLiteral("driver not available on this system: Interbase"));
}
