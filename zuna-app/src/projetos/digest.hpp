// What the projects' two modals (a scope's list, a project's page) show of the Shell and of
// this thread's view records, as one digest: the modal layer keeps them while it holds (Core
// they read tracked).
//
// Thread contract: UI thread.
//
// Decisions:
// - The inputs (the quick form's, the editor's, the notes) are nested views that render
//   themselves; the page fills them from the Store once per project (`ProjectForm::selection`,
//   the notes mark), so neither mark is here: both are written by the render that reads them.
// - The saved mark is taken at this instant: its end is a timer's notify of the Shell.
// - A field the modals start to show from the Shell or a per-thread record goes into this
//   digest, or the modal stays as it was until Core notifies.
#pragma once

#include <cstdint>
#include <optional>

#include "gui/src/app.hpp"

namespace zuna {
class Shell;
class Store;
}  // namespace zuna

namespace zuna::projetos {

std::optional<uint64_t> projects_shell_digest(const Shell& sh, const Store& st, gui::App& app);

}  // namespace zuna::projetos
