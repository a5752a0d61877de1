// The events store's own records; the events and their frames live in the Store
// (store/eventos.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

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

// The events whose status text a view showed, by (start, end): when that text next reads
// differently, and whether a view showed it since the last redraw for it
// (`store/events_clock.hpp`).
struct ShownEvent {
  int64_t at = 0;
  bool confirmed = true;
};
using ShownEvents = std::map<std::pair<int64_t, int64_t>, ShownEvent>;

void wire_events(Store& s);

}  // namespace zuna::store
