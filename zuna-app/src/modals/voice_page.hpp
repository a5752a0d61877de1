// The Voice page of the settings modal and its device picker: microphone, speaker and camera
// choices, the live level meter and microphone test, noise removal, the input mode with the
// talk key, echo cancellation, direct calls, camera mirroring and the voice overlay.
//
// Thread contract: UI thread.
//
// Decisions:
// - Devices and cameras are listed on the background pool, never on the UI thread: on the
//   first render of the page and again when the last listing is 3 s old, into a per-thread
//   cache. Until the first answer the pickers offer only the system default.
// - At most one picker is open per UI thread; a mouse-down outside the open list closes it,
//   and a click within 120 ms of that close does not reopen it (the click that follows the
//   closing press).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/src/element.hpp"
#include "zuna-app/src/shell/shell.hpp"

namespace zuna::audio {
class MediaEngine;
}

namespace zuna::modals {

// round(20 x level clamped to 0..1), halves away from zero.
int lit_bars(float level);
// "bl" 0, "br" 1, "tl" 2, "tr" 3; anything else 0.
size_t corner_index(std::string_view corner);
inline constexpr std::string_view kCorners[] = {"bl", "br", "tl", "tr"};
// The overlay section is hidden when WAYLAND_DISPLAY holds a non-empty value.
bool overlay_section_shown(const char* wayland_display);
// The talk-key button's label.
std::string ptt_key_label(std::string_view key, bool capturing, bool english);
// The meter's hint; none while active with a level of 0.02 or more.
std::optional<std::string> meter_hint(bool active, float level, bool english);

// --- device picker ---
using PickerOption = std::pair<std::string, std::string>;  // value, label
enum class PickerKind : uint8_t { input = 0, output = 1, camera = 2 };
struct PickerState {
  std::optional<std::string> open;
  std::optional<Instant> last_outside_close;
};
PickerState& picker_state();
void close_device_picker();
// The toggle of a click on the closed field, with `is_open` as rendered.
void toggle_picker(std::string_view id, bool is_open, Instant now);
// The index (1-based over the options; 0 the system default) of the chosen entry; none when the
// stored value matches no option.
std::optional<size_t> chosen_entry(const std::vector<PickerOption>& options, const std::optional<std::string>& selected);
// Applies a pick (none: the system default) on the store.
void choose_device(Store& s, PickerKind kind, std::optional<std::string> value);

// The labelled closed field "sel-" + id.
gui::Div DevicePicker(const gui::Entity<Core>& core, std::string id, std::string label,
                      const std::vector<PickerOption>& options, const std::optional<std::string>& selected,
                      PickerKind kind, const gui::WeakEntity<Shell>& shell, bool english);
// The open list "pop-" + id (absolute; the page places it under its field); none when closed.
std::optional<gui::Div> picker_list(const gui::Entity<Core>& core, const std::string& id,
                                    const std::vector<PickerOption>& options, const std::optional<std::string>& selected,
                                    PickerKind kind, const gui::WeakEntity<Shell>& shell, bool english);

// --- device lists ---
struct DeviceLists {
  std::vector<std::string> inputs, outputs;
  std::vector<PickerOption> cameras;
  std::optional<Instant> listed_at;
  bool listing = false;
  uint64_t listings = 0;  // answers received (tests)
};
DeviceLists& device_lists();
// Starts a listing on the background pool when none runs and the last one is 3 s old or more
// (or the clock ran backwards); true when one started.
bool refresh_device_lists(gui::App& app, const Store& s);
// Whether the lists are due to be asked for again at `now` (none asked yet, 3 s on, or the
// clock ran backwards); the settings modal's digest takes it, so the kept Voice page relists.
bool device_relist_due(Instant now);
// What lists the devices, on the background pool: the sound inputs and outputs the store's
// engine finds, and the cameras. The table starts with the machine's own readers
// (`device_readers`); a test may replace one and puts back what it found.
struct DeviceSource {
  std::function<std::pair<std::vector<std::string>, std::vector<std::string>>(const audio::MediaEngine&)> audio;
  std::function<std::vector<PickerOption>()> cameras;
};
DeviceSource device_readers();
DeviceSource& device_source();

// --- actions (on the store; the caller notifies Core) ---
void toggle_mic_test(Store& s, bool shown);
void toggle_noise(Store& s);
void toggle_noise_max(Store& s, bool shown);
void choose_input_mode(Store& s, bool push_to_talk);
void toggle_echo(Store& s, bool shown);
void toggle_direct_calls(Store& s, bool shown);
void toggle_mirror(Store& s, bool shown);
void toggle_overlay(Store& s, bool shown);
void choose_overlay_corner(Store& s, size_t index);
void choose_overlay_who(Store& s, bool speakers_only);

gui::AnyElement VoiceInputSettings(Shell& shell, gui::Window& w, gui::Context<Shell>& cx);

}  // namespace zuna::modals
