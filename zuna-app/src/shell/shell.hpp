// Shell: the main window's root view. It holds the handle of Core, the one modal slot, the
// quick switcher, and the form state of the pages and dialogs that must outlive re-renders
// and modal openings; its inputs are made once, at construction, and reused. Its render
// chooses the whole-window screen (the account screen while the account is restricted, the
// onboarding without an identity, else the normal shell: banner, title bar, rail, the routed
// page and the overlay layer); the pages and the overlays come from the table in routes.hpp.
//
// Thread contract: UI thread.
//
// Decisions:
// - `Shell::create` is the constructor proper: the subscriptions need the Shell's own entity,
//   so the value is made first and filled inside its first update.
// - `Shell.chat` is the one chat view of the page column; `chat_pane` and `chat_view_for` (the
//   community page's and the conversations page's names) are one operation.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "gui/src/keys.hpp"
#include "gui/src/text_input.hpp"
#include "zuna-app/src/apps/ui_state.hpp"
#include "zuna-app/src/comunidade/ui_state.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/modals/profile_page_state.hpp"
#include "zuna-app/src/shell/controls.hpp"
#include "zuna-app/src/pages/state.hpp"
#include "zuna-app/src/shell/forms.hpp"
#include "zuna-app/src/shell/modal.hpp"
#include "zuna-app/src/shell/root_state.hpp"

namespace zuna::perfil {
struct ProfileEditorState;
}

namespace zuna::ranking {
struct Entry;
}
namespace zuna::chat {
class ChatView;
}
namespace zuna::shell {
struct Regions;
struct PageViews;
}

namespace zuna {

class Shell;

// The kinds of text-input event the Shell's listeners tell apart.
enum class InputEvent : uint8_t { change, enter, focus, blur };

// The form inputs whose reactions belong to the views that own them (account, community
// settings and wall forms).
enum class FormInput : uint8_t {
  username, account_username, birth_date, friend_username, profile_text,
  new_role, role_name, emoji_name, members_filter, channel_edit, new_category, invites,
  banner_title, banner_text, banner_target,
};

// Calls into views built elsewhere; each is optional.
struct ShellHooks {
  // The owning view's reaction to an event of one of its inputs (`index`: which of a group).
  std::function<void(Shell&, FormInput input, size_t index, InputEvent ev, gui::Context<Shell>&)> form_input;
  // Modal-opening work that other modules build.
  std::function<void(Shell&, std::string_view community, gui::App&)> prepare_community_settings;
  std::function<void(Shell&, gui::App&)> rebuild_project_inputs;
  std::function<void(gui::App&)> ensure_pets_ticker;
};

// How long a typed welcome text waits before it is saved.
inline constexpr std::chrono::milliseconds kWelcomeSaveDelay{1000};
ShellHooks& shell_hooks();

// One row of the quick switcher.
struct SwitcherItem {
  std::string id;
  std::string title;
  std::string subtitle;
  std::optional<std::string> person;
  std::optional<std::string> community;
  std::string target;
  bool voice = false;
};

// The switcher's rows for `query` over the store (what `Shell::switcher_items` reads).
std::vector<SwitcherItem> switcher_items_of(const Store& store, std::string_view query);

class Shell {
 public:
  // Only `create` fills the inputs and the subscriptions; the bare value serves tests that
  // need no form.
  explicit Shell(gui::Entity<Core> core) : core_(std::move(core)) {}
  static gui::Entity<Shell> create(gui::Entity<Core> core, gui::Window& w, gui::App& app);

  gui::AnyElement render(gui::Window& w, gui::Context<Shell>& cx);

  // Modal hosting.
  void open_modal(Modal m, gui::Window& w, gui::Context<Shell>& cx);
  void close_modal(gui::Context<Shell>& cx);
  // The settings side menu's page switch: replaces the slot without the opening work.
  void select_settings_page(uint8_t page, gui::Context<Shell>& cx);
  // The new-event form turns into the page of the event the server just confirmed.
  void follow_created_event(gui::Context<Shell>& cx);
  // The person modal for `person` (a user id).
  void open_person_profile(std::string person, gui::Window& w, gui::Context<Shell>& cx) {
    open_modal(Modal::Profile{std::move(person)}, w, cx);
  }
  // A ranking entry's profile (see `ranking::profile_key`); nothing when it has no key.
  void open_person_profile(const ranking::Entry& entry, gui::Window& w, gui::Context<Shell>& cx);

