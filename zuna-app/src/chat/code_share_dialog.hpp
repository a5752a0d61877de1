// The dialog for a share handed over by the code editor: the message that goes with it, one
// destination (a recent direct conversation or a text channel) and send or discard. Drawn by
// the overlay layer while a share is pending.
//
// Thread contract: UI thread.
//
// Decisions:
// - A click on the backdrop keeps the dialog: a stray click must not discard a share.
// - A chosen destination that is no longer listed counts as none (send disabled), so the
//   share is never sent somewhere the user can no longer see.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-core/src/apps/state.hpp"

namespace zuna {
class Shell;
class Store;
}  // namespace zuna

namespace zuna::chat {

struct ShareDest {
  std::string id;
  std::string label;
  bool direct = false;
  friend bool operator==(const ShareDest&, const ShareDest&) = default;
};

// The first message of a share: its trimmed text (else its trimmed title), with its link on
// a line of its own when the text does not hold it already.
std::string code_share_text(const apps::CodeShare& share);
// The 12 newest direct conversations, then every text channel of my communities.
std::vector<ShareDest> share_destinations(const Store& s);
std::optional<gui::AnyElement> CodeShareDialog(Shell& sh, gui::Window& w, gui::Context<Shell>& cx);
// The dialog's close button, Cancel and Escape: the pending share is dropped (its
// picture file deleted) inside a Core update.
void dismiss_code_share(Shell& sh, gui::App& app);

}  // namespace zuna::chat
