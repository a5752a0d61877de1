// Counted notifies: every notify of an entity asked to be counted, those merged into one
// pending notify too. An observer runs once for the merged ones; the count tells it whether
// one source's notify was the only one since it last looked.
//
// Thread contract: UI thread (the App's).
#pragma once

#include <cstdint>

#include "gui/src/app.hpp"

namespace gui {

// From now on, counts the notifies of `id` in `app` (once is enough; again changes nothing).
void count_notifies(App& app, EntityId id);
// The notifies of `id` counted so far (0 when it is not counted).
uint64_t notify_calls(const App& app, EntityId id);

}  // namespace gui
