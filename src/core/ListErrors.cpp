/*
 * Rejects an index outside a list; an empty list rejects every index.
 */
#include "core/ListErrors.h"

void CheckListIndex(qsizetype nIdx, qsizetype nCount)
{
    if (nIdx < 0 || nIdx >= nCount)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(nIdx));
}
