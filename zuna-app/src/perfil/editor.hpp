// The showcase editor of the settings Profile page: intro, one link per network, the
// communities switch and chips, the public page switch, and the highlight editor. No save
// button: each field goes to the server on its own, as a partial "profile:showcase", when the
// user commits it; the server's reply updates the cached profile card, which the editor reads
// back without overwriting a field being typed in.
//
// Thread contract: UI thread.
//
// Decisions:
// - The editor state belongs to the shell (made on the first draw, kept for the shell's life),
//   so text typed and not yet committed survives closing the settings modal, and it goes with
//   the app that owns its inputs.
// - The highlight draft is reset from the saved highlight only when the saved highlight's
//   signature changes, so a re-render never undoes an edit in progress.
// - A freshly uploaded highlight cover is copied into the draft once, when it arrives; a stock
//   tile picked afterwards stays picked.
// - Offline, a community chip changes nothing (the flip would not reach the server) and shows
//   the needs-a-connection notice.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/src/element.hpp"
#include "zuna-app/src/images/pick.hpp"
#include "zuna-app/src/shell/shell.hpp"

namespace zuna::store {
struct ProfileCard;
struct HighlightCard;
}  // namespace zuna::store

namespace zuna::perfil {

inline constexpr std::array<std::string_view, 8> kLinkKeys = {"instagram", "tiktok", "youtube", "x",
                                                              "twitch",    "github", "linkedin", "website"};
// Stock covers of a link highlight, in display order.
inline constexpr std::array<std::string_view, 12> kHighlightCovers = {
    "cover-01", "cover-02", "cover-04", "cover-05",     "cover-06",      "cover-08",
    "cover-09", "cover-12", "earth-sp-night", "room-milkyway", "orbit", "lencois"};

// The highlight under edit; each field empty when unset.
struct HighlightEdit {
  std::string kind, ref, cta, cover;
  bool operator==(const HighlightEdit&) const = default;
};

struct ProfileEditorState {
  Input intro;
  std::vector<std::pair<std::string, Input>> links;
  Input hl_title, hl_text, hl_url;
  std::vector<Listener> listeners;
  // The last server value seen per field key ("intro", link keys, "hl_title", "hl_text",
  // "hl_url", "hl_sig").
  std::map<std::string, std::string> seen;
  HighlightEdit highlight;
  // The uploaded highlight cover already copied into the draft.
  std::optional<std::string> taken_cover;
};

// The server value of every seen key for `card`.
std::map<std::string, std::string> server_values(const store::ProfileCard& card);
// "file:" and exactly 32 hexadecimal digits.
bool is_uploaded_cover(std::string_view ref);
// The draft's cta, "learn" when empty.
std::string effective_cta(const HighlightEdit& h);
// Kind keys offered, in order ("" for none).
std::vector<std::string> kind_options(bool has_projects, const HighlightEdit& h);
std::vector<std::string> cta_options(bool minor, const HighlightEdit& h);
// Whether the draft can be saved with these texts.
bool can_save_highlight(const HighlightEdit& h, std::string_view title, std::string_view url);
// The "profile:showcase" body of a save (keys in the order the server expects).
boost::json::object highlight_message(const HighlightEdit& h, const std::string& title, const std::string& url,
                                      const std::string& text);

// The field commits: each sends at most one "profile:showcase".
void save_intro(Shell& shell, gui::Context<Shell>& cx);
void save_link(Shell& shell, std::string_view key, gui::Context<Shell>& cx);
void toggle_public_page(Shell& shell, bool google, gui::Context<Shell>& cx);
void toggle_showcase_communities(Shell& shell, bool shown, gui::Context<Shell>& cx);
void toggle_community_hidden(Shell& shell, const std::string& id, gui::Context<Shell>& cx);

// The highlight editor's handlers.
void pick_highlight_kind(Shell& shell, const std::string& kind, gui::Context<Shell>& cx);
void pick_highlight_cta(Shell& shell, const std::string& cta, gui::Context<Shell>& cx);
void pick_highlight_item(Shell& shell, const std::string& id, gui::Context<Shell>& cx);
void pick_highlight_cover(Shell& shell, const std::string& cover, gui::Context<Shell>& cx);
void save_highlight(Shell& shell, gui::Context<Shell>& cx);
void remove_highlight(Shell& shell, gui::Context<Shell>& cx);

// "pcu-" + key: picks a picture and uploads it as a profile cover ("banner") or a highlight
// cover ("hlcover"); while any cover upload runs, "Enviando..." at 0.6 opacity, no handler.
gui::Div photo_upload_button(Shell& shell, std::string key, gui::Context<Shell>& cx);
// The cover button's click for `key` ("banner" or "hlcover"): a prepared file of its own in the
// data folder, then `cover_task` with the page's chooser.
void pick_cover(gui::App& app, gui::WeakEntity<Shell> shell, std::string key);
// The file dialog, the 1600 x 900 JPEG made off the UI thread, then the store's cover upload; a
// file that cannot be read as a picture shows the profile cover notice instead, and a dismissed
// dialog does nothing.
void cover_task(gui::App& app, gui::WeakEntity<Shell> shell, std::string key, std::filesystem::path prepared,
                images::Chooser choose);
// A grey label over a boxed input.
gui::Div labeled_field(std::string label, const Input& input, bool focused);

// The editor state, made on the first call (and again for a new shell).
ProfileEditorState& editor_state(Shell& shell, gui::Context<Shell>& cx);
// The card's editing blocks; none before the own profile card is cached or while signed out.
std::optional<gui::AnyElement> ProfileEditor(Shell& shell, gui::Window& w, gui::Context<Shell>& cx);
std::optional<gui::AnyElement> HighlightEditor(Shell& shell, const store::ProfileCard& card, bool minor,
                                               gui::Window& w, gui::Context<Shell>& cx);

}  // namespace zuna::perfil
