// The backend HTTP client and the JSON request helper against the loopback backend.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <atomic>
#include <deque>
#include <future>
#include <thread>

#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-core/tests/loopback_support.hpp"
#include "zuna-base/src/runtime.hpp"
#include "zuna-base/tests/hang_guard.hpp"
#include "zuna-core/src/tavro.hpp"
#include "zuna-core/src/tavro_api.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
using fake::FakeBackend;
using fake::HttpReply;
namespace json = boost::json;

// Each test gets its own runtime and its own backend on loopback, so recorded requests never mix
// between tests. A test sets routes on fake_, builds a client with backend() or api(), and passes
// the coroutine to run(). An empty base means the fixture's backend. The two blocking threads
// matter to the connection reuse test, which occupies them one at a time.
class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt_ = *Runtime::create({.workers = 2, .blocking_threads = 2, .name = "http-test"});
    fake_ = std::move(*FakeBackend::start());
  }
  // The runtime stops while the fake backend still exists, and a stuck job can hold this up for 5
  // s.
  void TearDown() override { rt_->shutdown(5s); }

  // Runs one coroutine on the runtime and hands back its result, so the tests can be written as
  // plain sequential code.
  template <typename T>
  T run(boost::asio::awaitable<T> task) {
    return testing::run_task(*rt_, std::move(task));
  }
  tavro::Backend backend(std::chrono::milliseconds timeout = 20s, std::string base = {}) {
    return tavro::make_backend(base.empty() ? fake_->http_url() : base, rt_,
                               tavro::ClientSettings{std::string(tavro::kUserAgent), timeout});
  }
  tavro_api::ApiContext api(std::chrono::milliseconds timeout = 30s, std::string base = {}) {
    return tavro::make_api_context(base.empty() ? fake_->http_url() : base, rt_,
                                   tavro::ClientSettings{std::string(tavro::kUserAgent), timeout});
  }
  // Borrowing the port of a backend that really started gives an address that was free a moment
  // ago, which a fixed port number could not promise.
  std::string dead_url() {
    auto dead = std::move(*FakeBackend::start());
    return dead->http_url();  // nobody listens there once it is gone
  }

  std::shared_ptr<Runtime> rt_;
  std::unique_ptr<FakeBackend> fake_;
};

// An empty result means that no HTTP reply arrived, as with a timeout or a refused connection. An
// error status such as 401 or 500 is still a reply, and its body is null when there is no JSON to
// read.
TEST_F(HttpTest, RequestGivesEveryStatusAsAReply) {
  HttpReply html;
  html.status = 500;
  html.content_type = "text/html";
  html.body = "<html>erro</html>";
  HttpReply slow = HttpReply::json(200, {{"ok", true}});
  slow.delay = 3s;
  fake_->route("GET", "/api/zuna/ok", {HttpReply::json(200, {{"b", 1}, {"a", 2}})});
  fake_->route("POST", "/api/zuna/vazio", {HttpReply::empty(204)});
  fake_->route("GET", "/api/zuna/html", {html});
  fake_->route("GET", "/api/zuna/negado", {HttpReply::json(401, {{"error", "token"}})});
  fake_->route("GET", "/api/zuna/lento", {slow});

  auto ok = run(tavro::request(backend(), "GET", "/api/zuna/ok", {}, {}));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  // Compared as text because equality of JSON objects ignores key order, and the order b, a has to
  // survive.
  EXPECT_EQ(json::serialize(ok->body), R"({"b":1,"a":2})");

  auto empty = run(tavro::request(backend(), "POST", "/api/zuna/vazio", {}, {}));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->status, 204);
  EXPECT_TRUE(empty->body.is_null());

  auto err = run(tavro::request(backend(), "GET", "/api/zuna/html", {}, {}));
  ASSERT_TRUE(err);
  EXPECT_EQ(err->status, 500);
  EXPECT_TRUE(err->body.is_null());

  auto denied = run(tavro::request(backend(), "GET", "/api/zuna/negado", {}, {}));
  ASSERT_TRUE(denied);
  EXPECT_EQ(denied->status, 401);
  EXPECT_EQ(denied->body, json::parse(R"({"error":"token"})"));

  // The client gives up after 300 ms while the reply is held for 3 s, so the margin is wide even
  // on a slow machine.
  EXPECT_FALSE(run(tavro::request(backend(300ms), "GET", "/api/zuna/lento", {}, {})));
  EXPECT_FALSE(run(tavro::request(backend(20s, dead_url()), "GET", "/api/zuna/ok", {}, {})));
}

