#pragma once

#include <functional>

namespace velqbench {

// A step run when every benchmark has run, before the program ends without
// static destruction (removing a temporary folder, say).
void AtEnd(std::function<void()> Step);

} // namespace velqbench
