// What a community's preview modal shows of the Shell and of this thread's view records, as
// one digest: the modal layer keeps the preview while it holds (Core it reads tracked).
//
// Thread contract: UI thread.
//
// Decisions:
// - The preview draws the directory's record (Core) and the Shell's modal alone: the
//   community it shows, which a card's click sets in place with no new opening, and its
//   cover, an uploaded picture once it lands. Its join states and counts are the Store's.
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

namespace zuna::explorar {

std::optional<uint64_t> preview_shell_digest(const Shell& sh, const Store& st, gui::App& app);

}  // namespace zuna::explorar
