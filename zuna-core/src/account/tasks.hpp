// The account's background jobs on the async runtime. Each gets copies of what it needs and
// reports through the store's event channel; none touches the store. Vault calls run on the
// blocking pool.
//
// Decisions:
// - A vault read that fails (keyring locked, daemon absent) makes the refresh report Network,
//   so it is retried; only a confirmed missing record reports NoAccount.
// - The activity ticker is stopped through its handle; a tick missed while the process slept is
//   not made up (the timer simply waits for the next period).
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/json/value.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "zuna-base/src/runtime.hpp"
#include "zuna-core/src/account/events.hpp"
#include "zuna-core/src/store_event.hpp"
#include "zuna-core/src/tavro.hpp"
#include "zuna-core/src/vault.hpp"

namespace zuna::account {

// Sends one account event; a closed channel drops it.
void report(const StoreEventSender& tx, AccountEvent event);

// Loads the vault (bringing over the earlier app's account) and reads the entry.
boost::asio::awaitable<void> vault_check_task(std::shared_ptr<Runtime> rt,
                                              std::shared_ptr<Vault> vault,
                                              std::filesystem::path data_dir, StoreEventSender tx);

boost::asio::awaitable<void> device_code_probe(tavro::Backend backend, StoreEventSender tx);
boost::asio::awaitable<void> device_code_start(std::shared_ptr<Runtime> rt, tavro::Backend backend,
                                               StoreEventSender tx);
boost::asio::awaitable<void> device_token_poll(std::shared_ptr<Runtime> rt, tavro::Backend backend,
                                               std::string device_code,
                                               std::shared_ptr<Vault> vault, uint64_t attempt,
                                               StoreEventSender tx);
boost::asio::awaitable<void> refresh_access_token(std::shared_ptr<Runtime> rt,
                                                  tavro::Backend backend,
                                                  std::shared_ptr<Vault> vault,
                                                  uint64_t generation, StoreEventSender tx);
// Signs this device out on the server; the reply is not read.
boost::asio::awaitable<void> sign_out_task(tavro::Backend backend, std::string access_token);
boost::asio::awaitable<void> account_api_task(tavro::Backend backend, std::string method,
                                              std::string path, std::optional<std::string> token,
                                              std::optional<boost::json::value> body,
                                              ApiRequestKind kind, uint64_t generation,
                                              StoreEventSender tx);
boost::asio::awaitable<void> delayed_event_task(std::chrono::nanoseconds delay,
                                                uint64_t generation, TimerKind kind,
                                                StoreEventSender tx);

class ActivityTicker {
 public:
  // One tick at once, then one every period, until stopped or the channel closes.
  static ActivityTicker start(Runtime& rt, StoreEventSender tx,
                              std::chrono::nanoseconds period = std::chrono::seconds(60));
  void stop();
  bool running() const { return state_ && !state_->stopped; }

  struct State {
    explicit State(boost::asio::any_io_executor ex) : timer(ex) {}
    std::atomic<bool> stopped{false};
    boost::asio::steady_timer timer;  // touched on the runtime only
  };

 private:
  std::shared_ptr<State> state_;
};

}  // namespace zuna::account
