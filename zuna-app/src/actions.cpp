/*
 * Connects the app's actions and keyboard shortcuts to what they do. A shortcut names an action,
 * its handler runs, and from there work takes one of two paths: window actions are deferred and
 * then look up the main Shell window, while voice actions go to the Store through the global
 * CoreHandle and the table in voice_hooks(). On both paths a missing window, core or hook makes
 * the action do nothing. bind_keys_and_actions() sets all this up and adds handlers each time it
 * runs, so it belongs in startup.
 */
#include "zuna-app/src/actions.hpp"

#include <QWindow>

#include "gui/src/keys.hpp"
#include "zuna-app/src/atualizar.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/store_update.hpp"
#include "zuna-app/src/voice/panels.hpp"

namespace zuna {

// Returns one table for the whole process by mutable reference, so a replaced entry stays replaced
// until someone puts the old one back. An entry may be empty, which is why callers test it before
// the call.
VoiceHooks& voice_hooks() {
  // The store's own actions unless a test puts others in.
  static VoiceHooks hooks{
      .toggle_mute = [](Store& s) { s.toggle_mute(); },
      .toggle_deafen = [](Store& s) { s.toggle_deafen(); },
      .stop_screen_share = [](Store& s) { s.stop_screen_share(); },
      .leave_voice = [](Store& s, bool quiet) { s.leave_voice(quiet); },
      .hang_up = [](Store& s) { s.hang_up(); },
      .find_channel = [](const Store& s, std::string_view channel) -> std::optional<std::string> {
        // The community id is returned as a string of its own, so the caller does not hold a
        // pointer into the store.
        auto found = s.find_channel(channel);
        if (!found) return std::nullopt;
        return found->first->id;
      },
  };
  return hooks;
}

// Prefers the active window, and otherwise takes the first Shell window in the app's list; a
// dialog or other window in front does not hide the main one. The pointer is not owned by the
// caller and is null when no Shell window exists.
gui::Window* main_shell_window(gui::App& app) {
  if (gui::Window* active = app.active_window(); active && active->root_is<Shell>()) return active;
  for (const auto& w : app.windows()) {
    if (w->root_is<Shell>()) return w.get();
  }
  return nullptr;
}

// Runs effect inside an update of the Shell entity, with its window and context. Without a main
// window effect is not called, and the caller is not told.
void with_main_shell(gui::App& app,
                     const std::function<void(Shell&, gui::Window&, gui::Context<Shell>&)>& effect) {
  gui::Window* w = main_shell_window(app);
  if (!w) return;
  auto shell = w->root().entity_as<Shell>();
  if (!shell) return;
  shell->update(app, [&](Shell& s, gui::Context<Shell>& cx) { effect(s, *w, cx); });
}

namespace actions {

namespace {
// False both before the core exists and while the store has no user in me.
bool has_identity(gui::App& app) {
  auto* h = app.try_global<CoreHandle>();
  return h && h->core.read(app).store->me.has_value();
}
}  // namespace

// Needs an identity, unlike open_about below, which opens the same modal on another page and works
// before sign-in.
void open_settings(gui::App& app) {
  if (!has_identity(app)) return;
  with_main_shell(app, [](Shell& s, gui::Window& w, gui::Context<Shell>& cx) {
    s.open_modal(Modal::Settings{kSettingsProfilePage}, w, cx);
  });
}

void open_about(gui::App& app) {
  with_main_shell(app, [](Shell& s, gui::Window& w, gui::Context<Shell>& cx) {
    s.open_modal(Modal::Settings{kSettingsAppPage}, w, cx);
  });
}

void toggle_switcher(gui::App& app) {
  if (!has_identity(app)) return;
  with_main_shell(app, [](Shell& s, gui::Window& w, gui::Context<Shell>& cx) {
    s.toggle_switcher(w, cx);
  });
}

// Opens or closes the chat of the voice room the user is in. From any other place it goes to the
// room's channel and opens the chat, even if it was marked open already; only inside the room does
// it flip.
void toggle_room_chat(Shell& shell, gui::Context<Shell>& cx) {
  const auto& hooks = voice_hooks();
  const Store& s = *shell.core().read(cx).store;
  if (!s.voice_room() || !hooks.find_channel) return;
  // Copied because open_chat below may change the store that the original lives in.
  const std::string room = *s.voice_room();
  auto community = hooks.find_channel(s, room);
  if (!community) return;
  const auto* here = std::get_if<place::Channel>(&s.place);
  // Worked out before open_chat, since here points into s.place.
  const bool in_room = here && here->channel == room;
  if (!in_room) shell.open_chat(place::Channel{*community, room}, cx);
  voice::set_room_chat_open(cx.app(), shell.core(), in_room ? !voice::room_chat_open() : true);
  cx.notify();
}

void toggle_room_chat(gui::App& app) {
  with_main_shell(app, [](Shell& shell, gui::Window&, gui::Context<Shell>& cx) { toggle_room_chat(shell, cx); });
}

void toggle_fullscreen(gui::App& app) {
  if (gui::Window* w = main_shell_window(app)) w->toggle_fullscreen();
}

void minimize(gui::App& app) {
  if (gui::Window* w = main_shell_window(app)) w->minimize();
}

// Switches between maximized and normal. Any state other than Maximized ends up maximized.
void zoom(gui::App& app) {
  gui::Window* w = main_shell_window(app);
  if (!w) return;
  if (w->state() == gui::WindowState::Maximized) {
    if (QWindow* q = w->qwindow()) q->showNormal();
  } else {
    w->maximize();
  }
}

}  // namespace actions

namespace {

// Registers the action type and attaches fn to it. The subscription is detached, so the handler
// stays after this function returns and nothing here can remove it.
template <class A>
void handle(gui::App& app, std::function<void(gui::App&)> fn) {
  gui::Keymap& km = gui::keymap(app);
  km.register_action<A>();
  km.on_action<A>([fn = std::move(fn)](const A&, gui::App& a) { fn(a); }).detach();
}

// Passes body to App::defer instead of running it inside the handler. It takes a plain function
// pointer, so a capturing lambda does not fit.
template <class A>
void deferred(gui::App& app, void (*body)(gui::App&)) {
  handle<A>(app, [body](gui::App& a) { a.defer(body); });
}

// On the program's Core (the app's global); nothing without one.
void with_store(gui::App& app, const std::function<void(Store&)>& fn) {
  if (auto* h = app.try_global<CoreHandle>()) shell::with_store(app, h->core, fn);
}

}  // namespace

void bind_keys_and_actions(gui::App& app) {
  handle<actions::Quit>(app, [](gui::App& a) { a.quit(); });
  handle<actions::About>(app, [](gui::App& a) {
    a.activate();
    a.defer(actions::open_about);
  });
  handle<actions::Hide>(app, [](gui::App& a) {
    bool hid = false;
    // Visibility is read before a.hide(), as afterwards it would no longer tell whether anything
    // had been on screen. If no window was visible, on_window_hidden is not called.
    for (const auto& w : a.windows()) hid = hid || w->visible();
    a.hide();
    if (hid) atualizar::on_window_hidden(a);
  });
  handle<actions::HideOthers>(app, [](gui::App& a) { a.hide_others(); });
  handle<actions::ShowAll>(app, [](gui::App& a) { a.show_all(); });
  handle<actions::Front>(app, [](gui::App& a) { a.activate(); });
  handle<actions::Settings>(app, [](gui::App& a) {
    a.activate();
    a.defer(actions::open_settings);
  });
  deferred<actions::Switcher>(app, actions::toggle_switcher);
  handle<actions::ToggleMute>(app, [](gui::App& a) {
    with_store(a, [](Store& s) {
      // Acts only with a hook present and a voice room joined, so the shortcut has no effect
      // elsewhere.
      if (const auto& f = voice_hooks().toggle_mute; f && s.voice_room()) f(s);
    });
  });
  handle<actions::ToggleDeafen>(app, [](gui::App& a) {
    with_store(a, [](Store& s) {
      if (const auto& f = voice_hooks().toggle_deafen; f && s.voice_room()) f(s);
    });
  });
  // toggle_room_chat has two overloads; the pointer type in deferred picks the one that takes
  // gui::App.
  deferred<actions::ToggleRoomChat>(app, actions::toggle_room_chat);
  handle<actions::StopShare>(app, [](gui::App& a) {
    with_store(a, [](Store& s) {
      if (const auto& f = voice_hooks().stop_screen_share; f && s.voice_room() && s.sharing_screen()) f(s);
    });
  });
  handle<actions::LeaveVoice>(app, [](gui::App& a) {
    with_store(a, [](Store& s) {
      const auto& hooks = voice_hooks();
      // A call comes first: with a call and a voice room at once, this hangs up and the room is
      // left alone until the action is used again.
      if (s.call) {
        if (hooks.hang_up) hooks.hang_up(s);
      } else if (s.voice_room()) {
        if (hooks.leave_voice) hooks.leave_voice(s, false);
      }
    });
  });
  deferred<actions::Fullscreen>(app, actions::toggle_fullscreen);
  deferred<actions::Minimize>(app, actions::minimize);
  deferred<actions::Zoom>(app, actions::zoom);
  handle<actions::OpenSite>(app, [](gui::App& a) { a.open_url(std::string(actions::kSiteUrl)); });
  handle<actions::OpenDiscord>(app, [](gui::App& a) { a.open_url(std::string(actions::kDiscordUrl)); });
  handle<actions::CheckUpdates>(app, [](gui::App& a) { atualizar::spawn_check(a); });
  handle<actions::RestartToUpdate>(app, [](gui::App& a) { atualizar::restart_action_deferred(a); });
  // Bindings refer to actions by name. Actions not listed here still have handlers but get no
  // shortcut from this table.
  gui::keymap(app).bind({{"ctrl-,", std::string(actions::Settings::name), ""},
                         {"ctrl-k", std::string(actions::Switcher::name), ""},
                         {"ctrl-shift-m", std::string(actions::ToggleMute::name), ""},
                         {"ctrl-shift-d", std::string(actions::ToggleDeafen::name), ""},
                         {"ctrl-shift-c", std::string(actions::ToggleRoomChat::name), ""},
                         {"f11", std::string(actions::Fullscreen::name), ""}});
}

}  // namespace zuna
