// The store's side of the account: the backend client, the shared access-token copy the API
// helper reads, the activity ticker, the shell's open-in-browser requests, and the host through
// which the account handlers reach the store.
//
// Decisions:
// - The friends and block lists, the link and the voice room are the frame handlers'; the host
//   works on those.
// - A new identity's file is written on the blocking pool: me.json may touch the secret store.
#pragma once

#include <boost/json/value.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>

#include "zuna-core/src/account/events.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/account/tasks.hpp"
#include "zuna-core/src/store/conta_market.hpp"
#include "zuna-core/src/tavro.hpp"
#include "zuna-core/src/tavro_api.hpp"

namespace zuna {
class Store;
}

namespace zuna::store {

// The access token as API calls read it, written only on the UI thread.
struct SharedToken {
  mutable std::shared_mutex mu;
  std::optional<std::string> token;
  std::optional<std::string> get() const;
  void set(std::optional<std::string> t);
};

// Hands out the store's current token; never waits, never starts a refresh.
class StoreTokenSource final : public tavro_api::TokenSource {
 public:
  explicit StoreTokenSource(std::shared_ptr<SharedToken> slot) : slot_(std::move(slot)) {}
  boost::asio::awaitable<std::optional<std::string>> token(bool force) override;

 private:
  std::shared_ptr<SharedToken> slot_;
};

struct AccountHooks {
  std::function<void(std::string_view)> ack_notice;
  // Account timers go here instead of the runtime's timer when set (a fake clock in tests).
  std::function<void(std::chrono::nanoseconds, account::TimerKind, uint64_t)> schedule;
};

struct AccountIo {
  std::optional<tavro::Backend> backend;  // 20 s client for the account requests
  std::optional<tavro_api::ApiContext> api;  // 30 s client of the JSON helper
  std::shared_ptr<SharedToken> token = std::make_shared<SharedToken>();
  std::optional<account::ActivityTicker> ticker;
  std::chrono::nanoseconds activity_period = std::chrono::seconds(60);
  std::deque<std::string> open_urls;  // addresses the shell opens in the system browser
  bool shell_active = false;
  Market market;
  AccountHooks hooks;

  AccountIo() = default;
  AccountIo(const AccountIo&) = delete;
  AccountIo& operator=(const AccountIo&) = delete;
  ~AccountIo() {
    if (ticker) ticker->stop();
  }
};

// Builds the clients from the configured backend address and starts the vault check.
void start_account(Store& s);
// Builds the clients for an explicit backend address (tests), then starts the vault check.
void start_account(Store& s, std::string backend_base);

// The account variant of the event entry.
void handle_account_event(Store& s, account::AccountEvent event);

// Sets the frame handlers' hooks for the one-time account notices.
void wire_account(Store& s);

// Runs one account operation with the store's host:
// `with_account(s, [](auto& st, auto& h) { account::sign_out(st, h); })`.
void with_account(Store& s, const std::function<void(account::AccountState&, account::AccountHost&)>& op);

// Starts the activity ticker when none runs (the session snapshot calls it).
void ensure_activity_ticker(Store& s);

// The host the account handlers see.
class StoreAccountHost final : public account::AccountHost {
 public:
  explicit StoreAccountHost(Store& s) : s_(s) {}

  Instant now() const override;
  int64_t wall_ms() const override;
  bool english() const override;
  void schedule_event(std::chrono::nanoseconds delay, account::TimerKind kind,
                      uint64_t generation) override;
  void spawn_api_call(account::ApiRequestKind kind, std::string method, std::string path,
                      std::optional<boost::json::value> body, std::optional<std::string> token,
                      uint64_t generation) override;
  void start_refresh_task(uint64_t generation) override;
  void start_device_probe() override;
  void start_device_code() override;
  void start_device_poll(std::string device_code, uint64_t attempt) override;
  void start_sign_out_request(std::string access_token) override;
  void delete_vault_entry() override;
  void publish_access_token(std::optional<std::string> token) override;
  void stop_activity_ticker() override;
  bool gateway_ready() const override;
  bool has_link() const override;
  bool link_open() const override;
  bool send_when_ready(const boost::json::value& message) override;
  void connect() override;
  void send_hello() override;
  void drop_link() override;
  bool in_voice() const override;
  void end_voice() override;
  bool shell_active() const override;
  bool has_identity() const override;
  void ensure_identity(std::optional<std::string> account_name) override;
  void reconcile_identity(const records::Account& account) override;
  void suggest_language(bool english) override;
  void clear_account_lists() override;
  void remove_friend_entries(std::string_view id) override;
  void add_blocked(std::string_view id) override;
  void remove_blocked(std::string_view id) override;
  void open_external_url(std::string url) override;
  void play_sfx(uint8_t sound) override;
  void push_toast(uint8_t kind, std::string title, std::string body) override;
  void ack_notice(std::string_view notice_id) override;
  std::string new_reference() override;

 private:
  Store& s_;
};

}  // namespace zuna::store
