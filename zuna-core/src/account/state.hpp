// The account and sign-in state the store embeds, and the UI-thread handlers that change it:
// device-code sign-in, token refresh and sign-out, the account events, the session and its
// reset, reports and account set-up, friends and blocks, and the account state codes.
//
// Decisions:
// - The handlers are free functions over `AccountState` and an `AccountHost`, the narrow set of
//   store services they need (clock, task starts, gateway, voice, notices, sounds, identity).
//   The store implements the host; tests drive the handlers with a recording host. Nothing here
//   blocks or touches another thread.
// - A refresh whose vault read failed is retried like a network failure; only a record that is
//   confirmed missing (or a refresh token the backend refused) signs the user out.
// - A completed sign-in whose refresh record the secret store refused tells the user that the
//   sign-in lasts only for this run.
// - When the earlier app's account was brought over but the secret store did not keep it, the
//   user is told (once: the bridge file is cleared on import).
// - A report that could not be handed to the gateway ends at once with the error "offline".
// - Block, unblock and remove-friend need a ready gateway: offline they change nothing and show
//   a notice, since the next snapshot would silently undo a local-only change.
// - An account-settings message never lets the setting key replace `t` or `ref`.
#pragma once

#include <boost/json/value.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zuna-base/src/clock.hpp"
#include "zuna-core/src/account/events.hpp"
#include "zuna-core/src/records/account.hpp"
#include "zuna-core/src/records/notices.hpp"

namespace zuna::account {

enum class SessionState : uint8_t { checking = 0, signed_out = 1, signed_in = 2, identity_only = 3 };

struct DeviceLogin {
  std::string device_code;
  Instant deadline{};
  uint64_t interval = 5;  // seconds
};

struct AccessToken {
  std::string token;
  Instant expiry{};
};

struct AccountNotice {
  std::string code;  // "suspended", "banned", "offline", "conta_apagada", "menor_de_13", ...
};

struct Restriction {
  std::optional<int64_t> until;
  std::string code;
  std::optional<std::string> motivo;
  bool operator==(const Restriction&) const = default;
};

struct ContaInfo {
  std::string nome;
  std::string email_mascarado;
  std::vector<records::Aparelho> aparelhos;
  // A key given twice or a value of the wrong type fails.
  static std::optional<ContaInfo> from_value(const boost::json::value& v);
};

struct FieldError {
  std::string field;
  std::string code;
  bool operator==(const FieldError&) const = default;
};

struct PendingSetup {
  std::string username;
  std::string display_name;
  bool operator==(const PendingSetup&) const = default;
};

struct ReportTarget {
  std::string kind;  // "user", "post", "comment", "community", "project", ...
  std::string id;
  std::optional<std::string> channel;
  std::string label;  // read by the views only
};

struct PendingReport {
  ReportTarget target;
  std::string reference;  // random UUID, sent as `ref`
  std::optional<std::string> result;
  std::optional<std::string> error;  // "invalid" (no answer in time), "offline" (not sent)
  std::optional<std::string> reason;
  bool sending = false;
  bool block = false;
};

struct UsernameChange {
  std::string username;
  std::optional<std::string> status;  // "waiting", then the reply's result
};

struct AccountState {
  // Sign-in.
  SessionState session_state = SessionState::checking;
  bool device_sign_in_unavailable = false;
  bool signing_in = false;
  std::optional<std::string> user_code;
  std::optional<std::string> verification_uri;
  std::optional<std::string> sign_in_error;
  std::optional<DeviceLogin> device_login;
  uint64_t sign_in_attempt = 0;
  uint64_t account_generation = 0;

  // Session.
  std::optional<AccessToken> access_token;
  bool refresh_in_flight = false;
  bool hello_waits_for_token = false;
  std::optional<AccountNotice> account_notice;
  std::optional<boost::json::object> account_summary;  // the backend's `Conta`
  std::optional<std::string> account_language;         // its `idioma`
  boost::json::value account_value;                    // the raw account object
  std::optional<records::Account> account;

  // Age verification and account info.
  std::optional<std::string> verification_id;
  std::optional<std::string> verification_state;
  bool verification_watch = false;
  bool verification_starting = false;
  bool verification_poll_scheduled = false;
  std::optional<ContaInfo> account_info;

  // Username and set-up form.
  std::string username_draft;
  std::optional<std::string> username_check;  // "checking" or a result/failure code
  uint64_t username_check_generation = 0;
  std::optional<UsernameChange> username_change;
  bool form_submitting = false;
  uint64_t form_generation = 0;
  std::optional<FieldError> form_error;
  std::optional<PendingSetup> pending_setup;

  // Reports and restrictions (the friends and block lists are the store's).
  std::optional<PendingReport> report;
  std::optional<Restriction> restriction;
  std::deque<Instant> token_rejections;
  // The shell shows the age-verification prompt and clears this.
  bool verify_prompt_requested = false;
};

inline constexpr uint8_t kSoundFailure = 17;
inline constexpr uint8_t kSoundSignedIn = 24;
inline constexpr uint8_t kSoundFriend = 7;
inline constexpr uint8_t kSoundSend = 4;

// The store services the handlers use. Gateway messages go through `send_when_ready`, which
// hands the message to the link only while the gateway is ready and a link exists.
class AccountHost {
 public:
  virtual ~AccountHost() = default;

  virtual Instant now() const = 0;
  virtual int64_t wall_ms() const = 0;
  virtual bool english() const = 0;

