// The ads modal's campaign editor: opening it for a new or a stored campaign, its column of
// sections over the Shell's draft, the handlers of its controls, the save, the creative picture,
// and the duties the modal runs on every render (placeholders, the saved id, the placed picture,
// the destination search; each follows the Store or an input, which render the kept modal).
//
// Thread contract: UI thread.
//
// Decisions:
// - `open_ad_editor` and `save_ad_draft` are free functions over the Shell rather than Shell
//   members: the draft is the Shell's (`Shell::ads_editor`), the behaviour stays with the ads views.
// - Offline, save and send for review change nothing and show the account module's
//   needs-a-connection notice; a save without id that is still unanswered holds both buttons.
// - The picture being prepared is named by the creative's key, so removing a creative meanwhile
//   never moves it to another one; each pick converts into its own file, removed once its
//   upload ends.
// - A price entry whose minimum days exceed its maximum clamps the boost's days into
//   [min, max(min, max)].
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "gui/src/text_input.hpp"
#include "zuna-app/src/images/pick.hpp"

namespace zuna {
class Shell;
namespace store {
struct AdCampaign;
}
}  // namespace zuna

namespace zuna::anuncios {

using Cx = gui::Context<Shell>;

// Fills the draft and the inputs from `campaign` (or the defaults) and shows the editor.
void open_ad_editor(Shell& shell, Cx& cx, std::optional<store::AdCampaign> campaign);
// Sends the draft as "ad:save" (and "ad:submit" with `review`).
void save_ad_draft(Shell& shell, Cx& cx, std::optional<std::string> id, bool review);
// The ads modal's per-frame duties; returns nothing drawn.
void sync_ads_modal(Shell& shell, Cx& cx);

// The framed one-line input.
gui::Div input_box(const gui::Entity<gui::TextInput>& input, bool focused);
// The address's host part as the preview names it: "https://" dropped, up to the first "/".
std::string preview_host(std::string_view url);
// The file chooser the creative pictures use: the desktop's (a test puts its own and then the one it found).
images::Chooser& ad_image_chooser();

struct AdsCampaignEditor {
  static gui::AnyElement render(Shell& shell, const std::optional<std::string>& id, gui::Window& w, Cx& cx,
                                float max_height);
  static void objective_action(Shell& s, Cx& cx, const std::string& key);
  static void dest_kind_action(Shell& s, Cx& cx, const std::string& kind);
  static void target_action(Shell& s, Cx& cx, const std::string& id, const std::string& name);
  static void placement_action(Shell& s, Cx& cx, const std::string& key, bool selected);
  static void topic_action(Shell& s, Cx& cx, const std::string& key, bool selected);
  static void country_action(Shell& s, Cx& cx, const std::string& code, bool selected);
  static void freq_cap_action(Shell& s, Cx& cx, uint32_t n);
  static void add_creative_action(Shell& s, Cx& cx);
  static void remove_creative_action(Shell& s, Cx& cx, size_t i);
  static void cta_action(Shell& s, Cx& cx, size_t i, const std::string& key);
  static void image_action(Shell& s, Cx& cx, size_t i);
  static void back_action(Shell& s, Cx& cx);
  static void save_action(Shell& s, Cx& cx, const std::optional<std::string>& id);
  static void submit_action(Shell& s, Cx& cx, const std::optional<std::string>& id);
};

}  // namespace zuna::anuncios
