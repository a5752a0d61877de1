// The General tab of the community settings modal: the cover and the icon with their framing
// editors, pickers and upload buttons, the name and description inputs, the accent, the default
// message alerts, the assistant switch, the sidebar tint and the cover-above-channels switch.
//
// Thread contract: UI thread.
//
// Decisions:
// - Every pick prepares a file of its own (a unique name in the data directory, written then
//   renamed), so a second pick never touches a file an upload is still reading. The store
//   removes it when its upload ends, or at once when the upload slot was taken meanwhile.
// - The cover picker is the create dialog's, on its settings tab and with the community id; its
//   choice passes the same connection gate as every settings change (offline: nothing sent,
//   the needs-a-connection notice) but sets no saved mark.
// - Icon tooltips of the characters family use the characters' names of the avatar picker.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The General tab's pickers (cleared at each opening) and the icon picker's family (1
// characters, 0 covers; kept for the life of the UI thread). One per UI thread, like the
// active framing target. The cover picker's family is the shared picker's settings tab
// (`modals::settings_cover_tab()`).
struct GeneralTabState {
  bool cover_picker_open = false, icon_picker_open = false;
  uint8_t icon_family = 1;
};
GeneralTabState& general_tab_state();
// What an opening does: both pickers closed, the cover picker on the cover's own family.
void reset_general_pickers(const store::Community* community);

// The icon picker's tiles after "ic-cover": 28 covers (family 0) or 29 characters (family 1).
std::vector<std::string> icon_choices(uint8_t family);

// The file chooser the upload buttons open (tests put their own).
images::Chooser& image_chooser();

// Asks for a picture, prepares it as the kind's JPEG in a file of its own, and hands it to the
// store's community upload. Call it from a click handler, not inside an update of the Shell.
void pick_community_image(gui::App& app, gui::WeakEntity<Shell> shell, const std::filesystem::path& data_dir,
                          std::string community, std::string kind);

// "cs-up-{kind}": inert while the community has an upload running; "Enviando…" only for the
// running kind.
gui::Div upload_photo_button(gui::WeakEntity<Shell> shell, const std::filesystem::path& data_dir,
                             const std::string& community, const std::string& kind,
                             const std::optional<std::string>& uploading, bool english);

gui::Div CommunityGeneralTab(Shell& shell, const store::Community& community, gui::Window& w, gui::Context<Shell>& cx);

}  // namespace zuna::comunidade
