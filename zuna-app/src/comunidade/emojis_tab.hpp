// The Emojis tab of the community settings modal: the list (rename on the name, delete), the
// add form with its name check, count and hint, and the upload through the file chooser.
//
// Thread contract: UI thread.
//
// Decisions:
// - The upload button is busy while the community upload slot is taken (any community's
//   picture or emoji); it reads "Enviando" only for this community's emoji.
// - Rename and delete pass `mark_saved`'s gate: offline nothing is sent and no saved mark shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-app/src/images/pick.hpp"

namespace zuna {
class Shell;
namespace store {
struct Community;
}
}  // namespace zuna

namespace zuna::comunidade {

inline constexpr size_t kMaxEmojis = 30;

// The typed name trimmed and lowered when it makes a valid code (2 to 14 of a-z, 0-9, _).
std::optional<std::string> checked_emoji_name(std::string_view typed);
// The file chooser the upload button opens (tests put their own).
images::Chooser& emoji_chooser();
// Enter or blur in the rename input: ends the rename, sends a valid, changed name.
bool commit_emoji_rename(Shell& shell, gui::Context<Shell>& cx);
gui::Div CommunityEmojisTab(Shell& shell, const store::Community& community, gui::Window& w, gui::Context<Shell>& cx);

}  // namespace zuna::comunidade
