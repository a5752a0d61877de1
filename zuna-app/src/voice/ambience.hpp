// The room's ambience mix in the music panel: the five layer sliders, the local edit buffer that
// lets a drag run smoothly while the room gets one message once the sliders rest, and the
// slider and row the panel's other controls share.
//
// Decisions:
// - A pending mix keeps the room it was edited in; a flush after a room switch drops it rather
//   than writing it over the new room's mix.
//
// Thread contract: UI thread.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "gui/src/element.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/video/tiles.hpp"

namespace zuna::voice {

using AmbienceMix = std::map<std::string, float>;
inline constexpr auto kAmbienceRedraw = std::chrono::milliseconds(140);

// The current voice room's mix as its state object gives it; empty without a room or state.
AmbienceMix room_ambience_mix(const Store& s);
// Two decimals, halves away from zero.
float round_volume(float v);

// Chooses the mix one render shows: a due pending mix, sent to its room
// (`send_settled_ambience`); else the pending one while it is fresh (and asks for a redraw after
// 140 ms); else the room's.
AmbienceMix ambience_shown_mix(gui::App& app, const gui::Entity<Core>& core, const TickerTarget& view);

// A 20 px slider; the setter gets values within 0..1.
gui::Div panel_slider(std::string id, float value, std::function<void(gui::App&, float)> setter);
gui::Div panel_row(std::string label, gui::AnyElement control);
// The five layer rows of the ambience section.
gui::Div ambience_rows(gui::App& app, const gui::Entity<Core>& core, TickerTarget view);

}  // namespace zuna::voice
