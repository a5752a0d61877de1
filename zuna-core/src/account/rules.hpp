// The account side's fixed rules, kept apart from the store and the tasks so each can be checked
// on its own: how replies of the sign-in, token and account endpoints are read, the timing of
// polls and refreshes, the account state codes, and the small text checks.
//
// Decisions:
// - A deadline that would not fit a monotonic instant ("expires_in" of many years) is clamped to
//   the far future instead of wrapping round into the past.
// - Sign-in and age-verification pages open only over https; plain http is allowed for loopback
//   hosts so tests can serve them. Any other address the store opens keeps the wider
//   http/https rule.
#pragma once

#include <boost/json/value.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zuna-base/src/clock.hpp"
#include "zuna-core/src/account/events.hpp"
#include "zuna-core/src/vault.hpp"

namespace zuna::account {

inline constexpr std::string_view kLogTarget = "zuna_core::conta";
inline constexpr std::string_view kProgramVersion = "0.3.20";

// --- device-code sign-in ---

// The device name from what "hostname" printed: trimmed, every trailing ".local" removed; "PC"
// when nothing usable is left, the output is not UTF-8 or the command could not run.
std::string device_name_from(const std::optional<std::string>& hostname_output);
// Runs "hostname" from the search path. Blocks: call on the blocking pool.
std::string device_name();

boost::json::value device_code_body(std::string_view device_name);
// The reply to the device-code request, none when no response arrived.
ev::DeviceCode device_code_result(const std::optional<Reply>& reply);
// The reply to a token poll: the refresh record on 200 with a string "refresh_token".
std::optional<Refresh> poll_refresh_record(const std::optional<Reply>& reply);
// The outcome of a poll that gave no refresh record.
TokenOutcome poll_outcome(const std::optional<Reply>& reply);
// 0 for 404, 1 for any other status, 2 without a response.
Probe probe_of(std::optional<uint16_t> status);

// --- token refresh ---

RefreshResult refresh_result_of(const std::optional<Reply>& reply);
// "expires_in" seconds, at least 60.
std::chrono::seconds session_lifetime(uint64_t expires_in);
// When the next refresh is due after a session of this lifetime: lifetime - 90 s, at least 30 s.
std::chrono::seconds refresh_delay(std::chrono::seconds lifetime);
// After a failed refresh: 30 s while signed in, 15 s otherwise.
std::chrono::seconds retry_delay(bool signed_in);

// --- account API replies ---

// "rede" without a response; else the body's "error", "muitas_tentativas" for 429, else
// "indisponivel".
std::string reply_code(const std::optional<Reply>& reply);
// A-Z, a-z, 0-9, "-" and "_" are kept; everything else is dropped.
std::string filter_verification_id(std::string_view id);

// --- account state codes ---

enum class StateAction : uint8_t { none, underage, restriction, token };
StateAction state_action(std::string_view code);
// An integer that fits a signed 64-bit value; a fraction or a larger number is none.
std::optional<int64_t> read_i64(const boost::json::value* v);
// How long until a suspension ends, plus 2 s; none when it is already over. `until` is seconds
// below 10^12, milliseconds from there on.
std::optional<std::chrono::milliseconds> suspension_wait(int64_t until, int64_t now_ms);

// --- addresses ---

// Starts with "https://" or "http://", exactly.
bool external_url_allowed(std::string_view url);
// https, or http to a loopback host (the rule upload addresses follow).
bool secure_page_allowed(std::string_view url);

// --- texts typed by the user ---

// The first n Unicode scalar values of valid UTF-8.
std::string_view first_chars(std::string_view utf8, size_t n);
// Control characters, zero-width marks and the byte-order mark removed, then trimmed.
std::string clean_display_name(std::string_view name);
// "short" (fewer than 3 characters), "invalid", or none for a valid handle.
std::optional<std::string> check_handle(std::string_view handle);
// Trimmed and lower-cased.
std::string normalise_handle(std::string_view typed);

}  // namespace zuna::account

namespace zuna::account {

// The name of a new local identity: the account name trimmed and cut to 32 characters, or
// "Tavro Fanu" when there is none.
std::string identity_name_for(const std::optional<std::string>& account_name);
// "char:NN", NN = 1 + FNV-1a-32(id) mod 32, two digits.
std::string identity_photo_for(std::string_view id);

}  // namespace zuna::account
