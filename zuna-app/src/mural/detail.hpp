// What the wall's views share among themselves: the click binding to the Shell and the store
// call inside an update of Core.
//
// Thread contract: UI thread.
#pragma once

#include <utility>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/shell/controls.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/store_update.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::mural::detail {

using shell::with_store;

// A click bound to the Shell through a weak handle: nothing when the Shell is gone.
template <class F>
gui::ClickHandler on_shell(gui::WeakEntity<Shell> weak, F f) {
  return [weak, f = std::move(f)](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
    w.stop_propagation();
    weak.update(app, [&](Shell& sh, gui::Context<Shell>& cx) { f(sh, w, cx); });
  };
}

// The store's voice-room head count: the presence list when held, else the counts map.
size_t room_people_count(const Store& s, std::string_view room);
// Ready to send: the gateway is ready and a link exists.
bool online(const Store& s);
// The display name of a channel in the language.
std::string channel_label(const store::Channel& ch, bool english);
// Sets an input's text (the program's own write: no change event).
void set_input_text(const gui::Entity<gui::TextInput>& in, const std::string& text, gui::App& app);
void set_placeholder(const gui::Entity<gui::TextInput>& in, const std::string& text, gui::App& app);
// Joins a community voice room: opens it, joins the call, and refreshes the media watch.
void join_room(Shell& sh, gui::Context<Shell>& cx, const std::string& community, const std::string& room);

}  // namespace zuna::mural::detail
