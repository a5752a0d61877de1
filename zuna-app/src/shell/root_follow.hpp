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
//   status text and latest message) and whether each overlay is open. Behind a gate (the
//   account screen, the onboarding) it also takes the gate's share (`gate_digest`: the language,
//   the imported name, the restriction, the session's notice, the sign-in code and its state,
//   the set-up form's checks, and on the onboarding's voice step a blocked microphone), and the
//   root peeks Core there too: a Core change the gate does not show renders no root. The voice
//   step's meter card is a view of its own following the levels (onboarding.cpp), so a step of
//   them never wakes the root.
// - The onboarding's voice step request is a one-shot flag a Store change raises: the watch,
//   made with the first frame (behind a gate too), takes it after each notify of Core, so it is
//   acted on even when no frame follows; it is taken nowhere else. Taking it starts the
//   Shell's media watch too: with an identity already set, nothing else would, and the meter
//   would never move.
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
// Whether the account screen or the onboarding shows, and what they take of Core then.
bool gated(const Shell& sh, const Store& s);
uint64_t gate_digest(const Shell& sh, const Core& k);

// The Shell's root watch, made on first use (with the window's first frame, gated or not).
gui::Entity<RootWatch> root_watch(Shell& sh, gui::Context<Shell>& cx);

}  // namespace zuna::shell
