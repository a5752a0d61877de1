// The account flows end to end: a real Store, the real tasks and HTTP client, the loopback
// backend, the memory vault, and account timers held under the fake clock.
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <sys/wait.h>

#include <fstream>
#include <thread>

#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-base/tests/private_bus.hpp"
#include "zuna-core/src/vault.hpp"
#include "zuna-core/tests/store_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;
namespace json = boost::json;
using fake::HttpReply;

// One request to the schedule hook, kept until a test fires it. The generation is handed back
// unchanged, since it tells the account code which session the timer belongs to.
struct HeldTimer {
  std::chrono::nanoseconds delay;
  account::TimerKind kind;
  uint64_t generation;
};

// Runs a real store against the fake backend with time under the test's control. A test sets its
// routes, calls start_store, and then alternates pump_until, which applies events on the test's
// thread, with fire, which lets one timer run out. Nothing scheduled through the hook happens by
// itself.
class AccountFlow : public StoreTest {
 protected:
  // Outlives a store restart within a test, so its request log, and with it count(), covers the
  // stores before and after.
  std::unique_ptr<fake::FakeBackend> backend = *fake::FakeBackend::start();
  // Held by the fixture and not by the store, so a second store finds what the first one saved.
  std::shared_ptr<Vault> vault =
      std::make_shared<Vault>("conta", Vault::Mode::memory, nullptr);
  std::vector<HeldTimer> timers;

  // May be called again in the same test to imitate a restart; backend, vault and runtime are
  // kept.
  void start_store() {
    if (!runtime) runtime = *Runtime::create({.workers = 2, .blocking_threads = 2, .name = "af"});
    StoreOptions o;
    o.clock = clock;
    o.random = std::make_shared<SeededRandom>(7);
    o.vault = vault;
    // Returns no thread, so the engine's thread function is never run.
    o.engine.start_thread = [](const std::string&, std::function<void()>) {
      return std::optional<std::thread>();
    };
    // Fixed, so the language doesn't depend on the machine that runs the tests.
    o.system_prefers_english = [] { return false; };
    o.sfx_player = [this](uint8_t kind) { played.push_back(kind); };
    auto [s, rx] = Store::create(runtime, std::move(o));
    store = std::move(s);
    events = std::move(rx);
    store->gateway_url = backend->gateway_url();
    // Timers of an earlier store must go, or fire could hand one of them to the new store.
    timers.clear();
    // Replaces real waiting: the request is only recorded, and the delay passes when the test says
    // so.
    store->account_io.hooks.schedule = [this](std::chrono::nanoseconds d, account::TimerKind k,
                                              uint64_t g) {
      timers.push_back({d, std::move(k), g});
    };
    // Comes last, because the account flow needs the gateway address and the schedule hook from
    // its first step.
    store::start_account(*store, backend->http_url());
  }

