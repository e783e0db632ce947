#include "core/ProgramVersion.h"

QString ProgramVersion()
{
    return QStringLiteral(VELQ_VERSION);
}
