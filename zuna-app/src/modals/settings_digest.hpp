// What the settings modal shows of the Shell and of this thread's view records, as one digest:
// the modal layer keeps the settings while it holds (Core it reads tracked).
//
// Thread contract: UI thread.
//
// Decisions:
// - One digest for every page, not one per page: each share is a few fields, and a page switch
//   moves the modal's value, which the digest takes first.
// - A field a page starts to show from the Shell or from a per-thread record (a picker's open
//   flag, an upload's mark, a copy label's instant) goes into this digest, or the page stays as
//   it was until Core notifies.
// - None while a framing editor is open: it follows its drag and the pointer, so the modal reads
//   the Shell tracked then, as it did before.
#pragma once

#include <cstdint>
#include <optional>

#include "gui/src/app.hpp"

namespace zuna {
class Shell;
class Store;
}  // namespace zuna

namespace zuna::modals {

std::optional<uint64_t> settings_shell_digest(const Shell& sh, const Store& st, gui::App& app);

}  // namespace zuna::modals