  // Update actions.
  void open_chat(Place view, gui::Context<Shell>& cx);
  void sync_media_watch(gui::Context<Shell>& cx);
  void sync_placeholders(gui::App& app);
  void submit_onboarding_name(gui::Context<Shell>& cx);

  // Quick switcher.
  std::vector<SwitcherItem> switcher_items(const gui::App& app) const;
  void move_switcher_selection(int delta, gui::App& app, gui::Context<Shell>& cx);
  void choose_switcher_row(size_t row, gui::Window& w, gui::Context<Shell>& cx);
  void close_switcher(gui::Window& w, gui::Context<Shell>& cx);
  void toggle_switcher(gui::Window& w, gui::Context<Shell>& cx);

  // The chat view pointed at a conversation key (a channel or "dm:" key), as the page's element.
  gui::AnyElement chat_pane(const std::string& conversation, gui::Window& w, gui::Context<Shell>& cx);
  gui::AnyElement chat_view_for(const std::string& channel, gui::Window& w, gui::Context<Shell>& cx) {
    return chat_pane(channel, w, cx);
  }

  const gui::Entity<Core>& core() const { return core_; }
  // The window this Shell is the root of; null for a bare Shell.
  gui::Window* window() const { return window_; }

  gui::FocusHandle focus;
  gui::Entity<chat::ChatView> chat;  // the page column's chat view (shell/chat_hosting.cpp)
  std::shared_ptr<shell::PageViews> page_views;  // the page column's views (shell/page_host.hpp)
  std::optional<Modal> modal;
  std::vector<Listener> subscriptions;

  // Onboarding.
  Input onboarding_name_input;
  uint8_t onboarding_step = 1;
  std::string avatar_choice = "char:01";
  std::string picked_picture = "cover-01";
  bool mic_test_flag = false;

  // Shared identity and community inputs.
  Input name_input;
  Input community_about_input;
  Input invite_code_input;
  Input building_input;
  Input new_channel_name_input;
  bool new_channel_voice = false;  // the new-channel kind: a voice room or a text channel
  bool display_name_editing = false;
  bool create_public = true;
  std::optional<std::string> create_upload;
  uint8_t cover_picker_section = 1;
  bool community_menu_open = false;
  // The community join message being edited and its edit counter (raised by each change; a
  // timed save runs only if no later change came).
  std::optional<Input> join_text_input;
  uint64_t join_text_edits = 0;

  // Quick switcher.
  Input switcher_input;
  uint64_t switcher_selected = 0;
  bool switcher_open = false;

  // Voice room, code share and dock.
  Input channel_status_input;
  std::optional<Input> room_chat_input;
  Input code_share_input;
  std::optional<std::string> code_share_target;
  uint64_t code_share_selected = 0;
  bool ptt_capture = false;
  bool update_prompt_open = false;  // the restart choice (leave the call for the update) is open

  uint8_t placeholder_lang = 2;
  bool media_watch = false;
  std::optional<Instant> saved_flash_at;
  // Counts the modal's openings and the settings' page and tab switches. A page fills its inputs
  // from the store once per count: a frame that keeps the modal is no new opening.
  uint64_t modal_openings = 0;
  ProfileViewState profile_view_state;
  modals::ProfilePageState profile_page;  // the settings Profile and Account pages (modals/)
  // The settings Profile page's showcase editor (perfil/editor.hpp), made on its first draw.
  std::shared_ptr<perfil::ProfileEditorState> profile_editor;

  EventForm event_form;
  ProjectForm project_form;
  WallForms wall_forms;
  AccountForms account_forms;
  CommunitySettingsForms community_settings;
  comunidade::CommunityUi community_ui;  // the community page's and settings' own state
  PollComposer poll_composer;
  AdsEditor ads_editor;
  ShellControls controls;  // the hosted pages' controls (shell/controls.hpp)
  pages::PageState pages;  // the rail pages' own state (pages/state.hpp)
  apps::AppsUi apps_ui;    // the apps views' own state (apps/ui_state.hpp)
  shell::RootState root;   // the root screens' and input handlers' own state
  // The root's regions drawn as views of their own (shell/regions.hpp), made on the first frame.
  std::shared_ptr<shell::Regions> regions;

 private:
  void init(gui::Window& w, gui::Context<Shell>& cx);
  void bind_window_listeners(gui::Window& w, gui::Context<Shell>& cx);
  gui::Div root_element(gui::Context<Shell>& cx);
  gui::AnyElement page_column(gui::Window& w, gui::Context<Shell>& cx, const Store& s);
  gui::Entity<Core> core_;
  gui::Window* window_ = nullptr;
};


}  // namespace zuna
