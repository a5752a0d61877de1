// The events clock as views show it. The clock steps every second while an event is live or
// about to start, and every minute otherwise; a step redraws the window only when a text a view
// showed has changed since (an event's countdown, its start or its end), so a live event whose
// "Live now" stays the same costs no frame, nor one no view shows.
#pragma once

#include <cstdint>

namespace zuna {
class Store;
}

namespace zuna::store {

// The server time (ms) after which the status text of an event (start_ms, end_ms) shown at
// now_ms reads differently; INT64_MAX once it has ended.
int64_t event_status_changes_at(int64_t start_ms, int64_t end_ms, int64_t now_ms);
// A view shows the status (or live state) of the event at now_ms: the next step after its text
// changes redraws.
void note_event_shown(const Store& s, int64_t start_ms, int64_t end_ms, int64_t now_ms);
// Whether a shown text changed by server time now_ms; forgets it then (the redraw notes again).
bool take_events_redraw(const Store& s, int64_t now_ms);

}  // namespace zuna::store
