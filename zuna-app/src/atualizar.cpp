/*
 * Brings the updater's state into the store and decides when the program may restart to use a
 * version that is ready. A check runs on the runtime and posts its result back to
 * `apply_update_state`, which keeps `ready_version` and tells the user. A restart is a mark left
 * on the updater followed by quitting the app. It comes from the user's action, which asks first
 * during a room or call, or from the window being hidden while nothing would be lost. The idle
 * time reported to the store is handled here too.
 */
#include "zuna-app/src/atualizar.hpp"

#include <cmath>
#include <limits>

#include "gui/src/window.hpp"
#include "zuna-app/src/actions.hpp"
#include "zuna-app/src/app_menu.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/entry.hpp"
#include "zuna-app/src/main_window.hpp"
#include "zuna-app/src/setup.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-base/src/log.hpp"
#include "zuna-base/src/runtime.hpp"
#include "zuna-core/src/store/conta_marks.hpp"
#include "zuna-core/src/texts/unicode.hpp"
#include "zuna-update/src/update.hpp"

namespace zuna::atualizar {

namespace {

using Self = update::UpdateState;

// Null when the global was not set or holds no updater, so callers check the result before use.
UpdaterPort* updater_of(gui::App& app) {
  auto* g = app.try_global<UpdaterGlobal>();
  return g ? g->updater.get() : nullptr;
}

bool in_room_or_call(const Store& s) { return s.voice_room() || s.call; }

bool blank(std::string_view text) { return texts::trim_white_space(text).empty(); }

}  // namespace

// ---- the port ----

UpdateState app_state(const update::UpdateState& s) {
  // The last branch reads `v.message`, so a new updater state without that field fails to compile
  // here instead of passing for a failure.
  return std::visit(
      [](const auto& v) -> UpdateState {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Self::Idle>) return update::Idle{};
        else if constexpr (std::is_same_v<T, Self::Checking>) return update::Checking{};
        else if constexpr (std::is_same_v<T, Self::UpToDate>) return update::UpToDate{};
        else if constexpr (std::is_same_v<T, Self::Downloading>) return update::Downloading{v.version};
        else if constexpr (std::is_same_v<T, Self::Ready>) return update::Ready{v.version};
        else if constexpr (std::is_same_v<T, Self::PackageManaged>) {
          // A manager other than Deb and Pacman becomes Other.
          const auto m = v.manager == update::PackageManager::Deb      ? update::Manager::Deb
                         : v.manager == update::PackageManager::Pacman ? update::Manager::Pacman
                                                                       : update::Manager::Other;
          return update::PackageManaged{v.version, m};
        } else if constexpr (std::is_same_v<T, Self::NotWritable>) return update::Manual{v.version};
        else if constexpr (std::is_same_v<T, Self::Disabled>) return update::Disabled{};
        else return update::Failed{v.message};
      },
      s.v);
}

texts::UpdateStatus status_of(const UpdateState& s) {
  using K = texts::UpdateStatus::Kind;
  using M = texts::UpdateStatus::Manager;
  // The failure's message is dropped here: the notice texts get just the kind. Unlike in
  // `app_state`, a new state left out of this chain would silently count as Failed.
  return std::visit(
      [](const auto& v) -> texts::UpdateStatus {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, update::Disabled>) return {K::Disabled};
        else if constexpr (std::is_same_v<T, update::Idle>) return {K::Idle};
        else if constexpr (std::is_same_v<T, update::Checking>) return {K::Checking};
        else if constexpr (std::is_same_v<T, update::UpToDate>) return {K::UpToDate};
        else if constexpr (std::is_same_v<T, update::Downloading>) return {K::Downloading, v.version};
        else if constexpr (std::is_same_v<T, update::Ready>) return {K::Ready, v.version};
        else if constexpr (std::is_same_v<T, update::PackageManaged>) {
          const M m = v.manager == update::Manager::Deb      ? M::Deb
                      : v.manager == update::Manager::Pacman ? M::Pacman
                                                             : M::Other;
          return {K::PackageManaged, v.version, m};
        } else if constexpr (std::is_same_v<T, update::Manual>) return {K::NotWritable, v.version};
        else return {K::Failed};
      },
      s);
}

UpdateState LiveUpdater::snapshot() const { return app_state(Self::snapshot(*updater_)); }

boost::asio::awaitable<UpdateState> LiveUpdater::check(Runtime& rt) {
  // A copy kept in the coroutine's frame, so the updater stays held across the wait.
  auto u = updater_;
  auto checked = update::run_check(rt, u);
  Self state = co_await std::move(checked);
  co_return app_state(state);
}

// An empty result means success; otherwise it is the full error text.
std::optional<std::string> LiveUpdater::apply() {
  auto r = update::apply(*updater_);
  if (r) return std::nullopt;
  return r.error().full();
}

