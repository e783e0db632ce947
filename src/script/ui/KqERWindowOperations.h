#pragma once

#include "script/KqERWindow.h"

class TfrmER;

namespace KqScript {

// What the ER editor does for the document objects of scripts: the file and
// DDL work of its class-level operations, and the tabs of a window. For a
// window the object lives as long as the window (a document object may
// outlive its window object); without one it serves the documents scripts
// make. Main thread.
IKqERWindow &ERWindowOperations(TfrmER *pWindow);

} // namespace KqScript