  // Applies the store's events until the condition holds.
  template <typename Pred>
  bool pump_until(Pred done, std::chrono::milliseconds timeout = 10s) {
    // The limit runs on real time, not on the fake clock, as the tasks and HTTP calls work on real
    // threads.
    auto end = std::chrono::steady_clock::now() + timeout;
    // Checked before the first wait, so a condition that already holds returns at once and takes
    // no event from the queue.
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      // Short waits keep the deadline in view even when no event arrives.
      auto e = events.recv_for(50ms);
      if (!e) continue;
      store->handle_event(std::move(*e));
    }
    return true;
  }

  // Lets the oldest held timer of this kind fire after its delay.
  template <typename K>
  std::chrono::nanoseconds fire() {
    // Timers are appended as they are scheduled, so the first match is the oldest.
    auto it = std::find_if(timers.begin(), timers.end(),
                           [](const HeldTimer& t) { return std::holds_alternative<K>(t.kind); });
    EXPECT_NE(it, timers.end());
    // EXPECT_NE records the failure but goes on, so this return keeps the end iterator from being
    // read.
    if (it == timers.end()) return {};
    HeldTimer t = std::move(*it);
    // Removed before the event is handled, because handling it may schedule a new timer and grow
    // the vector, which would invalidate the iterator.
    timers.erase(it);
    // The clock moves first, so the handler sees a time at which the delay has passed.
    clock->advance(t.delay);
    store::handle_account_event(*store, account::ev::Timer{t.generation, std::move(t.kind)});
    return t.delay;
  }

  // The delay of the oldest held timer of this kind, or none. Tests wait on it to learn that a
  // reply was handled and the next timer was set.
  template <typename K>
  std::optional<std::chrono::nanoseconds> held() const {
    for (const auto& t : timers) {
      if (std::holds_alternative<K>(t.kind)) return t.delay;
    }
    return std::nullopt;
  }

  size_t count(std::string_view method, std::string_view target) const {
    size_t n = 0;
    // The comparison adds 0 or 1, and only an exact method and target count.
    for (const auto& r : backend->requests()) n += r.method == method && r.target == target;
    return n;
  }

  // Routes for a whole sign-in. Setting a route again in a test replaces the replies given here,
  // so tests call this first and then change what they need.
  void route_sign_in() {
    json::object code{{"device_code", "dc-1"},
                      {"verification_uri_complete", backend->http_url() + "/device?c=AB"},
                      {"user_code", "AB-CD"},
                      {"interval", 3}};
    // 405 tells the store's probe that the address exists but takes no GET, so device sign-in is
    // offered. A 404 would mean that it isn't.
    backend->route("GET", "/api/zuna/device/code", {HttpReply::json(405, json::object())});
    backend->route("POST", "/api/zuna/device/code", {HttpReply::json(200, code)});
    // Given out in order, one per poll: keep waiting, poll more slowly, then the tokens.
    backend->route("POST", "/api/zuna/device/token",
                   {HttpReply::json(400, {{"error", "authorization_pending"}}),
                    HttpReply::json(400, {{"error", "slow_down"}}),
                    HttpReply::json(200, {{"refresh_token", "rt-1"}, {"aparelho_id", "ap-1"}})});
    // The spaces around the name are deliberate, as the sign-in test expects them to be trimmed.
    backend->route("POST", "/api/zuna/token",
                   {HttpReply::json(200, json::parse(R"({"access_token":"at-1","expires_in":3600,
                       "conta":{"sub":"u-1","nome":"  Ana Lima ","idioma":"pt"}})"))});
    backend->route("POST", "/api/zuna/sair", {HttpReply::json(200, json::object())});
  }

  // Fetched anew each time, because a restart replaces the store and a kept reference would
  // dangle.
  account::AccountState& acc() { return store->account; }
};

// Walks one account through its life: sign-in by device code, a restart that restores it from the
// vault, and sign-out. The parts build on each other, so request counts and vault contents carry
// over.
TEST_F(AccountFlow, DeviceCodeSignInThenRestartThenSignOut) {
  route_sign_in();
  start_store();
  ASSERT_TRUE(pump_until([&] { return acc().session_state == account::SessionState::signed_out; }));
  EXPECT_FALSE(acc().device_sign_in_unavailable);

  auto sign_in = [&] { store::with_account(*store, [](auto& a, auto& h) { account::start_sign_in(a, h); }); };
  sign_in();
  sign_in();  // already signing in: nothing more
  ASSERT_TRUE(pump_until([&] { return acc().user_code.has_value(); }));
  EXPECT_EQ(*acc().user_code, "AB-CD");
  ASSERT_EQ(store->account_io.open_urls.size(), 1u);
  EXPECT_EQ(store->account_io.open_urls[0], backend->http_url() + "/device?c=AB");
  // One request for two calls proves that the second sign_in did nothing.
  EXPECT_EQ(count("POST", "/api/zuna/device/code"), 1u);
  // The code request is the last one so far, since polling waits for the first fire.
  auto code_body = json::parse(backend->requests().back().body);
  EXPECT_EQ(code_body.at("aparelho").at("sistema"), "linux");
  EXPECT_EQ(code_body.at("aparelho").at("versao"), "0.3.20");

  // "interval" 3 polls every 5 s; slow_down adds 5.
  EXPECT_EQ(fire<account::timer::DeviceTokenPoll>(), 5s);
  // The reply to the last poll has to arrive before a new timer exists; firing at once would find
  // none.
  ASSERT_TRUE(pump_until([&] { return held<account::timer::DeviceTokenPoll>().has_value(); }));
  EXPECT_EQ(fire<account::timer::DeviceTokenPoll>(), 5s);
  ASSERT_TRUE(pump_until([&] { return held<account::timer::DeviceTokenPoll>().has_value(); }));
  EXPECT_EQ(fire<account::timer::DeviceTokenPoll>(), 10s);
  ASSERT_TRUE(pump_until([&] { return acc().session_state == account::SessionState::signed_in; }));

  EXPECT_EQ(count("POST", "/api/zuna/device/token"), 3u);
  EXPECT_FALSE(acc().signing_in);
  EXPECT_EQ(acc().sign_in_error, std::nullopt);
  ASSERT_TRUE(acc().access_token);
  EXPECT_EQ(acc().access_token->token, "at-1");
  // 90 s before the token runs out: 3600 - 90 = 3510.
  EXPECT_EQ(held<account::timer::RefreshDue>(), std::chrono::nanoseconds(3510s));
  EXPECT_EQ(store->account_io.token->get(), "at-1");
  EXPECT_FALSE(store->english);  // idioma "pt" with no saved choice
  ASSERT_TRUE(store->me);
  EXPECT_EQ(store->me->name, "Ana Lima");
  EXPECT_EQ(std::count(played.begin(), played.end(), account::kSoundSignedIn), 1);
  // The gateway connects once signed in, and its hello carries the new token.
  ASSERT_TRUE(pump_until([&] { return !backend->frames().empty(); }));
  // The first frame is taken, so hello must precede anything else on the connection.
  auto hello = json::parse(backend->frames().front());
  EXPECT_EQ(hello.at("t"), "hello");
  EXPECT_EQ(hello.at("token"), "at-1");
  auto saved = vault->read_entry();
  ASSERT_TRUE(saved && *saved);
  EXPECT_EQ(**saved, (Refresh{"rt-1", "ap-1"}));
  // The refresh token travelled only to the token endpoint.
  auto token_body = json::parse(backend->requests().back().body);
  // Comparing the whole object also shows that nothing else, such as aparelho_id, was sent along.
  EXPECT_EQ(token_body, json::parse(R"({"refresh_token":"rt-1"})"));

  // A new store on the same vault restores the session without signing in.
  store.reset();
  // This reply has no conta and a short lifetime, so the restored session must manage without
  // account details.
  backend->route("POST", "/api/zuna/token",
                 {HttpReply::json(200, {{"access_token", "at-2"}, {"expires_in", 100}})});
  start_store();
  ASSERT_TRUE(pump_until([&] { return acc().session_state == account::SessionState::signed_in; }));
  EXPECT_EQ(acc().access_token->token, "at-2");
  // The 90 s margin would leave 100 - 90 = 10 s, but 30 s is expected, so short lifetimes don't go
  // below that.
  EXPECT_EQ(held<account::timer::RefreshDue>(), std::chrono::nanoseconds(30s));
  // Still the one code request from before the restart, so no new sign-in was started.
  EXPECT_EQ(count("POST", "/api/zuna/device/code"), 1u);

  // Sign-out: the server is told with the bearer token, the entry goes, the link drops.
  uint64_t generation = acc().account_generation;
  const size_t requests_before = backend->requests().size();
  store::with_account(*store, [](auto& a, auto& h) { account::sign_out(a, h); });
  // No pump_until comes between sign_out and these checks: the local side must be signed out at
  // once, without waiting for the server's answer.
  EXPECT_FALSE(store->frames.gateway_link);
  EXPECT_FALSE(acc().access_token);
  EXPECT_EQ(acc().session_state, account::SessionState::signed_out);
  EXPECT_EQ(store->link(), nullptr);
  EXPECT_EQ(store->gateway_state, GatewayState::offline);
  EXPECT_EQ(store->account_io.token->get(), std::nullopt);
  ASSERT_TRUE(pump_until([&] { return count("POST", "/api/zuna/sair") == 1; }));
  ASSERT_GT(backend->requests().size(), requests_before);
  fake::HttpRequest sair;
  // Searched by target instead of taking the last request, as others may have arrived around it.
  for (const auto& r : backend->requests()) {
    if (r.target == "/api/zuna/sair") sair = r;
  }
  EXPECT_EQ(sair.target, "/api/zuna/sair");
  EXPECT_EQ(sair.header("authorization"), std::vector<std::string>{"Bearer at-2"});
  EXPECT_EQ(sair.body, "{}");
  // The entry may go a little later than the local state, so the test polls. The condition needs
  // an answer from the vault that holds no account; an error doesn't satisfy it.
  ASSERT_TRUE(pump_until([&] {
    auto e = vault->read_entry();
    return e && !*e;
  }));
  // The refresh timer of the signed-out session does nothing.
  size_t before = count("POST", "/api/zuna/token");
  // Delivers the timer set before sign-out with its old generation, which no longer matches, so no
  // refresh may start.
  fire<account::timer::RefreshDue>();
  EXPECT_FALSE(acc().refresh_in_flight);
  EXPECT_GT(acc().account_generation, generation);
  EXPECT_EQ(count("POST", "/api/zuna/token"), before);
}

// Two failed sign-ins on one store: the first runs out of time on the client's side, the second is
// refused by the server.
TEST_F(AccountFlow, ExpiredCodeAndDeniedSignIn) {
  route_sign_in();
  // Without an address there is no page to open. The code lasts 10 s against a 7 s interval, so it
  // is valid at the first poll and expired at the second.
  json::object code{{"device_code", "dc-1"}, {"interval", 7}, {"expires_in", 10}};
  backend->route("POST", "/api/zuna/device/code", {HttpReply::json(200, code)});
  backend->route("POST", "/api/zuna/device/token",
                 {HttpReply::json(400, {{"error", "authorization_pending"}})});
  start_store();
  ASSERT_TRUE(pump_until([&] { return acc().session_state == account::SessionState::signed_out; }));
  auto sign_in = [&] { store::with_account(*store, [](auto& a, auto& h) { account::start_sign_in(a, h); }); };
  sign_in();
  ASSERT_TRUE(pump_until([&] { return acc().device_login.has_value(); }));
  EXPECT_TRUE(store->account_io.open_urls.empty());  // no address: nothing opened
  EXPECT_EQ(fire<account::timer::DeviceTokenPoll>(), 7s);
  ASSERT_TRUE(pump_until([&] { return held<account::timer::DeviceTokenPoll>().has_value(); }));
  EXPECT_EQ(fire<account::timer::DeviceTokenPoll>(), 7s);  // 14 s > 10 s: no request
  EXPECT_EQ(acc().sign_in_error, "expired");
  EXPECT_FALSE(acc().signing_in);
  // The second timer ended the sign-in without asking the server, so the count stays at 1.
  EXPECT_EQ(count("POST", "/api/zuna/device/token"), 1u);

  backend->route("POST", "/api/zuna/device/token",
                 {HttpReply::json(400, {{"error", "access_denied"}})});
  sign_in();
  ASSERT_TRUE(pump_until([&] { return acc().device_login.has_value(); }));
  fire<account::timer::DeviceTokenPoll>();
  ASSERT_TRUE(pump_until([&] { return !acc().signing_in; }));
  EXPECT_EQ(acc().sign_in_error, "denied");
  // Counts over both attempts of this test: the failure sound is heard once in all.
  EXPECT_EQ(std::count(played.begin(), played.end(), account::kSoundFailure), 1);
}

TEST_F(AccountFlow, BackendWithoutDeviceSignIn) {
  // No route: the probe's GET is answered 404, so only the local identity is used.
  dir.write("me.json", kMeJson);
  // The identity file is written before this call, so that the store finds it when it starts.
  start_store();
  ASSERT_TRUE(pump_until([&] { return acc().session_state != account::SessionState::checking; }));
  EXPECT_EQ(acc().session_state, account::SessionState::identity_only);
  EXPECT_TRUE(acc().device_sign_in_unavailable);
  // The gateway link is set up without an account, on the local identity alone.
  EXPECT_TRUE(store->frames.gateway_link.has_value());
  EXPECT_TRUE(backend->wait_opened(1, 5s));
}

TEST_F(AccountFlow, RefusedRefreshTokenSignsOut) {
  ASSERT_TRUE(vault->save(Refresh{"old", std::nullopt}));
  // 401 means the token itself was refused, so the session ends and the stored entry goes. The 503
  // in the next test must leave the entry alone.
  backend->route("POST", "/api/zuna/token", {HttpReply::json(401, {{"error", "x"}})});
  start_store();
  ASSERT_TRUE(pump_until([&] { return acc().session_state == account::SessionState::signed_out; }));
  ASSERT_TRUE(pump_until([&] {
    auto e = vault->read_entry();
    return e && !*e;
  }));
}

// A server error says nothing about the token, so the store stays in checking, keeps the entry and
// tries again on a timer.
TEST_F(AccountFlow, UnreachableBackendRetries) {
  ASSERT_TRUE(vault->save(Refresh{"rt", std::nullopt}));
  backend->route("POST", "/api/zuna/token", {HttpReply::json(503, nullptr)});
  start_store();
  ASSERT_TRUE(pump_until([&] { return held<account::timer::AccountRetry>().has_value(); }));
  EXPECT_EQ(held<account::timer::AccountRetry>(), std::chrono::nanoseconds(15s));
  EXPECT_EQ(acc().account_notice->code, "offline");
  EXPECT_EQ(acc().session_state, account::SessionState::checking);
  // An access token alone is enough to sign in; expires_in and conta are left out.
  backend->route("POST", "/api/zuna/token", {HttpReply::json(200, {{"access_token", "ok"}})});
  fire<account::timer::AccountRetry>();
  ASSERT_TRUE(pump_until([&] { return acc().session_state == account::SessionState::signed_in; }));
  EXPECT_EQ(acc().account_notice, std::nullopt);
  auto saved = vault->read_entry();
  EXPECT_TRUE(saved && *saved);  // kept all along
}

// Two processes on one private session bus with gnome-keyring: the first signs in, the second
// finds the sign-in in the keyring and signs out. The phases run only inside that session.
class AccountKeyringPhase : public AccountFlow {
 protected:
  // Each phase is an ordinary test in this binary, so it skips itself unless the parent test set
  // the variable. Inside the session it swaps the memory vault for the keyring before any store
  // starts.
  void SetUp() override {
    const char* root = std::getenv("ZUNA_KEYRING_ROOT");
    if (!root) GTEST_SKIP() << "runs inside AccountKeyring.SignInSurvivesARestart";
    data = std::string(root) + "/d";
    // Held in a member so that the variable stays set until the test ends.
    data_env = std::make_unique<ScopedEnv>("ZUNA_DATA_DIR", data.c_str());
    // The keyring daemon may still be starting (or still making its login keyring): wait
    // until it takes a secret.
    auto probe = vault::libsecret_store();
    bool took = false;
    // 200 tries with 50 ms between them give the daemon about 10 s.
    for (int i = 0; i < 200 && !took; ++i) {
      took = bool(probe->write("zuna-probe", "x"));
      if (!took) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(took) << "the keyring took no secret within 10 s";
    (void)probe->erase("zuna-probe");
    vault = keyring_vault();
  }
  // Each call gives a vault with an unread cache, so a read really reaches the keyring. The entry
  // name comes from the data folder, which is the same in both phases, so the second process looks
  // for the entry the first one wrote.
  std::shared_ptr<Vault> keyring_vault() const {
    return std::make_shared<Vault>(vault::entry_name_for(data.c_str()), Vault::Mode::secret_store,
                                   vault::libsecret_store());
  }
  std::string data;
  std::unique_ptr<ScopedEnv> data_env;
};

TEST_F(AccountKeyringPhase, SignIn) {
  route_sign_in();
  // The first poll succeeds at once here, as the waiting replies are covered by the memory-vault
  // test.
  backend->route("POST", "/api/zuna/device/token",
                 {HttpReply::json(200, {{"refresh_token", "rt-k"}, {"aparelho_id", "ap-k"}})});
  start_store();
  ASSERT_TRUE(pump_until([&] { return acc().session_state == account::SessionState::signed_out; }));
  store::with_account(*store, [](auto& a, auto& h) { account::start_sign_in(a, h); });
  ASSERT_TRUE(pump_until([&] { return acc().device_login.has_value(); }));
  fire<account::timer::DeviceTokenPoll>();
  ASSERT_TRUE(pump_until([&] { return acc().session_state == account::SessionState::signed_in; }));
  // Read through a new vault, because the store's own would answer from its cache.
  auto stored = keyring_vault()->read_entry();
  ASSERT_TRUE(stored && *stored) << (stored ? "none" : stored.error());
  EXPECT_EQ(**stored, (Refresh{"rt-k", "ap-k"}));
  EXPECT_TRUE(store->notices.queue().empty());  // the keyring kept it: no "this run only" notice
}

// Has no device routes: the session must come back from the keyring entry that the SignIn phase
// left.
TEST_F(AccountKeyringPhase, Restore) {
  backend->route("POST", "/api/zuna/token", {HttpReply::json(200, {{"access_token", "at-k"}})});
  start_store();
  ASSERT_TRUE(pump_until([&] { return acc().session_state == account::SessionState::signed_in; }));
  // The first request of this process is already the refresh, with the token from the keyring.
  EXPECT_EQ(json::parse(backend->requests().front().body),
            json::parse(R"({"refresh_token":"rt-k"})"));
  store::with_account(*store, [](auto& a, auto& h) { account::sign_out(a, h); });
  ASSERT_TRUE(pump_until([&] {
    // A new vault on each round is needed: one that had once read the account would go on
    // answering from its cache and never see the removal.
    auto e = keyring_vault()->read_entry();
    return e && !*e;
  }));
}

TEST(AccountKeyring, SignInSurvivesARestart) {
  // The phases run this same binary with the variable set, so this stops a nested run from
  // starting another bus.
  if (std::getenv("ZUNA_KEYRING_ROOT")) GTEST_SKIP() << "already inside the session";
  if (auto why = test_support::missing_tools({"dbus-daemon", "dbus-send", "gnome-keyring-daemon"});
      !why.empty()) {
    ZUNA_SKIP_OR_FAIL_IN_CI(why);
  }
  TempDir root;
  test_support::PrivateBus bus(root / "bus");
  auto why = bus.start();
  ASSERT_EQ(why, "");
  // A login keyring needs a password to be made.
  why = bus.start_service({"gnome-keyring-daemon", "--foreground", "--components=secrets", "--unlock"},
                          "zuna-test");
  ASSERT_EQ(why, "");
  // A started daemon may not own its bus name yet, and the phases need the Secret Service to be
  // reachable.
  why = bus.wait_for_name("org.freedesktop.secrets");
  ASSERT_EQ(why, "");
  // The path of the running test binary, which is started again for each phase.
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::vector<std::string> env{"ZUNA_KEYRING_ROOT=" + root.path().string()};
  // The order matters, as Restore reads what SignIn stored. Separate processes make sure that no
  // memory cache carries the account across.
  for (const char* phase : {"AccountKeyringPhase.SignIn", "AccountKeyringPhase.Restore"}) {
    const int status = bus.run({exe, std::string("--gtest_filter=") + phase}, env);
    // WIFEXITED comes first because the exit code means nothing for a process ended by a signal.
    // Stopping here also keeps Restore from running after a failed SignIn.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << phase << " failed (wait status " << status << "); see its output above";
  }
  bus.stop();
  EXPECT_EQ(bus.real_home_changes(), "") << "the test reached the real home folder";
}

}  // namespace
}  // namespace zuna::test

