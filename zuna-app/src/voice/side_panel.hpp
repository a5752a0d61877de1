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
#include "zuna-app/src/voice/page.hpp"

namespace zuna::voice {

// The countdown of a focus session: "MM:SS" with minutes not folded into hours.
std::string focus_countdown(int64_t remaining_ms);

// A running session's countdown and track, read at the frame's instant: the track's fill moves
// between the countdown's steps.
gui::AnyElement focus_running_block(const Store& s, const FocusTimer& focus);

// `running_focus`: the running session's block, made by the caller (a view of its own, so the
// fill's frames render it alone); none: made here.
gui::AnyElement room_side_panel(gui::App& app, const gui::Entity<Core>& core, TickerTarget view,
                                const std::function<gui::AnyElement()>& running_focus = {});

}  // namespace zuna::voice
