// The events store's own records; the events and their frames live in the Store
// (store/eventos.cpp).
#pragma once

#include <string>

#include "zuna-base/src/clock.hpp"
#include "zuna-core/src/store/readers.hpp"

namespace zuna {
class Store;
}

namespace zuna::store {

// A request to enter an event's voice room, waiting for the community's join.
struct PendingRoomEntry {
  std::string community;
  std::string channel;
  Instant at{};
  bool operator==(const PendingRoomEntry&) const = default;
};

void wire_events(Store& s);

}  // namespace zuna::store
