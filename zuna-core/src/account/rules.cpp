/*
 * Turns backend replies, typed text and times into plain values for the account flow, without
 * touching the account state. In a device sign-in, device_code_result reads the code reply,
 * poll_refresh_record picks the record out of a successful poll, and poll_outcome classifies a
 * poll that brought none. For renewals, refresh_result_of reads the reply, session_lifetime bounds
 * its seconds and refresh_delay turns that into a wait. An empty optional reply means that no
 * response arrived. Only device_name reaches outside the process: it runs a program and blocks
 * until that ends.
 */
#include "zuna-core/src/account/rules.hpp"

#include <boost/json.hpp>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>

#include "zuna-core/src/store/readers.hpp"
#include "zuna-core/src/texts/account.hpp"
#include "zuna-core/src/texts/unicode.hpp"

// POSIX leaves this declaration to the program; device_name passes it on so the child inherits the
// environment.
extern char** environ;

namespace zuna::account {

namespace json = boost::json;

namespace {

// Null both when v is not an object and when the key is absent, so callers can probe any body,
// including the null one of a non-JSON reply.
const json::value* member(const json::value& v, std::string_view key) {
  const auto* o = v.if_object();
  return o ? o->if_contains(key) : nullptr;
}

const json::string* string_member(const json::value& v, std::string_view key) {
  const auto* m = member(v, key);
  return m ? m->if_string() : nullptr;
}

// Boost.JSON keeps integers as int64 or uint64, so both are tried. Negative numbers, doubles such
// as 5.0 and strings give nullopt, which lets callers apply their default.
std::optional<uint64_t> non_negative(const json::value* v) {
  if (!v) return std::nullopt;
  if (const auto* u = v->if_uint64()) return *u;
  if (const auto* i = v->if_int64(); i && *i >= 0) return static_cast<uint64_t>(*i);
  return std::nullopt;
}

// Decodes one scalar value; 0 when the bytes at i are not valid UTF-8.
size_t utf8_len(std::string_view s, size_t i) {
  auto b = static_cast<unsigned char>(s[i]);
  // The lead byte's high bits give the length; 0 marks a stray continuation byte or an impossible
  // lead.
  size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  uint32_t cp = n == 1 ? b : b & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  // Smallest code point allowed for each length, which rejects overlong forms: C0 80 decodes to 0
  // with n = 2, below 0x80. The same test refuses surrogates and values past 0x10FFFF.
  static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

bool valid_utf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    size_t n = utf8_len(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

}  // namespace

// Falls back to "PC" when there is no output, when it is not valid UTF-8, or when nothing remains
// after trimming. "desk.local.local\n" becomes "desk", since the suffix is removed repeatedly.
std::string device_name_from(const std::optional<std::string>& out) {
  if (!out || !valid_utf8(*out)) return "PC";
  std::string_view name = texts::trim_white_space(*out);
  constexpr std::string_view kLocal = ".local";
  while (name.ends_with(kLocal)) name.remove_suffix(kLocal.size());
  return name.empty() ? "PC" : std::string(name);
}

std::string device_name() {
  int fds[2];
  if (pipe(fds) != 0) return device_name_from(std::nullopt);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child runs these actions in order: stdout must be pointed at the pipe before the original
  // write end is closed.
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  char arg0[] = "hostname";
  char* argv[] = {arg0, nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "hostname", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's own write end has to be closed before reading, or read would never see end of
  // file and the loop would hang.
  close(fds[1]);
  std::optional<std::string> out;
  // The exit status is not examined: a child that fails without printing leaves an empty text,
  // which ends up as "PC" like a failed spawn.
  if (rc == 0) {
    std::string text;
    std::array<char, 256> buf;
    for (;;) {
      ssize_t n = read(fds[0], buf.data(), buf.size());
      if (n > 0) {
        text.append(buf.data(), static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    int status = 0;
    // Reaps the child so it does not stay a zombie; a signal may interrupt the wait, hence the
    // retry.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    out = std::move(text);
  }
  close(fds[0]);
  return device_name_from(out);
}

json::value device_code_body(std::string_view name) {
  json::object aparelho;
  aparelho["nome"] = name;
  aparelho["sistema"] = "linux";
  aparelho["versao"] = kProgramVersion;
  json::object body;
  body["aparelho"] = std::move(aparelho);
  return body;
}

// Status 429 and 404 are decided before the body is looked at. Beyond those, only a 200 with a
// string device_code succeeds; the other fields are optional.
ev::DeviceCode device_code_result(const std::optional<Reply>& reply) {
  if (!reply) return {std::string("error")};
  if (reply->status == 429) return {std::string("too_many")};
  if (reply->status == 404) return {std::string("unavailable")};
  const auto* code = string_member(reply->body, "device_code");
  if (reply->status != 200 || !code) return {std::string("error")};
  DeviceCodeInfo info;
  info.device_code = std::string(*code);
  if (const auto* u = string_member(reply->body, "verification_uri_complete")) {
    info.verification_uri = std::string(*u);
  } else if (const auto* u2 = string_member(reply->body, "verification_uri")) {
    info.verification_uri = std::string(*u2);
  }
  if (const auto* c = string_member(reply->body, "user_code")) info.user_code = std::string(*c);
  auto interval = non_negative(member(reply->body, "interval"));
  // Polling never goes faster than every 5 seconds: a missing interval or one of 3 gives 5, while
  // 8 stays 8.
  info.interval = interval && *interval >= 6 ? *interval : 5;
  info.expires_in = non_negative(member(reply->body, "expires_in")).value_or(600);
  return {std::move(info)};
}

// A record comes only from a 200 with a string refresh_token; a missing aparelho_id does not
// reject it.
std::optional<Refresh> poll_refresh_record(const std::optional<Reply>& reply) {
  if (!reply || reply->status != 200) return std::nullopt;
  const auto* token = string_member(reply->body, "refresh_token");
  if (!token) return std::nullopt;
  Refresh r;
  r.refresh_token = std::string(*token);
  if (const auto* id = string_member(reply->body, "aparelho_id")) r.aparelho_id = std::string(*id);
  return r;
}

// Never returns signed_in, so success has to be taken from poll_refresh_record. No reply, no error
// member and unknown error codes all read as pending, which keeps a passing failure from ending
// the sign-in.
TokenOutcome poll_outcome(const std::optional<Reply>& reply) {
  const json::string* error = reply ? string_member(reply->body, "error") : nullptr;
  if (!error) return TokenOutcome::pending;
  if (*error == "slow_down") return TokenOutcome::slow_down;
  if (*error == "access_denied") return TokenOutcome::denied;
  if (*error == "expired_token") return TokenOutcome::expired;
  return TokenOutcome::pending;
}

// Only a 404 means not offered; other statuses, even a 500, show that something answered and count
// as offered.
Probe probe_of(std::optional<uint16_t> status) {
  if (!status) return Probe::no_response;
  return *status == 404 ? Probe::not_offered : Probe::offered;
}

// Keeps a lost connection (Network) and a refused account (401, NoAccount) apart from other
// failures. A 200 without a string access_token falls through to Error; a missing conta stays
// null.
RefreshResult refresh_result_of(const std::optional<Reply>& reply) {
  if (!reply) return {RefreshResult::Network{}};
  if (reply->status == 401) return {RefreshResult::NoAccount{}};
  if (reply->status == 200) {
    if (const auto* token = string_member(reply->body, "access_token")) {
      RefreshResult::Ok ok;
      ok.access_token = std::string(*token);
      ok.expires_in = non_negative(member(reply->body, "expires_in")).value_or(900);
      if (const auto* conta = member(reply->body, "conta")) ok.conta = *conta;
      return {std::move(ok)};
    }
  }
  return {RefreshResult::Error{texts::reply_error_code(reply->body, reply->status)}};
}

std::chrono::seconds session_lifetime(uint64_t expires_in) {
  // Clamp before converting so a huge value cannot turn negative.
  constexpr uint64_t kMax = 100ull * 365 * 24 * 3600;
  return std::chrono::seconds(static_cast<int64_t>(std::clamp<uint64_t>(expires_in, 60, kMax)));
}

// Renews 90 seconds before the end, but never waits less than 30: 900 gives 810, and 60, the
// shortest session_lifetime, gives 30.
std::chrono::seconds refresh_delay(std::chrono::seconds lifetime) {
  return std::max(lifetime - std::chrono::seconds(90), std::chrono::seconds(30));
}

std::chrono::seconds retry_delay(bool signed_in) {
  return std::chrono::seconds(signed_in ? 30 : 15);
}

std::string reply_code(const std::optional<Reply>& reply) {
  if (!reply) return "rede";
  return texts::reply_error_code(reply->body, reply->status);
}

// Drops unwanted characters instead of rejecting the id: "a/b?c" becomes "abc", and the result can
// be empty. The cast keeps isalnum defined for bytes above 0x7F, and the range test keeps the
// locale from admitting them.
std::string filter_verification_id(std::string_view id) {
  std::string out;
  for (char c : id) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x80 && (std::isalnum(u) || c == '-' || c == '_')) out.push_back(c);
  }
  return out;
}

StateAction state_action(std::string_view code) {
  if (code == "age" || code == "parental") return StateAction::underage;
  if (code == "banned" || code == "suspended") return StateAction::restriction;
  if (code == "token" || code == "expired") return StateAction::token;
  return StateAction::none;
}

// Unlike non_negative, this accepts negative numbers, and refuses unsigned ones too large for
// int64 instead of wrapping them.
std::optional<int64_t> read_i64(const json::value* v) {
  if (!v) return std::nullopt;
  if (const auto* i = v->if_int64()) return *i;
  if (const auto* u = v->if_uint64();
      u && *u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    return static_cast<int64_t>(*u);
  }
  return std::nullopt;
}

// Values of until below kMsFrom are taken as seconds, others as milliseconds. With until
// 1'700'000'000 and now_ms 1'699'999'990'000, 10'000 ms remain and the wait is 12'000 ms. A moment
// already reached gives nullopt.
std::optional<std::chrono::milliseconds> suspension_wait(int64_t until, int64_t now_ms) {
  constexpr int64_t kMsFrom = 1'000'000'000'000;
  constexpr int64_t kMaxSecs = std::numeric_limits<int64_t>::max() / 1000;
  int64_t until_ms = until;
  if (until < kMsFrom) {
    // Checked before multiplying, because a very negative until would overflow when turned into
    // milliseconds.
    if (until < -kMaxSecs) return std::nullopt;
    until_ms = until * 1000;
  }
  if (until_ms <= now_ms) return std::nullopt;
  // Both sides are representable here; the difference of a later until and an earlier now
  // fits as long as now is not negative, which a wall clock before 1970 reads as 0.
  int64_t remaining = until_ms - std::max<int64_t>(now_ms, 0);
  if (remaining < 1) return std::nullopt;
  return std::chrono::milliseconds(remaining) + std::chrono::milliseconds(2000);
}

bool external_url_allowed(std::string_view url) {
  return url.starts_with("https://") || url.starts_with("http://");
}

// Shares the upload URL rule, so a change to tavro::upload_url_allowed also changes which pages
// pass here.
bool secure_page_allowed(std::string_view url) { return tavro::upload_url_allowed(url); }

// Counts code points, not bytes, so a cut never splits a valid character; an invalid byte counts
// as one. The result views s, which must outlive it.
std::string_view first_chars(std::string_view s, size_t n) {
  size_t i = 0;
  for (size_t k = 0; k < n && i < s.size(); ++k) {
    size_t len = utf8_len(s, i);
    i += len == 0 ? 1 : len;
  }
  return s.substr(0, std::min(i, s.size()));
}

std::string clean_display_name(std::string_view name) { return store::clean_input_text(name); }

// Returns nullopt for an acceptable handle, otherwise the reason. Length is counted in characters
// first, so two accented letters are "short" and three are "invalid". Past that test h is not
// empty, which front() and back() rely on.
std::optional<std::string> check_handle(std::string_view h) {
  size_t chars = 0;
  for (size_t i = 0; i < h.size();) {
    size_t n = utf8_len(h, i);
    i += n == 0 ? 1 : n;
    ++chars;
  }
  if (chars < 3) return "short";
  for (char c : h) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
    if (!ok) return "invalid";
  }
  if (h.size() > 32 || h.front() == '.' || h.back() == '.' || h.find("..") != std::string_view::npos) {
    return "invalid";
  }
  return std::nullopt;
}

// check_handle refuses capitals and spaces, so typed text needs this step first.
std::string normalise_handle(std::string_view typed) {
  return texts::to_lower(texts::trim_white_space(typed));
}

}  // namespace zuna::account

namespace zuna::account {

// The name is trimmed before the cut to 32 characters, so leading spaces do not use up the limit;
// a missing or blank name gets the fixed one.
std::string identity_name_for(const std::optional<std::string>& account_name) {
  if (!account_name) return "Tavro Fanu";
  std::string_view t = first_chars(texts::trim_white_space(*account_name), 32);
  return t.empty() ? "Tavro Fanu" : std::string(t);
}

// Hashes the id so that the same id gives the same picture on every run. The remainder 0 to 31 is
// shifted to 1 to 32 and written with two digits: 0 gives "char:01", 31 gives "char:32".
std::string identity_photo_for(std::string_view id) {
  uint32_t h = 0x811C9DC5u;
  for (char c : id) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x01000193u;
  }
  unsigned n = 1 + h % 32;
  std::string out = "char:";
  out.push_back(static_cast<char>('0' + n / 10));
  out.push_back(static_cast<char>('0' + n % 10));
  return out;
}

}  // namespace zuna::account