TEST_F(HttpTest, RequestCarriesTheAgreedHeadersAndBody) {
  fake_->route("POST", "/api/zuna/token", {HttpReply::json(200, {})});
  fake_->route("GET", "/api/zuna/conta", {HttpReply::json(200, {})});
  // The keys are not in alphabetical order, so the check on the sent text would notice if they
  // were sorted.
  auto body = json::parse(R"({"z":1,"device":"abc"})");
  ASSERT_TRUE(run(tavro::request(backend(), "POST", "/api/zuna/token", std::string("tok-1"), body)));
  ASSERT_TRUE(run(tavro::request(backend(), "not a method", "/api/zuna/conta", {}, {})));
  auto reqs = fake_->requests();
  ASSERT_EQ(reqs.size(), 2u);

  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].header("authorization"), std::vector<std::string>{"Bearer tok-1"});
  EXPECT_EQ(reqs[0].header("accept"), std::vector<std::string>{"application/json"});
  EXPECT_EQ(reqs[0].header("content-type"), std::vector<std::string>{"application/json"});
  EXPECT_EQ(reqs[0].header("user-agent"), std::vector<std::string>{"TavroZuna/0.3.20"});
  EXPECT_EQ(reqs[0].body, R"({"z":1,"device":"abc"})");

  EXPECT_EQ(reqs[1].method, "GET");  // an invalid method text falls back to GET
  EXPECT_TRUE(reqs[1].header("authorization").empty());
  // Without a body there must be no content-type, just as there is no authorization header without
  // a token.
  EXPECT_TRUE(reqs[1].header("content-type").empty());
  EXPECT_TRUE(reqs[1].body.empty());
}

TEST_F(HttpTest, PathsOutsideTheRuleNeverReachTheNetwork) {
  // Covers a prefix without its final slash, a foreign prefix, parent and empty segments,
  // whitespace including the no-break space, a backslash, escaped dots in either letter case, and
  // a full URL.
  const char* bad[] = {"/api/zuna",          "/api/other/x",        "/api/zuna/../admin",
                       "/api/zuna/a//b",     "/api/zuna/a b",       "/api/zuna/a\tb",
                       "/api/zuna/a\u00a0b", "/api/zuna/a\\b",      "/api/zuna/%2e%2e/x",
                       "/api/zuna/%2E/x",    "https://evil/api/zuna/"};
  for (const char* path : bad) {
    auto r = run(tavro::request(backend(), "GET", path, std::string("t"), {}));
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 400) << path;
    EXPECT_EQ(r->body, json::parse(R"({"error":"caminho_invalido"})")) << path;
    // This context has no token source, yet the answer is 400 and not the 401 for a missing
    // account, so the path is checked first. The two helpers also name the error differently:
    // "error" above, "erro" here.
    auto pair = run(tavro_api::request(api(), "GET", path, {}));
    EXPECT_EQ(pair.status, 400) << path;
    EXPECT_EQ(pair.value, json::parse(R"({"erro":"caminho_invalido"})")) << path;
  }
  // The 400 replies were made locally; the backend saw none of these requests.
  EXPECT_TRUE(fake_->requests().empty());

  // The prefix alone and other escapes pass.
  ASSERT_TRUE(run(tavro::request(backend(), "GET", "/api/zuna/", {}, {})));
  // An escaped space is accepted although a literal one is not; among the escapes tried here, only
  // those for a dot are refused.
  ASSERT_TRUE(run(tavro::request(backend(), "GET", "/api/zuna/a%20b", {}, {})));
  EXPECT_EQ(fake_->requests().size(), 2u);
}

// Following the redirect would carry the token to a server that was never meant to get it. Both
// helpers return the 302 itself, and the second backend's empty request list shows that nothing
// went there.
TEST_F(HttpTest, RedirectsAreHandedBackNotFollowed) {
  auto other = std::move(*FakeBackend::start());
  other->route("GET", "/steal", {HttpReply::json(200, {})});
  HttpReply moved = HttpReply::empty(302);
  moved.headers = {{"location", other->http_url() + "/steal"}};
  fake_->route("GET", "/api/zuna/conta", {moved});
  auto r = run(tavro::request(backend(), "GET", "/api/zuna/conta", std::string("secret"), {}));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 302);
  auto pair = run(tavro_api::send(api(), "GET", "/api/zuna/conta", std::string("secret"), {}));
  EXPECT_EQ(pair.status, 302);
  EXPECT_TRUE(other->requests().empty());
}

