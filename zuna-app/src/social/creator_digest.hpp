// What the creator's dashboard modal shows of the Shell and of this thread's view records, as
// one digest: the modal layer keeps it while it holds (Core it reads tracked).
//
// Thread contract: UI thread.
//
// Decisions:
// - The dashboard is a render of the Store but for two things: the communities' covers that
//   land (uploads), and the events' date labels ("Today, 20:00", "Tomorrow, ..."), counted from
//   the local day of the server's clock. That day is taken at this instant while events show,
//   and the dashboard asks for a notify at the next local midnight (`ui::wake_once`).
// - A field the dashboard starts to show from the Shell or a per-thread record goes into this
//   digest, or the modal stays as it was until Core notifies.
#pragma once

#include <cstdint>
#include <optional>

#include "gui/src/app.hpp"

namespace zuna {
class Shell;
class Store;
}  // namespace zuna

namespace zuna::social {

std::optional<uint64_t> creator_shell_digest(const Shell& sh, const Store& st, gui::App& app);

}  // namespace zuna::social
