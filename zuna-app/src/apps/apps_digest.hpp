// What the apps modal (its four tabs) shows of the Shell and of this thread's view records, as
// one digest: the modal layer keeps it while it holds (Core it reads tracked).
//
// Thread contract: UI thread.
//
// Decisions:
// - The four inputs (search, app name, description, report details) are nested views; the
//   search text the directory shows results for is read from its input, tracked, by the
//   render. The last search sent and the submission form's draft key are written by the render
//   that reads them, so digesting them costs nothing and guards a later reader.
// - None while a framing editor is open on an app's image (it follows the pointer).
// - The Bring tab asks for the sites again from its render once a failed load is 10 s old: that
//   mark is taken at this instant, so the next Shell notify past it renders the tab (as the
//   tracked read did).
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

namespace zuna::apps {

std::optional<uint64_t> apps_shell_digest(const Shell& sh, const Store& st, gui::App& app);

}  // namespace zuna::apps
