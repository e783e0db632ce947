#pragma once

#include <QString>

namespace velqtest {

// The path of a data file below tests/, from VELQ_TEST_SOURCE_DIR (set by
// ctest); the relative path unchanged when the variable is missing, so a
// test binary run by hand from tests/ still finds its files.
QString TestDataPath(const QString &sRelative);

} // namespace velqtest
