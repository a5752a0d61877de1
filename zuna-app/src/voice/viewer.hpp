// ScreenShareViewer: one remote user's screen share inside the room page: the latest frame, a
// waiting spinner that turns into a retry after 6 s, the hover control bar (live badge, name,
// stream volume, picture in picture, full screen) and the always-visible stop button.
//
// Thread contract: UI thread; the page state is borrowed per step.
#pragma once

#include <functional>
#include <string>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-app/src/core.hpp"

namespace zuna::voice {

inline constexpr auto kScreenWait = std::chrono::seconds(6);
inline constexpr float kMaxStreamVolume = 1.5f;

// Sets the user's stream volume from a slider ratio (0..1 of the track): engine, prefs, notify.
void set_stream_volume(gui::App& app, const gui::Entity<Core>& core, const std::string& user, float ratio);

gui::Div live_badge(bool english);
// The shared screen of `user` drawn `width` px wide (its layer asked for); none until a frame
// arrived.
std::optional<gui::AnyElement> screen_tile(const Store& s, std::string_view user, float width);

// `picture`: the frame's picture made by the caller (a view of its own, so a new frame renders it
// alone); none: made here.
gui::Div screen_share_viewer(gui::Window& w, gui::App& app, const gui::Entity<Core>& core,
                             const std::string& user, float width, float height,
                             const std::function<gui::AnyElement()>& picture = {});

}  // namespace zuna::voice
