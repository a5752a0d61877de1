// How many times the Shell, the window's root view, has rendered in the current app: the root
// may be kept around its nested views, and tests and benchmarks check when it is.
//
// Thread contract: UI thread.
#pragma once

#include <cstdint>

namespace zuna::shell {

uint64_t root_renders();

}  // namespace zuna::shell
