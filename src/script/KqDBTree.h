#pragma once

#include "script/JObject.h"

namespace KqScript {

// The script class "KqDBTree": the user's choice in the main window's
// database tree, asked afresh at every call (main thread), and its rebuild.
class TKqDBTree : public TJObject
{
public:
    TKqDBTree();

    bool MainThread() const override { return true; }
};

} // namespace KqScript
