// Calling members into my voice room.
//
// Thread contract: whatever thread owns the Store.
#pragma once

#include <chrono>

namespace zuna::store {

// How long a room's call-in holds as recent: no second call-in goes out, and the room shows it
// as called, until it has passed.
inline constexpr std::chrono::seconds kCallInGap{600};

}  // namespace zuna::store