namespace zuna::test {
namespace {

// The bridge holds an account but no keyring can be reached, so the account lives in the vault's
// cache only, and the check has to say so.
TEST(AccountVaultCheck, BridgeAccountTheKeyringRefusedIsReported) {
  TempDir d;
  // Points at a socket that doesn't exist, so each keyring call fails with an error instead of
  // finding the user's real bus.
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (d / "none").string()).c_str());
  ScopedEnv display("DISPLAY", nullptr);
  d.write("ponte.json", R"({"v":1,"conta":{"refresh_token":"t"}})");
  auto rt = *Runtime::create({.workers = 1, .blocking_threads = 1, .name = "vc"});
  auto vault = std::make_shared<Vault>("conta-test", Vault::Mode::secret_store,
                                       vault::libsecret_store());
  auto [tx, rx] = store_event_channel();
  rt->spawn(account::vault_check_task(rt, vault, d.path(), tx));
  auto e = rx.recv_for(10s);
  ASSERT_TRUE(e);
  // std::get throws if the event is of another kind, which fails the test.
  auto& checked = std::get<account::ev::VaultChecked>(std::get<StoreEvent::Account>(e->kind).event.kind);
  EXPECT_TRUE(checked.bridge_lost);
  EXPECT_EQ(checked.state, account::ev::VaultState::has_account);  // usable for this run
  // The bridge gives up its copy even though the keyring took none.
  EXPECT_EQ(d.read("ponte.json"), R"({"v":1,"conta":null})");
  rt->shutdown(5s);
}

}  // namespace
}  // namespace zuna::test