TEST_F(HttpTest, SendReadsOnlyBodiesAnnouncedAsJson) {
  struct Case {
    std::string content_type;
    bool parsed;
  };
  const Case cases[] = {
      {"application/json", true},
      {"application/json; charset=utf-8", true},
      {"application/problem+json", true},
      {"text/html", false},
      {"", false},                         // no content-type header at all
      {"application/json; x=\xe9", false},  // a byte outside visible ASCII
      {"application/JSON", false},         // the match is case-sensitive
  };
  for (const auto& c : cases) {
    HttpReply r;
    r.status = 200;
    r.content_type = c.content_type;
    // The body is valid JSON in each case, so the content-type alone decides whether it is read.
    // The status comes through either way.
    r.body = R"({"ok":true})";
    fake_->route("GET", "/api/zuna/apps", {r});
    auto pair = run(tavro_api::send(api(), "GET", "/api/zuna/apps", {}, {}));
    EXPECT_EQ(pair.status, 200) << c.content_type;
    EXPECT_EQ(pair.value.is_null(), !c.parsed) << c.content_type;
  }
}

TEST_F(HttpTest, SendReportsItsOwnFailures) {
  // Unlike tavro::request, which turns an invalid method into GET, send refuses it before anything
  // reaches the network.
  auto bad = run(tavro_api::send(api(), "GE T", "/api/zuna/apps", {}, {}));
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.value, json::parse(R"({"erro":"metodo_invalido"})"));
  EXPECT_TRUE(fake_->requests().empty());

  auto down = run(tavro_api::send(api(30s, dead_url()), "GET", "/api/zuna/apps", {}, {}));
  // Status 0 stands for no HTTP reply at all; the timeout below gives the same.
  EXPECT_EQ(down.status, 0);
  EXPECT_EQ(down.value, json::parse(R"({"erro":"rede"})"));

  HttpReply slow = HttpReply::json(200, {});
  slow.delay = 3s;
  fake_->route("GET", "/api/zuna/lento", {slow});
  auto late = run(tavro_api::send(api(300ms), "GET", "/api/zuna/lento", {}, {}));
  EXPECT_EQ(late.status, 0);
}

// Gives the tokens in order, the last one again when they run out.
class Tokens final : public tavro_api::TokenSource {
 public:
  // The list must hold at least one entry, because token() reads the front without checking. An
  // entry of nullopt plays an account that has no token to give.
  explicit Tokens(std::vector<std::optional<std::string>> t) : tokens_(t.begin(), t.end()) {}
  boost::asio::awaitable<std::optional<std::string>> token(bool force) override {
    // Adds 1 for a forced ask and 0 for a normal one, so the tests can tell how often a new token
    // was demanded.
    forced_ += force;
    auto t = tokens_.front();
    // The last token stays in place. With "a", "b" the calls give a, b, b and so on.
    if (tokens_.size() > 1) tokens_.pop_front();
    co_return t;
  }
  int forced_ = 0;

 private:
  std::deque<std::optional<std::string>> tokens_;
};

