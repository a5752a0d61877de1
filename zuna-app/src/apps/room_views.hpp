// The room's apps panel (what runs in the room, how to start another) and the room app stage
// (the running app: header, join screen, messages and the web view's slot). The voice room
// page places both; they read the store and `Shell::apps_ui` at each render and keep nothing.
//
// Thread contract: UI thread.
#pragma once

#include <string>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "gui/src/window.hpp"

namespace zuna {
class Shell;
}

namespace zuna::apps {

// 340 px wide and as tall as its parent.
gui::AnyElement AppsPanel(Shell& sh, const std::string& channel, gui::Window& w, gui::Context<Shell>& cx);
// Exactly `width` x `height`; no element (an empty one) when the room runs no app.
gui::AnyElement RoomAppsStage(Shell& sh, const std::string& channel, float width, float height, gui::Window& w,
                              gui::Context<Shell>& cx);
bool room_has_app(const Shell& sh, const std::string& channel, const gui::App& app);

// "só 1 pessoa" for 0 and 1, else "até N pessoas".
std::string capacity_text(uint32_t max_people, bool english);
// The ended card's reason line; empty for an unknown code.
std::string ended_reason_text(std::string_view reason, bool english);

}  // namespace zuna::apps
