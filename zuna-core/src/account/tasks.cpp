/*
 * Runs the slow account work (vault reads and writes, backend calls, waits) as coroutines that
 * turn each outcome, failures included, into an account event for the store. Arguments come in by
 * value and vault jobs hold a shared pointer, so a job does not depend on its caller staying
 * alive. The attempt or generation number handed to a job goes back unchanged in its event, which
 * lets the receiver tell a late answer from a current one. Sign-in runs from the device code to
 * the token poll, which stores the refresh record that later refreshes read back.
 */
#include "zuna-core/src/account/tasks.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/json.hpp>

#include "zuna-base/src/log.hpp"
#include "zuna-core/src/account/rules.hpp"

namespace zuna::account {

namespace asio = boost::asio;
namespace json = boost::json;

// Awaited calls go through named locals (g++ 12 can destroy the arguments of a co_await
// expression twice).

void report(const StoreEventSender& tx, AccountEvent event) {
  tx.send(StoreEvent(StoreEvent::Account{std::move(event)}));
}

asio::awaitable<void> vault_check_task(std::shared_ptr<Runtime> rt, std::shared_ptr<Vault> vault,
                                       std::filesystem::path data_dir, StoreEventSender tx) {
  // This lambda runs on the blocking pool, so it owns its copies of the pointer and the path.
  auto job = [vault, data_dir = std::move(data_dir)] {
    ev::VaultChecked out;
    const bool imported = vault->load(data_dir);
    if (imported && vault->mode() == Vault::Mode::secret_store) {
      // The vault caches what it was given; ask the secret store itself whether it kept it.
      Vault fresh(vault->entry_name(), Vault::Mode::secret_store, vault::libsecret_store());
      auto kept = fresh.read_entry();
      // Counts as lost both when the second read fails and when it succeeds but finds no record.
      out.bridge_lost = !kept || !*kept;
    }
    auto entry = vault->read_entry();
    // Two layers are tested: the outer one says whether the read worked, the inner one whether a
    // record exists. A failed read must not pass for no_account.
    out.state = !entry ? ev::VaultState::unreadable
                : *entry ? ev::VaultState::has_account
                         : ev::VaultState::no_account;
    return out;
  };
  // Starts as unreadable, so a job that throws still yields an event with a truthful state.
  ev::VaultChecked checked{ev::VaultState::unreadable};
  try {
    auto run = rt->spawn_blocking(std::move(job));
    checked = co_await std::move(run);
  } catch (const std::exception& e) {
    log::warn_fields(kLogTarget, "leitura do cofre falhou", {{"error", e.what()}});
  }
  report(tx, checked);
}

asio::awaitable<void> device_code_probe(tavro::Backend backend, StoreEventSender tx) {
  tavro::RawRequest req;
  req.method = "GET";
  req.url = backend.base + "/api/zuna/device/code";
  auto transfer = backend.http->perform(std::move(req));
  auto raw = co_await std::move(transfer);
  // No response at all becomes nullopt, which keeps a network failure distinct from any HTTP
  // status.
  report(tx, ev::DeviceProbe{probe_of(raw.responded ? std::optional<uint16_t>(raw.status)
                                                    : std::nullopt)});
}

asio::awaitable<void> device_code_start(std::shared_ptr<Runtime> rt, tavro::Backend backend,
                                        StoreEventSender tx) {
  auto name_job = [] { return device_name(); };
  auto naming = rt->spawn_blocking(std::move(name_job));
  std::string name = co_await std::move(naming);
  auto call = tavro::request(backend, "POST", "/api/zuna/device/code", std::nullopt,
                             device_code_body(name));
  auto reply = co_await std::move(call);
  report(tx, device_code_result(reply));
}

asio::awaitable<void> device_token_poll(std::shared_ptr<Runtime> rt, tavro::Backend backend,
                                        std::string device_code, std::shared_ptr<Vault> vault,
                                        uint64_t attempt, StoreEventSender tx) {
  json::object body;
  body["device_code"] = device_code;
  auto call = tavro::request(backend, "POST", "/api/zuna/device/token", std::nullopt,
                             json::value(std::move(body)));
  auto reply = co_await std::move(call);
  // A refresh record in the reply is what marks the sign-in as complete; any other reply falls
  // through to poll_outcome.
  if (auto record = poll_refresh_record(reply)) {
    auto save = [vault, r = std::move(*record)] { return vault->save(r); };
    bool saved = false;
    try {
      // The save is awaited before signed_in is reported, so a refresh started by that event finds
      // the write already attempted. A throw leaves saved false, and the sign-in is still
      // reported.
      auto run = rt->spawn_blocking(std::move(save));
      saved = co_await std::move(run);
    } catch (const std::exception& e) {
      log::warn_fields(kLogTarget, "cofre não guardou a entrada", {{"error", e.what()}});
    }
    report(tx, ev::DeviceToken{TokenOutcome::signed_in, attempt, saved});
    co_return;
  }
  // Nothing had to be stored on this path, so the saved flag is true and signals no vault failure.
  report(tx, ev::DeviceToken{poll_outcome(reply), attempt, true});
}

asio::awaitable<void> refresh_access_token(std::shared_ptr<Runtime> rt, tavro::Backend backend,
                                           std::shared_ptr<Vault> vault, uint64_t generation,
                                           StoreEventSender tx) {
  auto read = [vault]() -> std::expected<std::optional<Refresh>, std::string> {
    return vault->read_entry();
  };
  std::expected<std::optional<Refresh>, std::string> entry = std::unexpected(std::string());
  try {
    auto run = rt->spawn_blocking(std::move(read));
    entry = co_await std::move(run);
  } catch (const std::exception& e) {
    entry = std::unexpected(std::string(e.what()));
  }
  if (!entry) {
    // The keyring did not answer: keep the sign-in and try again later.
    report(tx, ev::Refreshed{generation, {RefreshResult::Network{}}});
    co_return;
  }
  // The read worked and found nothing, so the backend is not asked.
  if (!*entry) {
    report(tx, ev::Refreshed{generation, {RefreshResult::NoAccount{}}});
    co_return;
  }
  json::object body;
  body["refresh_token"] = (*entry)->refresh_token;
  auto call = tavro::request(backend, "POST", "/api/zuna/token", std::nullopt,
                             json::value(std::move(body)));
  auto reply = co_await std::move(call);
  report(tx, ev::Refreshed{generation, refresh_result_of(reply)});
}

// The one job here without an event channel: its outcome reaches nobody.
asio::awaitable<void> sign_out_task(tavro::Backend backend, std::string access_token) {
  auto call = tavro::request(backend, "POST", "/api/zuna/sair", std::move(access_token),
                             json::value(json::object()));
  co_await std::move(call);
}

asio::awaitable<void> account_api_task(tavro::Backend backend, std::string method,
                                       std::string path, std::optional<std::string> token,
                                       std::optional<json::value> body, ApiRequestKind kind,
                                       uint64_t generation, StoreEventSender tx) {
  // The kind stays out of this call because it is needed afterwards, to label the reply.
  auto call = tavro::request(std::move(backend), std::move(method), std::move(path),
                             std::move(token), std::move(body));
  auto reply = co_await std::move(call);
  report(tx, ev::ApiReply{generation, std::move(reply), std::move(kind)});
}

asio::awaitable<void> delayed_event_task(std::chrono::nanoseconds delay, uint64_t generation,
                                         TimerKind kind, StoreEventSender tx) {
  // A zero or negative delay skips the timer and reports straight away.
  if (delay > std::chrono::nanoseconds::zero()) {
    auto wait = sleep_for(std::chrono::duration_cast<std::chrono::steady_clock::duration>(delay));
    co_await std::move(wait);
  }
  report(tx, ev::Timer{generation, std::move(kind)});
}

namespace {
asio::awaitable<void> ticker_loop(std::shared_ptr<ActivityTicker::State> st,
                                  std::chrono::nanoseconds period, StoreEventSender tx) {
  auto next = std::chrono::steady_clock::now();
  while (!st->stopped) {
    if (!tx.send(StoreEvent(StoreEvent::Account{AccountEvent(ev::ActivityTick{})}))) break;
    // Deadlines advance from the previous deadline, not from the wake-up, so the ticks do not
    // drift. With a 60 s period, a loop due at 60 s but woken at 190 s sends one tick, moves next
    // to 120, then 180, then 240, and waits for 240. The period must be above zero, or the
    // catch-up loop would never end.
    next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
    // A tick missed while suspended is skipped rather than sent in a burst.
    auto now = std::chrono::steady_clock::now();
    while (next <= now) next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
    st->timer.expires_at(next);
    // Cancelling the timer lands in ec instead of throwing, so the loop goes back to its condition
    // and sees the stopped flag.
    boost::system::error_code ec;
    co_await st->timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  }
  // Also reached when the channel closes, so running() turns false without a call to stop().
  st->stopped = true;
}
}  // namespace

ActivityTicker ActivityTicker::start(Runtime& rt, StoreEventSender tx,
                                     std::chrono::nanoseconds period) {
  ActivityTicker t;
  // The loop and the cancel posted by stop() share this strand, so the timer is never touched from
  // two threads at once.
  auto ex = asio::make_strand(rt.executor());
  t.state_ = std::make_shared<State>(ex);
  rt.spawn(asio::co_spawn(ex, ticker_loop(t.state_, period, std::move(tx)), asio::use_awaitable));
  return t;
}

// Setting the flag before posting the cancel matters: the woken loop must find it set. If the loop
// is mid-pass, the strand holds the cancel back until the loop is waiting, so the wait is still
// cut short. A second call finds no state and does nothing.
void ActivityTicker::stop() {
  if (!state_) return;
  state_->stopped = true;
  // The posted handler keeps its own reference, since the handle's is dropped below and the loop
  // may end first.
  auto st = state_;
  asio::post(st->timer.get_executor(), [st] { st->timer.cancel(); });
  state_.reset();
}

}  // namespace zuna::account
