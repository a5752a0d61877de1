// Shell: the main window's root view. This is the start-up placeholder: it holds the handles
// and the overlay slots the actions use and draws the place and the connection state only.
// The shell root and shell overlays work replace its render and complete its operations.
//
// Thread contract: UI thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "gui/src/keys.hpp"
#include "gui/src/text_input.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/shell/controls.hpp"

namespace zuna::ranking {
struct Entry;
}

namespace zuna {

// The modal kinds the Shell can host; the settings modal opens at a page (0 Profile, 6 App).
enum class ModalKind : uint8_t { settings, profile, community, event, upload, confirm };
struct Modal {
  ModalKind kind = ModalKind::settings;
  uint8_t page = 0;
  bool operator==(const Modal&) const = default;
};

inline constexpr uint8_t kSettingsProfilePage = 0;
inline constexpr uint8_t kSettingsAppPage = 6;

class Shell {
 public:
  Shell(gui::Entity<Core> core) : core_(std::move(core)) {}  // NOLINT

  gui::AnyElement render(gui::Window& w, gui::Context<Shell>& cx);

  // Slot-and-flag forms; the shell overlays work draws them.
  void open_modal(Modal m) { modal = m; }
  void close_modal() { modal.reset(); }
  // The person modal for `person` (a user id).
  void open_person_profile(std::string person) {
    profile_person = std::move(person);
    open_modal({ModalKind::profile});
  }
  // A ranking entry's profile (see `ranking::profile_key`); nothing when it has no key.
  void open_person_profile(const ranking::Entry& entry, const Store& store);
  void toggle_switcher() {
    switcher_open = !switcher_open;
    switcher_query.clear();
  }
  // Makes `chat` (a channel id or "dm:" chat id) the store's current place.
  void open_chat(Store& store, std::string_view community, std::string_view channel);

  const gui::Entity<Core>& core() const { return core_; }

  std::optional<Modal> modal;
  std::string profile_person;  // whose profile the person modal shows
  // The community join message being edited and its edit counter (raised by each change; a
  // timed save runs only if no later change came).
  std::optional<gui::Entity<gui::TextInput>> join_text_input;
  uint64_t join_text_edits = 0;
  // The community settings' new-channel form: the community it is open for, its name field and
  // kind (a voice room or a text channel).
  std::string modal_community;
  std::optional<gui::Entity<gui::TextInput>> new_channel_name;
  bool new_channel_voice = false;
  // The stock avatar picked in the avatar chooser ("avatar:N" / "char:N"), none before a pick.
  std::optional<std::string> avatar_choice;
  bool switcher_open = false;
  std::string switcher_query;
  bool room_chat_open = false;
  bool update_prompt_open = false;  // the restart choice (leave the call for the update) is open
  gui::FocusHandle focus;
  gui::FocusHandle switcher_focus;
  ShellControls controls;  // the hosted pages' controls (shell/controls.hpp)

 private:
  gui::Div render_placeholder(gui::Window& w, gui::Context<Shell>& cx);
  gui::Entity<Core> core_;
};

// What the placeholder writes about the connection.
std::string connection_label(const Store& s);

}  // namespace zuna
