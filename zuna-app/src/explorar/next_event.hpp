// The next-event strip inside a discovered community's card: the event's title and timing with
// a "Vou" / "Going" pill, or "Entrar" / "Join" while it is live and has a room.
//
// Thread contract: UI thread. Each action first copies the event into the store's event map
// (unless it is there), so the event modal, the room entry and the RSVP work with an event the
// store had only seen in the directory.
#pragma once

#include <string>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-core/src/store/readers.hpp"

namespace zuna {
class Shell;
class Store;
namespace records {
struct RelayCommunity;
}
}  // namespace zuna

namespace zuna::explorar {

gui::AnyElement NextEventChip(gui::WeakEntity<Shell> shell, const std::string& community, const store::EventInfo& event,
                              int64_t now_ms, bool english);

}  // namespace zuna::explorar
