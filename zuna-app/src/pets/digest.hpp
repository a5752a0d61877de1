// What the pet modals (a pet's home, the egg view) show of the Shell and of this thread's view
// records, as one digest: the modal layer keeps them while it holds (Core they read tracked).
//
// Thread contract: UI thread.
//
// Decisions:
// - The moving parts are views of their own (pets.hpp): their clock is not here, and neither is
//   the ticker's `card_paints`, which only the card's own view reads.
// - The timed lines are taken at this instant (`timed_key`, `egg_timed_key`); the renders that
//   show them ask for a notify where the next one changes.
// - The pets' pictures land in the shell's image cache; each shown pet's pictures go in as the
//   cache holds them at this instant, so a failed one whose retry pause is over renders the
//   modal at the next notify, which asks for it again. Reduced motion also comes from the
//   desktop (`App::reduced_motion`), beside the Store's preference.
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

namespace zuna::pets {

std::optional<uint64_t> pets_shell_digest(const Shell& sh, const Store& st, gui::App& app);

}  // namespace zuna::pets
