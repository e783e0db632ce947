#pragma once

#include "script/JObject.h"

class TDataSet;

namespace KqScript {

// A result-set object over a data set a window owns. The object learns when
// the window frees the data set (closed, or replaced by a new run) and then
// fails with the invalid-access text instead of reaching freed memory.
// Main thread.
TJObjectPtr WindowResultSet(TDataSet &DataSet);

} // namespace KqScript
