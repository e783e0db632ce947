#pragma once

#include <QString>

// A new savepoint name for statements run inside a user's PostgreSQL
// transaction: "Velq_SP_", the local clock's seconds since 1970 (read as if
// UTC) in at least 8 upper-case hexadecimal digits, then two secure random
// numbers below 2147483647 in at least 4 digits each.
QString NewSavePointName();
