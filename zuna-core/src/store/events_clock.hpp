// The events clock as views show it. The clock steps every second while an event is live or
// about to start, and every minute otherwise. The window redraws when a text a view showed
// changes (an event's countdown, its start or its end), at that instant, whether or not the
// clock steps then (a directory card's event is none the clock knows): a live event whose
// "Live now" stays the same costs no frame, nor one no view shows.
//
// Decisions:
// - What views showed lives in the Store they read (`Store::shown_events`, mutable: a view
//   notes through the const Store it peeks), so it ends with that Store; UI thread only.
#pragma once

#include <cstdint>
#include <optional>

namespace zuna {
class Store;
}

namespace zuna::store {

// The first server time (ms) at which the status text of an event (start_ms, end_ms) shown at
// now_ms reads differently; INT64_MAX once it has ended.
int64_t event_status_changes_at(int64_t start_ms, int64_t end_ms, int64_t now_ms);
// A view shows the status (or live state) of the event at now_ms: the store's timer redraws
// when its text changes. True when that comes before every change noted so far: the caller
// then wakes the timer (`wake_store_timer`), armed before this render.
bool note_event_shown(const Store& s, int64_t start_ms, int64_t end_ms, int64_t now_ms);
// Whether a shown text changed by server time now_ms (the redraw's views note again).
bool take_events_redraw(const Store& s, int64_t now_ms);
// The server time (ms) of the next change of a shown text; none while no view shows one.
std::optional<int64_t> next_events_redraw(const Store& s);

}  // namespace zuna::store
