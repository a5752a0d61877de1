// What the event modal (an event's page, or the form that creates or edits one) shows of the
// Shell and of this thread's view records, as one digest: the modal layer keeps the modal
// while it holds (Core it reads tracked).
//
// Thread contract: UI thread.
//
// Decisions:
// - The whole `EventForm` goes in on both faces, not each face's share: the page reads its
//   cancel question, the form the rest, and all of it is a few bytes.
// - The name and about inputs are nested views that render themselves; the field frames' focus
//   is the window's (a focus change renders the views it keeps).
// - The texts that change with time go in as they read at this instant: the form's day label
//   and the device's zone, the page's status and date. The status's own steps come from the
//   events clock, which notifies Core (`store::note_event_shown`).
// - A field the modal starts to show from the Shell or a per-thread record goes into this
//   digest, or the modal stays as it was until Core notifies.
#pragma once

#include <cstdint>
#include <optional>

#include "gui/src/app.hpp"

namespace zuna {
class Shell;
class Store;
}  // namespace zuna

namespace zuna::eventos {

std::optional<uint64_t> event_shell_digest(const Shell& sh, const Store& st, gui::App& app);

}  // namespace zuna::eventos
