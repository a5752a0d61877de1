// The root's share of the Store: the root render peeks Core and is woken by a small watch that
// follows a digest of what the root itself takes of the Store, so a change no page, region or
// overlay shows builds no frame.
//
// Thread contract: UI thread.
//
// Decisions:
// - The watch is an entity of its own that only the root reads: a move of the root's digest
//   renders the root alone, and the views that read the Shell are not notified by it.
// - The digest covers the root's own reads: the gates (the account's restriction, whether the
//   onboarding shows), the place, the language, the gateway's address, the verification banner,
//   the rail's community ids (the corner masks), the requests the root serves (a view request,
//   the apps directory's, the pet prompt), the voice room the room chat input follows (its
//   status text and latest message) and whether each overlay is open. Behind a gate the root
//   reads Core tracked as before.
// - The onboarding's voice step request is a one-shot flag a Store change raises: the watch
//   takes it after each notify of Core, so it is acted on even when no frame follows.
#pragma once

#include <cstdint>
#include <optional>

#include "gui/src/app.hpp"
#include "zuna-app/src/core.hpp"

namespace zuna {
class Shell;
}

namespace zuna::shell {

class RootWatch {
 public:
  static gui::Entity<RootWatch> create(gui::Entity<Shell> shell, gui::Entity<Core> core, gui::App& app);
  // Notifies of Core so far, and those that moved the root's digest (tests).
  uint64_t core_notifies = 0, moves = 0;

 private:
  gui::WeakEntity<Shell> shell_;
  gui::WeakEntity<Core> core_;
  std::optional<uint64_t> last_;
  uint64_t core_calls_ = 0;  // Core's notifies as counted at the last look (media_steps.hpp)
  gui::Subscription on_core_;
};

// What the root's own render takes of the Store (exposed for tests).
uint64_t root_digest(const Shell& sh, const Store& s);

// The Shell's root watch, made on first use (on the first frame past the gates).
gui::Entity<RootWatch> root_watch(Shell& sh, gui::Context<Shell>& cx);

}  // namespace zuna::shell
