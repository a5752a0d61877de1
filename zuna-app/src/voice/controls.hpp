// The voice views' small actions: the member popover (close by a press outside, mute for me,
// message, profile), the screen-share content choice, the volume sliders' on-change actions,
// the room's ambience edit and "Turn off", and the list of screens to share.
//
// Their state (the dock card's last dismissal, the local mutes, the pending ambience edit) is
// the voice views' one per-thread record, VoiceUiState (not saved: a restart forgets mutes).
//
// Thread contract: UI thread. The per-thread state is borrowed only for one read or write and
// released before the Shell, Core or the engine is called.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/geometry.hpp"
#include "gui/src/input.hpp"
#include "zuna-base/src/clock.hpp"

namespace zuna {
class Shell;
class Store;
}  // namespace zuna

namespace zuna::voice {

inline constexpr std::chrono::milliseconds kPopoverReopenGuard{300};
inline constexpr std::chrono::milliseconds kAmbienceSettle{120};

// A press anywhere while `user`'s popover is rendered: outside `popover` (capture phase) it
// closes that popover and records the dismissal. True when it closed. The press goes on.
bool dismiss_member_popover(Shell& shell, gui::Context<Shell>& cx, std::string_view user,
                            gui::Point press, gui::Bounds popover, gui::DispatchPhase phase);
// The dock's avatar click: false within 300 ms of a press outside that closed `user`'s popover,
// so the press that closed it by landing on the avatar does not reopen it.
bool may_open_member_popover(std::string_view user, Instant now);

// `was_muted` is the state the popover was rendered with. Plays 11 when muting, 12 unmuting.
void toggle_member_mute(Shell& shell, gui::Context<Shell>& cx, const std::string& user, bool was_muted);
void message_member(Shell& shell, gui::Context<Shell>& cx, const std::string& user);
void show_member_profile(Shell& shell, gui::Window& w, gui::Context<Shell>& cx, const std::string& user);
// The "Content" chips: 0 sharp text, 1 motion. Plays 3.
void set_screen_motion(Store& store, bool motion);

// Slider on-change actions (the fraction f is 0..1); each marks the prefs changed.
void set_member_volume(Store& store, const std::string& user, float f);  // gain 0..2
void set_stream_volume(Store& store, const std::string& user, float f);  // gain 0..1.5
void set_music_volume(Store& store, float f);
void set_ambience_volume(Store& store, float f);
// One ambience layer's slider: the pending edit takes a copy of `layers` with this layer at f
// (to the hundredth); nothing is sent while the user drags. The shell renders again now and
// once the edit has settled.
void set_ambience_layer_volume(Shell& shell, gui::Context<Shell>& cx, const std::string& layer,
                               float f, const std::map<std::string, float>& layers);
// The room music panel's render step: sends the pending edit once it is more than 120 ms old.
// True when it was sent.
bool send_settled_ambience(Store& store, Instant now);
// The radio chip's "Turn off": the room's radio and every ambience layer stop for everyone.
void turn_off_room_sound(Store& store);

struct ScreenThumbnail {
  std::vector<uint8_t> pixels;  // BGRA, 4 bytes a pixel, rows packed
  uint32_t width = 0;
  uint32_t height = 0;
};
// One shareable screen or window as the listing job finds it.
struct ScreenSource {
  std::string id;
  std::string title;
  std::string app_name;
  std::optional<ScreenThumbnail> thumbnail;
  uint64_t handle = 0;  // the platform's own number; the picker does not use it
  bool window = false;
};
// One entry, "portal": the desktop's portal dialog asks which screen or window to share.
// Runs on the background executor.
std::expected<std::vector<ScreenSource>, std::string> list_screens();

}  // namespace zuna::voice

namespace zuna::settings {
// The Sound page's sliders; both mark the prefs changed.
void set_effects_volume(Store& store, float f);
void set_music_volume(Store& store, float f);
}  // namespace zuna::settings
