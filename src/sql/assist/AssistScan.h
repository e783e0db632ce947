#pragma once

#include "core/VelqError.h"
#include "sql/SqlScanner.h"

// A parenthesised group of the statement being read for candidates: the
// position after it and the position of its closing character, which is
// size() + 1 when the group is unclosed (it then runs to the end of the text).
struct TAssistGroup
{
    int nEnd = 0;
    int nClose = 0;
};

inline TAssistGroup ReadAssistGroup(const QString &sSql, int nOpen, TSqlQuoteRules Rules)
{
    TAssistGroup group;
    group.nEnd = SkipBracketGroup(sSql, nOpen, false, true, Rules, false);
    group.nClose = group.nEnd - 1;
    // Only a group that reaches the end of the text may be unclosed.
    if (group.nEnd > sSql.size()) {
        try {
            SkipBracketGroup(sSql, nOpen, false, true, Rules, true);
        } catch (const EVelqError &) {
            group.nClose = int(sSql.size()) + 1;
        }
    }
    return group;
}
