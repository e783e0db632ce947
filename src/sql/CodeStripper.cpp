#include "sql/CodeStripper.h"

#include "core/VelqError.h"

QString StripCode(const QString &sText, int nKind)
{
    if (nKind < 0 || nKind > 3)
        throw EVelqError(QStringLiteral("Not implements."));
    // The literal extraction is not built yet: every kind pastes the text as
    // it stands.
    return sText;
}
