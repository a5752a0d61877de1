// The voice views' small actions: the member popover (close by a press outside, mute for me,
// message, profile), the screen-share content choice, the volume sliders' on-change actions,
// the room's ambience edit and "Turn off", and the list of screens to share.
//
// Their state (the open popover and its last dismissal, the local mutes, the pending ambience
// edit) is the voice views' one per-thread record, VoiceUiState (not saved: a restart forgets
// mutes). The popover is a tile's menu: its tile, a view of its own, follows that record.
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
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/video/tiles.hpp"
#include "zuna-base/src/clock.hpp"

namespace zuna {
class Shell;
class Store;
}  // namespace zuna

namespace zuna::voice {

inline constexpr std::chrono::milliseconds kPopoverReopenGuard{300};
inline constexpr std::chrono::milliseconds kAmbienceSettle{120};

// The press-outside listener of `user`'s popover (the press goes on): closes it when it is the
// one open and records the dismissal. True when it closed.
bool dismiss_member_popover(std::string_view user, Instant now);
// The more button's click: false within 300 ms of a press outside that closed `user`'s popover,
// so the press that closed it by landing on the button does not reopen it.
bool may_open_member_popover(std::string_view user, Instant now);
// Escape: closes the open popover. True when one was open.
bool close_member_popover();

// `was_muted` is the state the popover was rendered with. Plays 11 when muting, 12 unmuting.
void toggle_member_mute(gui::App& app, const gui::WeakEntity<Core>& core, const std::string& user, bool was_muted);
// Both close the popover first.
void message_member(Shell& shell, gui::Context<Shell>& cx, const std::string& user);
void show_member_profile(Shell& shell, gui::Window& w, gui::Context<Shell>& cx, const std::string& user);
// The "Content" chips: 0 sharp text, 1 motion. Plays 3.
void set_screen_motion(Store& store, bool motion);

// Slider on-change actions (the fraction f is 0..1); each marks the prefs changed.
void set_member_volume(Store& store, const std::string& user, float f);  // gain 0..2
void set_stream_volume(Store& store, const std::string& user, float f);  // gain 0..1.5
void set_music_volume(Store& store, float f);
void set_ambience_volume(Store& store, float f);
// One ambience layer's slider: the pending edit takes `layers` with this layer at f (to the
// hundredth); nothing is sent while the user drags. `view` (the panel) renders again now.
void set_ambience_layer_volume(gui::App& app, const gui::Entity<Core>& core, const TickerTarget& view,
                               const std::string& layer, float f, std::map<std::string, float> layers);
// The room music panel's render step: sends the pending edit once it is more than 120 ms old
// and gives the mix sent. An edit made in another room is dropped.
std::optional<std::map<std::string, float>> send_settled_ambience(Store& store, Instant now);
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
