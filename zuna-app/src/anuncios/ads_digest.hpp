// What the ads modal (the list, a campaign's editor, its report) shows of the Shell and of this
// thread's view records, as one digest: the modal layer keeps it while it holds (Core it reads
// tracked).
//
// Thread contract: UI thread.
//
// Decisions:
// - The editor's inputs are nested views; the preview reads their texts tracked. The draft,
//   the save markers, the creative whose picture is on its way and the placeholders' language
//   are the Shell's (`Shell::ads_editor`) and are all here.
// - The schedule's day labels are counted from today: the editor's local midnight is taken at
//   this instant, and the editor asks for a notify at the next one (`ui::wake_once`).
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

namespace zuna::anuncios {

std::optional<uint64_t> ads_shell_digest(const Shell& sh, const Store& st, gui::App& app);

}  // namespace zuna::anuncios
