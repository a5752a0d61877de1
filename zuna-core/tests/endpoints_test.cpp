/*
 * Tables of inputs pin down how zuna::endpoints picks its addresses and which paths and URLs its
 * two checks let through. The getters take no address argument, so a test steers them by holding
 * an EnvVar guard while it calls them. Built-in defaults are read back with the variable unset,
 * and their shape is checked in a test of its own. The path and transport checks need no
 * environment: each row goes straight in and only the yes or no is compared.
 */
#include "zuna-core/src/endpoints.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "zuna-base/tests/env_var.hpp"

namespace endpoints = zuna::endpoints;
using zuna::test_support::EnvVar;

TEST(Endpoints, OverridesAndTrailingSlashes) {
  struct Case {
    const char* variable;
    std::optional<std::string> value;
    // A std::function lets the plain getters and the lambdas that bind media_base's flag share one
    // column.
    std::function<std::string()> read;
    std::string want;  // empty with `value` unset: the built-in default must come back
  };
  // The default is read from the code under test, so the rows that fall back to it need no copy of
  // the address. The lambda keeps the guard to this one read, before any row sets the same
  // variable.
  const std::string gateway = [] {
    EnvVar v("TAVRO_ZUNA_RELAY", std::nullopt);
    return endpoints::gateway_url();
  }();
  const std::string base = [] {
    EnvVar v("TAVRO_ZUNA_TAVRO_URL", std::nullopt);
    return endpoints::base_url();
  }();
  const Case cases[] = {
      {"TAVRO_ZUNA_RELAY", "ws://127.0.0.1:9/gateway/", endpoints::gateway_url,
       "ws://127.0.0.1:9/gateway/"},  // the gateway keeps its slashes
      {"TAVRO_ZUNA_RELAY", "", endpoints::gateway_url, gateway},
      {"TAVRO_ZUNA_RELAY", "ws://h/\xff", endpoints::gateway_url, gateway},  // not UTF-8
      {"TAVRO_ZUNA_TAVRO_URL", "http://127.0.0.1:8080///", endpoints::base_url,
       "http://127.0.0.1:8080"},
      {"TAVRO_ZUNA_TAVRO_URL", "https://h.example///", endpoints::base_url, "https://h.example"},
      // Credentials travel on both: cleartext only to this machine, else the built-in address.
      {"TAVRO_ZUNA_TAVRO_URL", "/", endpoints::base_url, base},
      {"TAVRO_ZUNA_TAVRO_URL", "http://api.example", endpoints::base_url, base},
      {"TAVRO_ZUNA_TAVRO_URL", "http://localhost@api.example", endpoints::base_url, base},
      {"TAVRO_ZUNA_TAVRO_URL", "http://[::1]:8080/", endpoints::base_url, "http://[::1]:8080"},
      {"TAVRO_ZUNA_TAVRO_URL", "ftp://127.0.0.1", endpoints::base_url, base},
      {"TAVRO_ZUNA_RELAY", "ws://gateway.example/gateway", endpoints::gateway_url, gateway},
      {"TAVRO_ZUNA_RELAY", "wss://gateway.example/g", endpoints::gateway_url, "wss://gateway.example/g"},
      {"TAVRO_ZUNA_RELAY", "http://127.0.0.1:9/gateway", endpoints::gateway_url, gateway},
      {"TAVRO_ZUNA_RELAY", "ws://localhost:9/gateway", endpoints::gateway_url, "ws://localhost:9/gateway"},
      {"TAVRO_ZUNA_TAVRO_URL", "", endpoints::base_url, base},
      {"ZUNA_MEDIA_BASE", "http://m/media/", [] { return endpoints::media_base(false); },
       "http://m/media"},
      {"ZUNA_MEDIA_BASE", "http://m/media/", [] { return endpoints::media_base(true); },
       "http://m/media"},
      {"ZUNA_APPS_ORIGIN", "http://127.0.0.1:7//", endpoints::apps_origin, "http://127.0.0.1:7"},
  };
  for (const auto& c : cases) {
    // Declared inside the loop, so the override is in place when read() runs and the guard ends
    // with its row.
    EnvVar v(c.variable, c.value);
    EXPECT_EQ(c.read(), c.want) << c.variable << "=" << c.value.value_or("<unset>");
  }
}

TEST(Endpoints, BuiltInDefaultsHaveTheirShapes) {
  // All four variables stay unset to the end of the test; a value in the caller's environment
  // would otherwise be checked in place of the default.
  EnvVar a("TAVRO_ZUNA_RELAY", std::nullopt), b("TAVRO_ZUNA_TAVRO_URL", std::nullopt),
      c("ZUNA_MEDIA_BASE", std::nullopt), d("ZUNA_APPS_ORIGIN", std::nullopt);
  EXPECT_TRUE(endpoints::gateway_url().starts_with("wss://"));
  EXPECT_TRUE(endpoints::gateway_url().ends_with("/gateway"));
  EXPECT_TRUE(endpoints::base_url().starts_with("https://"));
  EXPECT_TRUE(endpoints::media_base(false).ends_with("/releases/zuna/media"));
  EXPECT_TRUE(endpoints::media_base(true).ends_with("/releases/vimo/media"));
  // The flag may change the path but not how the address starts: the first 20 characters must
  // agree.
  EXPECT_EQ(endpoints::media_base(false).substr(0, 20), endpoints::media_base(true).substr(0, 20));
  EXPECT_TRUE(endpoints::apps_origin().starts_with("https://"));
  EXPECT_FALSE(endpoints::apps_origin().ends_with("/"));
}

