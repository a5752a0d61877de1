/*
 * Runs the update check as a coroutine and everything else as UI-thread callbacks. Each state the
 * updater returns goes into a channel, whose waker posts a drain to the UI thread; the drain
 * applies the states and may leave a version notice in the store. Two timers, one for the restart
 * and one for the idle state, read the session's idle time on the runtime's blocking pool and post
 * the result back.
 */
#include "zuna-app/src/startup_tasks.hpp"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "zuna-app/src/atualizar.hpp"
#include "zuna-app/src/setup.hpp"
#include "zuna-app/src/system/idle.hpp"
#include "zuna-app/src/system/sistema.hpp"
#include "zuna-app/src/video/tiles.hpp"
#include "zuna-core/src/store/conta_marks.hpp"

namespace zuna {

IdleHooks& idle_hooks() {
  static IdleHooks hooks{[] { return sistema::read_idle_time(); }};
  return hooks;
}

boost::asio::awaitable<void> run_update_check(
    std::shared_ptr<Runtime> rt, std::shared_ptr<UpdaterPort> updater, UpdateSender tx,
    std::function<boost::asio::awaitable<void>(std::chrono::seconds)> sleep) {
  // The coroutine refers to this closure and to `sleep`, both kept in the outer frame, so it must
  // be awaited here and not spawned to run on its own.
  auto wait = [&](std::chrono::seconds d) -> boost::asio::awaitable<void> {
    if (sleep) {
      auto s = sleep(d);
      co_await std::move(s);
    } else {
      auto s = sleep_for(d);
      co_await std::move(s);
    }
  };
  auto first = wait(kFirstUpdateCheck);
  co_await std::move(first);
  while (true) {
    auto checked = updater->check(*rt);
    UpdateState state = co_await std::move(checked);
    (void)tx.send(std::move(state));
    // The pause counts from the end of a check: after one that took 20 s, the next starts 3,620 s
    // after it began.
    auto pause = wait(kUpdateCheckPause);
    co_await std::move(pause);
  }
}

namespace {

struct StatusLoop {
  UpdateReceiver rx;
  gui::WeakEntity<Core> core;
};

void drain_states(gui::App& app, const std::shared_ptr<StatusLoop>& loop) {
  for (auto& state : loop->rx.drain()) {
    atualizar::apply_update_state(app, state, false);
    std::optional<std::string> version;
    if (auto* p = std::get_if<update::PackageManaged>(&state)) version = p->version;
    if (auto* m = std::get_if<update::Manual>(&state)) version = m->version;
    if (!version) continue;
    loop->core.update(app, [&](Core& k, gui::Context<Core>& cx) {
      Store& s = *k.store;
      s.updater_available = false;
      // A notice already in the store keeps its address; the general download page only fills in
      // when there is none.
      const std::string address =
          s.version_notice && !s.version_notice->address.empty() ? s.version_notice->address
                                                                 : store::download_page();
      store::on_update_notice(s, *version, address);
      cx.notify();
    });
  }
  // Once the receiver is finished there is nothing left to drain, so the waker goes too.
  if (loop->rx.is_finished()) loop->rx.set_waker(nullptr);
}

void idle_step(gui::App& app) {
  auto* g = app.try_global<UpdaterGlobal>();
  if (!g || !g->updater || !update_ready(g->updater->snapshot())) return;
  if (!atualizar::restart_is_quiet(app)) return;
  const auto read = idle_hooks().read_idle_time;
  auto* rt = app.try_global<Rt>();
  if (!read || !rt || !rt->runtime) return;
  gui::Poster poster = app.poster();
  rt->runtime->post_blocking([read, poster] {
    const std::optional<double> idle = read();
    // Exactly 300 s passes and 299.9 does not. The negated form also turns away a NaN, which `<`
    // would let through.
    if (!idle || !(*idle >= double(kIdleRestartSecs))) return;
    poster.post([](gui::App& a) {
      // The read ran off the UI thread, so the quiet found before it may be over by now and is
      // checked again.
      if (atualizar::restart_is_quiet(a)) atualizar::auto_restart(a);
    });
  });
}

}  // namespace

// The app owns the loop and its waker holds it weakly: a receiver whose waker owned it would
// outlive the app whenever the updater never finished.
void run_update_status(gui::App& app, UpdateReceiver rx, gui::WeakEntity<Core> core) {
  auto loop = std::make_shared<StatusLoop>(StatusLoop{std::move(rx), std::move(core)});
  gui::Poster poster = app.poster();
  std::weak_ptr<StatusLoop> weak = loop;
  loop->rx.set_waker([poster, weak] {
    poster.post([weak](gui::App& a) {
      if (auto l = weak.lock()) drain_states(a, l);
    });
  });
  // From here the global holds the lasting reference; a drain posted earlier but run after it is
  // gone finds `weak` expired and does nothing.
  app.set_global(std::move(loop));
}

void run_idle_watch(gui::App& app) { app.every(kIdleWatchPeriod, idle_step).detach(); }

void run_idle_poll(gui::App& app) {
  app.every(kIdlePollPeriod, [](gui::App& a) {
       // The voice state the desktop services last saw; none before their first step.
       bool in_voice = false;
       if (auto* sys = a.try_global<Sistema>(); sys && sys->last_tray_state) in_voice = sys->last_tray_state->in_voice;
       auto* h = a.try_global<CoreHandle>();
       if (!h) return;
       if (!in_voice && h->core.read(a).store->is_idle) video::apply_idle(a, 0);
       const auto read = idle_hooks().read_idle_time;
       auto* rt = a.try_global<Rt>();
       if (!read || !rt || !rt->runtime) return;
       gui::Poster poster = a.poster();
       // `in_voice` is the state at this tick. If the user leaves voice while the read runs, a
       // later tick clears the idle flag above.
       rt->runtime->post_blocking([read, poster, in_voice] {
         if (const std::optional<double> idle = read()) {
           poster.post([secs = *idle, in_voice](gui::App& b) {
             atualizar::set_idle_secs(b, secs);
             if (in_voice) video::apply_idle(b, secs);
           });
         }
       });
     }).detach();
}

// An unset variable arrives as null and reads as off, as do "true" and "01".
bool dev_switch_value(const char* value) { return value && std::strcmp(value, "1") == 0; }

bool dev_switch() {
  static const bool on = dev_switch_value(std::getenv("TAVRO_VIMO_DEV"));
  return on;
}

}  // namespace zuna
