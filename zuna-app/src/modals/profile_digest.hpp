// What a person's profile modal shows of the Shell and of this thread's view records, as one
// digest: the modal layer keeps the profile while it holds (Core it reads tracked).
//
// Thread contract: UI thread.
//
// Decisions:
// - The name input is a nested view (it renders itself); its text is read only by the commit
//   and the click that starts the edit, so only the edit flag is here.
// - Hovers are the window's styles, not Shell records: none goes into the digest.
// - A field the profile starts to show from the Shell or a per-thread record (a menu's flag, a
//   picker's set, a picture's landing) goes into this digest, or the modal stays as it was
//   until Core notifies.
#pragma once

#include <cstdint>
#include <optional>

#include "gui/src/app.hpp"

namespace zuna {
class Shell;
class Store;
}  // namespace zuna

namespace zuna::modals {

std::optional<uint64_t> profile_shell_digest(const Shell& sh, const Store& st, gui::App& app);

}  // namespace zuna::modals
