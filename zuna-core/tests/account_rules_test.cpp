/*
 * Checks the account rules as plain functions, mostly with tables of input and expected result.
 * Some turn a reply, or the lack of one, into a sign-in or refresh result; others compute delays,
 * clean text or decide which addresses may be opened. They need no store or host, so a failure
 * here points at the rule itself and not at the order of events around it.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "zuna-core/src/account/rules.hpp"

namespace zuna::account {
namespace {

using namespace std::chrono_literals;
namespace json = boost::json;

// A null body pointer becomes JSON null, which stands for a reply with a status but no usable
// body. The optional return lets the tables mix replies with std::nullopt for no reply at all.
std::optional<Reply> reply(uint16_t status, const char* body) {
  return Reply{status, body ? json::parse(body) : json::value()};
}

// The status is judged before the body, so a 429 or 500 fails even when it carries a device_code.
// On success the interval is at least 5 and defaults to 5, so 3 becomes 5 and 6 stays. expires_in
// defaults to 600 when absent or negative, but an explicit 0 is kept.
TEST(AccountRules, DeviceCodeReply) {
  struct Case {
    std::optional<Reply> reply;
    std::string error;  // empty: a code is expected
    uint64_t interval;
    uint64_t expires_in;
    std::string uri;
  };
  const Case cases[] = {
      {std::nullopt, "error", 0, 0, ""},
      {reply(429, R"({"device_code":"d"})"), "too_many", 0, 0, ""},
      {reply(404, nullptr), "unavailable", 0, 0, ""},
      {reply(500, R"({"device_code":"d"})"), "error", 0, 0, ""},
      {reply(200, R"({"device_code":7})"), "error", 0, 0, ""},
      {reply(200, R"({"device_code":"d","interval":3})"), "", 5, 600, ""},
      {reply(200, R"({"device_code":"d","interval":6})"), "", 6, 600, ""},
      {reply(200, R"({"device_code":"d","interval":7,"expires_in":900})"), "", 7, 900, ""},
      {reply(200, R"({"device_code":"d","interval":-8,"expires_in":-1})"), "", 5, 600, ""},
      {reply(200, R"({"device_code":"d","interval":7.5,"expires_in":0})"), "", 5, 0, ""},
      {reply(200, R"({"device_code":"d","verification_uri":"https://v"})"), "", 5, 600, "https://v"},
      {reply(200, R"({"device_code":"d","verification_uri_complete":"https://c",
                      "verification_uri":"https://v"})"), "", 5, 600, "https://c"},
      {reply(200, R"({"device_code":"d","verification_uri_complete":1,
                      "verification_uri":"https://v"})"), "", 5, 600, "https://v"},
  };
  for (const auto& c : cases) {
    auto r = device_code_result(c.reply);
    std::string where = c.reply ? json::serialize(c.reply->body) : "no reply";
    if (!c.error.empty()) {
      ASSERT_TRUE(std::holds_alternative<std::string>(r.result)) << where;
      EXPECT_EQ(std::get<std::string>(r.result), c.error) << where;
      // An error case holds a string in the variant, so the checks on DeviceCodeInfo below must be
      // skipped.
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<DeviceCodeInfo>(r.result)) << where;
    const auto& info = std::get<DeviceCodeInfo>(r.result);
    EXPECT_EQ(info.device_code, "d");
    EXPECT_EQ(info.interval, c.interval) << where;
    EXPECT_EQ(info.expires_in, c.expires_in) << where;
    // The complete address wins over the plain one, but if it is not a string the plain one is
    // used instead.
    EXPECT_EQ(info.verification_uri, c.uri) << where;
  }
}

// A poll reply is read in two steps: first for a refresh token, then, if there is none, for the
// reason. No reply and a 502 both count as pending, so a passing network failure does not end the
// sign-in.
TEST(AccountRules, TokenPollOutcome) {
  struct Case {
    std::optional<Reply> reply;
    TokenOutcome outcome;
  };
  const Case cases[] = {
      {std::nullopt, TokenOutcome::pending},
      {reply(400, R"({"error":"authorization_pending"})"), TokenOutcome::pending},
      {reply(400, R"({"error":"slow_down"})"), TokenOutcome::slow_down},
      // A 200 that carries an error and no token is an error reply.
      {reply(200, R"({"error":"slow_down"})"), TokenOutcome::slow_down},
      {reply(400, R"({"error":"access_denied"})"), TokenOutcome::denied},
      {reply(400, R"({"error":"expired_token"})"), TokenOutcome::expired},
      {reply(502, nullptr), TokenOutcome::pending},
  };
  for (const auto& c : cases) {
    // No row carries a refresh token, so the first step must come back empty for every one,
    // including the 200.
    EXPECT_FALSE(poll_refresh_record(c.reply));
    EXPECT_EQ(poll_outcome(c.reply), c.outcome);
  }
  auto rec = poll_refresh_record(reply(200, R"({"refresh_token":"r","aparelho_id":"a1"})"));
  ASSERT_TRUE(rec);
  EXPECT_EQ(*rec, (Refresh{"r", "a1"}));
  // A token without a device id is still a valid record.
  EXPECT_EQ(poll_refresh_record(reply(200, R"({"refresh_token":"r"})"))->aparelho_id, std::nullopt);
}

// A 401 means no account whatever its body says. For other failures an error string in the body
// wins, then 429 gives muitas_tentativas, and anything else gives indisponivel. A 200 with a token
// that is not a string counts as a failure too. A missing or negative expires_in becomes 900.
TEST(AccountRules, RefreshResultMapping) {
  // Flattens the result variant into one string, so a single comparison covers both which
  // alternative is held and its contents. A successful result reads ok:token:lifetime:conta.
  auto code = [](const RefreshResult& r) -> std::string {
    if (std::holds_alternative<RefreshResult::Network>(r.value)) return "network";
    if (std::holds_alternative<RefreshResult::NoAccount>(r.value)) return "no_account";
    if (auto* e = std::get_if<RefreshResult::Error>(&r.value)) return "error:" + e->code;
    const auto& ok = std::get<RefreshResult::Ok>(r.value);
    return "ok:" + ok.access_token + ":" + std::to_string(ok.expires_in) + ":" +
           json::serialize(ok.conta);
  };
  struct Case {
    std::optional<Reply> reply;
    std::string expected;
  };
  const Case cases[] = {
      {std::nullopt, "network"},
      {reply(401, R"({"error":"anything"})"), "no_account"},
      {reply(401, nullptr), "no_account"},
      {reply(429, R"({"error":"devagar"})"), "error:devagar"},
      {reply(429, nullptr), "error:muitas_tentativas"},
      {reply(200, R"({"expires_in":60})"), "error:indisponivel"},
      {reply(200, R"({"access_token":5})"), "error:indisponivel"},
      {reply(200, R"({"access_token":5,"error":"menor_de_13"})"), "error:menor_de_13"},
      {reply(503, nullptr), "error:indisponivel"},
      {reply(200, R"({"access_token":"a"})"), "ok:a:900:null"},
      {reply(200, R"({"access_token":"a","expires_in":30,"conta":{"nome":"Ana"}})"),
       R"(ok:a:30:{"nome":"Ana"})"},
      {reply(200, R"({"access_token":"a","expires_in":-5})"), "ok:a:900:null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(code(refresh_result_of(c.reply)), c.expected)
        << (c.reply ? json::serialize(c.reply->body) : "no reply");
  }
}

TEST(AccountRules, SessionLifetimeAndRefreshDelay) {
  struct Case {
    uint64_t expires_in;
    std::chrono::seconds lifetime;
    std::chrono::seconds refresh;
  };
  // The lifetime is raised to at least 60 s, and the refresh comes 90 s before its end but no
  // sooner than 30 s. So 0 gives 60 s and 30 s, 121 gives 121 - 90 = 31 s, and 900 gives 810 s.
  const Case cases[] = {
      {0, 60s, 30s},      {30, 60s, 30s},       {60, 60s, 30s},     {100, 100s, 30s},
      {120, 120s, 30s},   {121, 121s, 31s},     {900, 900s, 810s},  {3600, 3600s, 3510s},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(session_lifetime(c.expires_in), c.lifetime) << c.expires_in;
    EXPECT_EQ(refresh_delay(session_lifetime(c.expires_in)), c.refresh) << c.expires_in;
  }
  // A lifetime of absurd length neither overflows nor goes negative.
  EXPECT_GT(session_lifetime(UINT64_MAX), 0s);
  EXPECT_EQ(retry_delay(true), 30s);
  EXPECT_EQ(retry_delay(false), 15s);
}

// Surrounding space is trimmed, then .local endings are removed until none is left, so
// desk.local.local becomes desk. A name that ends up empty, is not valid UTF-8 or could not be
// obtained becomes PC.
TEST(AccountRules, DeviceName) {
  struct Case {
    std::optional<std::string> out;
    const char* name;
  };
  const Case cases[] = {
      {"desk\n", "desk"},
      {"  desk.local \n", "desk"},
      {"desk.local.local\n", "desk"},
      {"desk.localhost", "desk.localhost"},
      {".local\n", "PC"},
      {"   \n", "PC"},
      {std::string("de\xffsk"), "PC"},
      {std::nullopt, "PC"},
  };
  for (const auto& c : cases) EXPECT_EQ(device_name_from(c.out), c.name) << c.out.value_or("none");
  // The real lookup depends on the machine, so the test can ask only that the fallback keeps it
  // from being empty.
  EXPECT_FALSE(device_name().empty());
}

// Codes match exactly, including case: "Token" and an unlisted code such as "rate" both give none.
TEST(AccountRules, StateCodes) {
  struct Case {
    const char* code;
    StateAction action;
  };
  const Case cases[] = {
      {"age", StateAction::underage},       {"parental", StateAction::underage},
      {"banned", StateAction::restriction}, {"suspended", StateAction::restriction},
      {"token", StateAction::token},        {"expired", StateAction::token},
      {"Token", StateAction::none},         {"", StateAction::none},
      {"rate", StateAction::none},
  };
  for (const auto& c : cases) EXPECT_EQ(state_action(c.code), c.action) << c.code;
}

TEST(AccountRules, SuspensionWait) {
  const int64_t now_ms = 1'700'000'000'000;
  // The end time may come in seconds or milliseconds, and the size of the number decides which.
  // Both forms of one hour ahead give 3,600,000 ms plus a 2,000 ms margin.
  EXPECT_EQ(suspension_wait(now_ms / 1000 + 3600, now_ms), 3602000ms);  // seconds
  EXPECT_EQ(suspension_wait(now_ms + 3'600'000, now_ms), 3602000ms);    // milliseconds
  EXPECT_EQ(suspension_wait(now_ms / 1000 - 10, now_ms), std::nullopt);
  // An end time equal to now is already over. The margin is added only to a wait that remains, so
  // it cannot turn this into two seconds.
  EXPECT_EQ(suspension_wait(now_ms, now_ms), std::nullopt);
  EXPECT_EQ(suspension_wait(INT64_MIN, now_ms), std::nullopt);
  // The largest value must still give a wait, so the arithmetic has to cope with the added margin
  // and the unit change without overflowing.
  EXPECT_TRUE(suspension_wait(INT64_MAX, now_ms));

  EXPECT_EQ(read_i64(nullptr), std::nullopt);
  json::value v = json::parse(R"([5, 2.5, 18446744073709551615, -3, "7"])");
  const auto& a = v.as_array();
  EXPECT_EQ(read_i64(&a[0]), 5);
  EXPECT_EQ(read_i64(&a[1]), std::nullopt);
  // 2^64 - 1 parses as an unsigned JSON number that does not fit int64_t, so it is refused rather
  // than wrapped to -1.
  EXPECT_EQ(read_i64(&a[2]), std::nullopt);
  EXPECT_EQ(read_i64(&a[3]), -3);
  EXPECT_EQ(read_i64(&a[4]), std::nullopt);
}

TEST(AccountRules, Addresses) {
  struct Case {
    const char* url;
    bool external;  // any page the store opens
    bool secure;    // sign-in and verification pages
  };
  const Case cases[] = {
      {"https://fanu.example/device?c=1", true, true},
      {"http://fanu.example/device", true, false},
      {"http://127.0.0.1:8080/device", true, true},
      {"http://localhost/device", true, true},
      {"http://[::1]:9/x", true, true},
      {"http://127.0.0.1@evil.example/", true, false},
      {"HTTPS://fanu.example/", false, true},
      {"ftp://fanu.example/", false, false},
      {"javascript:alert(1)", false, false},
      {"fanu.example", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(external_url_allowed(c.url), c.external) << c.url;
    EXPECT_EQ(secure_page_allowed(c.url), c.secure) << c.url;
  }
}

TEST(AccountRules, TextChecks) {
  struct Handle {
    const char* h;
    std::optional<std::string> code;
  };
  // Two characters are short, three are enough and 32 is the longest accepted; the 33-character
  // row fails. Dots may stand only singly and inside the handle. Upper case is invalid here
  // because normalise_handle is what lowers it.
  const Handle handles[] = {
      {"ab", "short"},       {"ana.b", std::nullopt},  {"a..b", "invalid"}, {".ana", "invalid"},
      {"ana.", "invalid"},   {"an-a", "invalid"},      {"Ana", "invalid"},  {"ção", "invalid"},
      {"a_b", std::nullopt}, {"abcdefghijklmnopqrstuvwxyz0123456", "invalid"},
      {"abcdefghijklmnopqrstuvwxyz012345", std::nullopt},
  };
  for (const auto& c : handles) EXPECT_EQ(check_handle(c.h), c.code) << c.h;
  EXPECT_EQ(normalise_handle("  AnA.B \n"), "ana.b");
  // The zero-width space, the control character and the byte order mark are removed as well as the
  // outer space.
  EXPECT_EQ(clean_display_name(" An\u200Ba\x01 \uFEFF"), "Ana");
  EXPECT_EQ(filter_verification_id("ab/c d-é_9"), "abcd-_9");
  // The count is in characters, not bytes: two of these letters take four bytes in UTF-8, and a
  // cut at two bytes would leave just the first.
  EXPECT_EQ(first_chars("ãéí", 2), "ãé");
  EXPECT_EQ(identity_name_for(std::string("   ")), "Tavro Fanu");
  EXPECT_EQ(identity_name_for(std::nullopt), "Tavro Fanu");
  EXPECT_EQ(identity_name_for(std::string(40, 'x')), std::string(32, 'x'));
  // The photo is derived from the id, so the same id has to give the same one each time. The size
  // of 7 is "char:" plus two more characters.
  EXPECT_EQ(identity_photo_for("abc"), identity_photo_for("abc"));
  EXPECT_TRUE(identity_photo_for("abc").starts_with("char:"));
  EXPECT_EQ(identity_photo_for("abc").size(), 7u);
}

}  // namespace
}  // namespace zuna::account
