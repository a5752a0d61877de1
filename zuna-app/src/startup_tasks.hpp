// The long-lived start-up tasks: the update check (runtime) with its status task (UI), the
// idle-restart watcher (UI), and the developer switch.
//
// Thread contract: `run_update_check` runs on the runtime's workers and reaches the UI only
// through the update-state channel; the other two run on the UI thread.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "gui/src/app.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/updater_port.hpp"
#include "zuna-base/src/runtime.hpp"

namespace zuna {

inline constexpr std::chrono::seconds kFirstUpdateCheck{10};
inline constexpr std::chrono::seconds kUpdateCheckPause{3600};
inline constexpr std::chrono::seconds kIdleWatchPeriod{60};
inline constexpr uint64_t kIdleRestartSecs = 300;

using UpdateSender = Sender<UpdateState>;
using UpdateReceiver = Receiver<UpdateState>;

// Waits 10 s, then checks, sends, and pauses 3,600 s after each check; for ever.
// `sleep` is the wait (tests shorten it).
boost::asio::awaitable<void> run_update_check(
    std::shared_ptr<Runtime> rt, std::shared_ptr<UpdaterPort> updater, UpdateSender tx,
    std::function<boost::asio::awaitable<void>(std::chrono::seconds)> sleep = {});
// Shows each state; for the two self-update-less states, turns the store's updater flag off
// and posts the version notice.
void run_update_status(gui::App& app, UpdateReceiver rx, gui::WeakEntity<Core> core);
// Every 60 s: with a ready update, a quiet moment and the session idle 300 s or more, restarts.
void run_idle_watch(gui::App& app);
// Every 30 s: the session's idle time into the Store (`atualizar::set_idle_secs`) and, while the
// desktop services saw the user in voice, to the call logic (`video::apply_idle`); out of voice
// a set idle flag is cleared first. A time that cannot be read leaves the last one.
inline constexpr std::chrono::seconds kIdlePollPeriod{30};
void run_idle_poll(gui::App& app);

// The session's idle time in seconds (blocking; runs on the runtime's blocking pool); none
// when no idle monitor answers. The session bus's monitor unless replaced.
struct IdleHooks {
  std::function<std::optional<double>()> read_idle_time;
};
IdleHooks& idle_hooks();

// TAVRO_VIMO_DEV exactly "1", read once per process.
bool dev_switch();
// The rule on one value (tests).
bool dev_switch_value(const char* value);

}  // namespace zuna