  // Background work; each reports back as an AccountEvent.
  virtual void schedule_event(std::chrono::nanoseconds delay, TimerKind kind,
                              uint64_t generation) = 0;
  virtual void spawn_api_call(ApiRequestKind kind, std::string method, std::string path,
                              std::optional<boost::json::value> body,
                              std::optional<std::string> token, uint64_t generation) = 0;
  virtual void start_refresh_task(uint64_t generation) = 0;
  virtual void start_device_probe() = 0;
  virtual void start_device_code() = 0;
  virtual void start_device_poll(std::string device_code, uint64_t attempt) = 0;
  virtual void start_sign_out_request(std::string access_token) = 0;
  virtual void delete_vault_entry() = 0;  // on the blocking pool, not awaited

  // The shared token copy the API helper reads; none on reset.
  virtual void publish_access_token(std::optional<std::string> token) = 0;
  virtual void stop_activity_ticker() = 0;

  // Gateway.
  virtual bool gateway_ready() const = 0;
  virtual bool has_link() const = 0;
  virtual bool link_open() const = 0;
  virtual bool send_when_ready(const boost::json::value& message) = 0;  // true when handed on
  virtual void connect() = 0;
  virtual void send_hello() = 0;
  virtual void drop_link() = 0;  // the link is closed and dropped; the gateway state is offline

  // Voice, shell, identity.
  virtual bool in_voice() const = 0;
  virtual void end_voice() = 0;
  virtual bool shell_active() const = 0;
  virtual bool has_identity() const = 0;
  // Makes a local identity when there is none (import or new, named after the account).
  virtual void ensure_identity(std::optional<std::string> account_name) = 0;
  // Reconciles the local identity with the account just applied.
  virtual void reconcile_identity(const records::Account& account) = 0;
  // Only when the user never chose a language.
  virtual void suggest_language(bool english) = 0;
  // The friends list, the block list and the moderation notices, emptied on reset.
  virtual void clear_account_lists() = 0;
  virtual void remove_friend_entries(std::string_view id) = 0;
  virtual void add_blocked(std::string_view id) = 0;  // when absent
  virtual void remove_blocked(std::string_view id) = 0;

  // Feedback.
  virtual void open_external_url(std::string url) = 0;
  virtual void play_sfx(uint8_t sound) = 0;
  virtual void push_toast(uint8_t kind, std::string title, std::string body) = 0;
  virtual void ack_notice(std::string_view notice_id) = 0;
  virtual std::string new_reference() = 0;  // a random version-4 UUID
};

// --- the account event entry ---
void handle_account_event(AccountState& s, AccountHost& h, AccountEvent event);

// --- sign-in, refresh, sign-out, session ---
void start_sign_in(AccountState& s, AccountHost& h);
void start_refresh(AccountState& s, AccountHost& h);
void sign_out(AccountState& s, AccountHost& h);
void sign_out_device(AccountState& s, AccountHost& h, std::string_view device_id);
void apply_session(AccountState& s, AccountHost& h, std::string token, uint64_t expires_in,
                   const boost::json::value& conta);
void apply_account(AccountState& s, AccountHost& h);
void reset_account(AccountState& s, AccountHost& h);
void spawn_api_call(AccountState& s, AccountHost& h, ApiRequestKind kind, std::string method,
                    std::string path, std::optional<boost::json::value> body);
void schedule_event(AccountState& s, AccountHost& h, std::chrono::nanoseconds delay,
                    TimerKind kind);

// --- age verification ---
void start_verification(AccountState& s, AccountHost& h);

// --- reports and set-up ---
void begin_report(AccountState& s, AccountHost& h, ReportTarget target);
void submit_report(AccountState& s, AccountHost& h, std::string_view details);
void submit_birth_date(AccountState& s, AccountHost& h, std::string_view handle,
                       std::string_view name, std::optional<std::string> date);
void send_account_setup(AccountHost& h, std::string_view handle, std::string_view name);

// The gateway's answers: "report:ok" / "report:denied" for the pending report, and
// "account.username" for a running check or claim.
void on_report_answer(AccountState& s, AccountHost& h, bool ok, const boost::json::value& frame);
void on_username_answer(AccountState& s, const boost::json::value& frame);

// --- friends, blocks, account actions ---
void accept_friend(AccountState& s, AccountHost& h, std::string_view id);
void remove_friend(AccountState& s, AccountHost& h, std::string_view id);
void request_friend(AccountState& s, AccountHost& h, std::string_view id);
void request_friend_by_username(AccountState& s, AccountHost& h, std::string_view typed);
void block_user(AccountState& s, AccountHost& h, std::string_view id);
void unblock_user(AccountState& s, AccountHost& h, std::string_view id);
void update_account_settings(AccountState& s, AccountHost& h, std::string_view key,
                             const boost::json::value& value);
void set_username_draft(AccountState& s, AccountHost& h, std::string_view typed);
void change_username(AccountState& s, AccountHost& h, std::string_view typed);
void update_post(AccountHost& h, std::string_view wall, std::string_view post,
                 std::string_view title, std::string_view text);

// --- account state codes, age sign-out, appeals ---
bool on_account_state(AccountState& s, AccountHost& h, std::string_view code,
                      const boost::json::value& frame);
void sign_out_underage(AccountState& s, AccountHost& h);
// The notice of an action refused while the gateway is not ready.
void needs_connection(AccountHost& h);
void appeal_notice(AccountHost& h, std::string_view notice_id, std::string_view text);
void open_external_url(AccountHost& h, std::string_view url);

}  // namespace zuna::account
