// The state pump: after every store change, in a fixed order, every desktop-facing effect of
// the store leaves the UI thread's model.
#include "zuna-app/src/state_pump.hpp"

#include "zuna-app/src/app_menu.hpp"
#include "zuna-app/src/atualizar.hpp"
#include "zuna-app/src/code_link/runtime_file.hpp"
#include "zuna-app/src/code_link/share.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/setup.hpp"
#include "zuna-app/src/system/bus.hpp"
#include "zuna-app/src/system/runtime_dir.hpp"
#include "zuna-core/src/store/sounds.hpp"

namespace zuna {

PumpHooks& pump_hooks() {
  static PumpHooks h;
  return h;
}

TrayState tray_state_of(const Store& s) {
  TrayState t;
  t.unread = s.total_community_unread();
  t.english = s.english;
  t.in_voice = s.voice_session.has_value() || (s.call && s.call->outgoing);
  if (const auto& v = s.voice_session) {
    t.muted = v->muted;
    t.deafened = v->deafened;
    t.screen = v->screen;
    t.camera_or_screen = v->video || v->screen;
  }
  t.update_ready = s.ready_version.has_value();
  return t;
}

std::optional<Place> place_of_chat(std::string_view key) {
  if (key.empty()) return std::nullopt;
  if (key.starts_with("dm:")) {
    if (key.size() == 3) return std::nullopt;
    return place::Dm{std::string(key.substr(3))};
  }
  const size_t slash = key.find('/');
  return place::Channel{std::string(key.substr(0, slash)), std::string(key)};
}

NoticeTarget notice_target_of(const store::NotificationRecord& n) {
  NoticeTarget t;
  const auto& a = n.action;
  if (a.kind == "chat") t.chat = place_of_chat(a.target);
  else if (a.kind == "call" && !a.target.empty()) t.chat = place::Dm{a.target};
  else if (a.kind == "room" && !a.target.empty()) t.room = a.target;
  if (n.channel && !n.channel->empty()) t.room = *n.channel;
  return t;
}

void desktop_services_step(Sistema& sys, Store& s, gui::App& app) {
  // Notices: ids run from "zuna-1"; the target table is bounded by emptying it.
  std::vector<store::NotificationRecord> notices = std::exchange(s.frames.notifications, {});
  for (auto& n : notices) {
    const std::string id = "zuna-" + std::to_string(++sys.notice_counter);
    if (sys.notice_targets.size() > kNoticeTargetsKept) sys.notice_targets.clear();
    sys.notice_targets[id] = notice_target_of(n);
    gui::DesktopNotification note{id, std::move(n.title), std::move(n.body)};
    if (const auto& post = pump_hooks().post) post(app, note);
    else (void)gui::post_notification(app, note);
  }

  const TrayState now = tray_state_of(s);
  const bool first = !sys.last_tray_state;
  if (!first && *sys.last_tray_state == now) return;
  const bool voice_changed = first || sys.last_tray_state->in_voice != now.in_voice;
  sys.last_tray_state = now;
  if (sys.tray_state) sys.tray_state->publish(now);
  if (voice_changed && now.in_voice != sys.shortcuts_active) {
    sys.shortcuts_active = now.in_voice;
    system::grab_global_hotkey(sys, now.in_voice);
  }
  if (now.camera_or_screen != sys.keep_awake) {
    sys.keep_awake = now.camera_or_screen;
    (void)system::send_bus({system::BusCmd::Inhibit{now.camera_or_screen}});
  }
}

namespace {
// Only web pages go to the browser: a file: or custom-scheme URL could run a program.
void open_web_page(gui::App& app, const std::string& url) {
  if (url.starts_with("https://") || url.starts_with("http://")) (void)app.open_url(url);
}
}  // namespace

void write_runtime_state(Core& core, gui::Context<Core>& cx) {
  gui::App& app = cx.app();
  Store& s = *core.store;
  // 1-4. Mini-app page messages and web view housekeeping.
  if (const auto& apps = pump_hooks().apps_step) apps(s, app);

  // 5. Desktop requests.
  std::deque<DesktopRequest> requests = std::exchange(s.desktop_requests, {});
  for (auto& r : requests) {
    switch (r.kind) {
      case 0:
        cx.emit(CoreEvent{std::move(r.payload)});
        break;
      case 1: {
        uint32_t n = 0;
        for (char c : r.payload) {
          if (c < '0' || c > '9') break;
          n = n > (UINT32_MAX - 9) / 10 ? UINT32_MAX : n * 10 + uint32_t(c - '0');
        }
        (void)system::send_bus({system::BusCmd::Badge{n}});
        break;
      }
      case 2:
        (void)system::send_bus({system::BusCmd::Urgent{}});
        break;
      case 3:
        open_web_page(app, r.payload);
        break;
      default:
        break;
    }
  }

  // The account, payment, project and GitHub flows queue their pages apart from the desktop
  // requests; the device sign-in page among them must open behind the account screen too.
  for (const std::string& url : std::exchange(s.account_io.open_urls, {})) open_web_page(app, url);

  // 6-7. The application menu and lobby music.
  refresh_app_menu(core, app);
  store::lobby_step(s);

  // 8. The editor bridge's runtime file.
  if (auto* bridge = app.try_global<Bridge>()) (void)code_link::runtime_file_step(*bridge, s, sistema::runtime_dir());

  // 9. A code share parked until the account was known.
  if (code_link::parked_share() && code_link::accept_parked_share(s, code_link::unix_now_ms())) cx.notify();

  // 10. Desktop services.
  if (auto* sys = app.try_global<Sistema>()) desktop_services_step(*sys, s, app);
  // The user chose to update once the call ends: it has ended.
  const bool in_voice = s.voice_session.has_value() || (s.call && s.call->outgoing);
  if (s.update_after_call && s.ready_version && !in_voice && !s.call) {
    s.update_after_call = false;
    atualizar::restart_now_deferred(app);
  }

  // 11. The voice overlay.
  if (const auto& sync = core_hooks().overlay_sync) sync(s, core.media.peers, app);
}

}  // namespace zuna
