#pragma once

#include "core/VelqError.h"

// A position outside a list: the error every indexed getter of the connection
// layer's lists raises ("List index out of bounds (5)").
class EListError : public EVelqError
{
public:
    using EVelqError::EVelqError;
};

// A list entry that is not of the kind the getter asked for.
class EInvalidCast : public EVelqError
{
public:
    using EVelqError::EVelqError;
};

// Raises EListError unless 0 <= nIdx < nCount.
void CheckListIndex(qsizetype nIdx, qsizetype nCount);
