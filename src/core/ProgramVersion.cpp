/*
 * Gives out the version and build day texts fixed at compile time.
 */
#include "core/ProgramVersion.h"

QString ProgramVersion()
{
    return QStringLiteral(VELQ_VERSION);
}

QString ProgramBuildDate()
{
    return QStringLiteral(VELQ_BUILD_DATE);
}
