#include "zuna-app/src/atualizar.hpp"

#include "gui/src/window.hpp"
#include "zuna-app/src/actions.hpp"
#include "zuna-app/src/app_menu.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/main_window.hpp"
#include "zuna-app/src/shell/shell.hpp"

namespace zuna::atualizar {

namespace {

UpdaterPort* updater_of(gui::App& app) {
  auto* g = app.try_global<UpdaterGlobal>();
  return g ? g->updater.get() : nullptr;
}

bool in_room_or_call(const Store& s) { return s.voice_room() || s.call; }

}  // namespace

bool started_hidden(const std::vector<std::string>& args) {
  for (const auto& a : args) {
    if (a == "--hidden") return true;
  }
  return false;
}

void bring_to_front(gui::App& app) {
  bool has_shell = false;
  for (const auto& w : app.windows()) has_shell = has_shell || w->root_is<Shell>();
  if (!has_shell) {
    if (auto* h = app.try_global<CoreHandle>()) open_main_window(h->core, app);
  }
  if (gui::Window* w = main_shell_window(app)) w->show();
  app.activate();
}

void on_window_hidden(gui::App& app) {
  auto* h = app.try_global<CoreHandle>();
  if (!h) return;
  h->core.update(app, [](Core& k, gui::Context<Core>& cx) {
    k.store->window_focused = false;
    k.store->window_seen = false;
    // Slot: push-to-talk release and lobby music off come with the media session and sounds.
    cx.notify();
  });
  if (updater_of(app) && update_ready(updater_of(app)->snapshot()) && restart_is_quiet(app)) {
    auto_restart(app);
  }
}

bool restart_allowed(gui::App& app) {
  auto* h = app.try_global<CoreHandle>();
  if (!h) return false;
  const Store& s = *h->core.read(app).store;
  if (in_room_or_call(s)) return false;
  // Slot: an upload in progress also holds the restart back (uploads module).
  return app.active_window() == nullptr;
}

bool restart_is_quiet(gui::App& app) { return restart_allowed(app); }

void auto_restart(gui::App& app) {
  UpdaterPort* u = updater_of(app);
  auto* h = app.try_global<CoreHandle>();
  if (!u || !h) return;
  u->mark_restart(!h->core.read(app).store->window_seen);
  app.quit();
}

void restart_now(gui::App& app) {
  UpdaterPort* u = updater_of(app);
  if (!u || !update_ready(u->snapshot())) return;
  u->mark_restart(false);
  app.quit();
}

void on_restart_action(gui::App& app) {
  UpdaterPort* u = updater_of(app);
  auto* h = app.try_global<CoreHandle>();
  if (!u || !h || !update_ready(u->snapshot())) return;
  if (!in_room_or_call(*h->core.read(app).store)) return restart_now(app);
  bring_to_front(app);
  with_main_shell(app, [](Shell& shell, gui::Window&, gui::Context<Shell>& cx) {
    shell.update_indicator = true;
    cx.notify();
  });
  app.defer([](gui::App& a) { show_restart_choice(a); });
}

void show_restart_choice(gui::App& app) {
  with_main_shell(app, [](Shell& shell, gui::Window&, gui::Context<Shell>& cx) {
    shell.confirm_update = true;
    cx.notify();
  });
}

void restart_after_call(gui::App& app) {
  auto* h = app.try_global<CoreHandle>();
  if (!h) return;
  h->core.update(app, [](Core& k, gui::Context<Core>& cx) {
    Store& s = *k.store;
    s.update_after_call = true;
    const bool en = s.english;
    s.push_toast(en ? "Update" : "Atualizar",
                 en ? "Fanu will update when you leave the call." : "A Fanu atualiza quando você sair da call.",
                 std::nullopt, 0);
    cx.notify();
  });
}

void spawn_check(gui::App& app) {
  // Slot: the updater module runs a user-requested check here and shows its state.
  if (UpdaterPort* u = updater_of(app)) apply_update_state(app, u->snapshot(), true);
}

void apply_update_state(gui::App& app, const UpdateState&, bool) {
  if (auto* h = app.try_global<CoreHandle>()) {
    h->core.update(app, [&](Core& k, gui::Context<Core>&) { refresh_app_menu(k, app); });
  }
}

}  // namespace zuna::atualizar
