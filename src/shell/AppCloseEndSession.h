#pragma once

#include "settings/OptionTypes.h"

#include <vector>

// The answer the close confirmation gives without showing itself when the
// desktop session is ending and the option says what to do then. Files: one
// flag per listed document, true when it has a file of its own. Fills Checks
// (one per document) and answers the dialog's result (8 go on ending, 2 do
// not end); none when the dialog must be shown.
struct TAppCloseEndSessionAnswer
{
    bool bDecided = false;
    int nResult = 0;
    std::vector<bool> Checks;
};

TAppCloseEndSessionAnswer AppCloseEndSessionAnswer(bool bOSEndSession, TGenOSEndSession Mode,
                                                   const std::vector<bool> &HasFileName);
