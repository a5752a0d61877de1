// The application's own commands as actions ("zuna::ToggleMute"), their handlers and the six
// key bindings, and the deferred bodies that act on the main window.
//
// Thread contract: UI thread; a body that acts on a window runs after the current dispatch.
//
// Decisions:
// - `zuna::Hide` runs the hidden-window step only when it hid a visible window: with nothing
//   hidden that step would clear the window flags and could restart into an update in front
//   of the user.
// - The voice and call store actions are reached through `VoiceHooks` (the store's own unless a
//   test puts others in); the room chat panel is the voice page's (`voice::set_room_chat_open`).
#pragma once

#include <functional>
#include <string_view>

#include "gui/src/app.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/shell/shell.hpp"

namespace zuna {

namespace actions {
#define ZUNA_ACTION(Type)                                           \
  struct Type {                                                     \
    static constexpr std::string_view name = "zuna::" #Type;        \
  }
ZUNA_ACTION(Quit);
ZUNA_ACTION(About);
ZUNA_ACTION(Hide);
ZUNA_ACTION(HideOthers);
ZUNA_ACTION(ShowAll);
ZUNA_ACTION(Front);
ZUNA_ACTION(Settings);
ZUNA_ACTION(Switcher);
ZUNA_ACTION(ToggleMute);
ZUNA_ACTION(ToggleDeafen);
ZUNA_ACTION(ToggleRoomChat);
ZUNA_ACTION(StopShare);
ZUNA_ACTION(LeaveVoice);
ZUNA_ACTION(Fullscreen);
ZUNA_ACTION(Minimize);
ZUNA_ACTION(Zoom);
ZUNA_ACTION(OpenSite);
ZUNA_ACTION(OpenDiscord);
ZUNA_ACTION(CheckUpdates);
ZUNA_ACTION(RestartToUpdate);
#undef ZUNA_ACTION

inline constexpr std::string_view kSiteUrl = "https://tavrofanu.com.br";
inline constexpr std::string_view kDiscordUrl = "https://discord.gg/tavrofanu";

// Deferred bodies (each takes only the app).
void open_settings(gui::App& app);
void open_about(gui::App& app);
void toggle_switcher(gui::App& app);
void toggle_room_chat(gui::App& app);
// Ctrl+Shift+C and "Chat da sala" inside an update of the Shell: in the room's channel the
// voice page's chat panel opens or closes; elsewhere the room's channel opens with the panel.
void toggle_room_chat(Shell& shell, gui::Context<Shell>& cx);
void toggle_fullscreen(gui::App& app);
void minimize(gui::App& app);
void zoom(gui::App& app);
}  // namespace actions

// Hook points for the store's voice and call actions (store modules). Each receives the store
// inside an update of Core.
struct VoiceHooks {
  std::function<void(Store&)> toggle_mute;
  std::function<void(Store&)> toggle_deafen;
  std::function<void(Store&)> stop_screen_share;
  std::function<void(Store&, bool quiet)> leave_voice;
  std::function<void(Store&)> hang_up;
  // The community holding a channel id; none when no community the store knows has it.
  std::function<std::optional<std::string>(const Store&, std::string_view channel)> find_channel;
};
VoiceHooks& voice_hooks();

// The main window: the active one when its root is a Shell, else the first Shell window.
gui::Window* main_shell_window(gui::App& app);
// Runs `effect` inside an update of the main window's Shell; nothing without one.
void with_main_shell(gui::App& app,
                     const std::function<void(Shell&, gui::Window&, gui::Context<Shell>&)>& effect);

// Registers the twenty handlers and the six key bindings. Once per app.
void bind_keys_and_actions(gui::App& app);

}  // namespace zuna
