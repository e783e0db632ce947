#pragma once

#include "settings/OptionTypes.h"

// The statement separator of a stored number, as diagrams and the DDL
// dialog keep it: 0 ";", 1 a line holding only "/", 2 a line holding only
// "GO"; any other number gives ";".
inline TMultiSqlSeparator MultiSqlSeparatorOf(int nValue)
{
    switch (nValue) {
    case 1:
        return mssSlash;
    case 2:
        return mssGO;
    default:
        return mssSemicolon;
    }
}