// The first ask for a token is a normal one. After a 401 the source is asked once more with force,
// and the request is repeated only if that gives a different token. Having no source and having a
// source without a token both end in "sem_conta" before any request is made.
TEST_F(HttpTest, RequestNeedsAnAccountAndRetriesOnceWithAChangedToken) {
  auto ctx = api();
  auto none = run(tavro_api::request(ctx, "GET", "/api/zuna/apps", {}));
  EXPECT_EQ(none.status, 401);
  EXPECT_EQ(none.value, json::parse(R"({"erro":"sem_conta"})"));
  ctx.set_token_source(std::make_shared<Tokens>(std::vector<std::optional<std::string>>{std::nullopt}));
  EXPECT_EQ(run(tavro_api::request(ctx, "GET", "/api/zuna/apps", {})).value, json::parse(R"({"erro":"sem_conta"})"));
  EXPECT_TRUE(fake_->requests().empty());

  struct Case {
    std::vector<std::optional<std::string>> tokens;
    size_t requests;
    uint16_t status;
  };
  const Case cases[] = {
      {{"a", "a"}, 1, 401},           // same token: the 401 as it came
      {{"a", std::nullopt}, 1, 401},  // no token on the forced ask
      {{"a", "b"}, 2, 401},           // changed: one more request, its 401 returned
  };
  for (const auto& c : cases) {
    // A fresh backend starts the request count at zero for each case. It has to come before api(),
    // which takes its address.
    fake_ = std::move(*FakeBackend::start());
    fake_->route("POST", "/api/zuna/apps", {HttpReply::json(401, {{"error", "expirado"}})});
    auto ctx2 = api();
    auto source = std::make_shared<Tokens>(c.tokens);
    ctx2.set_token_source(source);
    auto r = run(tavro_api::request(ctx2, "POST", "/api/zuna/apps", json::parse(R"({"q":1})")));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.value, json::parse(R"({"error":"expirado"})"));
    auto reqs = fake_->requests();
    ASSERT_EQ(reqs.size(), c.requests);
    EXPECT_EQ(reqs[0].header("authorization"), std::vector<std::string>{"Bearer a"});
    if (c.requests == 2) {
      EXPECT_EQ(reqs[1].header("authorization"), std::vector<std::string>{"Bearer b"});
      // The retry sends the same body again, not an empty one.
      EXPECT_EQ(reqs[1].body, R"({"q":1})");
    }
    // Holds for the third case too, where the second request also gets a 401: the source is not
    // asked a third time, so a bad token cannot cause a loop.
    EXPECT_EQ(source->forced_, 1);
  }

  // The route answers 401 first and 200 next, so the retry with "b" succeeds and its reply is the
  // one returned.
  fake_->route("GET", "/api/zuna/apps", {HttpReply::json(401, {}), HttpReply::json(200, {{"ok", 1}})});
  auto ctx3 = api();
  ctx3.set_token_source(std::make_shared<Tokens>(std::vector<std::optional<std::string>>{"a", "b"}));
  auto fixed = run(tavro_api::request(ctx3, "GET", "/api/zuna/apps", {}));
  EXPECT_EQ(fixed.status, 200);
  EXPECT_EQ(fixed.value, json::parse(R"({"ok":1})"));
  // Removing the source puts the context back to having no account.
  ctx3.set_token_source(nullptr);
  EXPECT_EQ(run(tavro_api::request(ctx3, "GET", "/api/zuna/apps", {})).status, 401);
}

// An address this machine answers on but that the loopback rule does not name (an IPv4-mapped
// IPv6 address): a request without a token reaches it, one with a token never leaves.
TEST_F(HttpTest, TokensNeverTravelInClearToAnotherHost) {
  fake_->route("GET", "/api/zuna/apps", {HttpReply::json(200, {{"ok", 1}})});
  const std::string mapped = "http://[::ffff:127.0.0.1]:" + std::to_string(fake_->port());
  // Also finds out whether the machine can reach this form of address at all. Without that, the
  // refusal below would prove nothing, so the test is skipped.
  auto anonymous = run(tavro::request(backend(5s, mapped), "GET", "/api/zuna/apps", {}, {}));
  if (!anonymous) GTEST_SKIP() << "no IPv4-mapped IPv6 route here";
  EXPECT_EQ(anonymous->status, 200);
  EXPECT_FALSE(run(tavro::request(backend(5s, mapped), "GET", "/api/zuna/apps", "t", {})));
  // Only the anonymous request arrived, so the one with a token failed before it was sent and not
  // because of a reply.
  ASSERT_EQ(fake_->requests().size(), 1u);
  EXPECT_TRUE(fake_->requests()[0].header("authorization").empty());
  // The loopback address itself still carries it.
  EXPECT_TRUE(run(tavro::request(backend(), "GET", "/api/zuna/apps", "t", {})));
}

// A line break inside a token would end the authorization header and start another one. NUL, tab
// and DEL are refused as well, while the non-ASCII letter in the last token is allowed.
TEST_F(HttpTest, TokensWithControlCharactersAreNeverSent) {
  fake_->route("GET", "/api/zuna/apps", {HttpReply::json(200, {{"ok", 1}})});
  // The length 3 is needed for the token with a NUL, since a plain literal would stop at "a".
  for (const std::string& token :
       {std::string("a\r\nX-Injected: 1"), std::string("a\0b", 3), std::string("a\tb"), std::string("a\x7f")})
    EXPECT_FALSE(run(tavro::request(backend(), "GET", "/api/zuna/apps", token, {})))
        << ::testing::PrintToString(token);
  EXPECT_TRUE(fake_->requests().empty());
  EXPECT_TRUE(run(tavro::request(backend(), "GET", "/api/zuna/apps", "ok.t-ken_é", {})));
}

