// The room's apps panel (what runs in the room, how to start another) and the room app stage
// (the running app: header, join screen, messages and the web view's slot). The voice room
// page places both; they read the store and `Shell::apps_ui` at each render and keep nothing.
//
// Thread contract: UI thread.
//
// Decisions:
// - Inside the room page each is a view of its own (`room_apps_stage_view`, `apps_panel_view`,
//   held by the page in `RoomAppsViews`) that reads neither Core nor the Shell tracked and
//   follows a digest of what it shows, taken after every notify of either
//   (`room_stage_digest`: the session, its opener's name and head count, joined, dismissed,
//   the page's state and failure, the attempt, the expanded flag, the join screen's preview
//   from the directory, the web view's failure; `apps_panel_digest`: the session or the ended
//   card, the expanded flag, my apps and the directory as the compact lists show them, the
//   starts in flight, whether a list is due to load). Both take the language, my id, age band
//   and sign-in, the voice room and a landed picture of the avatar cache. The video pump
//   notifies the Shell once per camera frame during a call: neither renders for it.
// - The shared builders read Core with `read`; those views draw them with the read tracker
//   off, so the digest is what they follow.
// - The panel loads its lists on render. A list whose load failed falls due ten seconds on:
//   the panel asks for a notify of the Shell then, and its digest (which holds whether a load
//   is due) renders it.
// - The web view's slot and its loading notice are a view of their own: the slot's marker
//   must paint in every frame (the host hides a view no frame reported), so that view renders
//   with each frame the window builds and the stage around it is kept. It wakes at the end of
//   the page's load grace, which nothing notifies. The stage's spinner is a view too
//   (`ui::spinner_view`).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "gui/src/window.hpp"

namespace zuna {
class Shell;
class Store;
}

namespace zuna::apps {

// 340 px wide and as tall as its parent.
gui::AnyElement AppsPanel(Shell& sh, const std::string& channel, gui::Window& w, gui::Context<Shell>& cx);
// Exactly `width` x `height`; no element (an empty one) when the room runs no app.
gui::AnyElement RoomAppsStage(Shell& sh, const std::string& channel, float width, float height, gui::Window& w,
                              gui::Context<Shell>& cx);
bool room_has_app(const Shell& sh, const std::string& channel, const gui::App& app);

// The views above as the room page holds them: made again for another room (the stage: another
// size too).
struct RoomAppsViews {
  struct Held;
  std::shared_ptr<Held> held;
};
gui::AnyElement room_apps_stage_view(RoomAppsViews& views, Shell& sh, const std::string& channel, float width,
                                     float height, gui::Context<Shell>& cx);
gui::AnyElement apps_panel_view(RoomAppsViews& views, Shell& sh, const std::string& channel, gui::Context<Shell>& cx);
// What they show of the Shell and the Store (see Decisions).
uint64_t room_stage_digest(const Shell& sh, const Store& s, const std::string& channel);
uint64_t apps_panel_digest(const Shell& sh, const Store& s, const std::string& channel);
// Renders of those views so far (tests, benches).
struct RoomAppsRenders {
  uint64_t stage = 0, panel = 0;
};
RoomAppsRenders room_apps_renders(gui::App& app);

// "só 1 pessoa" for 0 and 1, else "até N pessoas".
std::string capacity_text(uint32_t max_people, bool english);
// The ended card's reason line; empty for an unknown code.
std::string ended_reason_text(std::string_view reason, bool english);

}  // namespace zuna::apps
