// The watcher of interface-sound requests: every sound a caller asks `Store::play_sfx` for,
// before the trigger's rules (tests and tools watch here; empty by default). Per thread: the
// UI thread's, where the store runs.
#pragma once

#include <cstdint>
#include <functional>

namespace zuna::store {

std::function<void(uint8_t kind)>& sfx_requests();

}  // namespace zuna::store