TEST_F(HttpTest, BodiesPastTheLimitGiveAReplyWithoutBody) {
  // The quotes make it a valid JSON string, so only its size can make the body null. It is
  // 16777216 + 16 + 2 = 16777234 bytes long.
  const std::string big = "\"" + std::string((size_t{16} << 20) + 16, 'x') + "\"";
  fake_->route("GET", "/api/zuna/grande", {HttpReply{.status = 200, .body = big, .headers = {}}});
  fake_->route("GET", "/api/zuna/cabe", {HttpReply{.status = 200, .body = "\"" + std::string(1000, 'x') + "\"", .headers = {}}});
  auto huge = run(tavro::request(backend(), "GET", "/api/zuna/grande", {}, {}));
  ASSERT_TRUE(huge);
  EXPECT_EQ(huge->status, 200);
  EXPECT_TRUE(huge->body.is_null());

  auto small_limit = backend();
  auto fits = run(tavro::request(small_limit, "GET", "/api/zuna/cabe", {}, {}));
  ASSERT_TRUE(fits);
  EXPECT_TRUE(fits->body.is_string());
  // The text is 1000 letters and two quotes, 1002 bytes. It passes under the default limit above
  // and is cut off by this one of 999, with the reply itself still delivered.
  auto tight = tavro::make_backend(fake_->http_url(), rt_, tavro::ClientSettings{.max_body = 999});
  auto cut = run(tavro::request(tight, "GET", "/api/zuna/cabe", {}, {}));
  ASSERT_TRUE(cut);
  EXPECT_TRUE(cut->body.is_null());
}

// Each pool thread reuses its own connections; none is handed to a transfer on another thread,
// which libcurl's connection cache does not support. The fixture's pool has two threads: holding
// one with a job of our own leaves each transfer to the other.
TEST_F(HttpTest, ConnectionsAreReusedOnlyByTheirOwnThread) {
  fake_->route("GET", "/api/zuna/apps", {HttpReply::json(200, {{"ok", 1}})});
  // One client serves the whole test, because reuse can only be seen among transfers that share
  // it.
  auto http = backend().http;
  const tavro::RawRequest req{"GET", fake_->http_url() + "/api/zuna/apps", std::nullopt, std::nullopt};
  struct Hold {
    std::promise<void> release;
    std::atomic<bool> holding = false;
  };
  // Occupies one pool thread until release is set. The promise gives out its future only once, so
  // each Hold serves a single call. The job keeps its own share of that future and does not touch
  // h after waking.
  auto hold = [&](Hold& h) {
    rt_->post_blocking([held = h.release.get_future().share(), &h] {
      h.holding = true;
      held.wait();
    });
    // Waits until the job really occupies a thread; otherwise the next transfer could still land
    // on the thread meant to be held.
    for (test_support::HangGuard guard; !h.holding && guard;) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(h.holding);
  };
  Hold first, second;
  hold(first);
  EXPECT_EQ(run(http->perform(req)).status, 200);
  EXPECT_EQ(run(http->perform(req)).status, 200);
  EXPECT_EQ(fake_->tcp_connections(), 1u);  // one thread, one connection kept
  // The second hold must come before the first release. With one thread held, this job can only
  // take the one that made both transfers, and the freed thread then has to open connection number
  // two.
  hold(second);                             // that thread now, so the next transfer runs on the other
  first.release.set_value();
  EXPECT_EQ(run(http->perform(req)).status, 200);
  EXPECT_EQ(fake_->tcp_connections(), 2u);
  // Lets the last job finish, so that stopping the runtime does not have to wait for it.
  second.release.set_value();
}

TEST(UploadUrl, OnlyHttpsOrLoopback) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://cdn.example.com/put/x", true}, {"HTTPS://cdn.example.com/x", true},
      {"http://cdn.example.com/put/x", false}, {"http://127.0.0.1:8080/upload/a", true},
      {"http://127.9.9.9/upload/a", true},     {"http://[::1]:99/upload", true},
      {"http://localhost:5000/u", true},       {"http://127.0.0.1.evil.com/u", false},
      {"http://localhost@evil.com/u", false},  {"ftp://127.0.0.1/u", false},
      {"127.0.0.1/upload", false},             {"http://10.0.0.1/u", false},
  };
  for (const auto& c : cases) EXPECT_EQ(tavro::upload_url_allowed(c.url), c.allowed) << c.url;
}

}  // namespace
}  // namespace zuna