TEST(Endpoints, ApiPathCheck) {
  struct Case {
    // A std::string, not a char pointer, since one row holds a NUL. Its length is given by hand:
    // "/api/zuna/a" is 11 bytes, the NUL and the b make 13.
    std::string path;
    bool ok;
  };
  // Literals such as "\x7f" "b" are split because a hex escape takes in every hex digit after it,
  // and b is one. The prefix counts with its final slash, so "/api/zuna/" passes and "/api/zuna"
  // does not.
  const Case cases[] = {
      {"/api/zuna/apps", true},
      {"/api/zuna/", true},
      {"/api/zuna/users/42/posts?limit=20&q=caf%C3%A9", true},
      {"/api/zuna/busca?q=caf\xc3\xa9", true},  // plain UTF-8 text is fine
      {"/api/zuna/file.json", true},
      {"/api/zuna", false},
      {"/api/zun/x", false},
      {"api/zuna/x", false},
      {"/API/zuna/x", false},
      {"/api/zuna/../admin", false},
      {"/api/zuna/a/..", false},
      {"/api/zuna/a//b", false},
      {"/api/zuna/a b", false},
      {"/api/zuna/a\\b", false},
      {"/api/zuna/a\tb", false},
      {"/api/zuna/a\rb", false},
      {"/api/zuna/a\nb", false},
      {"/api/zuna/a\xc2\xa0" "b", false},   // no-break space
      {"/api/zuna/a\xe3\x80\x80" "b", false},  // ideographic space
      // Every control character, not only the white-space ones.
      {std::string("/api/zuna/a\0b", 13), false},
      {"/api/zuna/a\x01" "b", false},
      {"/api/zuna/a\x1b" "b", false},
      {"/api/zuna/a\x7f" "b", false},
      {"/api/zuna/a\xc2\x85" "b", false},  // C1 next line
      {"/api/zuna/a\xc2\x9b" "b", false},  // C1 control sequence introducer
      // Percent-encoded dot, slash and backslash in either case.
      {"/api/zuna/%2e%2e/admin", false},
      {"/api/zuna/%2E%2E/admin", false},
      {"/api/zuna/.%2e/admin", false},
      {"/api/zuna/a%2fb", false},
      {"/api/zuna/a%2Fb", false},
      {"/api/zuna/a%5cb", false},
      {"/api/zuna/a%5Cb", false},
      {"/api/zuna/a%2", true},  // a cut-off escape is only text
      {"/api/zuna/a%2e", false},
      // A query value may hold them: it names no path.
      {"/api/zuna/apps?busca=a%20b%2Fc&cursor=", true},
      {"/api/zuna/apps?busca=%2E%2E%2Fx", true},
      {"/api/zuna/a%2Fb?busca=x", false},
      // Bytes that are not UTF-8.
      {"/api/zuna/a\xff", false},
      {"/api/zuna/a\xc0\xaf", false},  // overlong '/'
  };
  // PrintToString escapes the control bytes, so a failing row can be told from its neighbours in
  // the log.
  for (const auto& c : cases)
    EXPECT_EQ(endpoints::is_api_path(c.path), c.ok) << testing::PrintToString(c.path);
}

TEST(Endpoints, TransportAllowsCleartextOnlyToThisMachine) {
  struct Case {
    // Two rows carry a NUL inside the host and pass their full lengths, 19 and 31; as C strings
    // they would end at the NUL and test a shorter URL.
    std::string url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://api.example/x", true},     {"HTTPS://api.example", true},
      {"http://api.example/x", false},     {"http://127.0.0.1:8080/a", true},
      {"http://127.9.9.9/a", true},        {"http://[::1]:99/a", true},
      {"http://[::1]x/a", false},          {"http://[::1", false},
      {"http://LOCALHOST:5000/u", true},   {"http://127.0.0.1.evil.example/u", false},
      {"http://localhost@evil.example/u", false},
      {"http://127.0.0.1:80@evil.example/u", false},
      {"http://127.0.0.1\\@evil.example/u", false},
      {"http://127.0.0.1:8a/u", false},    {"http://127.0.0.1:/u", true},
      {"ftp://127.0.0.1/u", false},        {"127.0.0.1/upload", false},
      {"http://10.0.0.1/u", false},        {"http://0.0.0.0/u", false},
      {"http://[::ffff:10.0.0.1]/u", false}, {"http:///u", false},
      {"http://[::1%@evil.example]/u", false}, {"http://[::1%25lo]/u", false},
      {std::string("http://[::1\0\t]:99/x", 19), false}, {std::string("http://127.0.0.1\0.evil.example/", 31), false},
  };
  // The scheme names are arguments: the first may go to any host, the second only to this machine.
  // "ftp" is neither, so it fails even for 127.0.0.1.
  for (const auto& c : cases)
    EXPECT_EQ(endpoints::transport_allowed(c.url, "https", "http"), c.allowed) << ::testing::PrintToString(c.url);
}
