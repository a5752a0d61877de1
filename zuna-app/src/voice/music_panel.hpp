// The room music panel of the side panel's radio tab: the four tracks of the room radio (who
// put one on), the ambience mix, and the three personal settings (music and ambience volume,
// ducking) that only change this computer's playback.
//
// Thread contract: UI thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "gui/src/element.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/video/tiles.hpp"

namespace zuna::voice {

// The track that plays in the current room (none when "playing" is false or "track" is not a
// string) and who put it on (a display name; none without a string "by").
struct RadioState {
  std::optional<std::string> track;
  std::optional<std::string> by;
};
RadioState room_radio_state(const Store& s);

// A track row's caption: "<name> colocou <title>" on the playing row when who put it on is
// known, else the track's subtitle.
std::string track_caption(std::string_view key, const RadioState& radio, bool english);

// The ducking switch: the value it was drawn with, negated.
void toggle_duck(Store& store, bool shown);

gui::Div room_music_panel(gui::App& app, const gui::Entity<Core>& core, TickerTarget view);

}  // namespace zuna::voice