// This just records the wish; the callers quit the app afterwards. `hidden` asks for the next run
// to start without showing its window.
void LiveUpdater::mark_restart(bool hidden) {
  if (hidden) updater_->restart_hidden = true;
  updater_->restart_requested = true;
}

// ---- the app side ----

bool composer_blank(const ComposerContent& c) {
  // White space alone does not count as content, but one attachment does, and so does any entry of
  // `saved` with text in it. This is what keeps an automatic restart from discarding unsent
  // writing.
  if (c.attachments > 0 || !blank(c.text)) return false;
  for (const auto& s : c.saved) {
    if (!blank(s)) return false;
  }
  return true;
}

// The argument must match exactly and may stand at any position.
bool started_hidden(const std::vector<std::string>& args) {
  for (const auto& a : args) {
    if (a == "--hidden") return true;
  }
  return false;
}

// Uses the first window whose root is a Shell, showing it before activating it because it may be
// hidden. With no such window a new one is opened from the core; with no core either, just the app
// is activated.
void bring_to_front(gui::App& app) {
  gui::Window* shell = nullptr;
  for (const auto& w : app.windows()) {
    if (w->root_is<Shell>()) {
      shell = w.get();
      break;
    }
  }
  if (shell) {
    shell->show();
    shell->activate();
  } else if (auto* h = app.try_global<CoreHandle>()) {
    open_main_window(h->core, app);
  }
  app.activate();
}

void clear_window_state(Store& s) {
  s.window_focused = false;
  s.window_seen = false;
  s.account_io.shell_active = false;
  // 1: push-to-talk on with the key let go, so the microphone gate stays shut.
  if (s.prefs.push_to_talk) s.engine().shared()->ptt_state = 1;
  if (s.lobby) s.lobby->set_enabled(false);
}

// The store is cleared first because the steps after it read those flags: `restart_is_quiet`
// refuses while `window_focused` is set, and `auto_restart` takes `window_seen` to choose a hidden
// restart. In the other order, hiding the window could miss the restart or bring the window back.
void on_window_hidden(gui::App& app) {
  if (auto* h = app.try_global<CoreHandle>()) {
    h->core.update(app, [](Core& k, gui::Context<Core>& cx) {
      clear_window_state(*k.store);
      cx.notify();
    });
  }
  UpdaterPort* u = updater_of(app);
  if (u && update_ready(u->snapshot()) && restart_is_quiet(app)) auto_restart(app);
}

// Each test is a reason to refuse: a room or call, an upload under way, something still in
// `pending`, a focused window, or a composer with content. Without a core nothing can be checked,
// so the answer is no.
bool restart_is_quiet(gui::App& app) {
  auto* h = app.try_global<CoreHandle>();
  if (!h) return false;
  const Store& s = *h->core.read(app).store;
  if (in_room_or_call(s)) return false;
  if (!s.frames.uploads_awaiting.empty() || !s.uploads.transfers.empty() || s.uploads.avatar_busy) return false;
  if (!s.pending.empty()) return false;
  if (s.window_focused) return false;
  for (const auto& c : main_window_composers(app)) {
    if (!composer_blank(c)) return false;
  }
  return true;
}

void auto_restart(gui::App& app) {
  UpdaterPort* u = updater_of(app);
  if (!u || !update_ready(u->snapshot())) return;
  auto* h = app.try_global<CoreHandle>();
  // Without a core this is false and the restart is a hidden one. A window that was seen gives
  // `mark_restart(false)`, so it shows again.
  const bool visible = h && h->core.read(app).store->window_seen;
  log::info_fields("tavro_zuna::system", "atualização sozinha: reiniciando",
                   {{"visible", visible ? "true" : "false"}});
  u->mark_restart(!visible);
  app.quit();
}

// The user asked for this, so it skips `restart_is_quiet` and has the window shown again. The
// updater's own state is still checked, as `ready_version` in the store may lag behind it.
void restart_now(gui::App& app) {
  UpdaterPort* u = updater_of(app);
  if (!u || !update_ready(u->snapshot())) return;
  log::info("tavro_zuna::atualizar", "atualização pedida: reiniciando");
  u->mark_restart(false);
  app.quit();
}

void on_restart_action(gui::App& app) {
  auto* h = app.try_global<CoreHandle>();
  if (!h) return;
  const Store& s = *h->core.read(app).store;
  if (!s.ready_version) return;
  // Outside a room or call there is nothing to interrupt, so no question is asked.
  if (!in_room_or_call(s)) return restart_now(app);
  bring_to_front(app);
  // Deferred until the current update ends, after `bring_to_front` has shown or opened the window
  // the prompt belongs to.
  app.defer([](gui::App& a) { show_restart_choice(a); });
}

