/*
 * Wires the desktop services to the UI thread. Start-up hands senders of one event channel to the
 * tray and to the shortcut service in use; the channel's waker posts a drain to the UI thread,
 * where each event becomes a call on the app or the store. Commands to the session bus travel the
 * other way, through a queue of their own. The Sistema global is stored before the first drain, so
 * events are applied with it in place.
 */
#include "zuna-app/src/system/start.hpp"

#include <cstdlib>

#include "gui/src/image_decode.hpp"
#include "gui/src/notifications.hpp"
#include "zuna-app/src/atualizar.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/assets/assets.hpp"
#include "zuna-app/src/overlay/overlay_window.hpp"
#include "zuna-app/src/setup.hpp"
#include "zuna-app/src/state_pump.hpp"
#include "zuna-app/src/system/portal.hpp"
#include "zuna-app/src/system/session_bus.hpp"
#include "zuna-app/src/system/tray_service.hpp"
#include "zuna-core/src/texts/locale.hpp"

namespace zuna::system {

namespace {

constexpr uint8_t kLongNotice = 2;

// The app global keeps this alive. The waker is stored inside `rx`, so it holds the loop weakly; a
// strong reference there would form a cycle.
struct EventLoop {
  gui::WeakEntity<Core> core;
  SistemaReceiver rx;
};

void drain(gui::App& app, const std::shared_ptr<EventLoop>& loop) {
  for (auto& e : loop->rx.drain()) apply_system_event(app, loop->core, std::move(e));
  // With the channel finished there is nothing left to wake for, so the waker is dropped.
  if (loop->rx.is_finished()) loop->rx.set_waker(nullptr);
}

// "A" and "B" give "A, B"; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

}  // namespace

std::pair<std::string, std::string> conflict_notice(bool english, const std::vector<std::string>& names) {
  if (english)
    return {"Shortcut taken by another app",
            joined(names) + " belongs to another app. Use the room buttons or the Voice menu."};
  return {"Atalho em uso por outro programa",
          joined(names) + " já pertence a outro app. Use os botões da sala ou o menu Voz."};
}

void apply_system_event(gui::App& app, const gui::WeakEntity<Core>& core, SistemaEvent event) {
  using E = SistemaEvent;
  // These four act on the app and return before Core is touched, so they do not depend on the weak
  // handle.
  if (std::holds_alternative<E::ShowWindow>(event.kind)) return atualizar::bring_to_front(app);
  if (std::holds_alternative<E::Quit>(event.kind)) return app.quit();
  if (std::holds_alternative<E::CheckUpdates>(event.kind)) return atualizar::spawn_check(app);
  if (std::holds_alternative<E::RestartToUpdate>(event.kind)) return atualizar::on_restart_action(app);
  (void)core.update(app, [&](Core& k, gui::Context<Core>& cx) {
    Store& s = *k.store;
    if (std::holds_alternative<E::ToggleMute>(event.kind)) {
      s.toggle_mute();
    } else if (std::holds_alternative<E::ToggleDeafen>(event.kind)) {
      s.toggle_deafen();
    } else if (std::holds_alternative<E::StopScreenShare>(event.kind)) {
      // The event can arrive after the share has ended, for example from a menu drawn earlier.
      if (s.sharing_screen()) s.stop_screen_share();
    } else if (std::holds_alternative<E::Leave>(event.kind)) {
      // One Leave entry serves both cases; a call in progress comes before the voice room.
      if (s.call) s.hang_up();
      else s.leave_voice(false);
    } else if (const auto* c = std::get_if<E::ShortcutConflicts>(&event.kind)) {
      // The store adds no second notice while one with the same texts is listed.
      auto [title, body] = conflict_notice(s.english, c->names);
      s.push_toast(std::move(title), std::move(body), std::nullopt, kLongNotice);
    }
    cx.notify();
  });
}

void run_system_events(gui::App& app, gui::WeakEntity<Core> core, SistemaReceiver rx) {
  auto loop = std::make_shared<EventLoop>(EventLoop{std::move(core), std::move(rx)});
  gui::Poster poster = app.poster();
  // Producers can send from other threads, so the waker only posts. The weak reference is locked
  // on the UI thread, and a post that outlives the loop does nothing.
  loop->rx.set_waker([poster, weak = std::weak_ptr<EventLoop>(loop)] {
    poster.post([weak](gui::App& a) {
      if (auto l = weak.lock()) drain(a, l);
    });
  });
  app.set_global(std::shared_ptr<EventLoop>(loop));
  // Picks up events sent before the waker was set. It has to come after set_waker, or an event
  // arriving between the two would wait for the next one.
  drain(app, loop);
}

void on_notification_activated(gui::App& app, const gui::WeakEntity<Core>& core, const std::string& id) {
  // Copied out of the map, so nothing below relies on an iterator into the global. An unknown id
  // leaves it empty, and the click then only brings the window forward.
  NoticeTarget target;
  if (auto* sys = app.try_global<Sistema>()) {
    if (auto it = sys->notice_targets.find(id); it != sys->notice_targets.end()) target = it->second;
  }
  atualizar::bring_to_front(app);
  (void)core.update(app, [&](Core& k, gui::Context<Core>& cx) {
    if (target.chat) k.store->open_chat(*target.chat);
    if (target.room) k.store->join_voice(*target.room);
    cx.notify();
  });
}

QImage app_icon_image() {
  if (auto f = assets::lookup(kAppIconAsset))
    if (auto img = gui::decode_image(f->data)) return *img;
  // A missing asset or a failed decode gives a null image, which tray_icon_pixmap turns down, so
  // both icon sets come out empty.
  return {};
}

std::pair<std::vector<TrayIcon>, std::vector<TrayIcon>> tray_icon_sets(const QImage& source) {
  // `first` takes the plain icons and `second` the dotted ones, each in the order 22, 32, 64.
  std::pair<std::vector<TrayIcon>, std::vector<TrayIcon>> sets;
  for (bool dot : {false, true})
    for (int n : {22, 32, 64})
      if (auto icon = tray_icon_pixmap(source, n, dot)) (dot ? sets.second : sets.first).push_back(std::move(*icon));
  return sets;
}

void system_start(gui::App& app, gui::WeakEntity<Core> core, const std::filesystem::path& data_dir,
                  Receiver<BusCmd> bus_commands) {
  // The voice overlay follows every media poll and state pump.
  core_hooks().overlay_sync = overlay::sync;
  auto [tx, rx] = channel<SistemaEvent>();
  spawn_session_bus_task(std::move(bus_commands));

  TrayState first;
  // If Core is already gone, the tray starts from the default state.
  if (auto k = core.upgrade()) first = tray_state_of(*k->read(app).store);
  auto slot = std::make_shared<TrayStateSlot>();
  slot->value = first;
  gui::Poster poster = app.poster();
  spawn_tray_task({first, {}, {}, tx, slot,
                   [poster](bool on) {
                     // The flag belongs to a UI-thread global, so the tray's report is posted
                     // there; it is dropped when no such global exists.
                     poster.post([on](gui::App& a) {
                       if (auto* sys = a.try_global<Sistema>()) sys->tray_present = on;
                     });
                   },
                   {}, [] { return tray_icon_sets(app_icon_image()); }});

  Sistema s = make_sistema(data_dir);
  s.events = tx;
  s.tray_state = std::move(slot);
  // Wayland fills only portal_commands and X11 only hotkeys. With no display variable at all both
  // stay empty, and switching the shortcuts has no effect.
  if (is_wayland_session()) {
    auto [portal_tx, portal_rx] = channel<bool>();
    s.portal_commands = std::move(portal_tx);
    spawn_portal_task(tx, std::move(portal_rx), !locale::system_prefers_english());
  } else if (const char* display = std::getenv("DISPLAY")) {
    // The first switch-on's connection and keyboard map round trips never wait on the UI thread.
    HotkeyOpenPlaces places;
    if (auto* rt = app.try_global<Rt>(); rt && rt->runtime)
      places.blocking = [runtime = std::weak_ptr<Runtime>(rt->runtime)](std::function<void()> job) {
        if (auto r = runtime.lock()) r->post_blocking(std::move(job));
      };
    places.to_ui = [poster](std::function<void()> fn) { poster.post([fn = std::move(fn)](gui::App&) { fn(); }); };
    s.hotkeys = x11_hotkeys_on_first_grab(display, tx, std::move(places));
  }
  // Stored only once its fields are filled in, because later changes to the local `s` would not
  // reach the global.
  app.set_global(std::move(s));
  run_system_events(app, core, std::move(rx));
  gui::on_notification_clicked(app, [core](gui::App& a, const std::string& id) { on_notification_activated(a, core, id); });
}

}  // namespace zuna::system
