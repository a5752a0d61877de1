// What the wall's preview modal (the read-only wall of a community the user has not joined)
// shows of the Shell and of this thread's view records, as one digest: the modal layer keeps
// the preview while it holds (Core it reads tracked).
//
// Thread contract: UI thread.
//
// Decisions:
// - Of the wall's forms the preview shows only which long posts are opened whole: it draws no
//   menu, editor, composer or comment box.
// - The posts' time labels go in as they read at this instant ("today" turns into a date at
//   midnight), as the feed's digest takes them; the next notify of the Shell moves them.
// - A picture that failed is asked for again only by a render: its pause ending moves the
//   picture cache's count, which the digest takes, so the preview renders then.
// - A field the preview starts to show from the Shell or a per-thread record goes into this
//   digest, or the modal stays as it was until Core notifies.
#pragma once

#include <cstdint>
#include <optional>

#include "gui/src/app.hpp"

namespace zuna {
class Shell;
class Store;
}  // namespace zuna

namespace zuna::mural {

std::optional<uint64_t> preview_shell_digest(const Shell& sh, const Store& st, gui::App& app);

}  // namespace zuna::mural