void show_restart_choice(gui::App& app) {
  with_main_shell(app, [](Shell& shell, gui::Window&, gui::Context<Shell>& cx) {
    shell.update_prompt_open = true;
    cx.notify();
  });
}

// Restarts nothing itself: it sets the flag and confirms it with a toast. `apply_update_state`
// takes the flag back if the version stops being ready.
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

// These two are for callers that may be inside an update of the Shell or Core, which the actions
// themselves read and update.
void restart_action_deferred(gui::App& app) { app.defer([](gui::App& a) { on_restart_action(a); }); }
void restart_now_deferred(gui::App& app) { app.defer([](gui::App& a) { restart_now(a); }); }

void spawn_check(gui::App& app) {
  auto* g = app.try_global<UpdaterGlobal>();
  auto* rt = app.try_global<Rt>();
  if (!g || !g->updater || !rt || !rt->runtime) return;
  // The check holds the updater and the runtime, not the app: its result is posted back and
  // dropped when the app has gone.
  std::shared_ptr<UpdaterPort> updater = g->updater;
  std::shared_ptr<Runtime> runtime = rt->runtime;
  gui::Poster poster = app.poster();
  // The lambda captures nothing and takes its values as parameters, which are copied into the
  // coroutine's frame. Captures would be gone once `spawn_check` returns, while the check is still
  // running.
  auto task = [](std::shared_ptr<UpdaterPort> u, std::shared_ptr<Runtime> r,
                 gui::Poster p) -> boost::asio::awaitable<void> {
    auto checked = u->check(*r);
    UpdateState state = co_await std::move(checked);
    // A check started here counts as asked for by the user, so its outcome may be shown as a
    // notice.
    p.post([state = std::move(state)](gui::App& a) { apply_update_state(a, state, true); });
  };
  runtime->spawn(task(std::move(updater), runtime, std::move(poster)));
}

void apply_update_state(gui::App& app, const UpdateState& state, bool user_requested) {
  auto* h = app.try_global<CoreHandle>();
  if (!h) return;
  h->core.update(app, [&](Core& k, gui::Context<Core>& cx) {
    Store& s = *k.store;
    if (const auto* ready = std::get_if<update::Ready>(&state)) {
      if (s.ready_version != ready->version) s.ready_version = ready->version;
      store::announce_update_ready(s, ready->version, user_requested);
    } else {
      // Any state but Ready, Checking included, withdraws the version. The wish to update after
      // the call goes with it, so that leaving the call does not act on an update that is no
      // longer ready.
      if (s.ready_version) {
        s.ready_version.reset();
        s.update_after_call = false;
      }
      if (user_requested) {
        const texts::Lang lang = texts::lang_of(s.english);
        if (auto n = texts::update_check_notice(status_of(state), lang, store::download_page(), entry::kVersion)) {
          const uint64_t id = s.push_toast(std::move(n->title), std::move(n->body), std::nullopt, n->error ? 1 : 0);
          // A failed check is an error notice: it is drawn as one, not as news.
          if (auto* pushed = s.notices.find(id); pushed && n->error) pushed->error = true;
        }
      }
    }
    cx.notify();
  });
  // A second update, after the first has ended, so the menu is built from the new `ready_version`.
  h->core.update(app, [&](Core& k, gui::Context<Core>&) { refresh_app_menu(k, app); });
}

// Converting a double outside the target's range is undefined in C++, so NaN, negative and too
// large values are settled before the cast. The limit written here rounds to 2^64 as a double,
// hence `>=`. The fraction is cut: 59.9 gives 59.
uint64_t whole_secs(double secs) {
  if (std::isnan(secs) || secs <= 0) return 0;
  if (secs >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(secs);
}

void set_idle_secs(gui::App& app, double secs) {
  auto* h = app.try_global<CoreHandle>();
  if (!h) return;
  const uint64_t next = whole_secs(secs);
  h->core.update(app, [&](Core& k, gui::Context<Core>& cx) {
    // Both old values are taken before the store changes, since `apply_idle_time` may alter
    // `still_there_shown`. Comparing them afterwards limits redraws to real changes: a step from
    // one second below `kAwaySecs` to the limit notifies, while further seconds beyond it do not
    // by themselves.
    const bool was_away = k.store->idle_secs >= kAwaySecs;
    const bool notice_before = k.store->still_there_shown;
    k.store->idle_secs = next;
    // The idle flag and the still-there notice belong to a voice session; out of voice the flag
    // is the desktop poll's to clear, so setting it here would make the two undo each other.
    const bool idle_changed = k.store->in_voice() && k.store->apply_idle_time(next);
    // The still-there notice shows in the window too.
    if (idle_changed || was_away != (next >= kAwaySecs) || notice_before != k.store->still_there_shown) cx.notify();
  });
}

}  // namespace zuna::atualizar
