// What the account's background jobs report to the store: one AccountEvent per job (the activity
// ticker sends one per minute). The store applies them on the UI thread; the jobs never touch it.
//
// Decisions:
// - Results that can go stale carry the account generation they were started in (refresh, API
//   replies, timers); sign-in polls carry their attempt number. The handler compares, no locks.
// - The vault check tells an unreadable secret store apart from "no account", so a keyring that
//   is locked at start-up is retried instead of throwing the sign-in away.
// - A completed sign-in says whether the refresh record reached the secret store, so the user can
//   be told that the sign-in lasts only for this run.
#pragma once

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "zuna-core/src/tavro.hpp"

namespace zuna::account {

// A backend reply that arrived: status and body (null when the body was not JSON).
using Reply = tavro::Reply;

struct DeviceCodeInfo {
  std::string device_code;
  std::string verification_uri;  // possibly empty
  std::string user_code;         // possibly empty
  uint64_t interval = 5;         // seconds
  uint64_t expires_in = 600;     // seconds
  bool operator==(const DeviceCodeInfo&) const = default;
};

enum class Probe : uint8_t { not_offered = 0, offered = 1, no_response = 2 };

enum class TokenOutcome : uint8_t { signed_in = 0, pending = 1, slow_down = 2, denied = 3, expired = 4 };

struct RefreshResult {
  struct Ok {
    std::string access_token;
    uint64_t expires_in = 900;
    boost::json::value conta;
  };
  struct NoAccount {};
  struct Error {
    std::string code;
  };
  struct Network {};
  std::variant<Ok, NoAccount, Error, Network> value;
};

enum class ApiKind : uint8_t {
  BirthDate = 0,
  VerificationStart = 1,
  VerificationStatus = 2,
  AccountInfo = 3,
  DeviceSignOut = 4,
};

struct ApiRequestKind {
  ApiKind kind = ApiKind::AccountInfo;
  std::string device_id;  // DeviceSignOut only
  bool operator==(const ApiRequestKind&) const = default;
};

namespace timer {
struct DeviceTokenPoll {
  uint64_t attempt = 0;
  bool operator==(const DeviceTokenPoll&) const = default;
};
struct RefreshDue {
  bool operator==(const RefreshDue&) const = default;
};
struct AccountRetry {
  bool operator==(const AccountRetry&) const = default;
};
struct UsernameCheck {
  uint64_t generation = 0;
  bool operator==(const UsernameCheck&) const = default;
};
struct UsernameCheckTimeout {
  uint64_t generation = 0;
  bool operator==(const UsernameCheckTimeout&) const = default;
};
struct FormTimeout {
  uint64_t generation = 0;
  bool operator==(const FormTimeout&) const = default;
};
struct ReportTimeout {
  std::string reference;
  bool operator==(const ReportTimeout&) const = default;
};
struct VerificationPollDue {
  bool operator==(const VerificationPollDue&) const = default;
};
struct SuspensionCheck {
  bool operator==(const SuspensionCheck&) const = default;
};
}  // namespace timer

// Declaration order is the kind number (0 to 8).
using TimerKind = std::variant<timer::DeviceTokenPoll, timer::RefreshDue, timer::AccountRetry,
                               timer::UsernameCheck, timer::UsernameCheckTimeout,
                               timer::FormTimeout, timer::ReportTimeout,
                               timer::VerificationPollDue, timer::SuspensionCheck>;

namespace ev {
enum class VaultState : uint8_t { no_account, has_account, unreadable };
struct VaultChecked {
  VaultState state = VaultState::no_account;
  // The earlier app's account was brought over but the secret store did not keep it.
  bool bridge_lost = false;
};
struct DeviceProbe {
  Probe probe = Probe::no_response;
};
struct DeviceCode {
  // The code, or "error", "too_many" or "unavailable".
  std::variant<DeviceCodeInfo, std::string> result;
};
struct DeviceToken {
  TokenOutcome outcome = TokenOutcome::pending;
  uint64_t attempt = 0;
  bool saved = true;  // signed_in only: the secret store kept the refresh record
};
struct Refreshed {
  uint64_t generation = 0;
  RefreshResult result;
};
struct ApiReply {
  uint64_t generation = 0;
  std::optional<Reply> reply;  // none: no response arrived
  ApiRequestKind kind;
};
struct Timer {
  uint64_t generation = 0;
  TimerKind kind;
};
struct ActivityTick {};
}  // namespace ev

// Declaration order is the kind number (0 to 7).
struct AccountEvent {
  using Kind = std::variant<ev::VaultChecked, ev::DeviceProbe, ev::DeviceCode, ev::DeviceToken,
                            ev::Refreshed, ev::ApiReply, ev::Timer, ev::ActivityTick>;
  Kind kind;

  template <typename T>
    requires std::is_constructible_v<Kind, T&&>
  AccountEvent(T&& k) : kind(std::forward<T>(k)) {}  // NOLINT: implicit on purpose
};

}  // namespace zuna::account
