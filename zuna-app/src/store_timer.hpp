// Waking the store's timer loop from a view.
//
// Thread contract: UI thread.
#pragma once

namespace gui {
class App;
}

namespace zuna {

// Takes the store's deadline again soon (posted, so a render may call it): for a deadline a
// view brought forward without a change of the Store, as an event text it showed
// (`store::note_event_shown`). Does nothing before the loop runs.
void wake_store_timer(gui::App& app);

}  // namespace zuna
