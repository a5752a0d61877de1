// What a community's settings modal shows of the Shell and of this thread's view records, as
// one digest: the modal layer keeps the modal while it holds (Core it reads tracked).
//
// Thread contract: UI thread.
//
// Decisions:
// - The whole `CommunityUi` and the forms' counters go in, not each tab's share: a tab reads
//   a handful of them and the rest are a few bytes each.
// - The timed labels ("Copied", the highlighted fresh invite, "Saved") go in as whether they
//   show at this instant (their ends are timers' notifies of the Shell), and on the Members and
//   Invites tabs the clock's minute (an invite's expiry, a request's age), which the modal's
//   own notify at each minute moves.
// - None on the Feed tab (the wall's settings read the wall's forms and follow them tracked)
//   and while a framing editor is open (it follows its drag and the pointer).
// - Inputs are nested views; their texts, read where a tab shows them, render it as theirs.
#pragma once

#include <cstdint>
#include <optional>

#include "gui/src/app.hpp"

namespace zuna {
class Shell;
class Store;
}  // namespace zuna

namespace zuna::comunidade {

std::optional<uint64_t> settings_shell_digest(const Shell& sh, const Store& st, gui::App& app);

}  // namespace zuna::comunidade
