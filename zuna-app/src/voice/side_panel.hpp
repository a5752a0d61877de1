// RoomSidePanel: the 340 px panel at the room's right edge with three tabs, chosen from the
// control bar's "more" popover: the soundboard (eight sounds everyone in the room hears), the
// room radio (its ambience rows) and the shared focus session (presets, or the countdown with
// "End session").
//
// Thread contract: UI thread; VoiceUiState is borrowed per step.
#pragma once

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/video/tiles.hpp"

namespace zuna::voice {

// The countdown of a focus session: "MM:SS" with minutes not folded into hours.
std::string focus_countdown(int64_t remaining_ms);

gui::AnyElement room_side_panel(gui::App& app, const gui::Entity<Core>& core, TickerTarget view);

}  // namespace zuna::voice
