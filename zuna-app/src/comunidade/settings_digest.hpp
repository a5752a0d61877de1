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
//   Invites tabs the next instant one of their timed texts may change (a young request's age
//   each second, an invite's expiry, a time-out's end, else the clock's next minute): the
//   modal's own notify at that instant moves it.
// - None on the Feed tab (the wall's settings read the wall's forms and follow them tracked)
//   and while a framing editor is open (it follows its drag and the pointer).
// - Inputs are nested views; their texts, read where a tab shows them, render it as theirs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "gui/src/app.hpp"

namespace zuna {
class Shell;
class Store;
}  // namespace zuna

namespace zuna::comunidade {

std::optional<uint64_t> settings_shell_digest(const Shell& sh, const Store& st, gui::App& app);

// The soonest instant after `wall_ms` (wall milliseconds) at which a timed text of the Members
// or Invites tab may change; the clock's next minute at the latest.
int64_t next_timed_change(const Store& s, const std::string& community, int64_t wall_ms);

}  // namespace zuna::comunidade
