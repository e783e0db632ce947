/*
 * Resolves test data paths, reading the variable on each call; an absolute sRelative comes back
 * unchanged.
 */
#include "support/TestData.h"

#include <QDir>

namespace velqtest {

QString TestDataPath(const QString &sRelative)
{
    const QString sRoot = qEnvironmentVariable("VELQ_TEST_SOURCE_DIR");
    return sRoot.isEmpty() ? sRelative : QDir(sRoot).filePath(sRelative);
}

} // namespace velqtest