namespace zuna::test {
namespace {

TEST(AccountTasks, TickerTicksAtOnceAndStopsAndTimersDeliver) {
  auto rt = *Runtime::create({.workers = 1, .blocking_threads = 1, .name = "tk"});
  auto [tx, rx] = store_event_channel();
  // With an hour between ticks, one that arrives within 5 s can only be the immediate one, and no
  // second tick can disturb the timer check below.
  auto ticker = account::ActivityTicker::start(*rt, tx, std::chrono::hours(1));
  auto first = rx.recv_for(5s);
  ASSERT_TRUE(first);
  EXPECT_TRUE(std::holds_alternative<account::ev::ActivityTick>(
      std::get<StoreEvent::Account>(first->kind).event.kind));
  EXPECT_TRUE(ticker.running());
  ticker.stop();
  EXPECT_FALSE(ticker.running());

  // A delay of zero delivers at once; generation 4 is an arbitrary value that must come back
  // unchanged in the event.
  rt->spawn(account::delayed_event_task(std::chrono::nanoseconds(0), 4, account::timer::RefreshDue{}, tx));
  auto timer = rx.recv_for(5s);
  ASSERT_TRUE(timer);
  const auto& t = std::get<account::ev::Timer>(std::get<StoreEvent::Account>(timer->kind).event.kind);
  EXPECT_EQ(t.generation, 4u);
  EXPECT_TRUE(std::holds_alternative<account::timer::RefreshDue>(t.kind));
  EXPECT_FALSE(rx.try_recv());  // the stopped ticker sent nothing more
  rt->shutdown(5s);
}

}  // namespace
}  // namespace zuna::test
