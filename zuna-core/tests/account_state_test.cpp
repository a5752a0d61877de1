// The account handlers against a host that records what they ask of the store.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "zuna-core/src/account/state.hpp"

namespace zuna::account {
namespace {

using namespace std::chrono_literals;
namespace json = boost::json;

// A timer the handlers asked for. Nothing runs it: a test reads the delay and, to make it fire,
// sends the kind back as an ev::Timer.
struct Scheduled {
  std::chrono::nanoseconds delay;
  TimerKind kind;
  uint64_t generation;
};

// Stands in for the store. Requests are written down or counted instead of carried out, and the
// flags are the answers the handlers get back. By default the gateway is ready, the link is open
// and nobody is in voice. Assigning {} to it restores all of that, which the table tests use
// between rows.
struct RecordingHost final : AccountHost {
  // Time stands still unless a test moves it. Moving it fires no timer, so a test has to do both
  // when a deadline matters.
  Instant clock{std::chrono::hours(10)};
  // Milliseconds, and separate from clock: suspension end times are measured against this one.
  // Tests that compute such a time start from the same number.
  int64_t wall = 1'700'000'000'000;
  bool ready = true;
  bool link = true;
  bool open = true;
  bool voice = false;
  bool active = false;
  bool identity = true;
  std::vector<Scheduled> timers;
  std::vector<std::string> api;  // "METHOD path body"
  std::vector<std::string> sent;
  std::vector<std::string> toasts;
  std::vector<std::string> opened;
  std::vector<uint8_t> sounds;
  std::vector<std::string> acked;
  int refreshes = 0, codes = 0, probes = 0, deletes = 0, connects = 0, hellos = 0, drops = 0;
  int voice_ends = 0;
  std::vector<std::pair<std::string, uint64_t>> polls;
  std::optional<std::string> published;

  Instant now() const override { return clock; }
  int64_t wall_ms() const override { return wall; }
  bool english() const override { return true; }
  void schedule_event(std::chrono::nanoseconds d, TimerKind k, uint64_t g) override {
    timers.push_back({d, std::move(k), g});
  }
  void spawn_api_call(ApiRequestKind, std::string m, std::string p, std::optional<json::value> b,
                      std::optional<std::string>, uint64_t) override {
    // The request kind, device id and generation are not recorded, so a test must name the right
    // kind itself when it sends the ApiReply.
    api.push_back(m + " " + p + (b ? " " + json::serialize(*b) : ""));
  }
  void start_refresh_task(uint64_t) override { ++refreshes; }
  void start_device_probe() override { ++probes; }
  void start_device_code() override { ++codes; }
  void start_device_poll(std::string c, uint64_t a) override { polls.emplace_back(c, a); }
  void start_sign_out_request(std::string) override {}
  void delete_vault_entry() override { ++deletes; }
  void publish_access_token(std::optional<std::string> t) override { published = t; }
  void stop_activity_ticker() override {}
  bool gateway_ready() const override { return ready; }
  bool has_link() const override { return link; }
  bool link_open() const override { return open; }
  bool send_when_ready(const json::value& m) override {
    // A false return is how the handlers learn that a message did not go out, and several tests
    // depend on them acting on it.
    if (!ready || !link) return false;
    sent.push_back(json::serialize(m));
    return true;
  }
  void connect() override { ++connects; }
  void send_hello() override { ++hellos; }
  // Clears ready as well as link, so a message a handler tries to send after dropping the link is
  // refused, as it would be with no gateway.
  void drop_link() override {
    ++drops;
    link = false;
    ready = false;
  }
  bool in_voice() const override { return voice; }
  void end_voice() override {
    ++voice_ends;
    voice = false;
  }
  bool shell_active() const override { return active; }
  bool has_identity() const override { return identity; }
  void ensure_identity(std::optional<std::string>) override { identity = true; }
  void reconcile_identity(const records::Account&) override {}
  void suggest_language(bool) override {}
  std::vector<std::string> friends, blocked;
  void clear_account_lists() override {
    friends.clear();
    blocked.clear();
  }
  void remove_friend_entries(std::string_view id) override { std::erase(friends, std::string(id)); }
  void add_blocked(std::string_view id) override {
    // Blocking the same id twice leaves one entry, so the list comparisons in the tests do not
    // depend on how often a handler calls this.
    if (std::find(blocked.begin(), blocked.end(), id) == blocked.end()) blocked.emplace_back(id);
  }
  void remove_blocked(std::string_view id) override { std::erase(blocked, std::string(id)); }
  void open_external_url(std::string u) override { opened.push_back(std::move(u)); }
  void play_sfx(uint8_t s) override { sounds.push_back(s); }
  void push_toast(uint8_t kind, std::string t, std::string b) override {
    toasts.push_back(std::to_string(kind) + "|" + t + "|" + b);
  }
  void ack_notice(std::string_view id) override { acked.emplace_back(id); }
  // References count up from ref-1, which lets a test write the expected ref into its JSON in
  // advance.
  std::string new_reference() override { return "ref-" + std::to_string(++refs); }
  int refs = 0;

  // Searches from the end, so the newest timer of kind K wins over earlier ones. It returns a
  // copy, which stays valid when later calls make the vector grow.
  template <typename K>
  std::optional<Scheduled> last_timer() const {
    for (auto it = timers.rbegin(); it != timers.rend(); ++it) {
      if (std::holds_alternative<K>(it->kind)) return *it;
    }
    return std::nullopt;
  }
};

// Holds the state and the host that every handler call takes. The handlers are called directly and
// in order on one thread, so each check sees the finished effect of the call before it.
class AccountHandlers : public ::testing::Test {
 protected:
  AccountState s;
  RecordingHost h;

  void event(AccountEvent e) { handle_account_event(s, h, std::move(e)); }
  // Sets the state by hand instead of going through apply_session, so the host has recorded no
  // message, connection or timer when the test proper begins.
  void signed_in() {
    s.session_state = SessionState::signed_in;
    s.access_token = AccessToken{"at", h.clock + 1h};
  }
  // A sign-in waiting for the user, with this poll interval.
  void waiting(uint64_t interval = 5, uint64_t expires_in = 600) {
    s.session_state = SessionState::signed_out;
    start_sign_in(s, h);
    event(ev::DeviceCode{DeviceCodeInfo{"dc", "https://fanu.example/d", "AB", interval, expires_in}});
  }
};

TEST_F(AccountHandlers, SignInPollsAtTheIntervalAndSlowsDown) {
  start_sign_in(s, h);
  start_sign_in(s, h);
  EXPECT_EQ(h.codes, 1);
  s.session_state = SessionState::signed_out;
  s.signing_in = false;
  waiting(5);
  // Attempts are numbered when a device code is accepted, not when a sign-in starts. Two starts
  // have gone through by now, but only one code has arrived.
  EXPECT_EQ(s.sign_in_attempt, 1u);
  EXPECT_EQ(h.opened, std::vector<std::string>{"https://fanu.example/d"});
  EXPECT_EQ(h.last_timer<timer::DeviceTokenPoll>()->delay, 5s);

  // Uses the current attempt number each time, since a result for another attempt would be
  // ignored.
  auto poll_reply = [&](TokenOutcome o) { event(ev::DeviceToken{o, s.sign_in_attempt, true}); };
  poll_reply(TokenOutcome::slow_down);
  // Each slow_down adds 5 s to the interval for good: 5 becomes 10, then 15, and the pending reply
  // after that keeps 15.
  EXPECT_EQ(h.last_timer<timer::DeviceTokenPoll>()->delay, 10s);
  poll_reply(TokenOutcome::slow_down);
  EXPECT_EQ(h.last_timer<timer::DeviceTokenPoll>()->delay, 15s);
  poll_reply(TokenOutcome::pending);
  EXPECT_EQ(h.last_timer<timer::DeviceTokenPoll>()->delay, 15s);

  // A poll timer firing exactly at the deadline still polls; later it expires.
  h.clock += 600s;
  // The code lasts 600 s from when it arrived, and the clock is now exactly there. The comparison
  // must let this moment through, so one poll starts.
  event(ev::Timer{s.account_generation, timer::DeviceTokenPoll{s.sign_in_attempt}});
  EXPECT_EQ(h.polls.size(), 1u);
  h.clock += 1s;
  event(ev::Timer{s.account_generation, timer::DeviceTokenPoll{s.sign_in_attempt}});
  EXPECT_EQ(h.polls.size(), 1u);
  EXPECT_EQ(s.sign_in_error, "expired");
  EXPECT_FALSE(s.signing_in);
  // Running out of time sets the error without the failure sound that a refused device code plays.
  EXPECT_TRUE(h.sounds.empty());
}

TEST_F(AccountHandlers, AHugePollIntervalWaitsTheLongestAndNeverWraps) {
  // Past about 9.2e9 s the interval's nanoseconds do not fit; past 2^63 it is negative as signed.
  for (uint64_t interval : {uint64_t{9'300'000'000}, uint64_t{18'446'744'000'854'585'081u}, UINT64_MAX}) {
    // The first interval would be 9.3e18 ns, above the signed 64-bit limit of about 9.22e18, so
    // the delay has to be capped before the conversion.
    waiting(interval);
    EXPECT_EQ(h.last_timer<timer::DeviceTokenPoll>()->delay, std::chrono::nanoseconds::max()) << interval;
    // The 5 s added here is the other place to overflow: UINT64_MAX + 5 would wrap to 4 and poll
    // almost at once. The sum has to stay at the top.
    event(ev::DeviceToken{TokenOutcome::slow_down, s.sign_in_attempt, true});
    EXPECT_EQ(h.last_timer<timer::DeviceTokenPoll>()->delay, std::chrono::nanoseconds::max()) << interval;
  }
}

TEST_F(AccountHandlers, StaleSignInResultsAreDropped) {
  waiting();
  // Kept before the second code arrives, because accepting that code moves sign_in_attempt on.
  uint64_t first = s.sign_in_attempt;
  // A newer accepted code supersedes the first attempt.
  event(ev::DeviceCode{DeviceCodeInfo{"dc2", "", "CD", 5, 600}});
  // This result says signed in, but for the replaced attempt. Acting on it would start a refresh
  // and end the sign-in the user is now looking at.
  event(ev::DeviceToken{TokenOutcome::signed_in, first, true});
  EXPECT_TRUE(s.signing_in);
  EXPECT_EQ(h.refreshes, 0);
  event(ev::Timer{s.account_generation, timer::DeviceTokenPoll{first}});
  EXPECT_TRUE(h.polls.empty());
  // A timer from before a reset is silent.
  uint64_t old_generation = s.account_generation;
  // A reset moves account_generation on, so the timers and replies that carry the old number can
  // be told apart from new ones.
  reset_account(s, h);
  event(ev::Timer{old_generation, timer::DeviceTokenPoll{s.sign_in_attempt}});
  EXPECT_TRUE(h.polls.empty());
  // Nor does a result from an earlier session reach the new one.
  s.refresh_in_flight = true;
  event(ev::Refreshed{old_generation, {RefreshResult::Ok{"late", 900, nullptr}}});
  EXPECT_EQ(s.access_token.has_value(), false);
  // The late result must not clear the flag either. It belongs to the new session's own refresh,
  // and clearing it would let a second refresh start beside that one.
  EXPECT_TRUE(s.refresh_in_flight);
  event(ev::ApiReply{old_generation, Reply{200, json::parse(R"({"access_token":"late"})")},
                     {ApiKind::AccountInfo, {}}});
  EXPECT_FALSE(s.access_token);
}

// The last field of DeviceToken says whether the refresh token was stored. When it was not, the
// sign-in still goes ahead to checking and a refresh, with a toast that it lasts for this run
// only.
TEST_F(AccountHandlers, SignInThatCouldNotBeSavedSaysSo) {
  waiting();
  event(ev::DeviceToken{TokenOutcome::signed_in, s.sign_in_attempt, false});
  EXPECT_EQ(s.session_state, SessionState::checking);
  EXPECT_EQ(h.refreshes, 1);
  ASSERT_EQ(h.toasts.size(), 1u);
  EXPECT_TRUE(h.toasts[0].starts_with("1|Signed in for this run only|")) << h.toasts[0];
  EXPECT_EQ(h.sounds, std::vector<uint8_t>{kSoundSignedIn});
}

TEST_F(AccountHandlers, SignInPageOnlyOverHttps) {
  s.session_state = SessionState::signed_out;
  start_sign_in(s, h);
  event(ev::DeviceCode{DeviceCodeInfo{"dc", "http://fanu.example/d", "AB", 5, 600}});
  // Plain http to a host that is not loopback fails the check for sign-in pages, so the browser is
  // not started.
  EXPECT_TRUE(h.opened.empty());
  EXPECT_EQ(s.verification_uri, "http://fanu.example/d");  // still shown to type by hand

  signed_in();
  event(ev::ApiReply{s.account_generation,
                     Reply{200, json::parse(R"({"url":"file:///etc/passwd","verificacao_id":"v"})")},
                     {ApiKind::VerificationStart, {}}});
  EXPECT_TRUE(h.opened.empty());
  // The verification still moves on to "opened" when its address was refused; only opening the
  // page is skipped.
  EXPECT_EQ(s.verification_state, "opened");
}

TEST_F(AccountHandlers, DeviceCodeErrors) {
  struct Case {
    const char* code;
    bool unavailable;
  };
  for (const auto& c : {Case{"error", false}, Case{"too_many", false}, Case{"unavailable", true}}) {
    // The state starts afresh for each code, but of the host only the sounds are cleared, as they
    // are all this loop reads from it.
    s = {};
    h.sounds.clear();
    s.session_state = SessionState::signed_out;
    start_sign_in(s, h);
    event(ev::DeviceCode{std::string(c.code)});
    EXPECT_EQ(s.sign_in_error, c.code);
    EXPECT_FALSE(s.signing_in);
    // Only "unavailable" marks device sign-in as not offered. The other two are passing errors,
    // after which the user can try again.
    EXPECT_EQ(s.device_sign_in_unavailable, c.unavailable);
    EXPECT_EQ(h.sounds, std::vector<uint8_t>{kSoundFailure});
  }
}

// Outcomes fall into two groups. A network failure or too many attempts keeps the session and
// schedules a retry, after 15 s while checking and 30 s when signed in. The rest sign out with no
// retry. Of those, no account and menor_de_13 also delete the stored entry, while conta_apagada
// and email_nao_verificado leave it in place.
TEST_F(AccountHandlers, RefreshOutcomes) {
  struct Case {
    SessionState state;
    RefreshResult result;
    SessionState after;
    std::optional<std::string> notice;
    std::optional<std::chrono::seconds> retry;
    int deletes;
  };
  const auto err = [](const char* c) { return RefreshResult{RefreshResult::Error{c}}; };
  const Case cases[] = {
      {SessionState::checking, {RefreshResult::Network{}}, SessionState::checking, "offline", 15s, 0},
      {SessionState::signed_in, {RefreshResult::Network{}}, SessionState::signed_in, std::nullopt, 30s, 0},
      {SessionState::checking, err("muitas_tentativas"), SessionState::checking, "offline", 15s, 0},
      {SessionState::signed_in, {RefreshResult::NoAccount{}}, SessionState::signed_out, std::nullopt, {}, 1},
      {SessionState::signed_in, err("conta_apagada"), SessionState::signed_out, "conta_apagada", {}, 0},
      {SessionState::checking, err("email_nao_verificado"), SessionState::signed_out, "email_nao_verificado", {}, 0},
      {SessionState::signed_in, err("menor_de_13"), SessionState::signed_out, "menor_de_13", {}, 1},
  };
  for (const auto& c : cases) {
    s = {};
    h = {};
    s.session_state = c.state;
    start_refresh(s, h);
    // The second call must do nothing while the first is in flight, so the count below stays at 1.
    start_refresh(s, h);
    EXPECT_EQ(h.refreshes, 1);
    event(ev::Refreshed{s.account_generation, c.result});
    EXPECT_FALSE(s.refresh_in_flight);
    EXPECT_EQ(s.session_state, c.after);
    // The "offline" notice appears only while checking. A session that is already signed in keeps
    // working on its present token and shows nothing.
    EXPECT_EQ(s.account_notice ? std::optional(s.account_notice->code) : std::nullopt, c.notice);
    auto retry = h.last_timer<timer::AccountRetry>();
    // The host records nanoseconds and the table holds seconds, so the expected value is converted
    // to give both optionals the same type.
    EXPECT_EQ(retry ? std::optional(retry->delay) : std::nullopt,
              c.retry ? std::optional<std::chrono::nanoseconds>(*c.retry) : std::nullopt);
    EXPECT_EQ(h.deletes, c.deletes);
  }
}

TEST_F(AccountHandlers, VaultCheck) {
  // With nothing stored there is no token to refresh, so the host is asked to probe whether device
  // sign-in is offered.
  event(ev::VaultChecked{ev::VaultState::no_account});
  EXPECT_EQ(h.probes, 1);
  EXPECT_EQ(h.refreshes, 0);
  // A keyring that did not answer is not "no account": the refresh retries it.
  event(ev::VaultChecked{ev::VaultState::unreadable});
  EXPECT_EQ(h.refreshes, 1);
  EXPECT_EQ(h.probes, 1);
  EXPECT_TRUE(h.toasts.empty());
  // The earlier app's account that the keyring refused: still used now, and the user is told.
  s.refresh_in_flight = false;
  // The in-flight flag left by the previous step is cleared first; otherwise this refresh would be
  // dropped and the count would stay at 1.
  event(ev::VaultChecked{ev::VaultState::has_account, true});
  EXPECT_EQ(h.refreshes, 2);
  ASSERT_EQ(h.toasts.size(), 1u);
  EXPECT_TRUE(h.toasts[0].starts_with("1|Account from the earlier app|")) << h.toasts[0];
}

TEST_F(AccountHandlers, AppliedSessionTellsTheGateway) {
  // Already signed in with a ready gateway: the new token goes as auth.refresh.
  signed_in();
  apply_session(s, h, "t2", 3600, json::parse(R"({"nome":"Ana"})"));
  EXPECT_EQ(h.sent, std::vector<std::string>{R"({"t":"auth.refresh","token":"t2"})"});
  // The gateway already has this session, so the new token goes over the open link and no second
  // connection is made.
  EXPECT_EQ(h.connects, 0);
  EXPECT_EQ(h.published, "t2");
  // The refresh is due 90 s before the token ends: 3600 - 90 = 3510 s.
  EXPECT_EQ(h.last_timer<timer::RefreshDue>()->delay, 3510s);
  // The first session connects; a hello that waited for the token goes now.
  s.session_state = SessionState::checking;
  apply_session(s, h, "t3", 0, nullptr);
  EXPECT_EQ(h.connects, 1);
  // A lifetime of 0 is raised to 60 s and the delay has a floor of 30 s, so a bad expires_in
  // cannot make the refresh loop without pause.
  EXPECT_EQ(h.last_timer<timer::RefreshDue>()->delay, 30s);
  s.hello_waits_for_token = true;
  h.ready = false;
  // The gateway is not ready because it is still waiting for the hello, so auth.refresh could not
  // be sent. The flag is cleared so that the hello goes out once for this wait.
  apply_session(s, h, "t4", 900, nullptr);
  EXPECT_EQ(h.hellos, 1);
  EXPECT_FALSE(s.hello_waits_for_token);
  // A suspended account stays off the gateway.
  s.session_state = SessionState::checking;
  s.account_notice = AccountNotice{"suspended"};
  apply_session(s, h, "t5", 900, nullptr);
  // Still 1 from the earlier session: the token is applied, but connect is not called.
  EXPECT_EQ(h.connects, 1);
}

TEST_F(AccountHandlers, AccountStateCodes) {
  struct Case {
    const char* code;
    const char* frame;
    bool handled;
    std::optional<std::string> restriction;
    bool suspension_timer;
    int refreshes;
  };
  const int64_t now_s = 1'700'000'000;
  // The table below keeps c_str() pointers into these two strings, so they must live as long as
  // the table does.
  const std::string in_an_hour = R"({"until":)" + std::to_string(now_s + 3600) + R"(,"motivo":"spam"})";
  const std::string in_an_hour_ms = R"({"until":)" + std::to_string((now_s + 3600) * 1000) + "}";
  // The handled codes split in two: restrictions set a code and start no refresh, while token
  // codes start one and restrict nothing. A ban ignores its end time. A suspension gets a timer
  // only if the end lies ahead and is a whole number; with a past or fractional one the
  // restriction still applies.
  const Case cases[] = {
      {"age", "{}", true, "menor_de_13", false, 0},
      {"parental", "{}", true, "menor_de_13", false, 0},
      {"banned", R"({"until":99999999999})", true, "banned", false, 0},
      {"suspended", in_an_hour.c_str(), true, "suspended", true, 0},
      {"suspended", in_an_hour_ms.c_str(), true, "suspended", true, 0},
      {"suspended", R"({"until":1})", true, "suspended", false, 0},
      {"suspended", R"({"until":2.5})", true, "suspended", false, 0},
      {"token", "{}", true, std::nullopt, false, 1},
      {"expired", "{}", true, std::nullopt, false, 1},
      {"other", "{}", false, std::nullopt, false, 0},
  };
  for (const auto& c : cases) {
    s = {};
    h = {};
    signed_in();
    h.voice = true;
    EXPECT_EQ(on_account_state(s, h, c.code, json::parse(c.frame)), c.handled) << c.code;
    EXPECT_EQ(s.restriction ? std::optional(s.restriction->code) : std::nullopt, c.restriction)
        << c.code;
    auto timer = h.last_timer<timer::SuspensionCheck>();
    EXPECT_EQ(timer.has_value(), c.suspension_timer) << c.code << c.frame;
    if (timer) {
      // The same hour in seconds and in milliseconds has to give one delay, 3600 s plus the 2 s
      // margin.
      EXPECT_EQ(timer->delay, 3602s);
    }
    EXPECT_EQ(h.refreshes, c.refreshes) << c.code;
    // Every code that is handled drops the link and ends the voice call, including the token
    // codes. An unknown code must touch neither.
    EXPECT_EQ(h.drops > 0, c.handled) << c.code;
    EXPECT_EQ(h.voice_ends, c.handled ? 1 : 0) << c.code;
  }
  // Only a signed-in session reacts.
  s = {};
  h = {};
  s.session_state = SessionState::identity_only;
  EXPECT_FALSE(on_account_state(s, h, "banned", json::object()));
  EXPECT_EQ(h.drops, 0);
}

TEST_F(AccountHandlers, SuspensionEndRefreshes) {
  signed_in();
  // This end time is in milliseconds and 3.6 s after the host's wall time. There is no motivo in
  // the frame, so that field stays unset.
  on_account_state(s, h, "suspended", json::parse(R"({"until":1700000003600})"));
  EXPECT_EQ(s.restriction->motivo, std::nullopt);
  // The wall clock has not moved. The timer firing is enough to lift the restriction, and the
  // refresh then finds out from the server whether the account is really free again.
  event(ev::Timer{s.account_generation, timer::SuspensionCheck{}});
  EXPECT_EQ(s.account_notice, std::nullopt);
  EXPECT_EQ(s.restriction, std::nullopt);
  EXPECT_EQ(h.refreshes, 1);
}

TEST_F(AccountHandlers, ThirdTokenRejectionWithinAMinuteStaysOffline) {
  // Puts back the signed-in state and clears the in-flight flag each time. Without the first the
  // code would be ignored, and without the second the refresh would be dropped for the wrong
  // reason.
  auto reject = [&] {
    s.session_state = SessionState::signed_in;
    s.refresh_in_flight = false;
    on_account_state(s, h, "token", json::object());
  };
  reject();
  h.clock += 20s;
  reject();
  h.clock += 20s;
  reject();
  // The rejections come at 0, 20 and 40 s. The first two each start a refresh, and the third shows
  // the toast instead, which stops an endless cycle of refresh and rejection.
  EXPECT_EQ(h.refreshes, 2);
  ASSERT_EQ(h.toasts.size(), 1u);
  EXPECT_TRUE(h.toasts[0].starts_with("1|Offline|Tavro Fanu turned down")) << h.toasts[0];
  // Once two of them are a minute old, a rejection refreshes again.
  h.clock += 41s;
  // The time is now 81 s, so the rejections at 0 and 20 s are 81 and 61 s old and no longer count.
  // Only the one at 40 s does, which makes this the second within a minute.
  reject();
  EXPECT_EQ(h.refreshes, 3);
}

// Setup takes two steps: the birth date goes by HTTP, and account.setup follows over the gateway
// only once the date is accepted. A date that was already set also lets it continue, though the
// form shows that as an error. Other failures end the submission with a sound.
TEST_F(AccountHandlers, BirthDateReplies) {
  struct Case {
    std::optional<Reply> reply;
    bool setup_sent;
    bool submitting;
    std::optional<FieldError> error;
    bool sound;
  };
  const auto code = [](const char* c) { return Reply{400, json::parse(std::string(R"({"error":")") + c + "\"}")}; };
  const Case cases[] = {
      {Reply{200, json::object()}, true, true, std::nullopt, false},
      {code("ja_definida"), true, true, FieldError{"birth", "already"}, false},
      {code("data_invalida"), false, false, FieldError{"birth", "invalid"}, true},
      {code("muitas_tentativas"), false, false, FieldError{"birth", "failed"}, true},
      {std::nullopt, false, false, FieldError{"birth", "failed"}, true},
  };
  for (const auto& c : cases) {
    s = {};
    h = {};
    signed_in();
    submit_birth_date(s, h, "  AnA.B ", "An\u200Ba", "2000-01-31");
    submit_birth_date(s, h, "x", "y", "2000-01-31");  // still submitting: dropped
    ASSERT_EQ(h.api, std::vector<std::string>{R"(POST /api/zuna/idade {"nascimento":"2000-01-31"})"});
    // The name and handle wait in pending_setup until the reply comes, so nothing may reach the
    // gateway yet.
    EXPECT_TRUE(h.sent.empty());
    event(ev::ApiReply{s.account_generation, c.reply, {ApiKind::BirthDate, {}}});
    EXPECT_EQ(h.sent.size(), c.setup_sent ? 1u : 0u);
    if (c.setup_sent) {
      // Both texts are cleaned before sending: the handle loses its spaces and capitals, and the
      // display name its zero-width space.
      EXPECT_EQ(h.sent[0], R"({"t":"account.setup","username":"ana.b","display_name":"Ana"})");
    }
    // After a successful date the form is still submitting, because it now waits for the gateway's
    // answer to account.setup.
    EXPECT_EQ(s.form_submitting, c.submitting);
    EXPECT_EQ(s.form_error, c.error);
    EXPECT_EQ(h.sounds.size(), c.sound ? 1u : 0u);
    // The waiting setup is cleared on failure too, so a later reply cannot send old form contents.
    EXPECT_EQ(s.pending_setup, std::nullopt);
  }
  // Under 13: the account goes.
  s = {};
  h = {};
  signed_in();
  submit_birth_date(s, h, "ana", "Ana", "2020-01-01");
  // menor_de_13 ends the session here just as it does in a refresh: signed out, with a notice and
  // the stored entry deleted.
  event(ev::ApiReply{s.account_generation, code("menor_de_13"), {ApiKind::BirthDate, {}}});
  EXPECT_EQ(s.session_state, SessionState::signed_out);
  EXPECT_EQ(s.account_notice->code, "menor_de_13");
  EXPECT_EQ(h.deletes, 1);
}

TEST_F(AccountHandlers, SetupFormTimesOutOnlyForItsOwnSubmission) {
  // With no birth date there is no HTTP step, and account.setup goes to the gateway straight away.
  submit_birth_date(s, h, "ana", "Ana", std::nullopt);
  EXPECT_EQ(h.sent.size(), 1u);
  auto first = *h.last_timer<timer::FormTimeout>();
  EXPECT_EQ(first.delay, 15s);
  // The account generation is right but the form generation is one behind, so this timer belongs
  // to an earlier submission and must not end the current one.
  event(ev::Timer{first.generation, timer::FormTimeout{s.form_generation - 1}});
  EXPECT_TRUE(s.form_submitting);
  event(ev::Timer{first.generation, first.kind});
  EXPECT_FALSE(s.form_submitting);
  EXPECT_EQ(s.form_error, (FieldError{"form", "timeout"}));
}

TEST_F(AccountHandlers, Reports) {
  begin_report(s, h, ReportTarget{"user", "u9", std::nullopt, "Bia"});
  // A report needs a reason first. Until one is chosen, submitting sends nothing even if there is
  // text.
  submit_report(s, h, "no reason yet");
  EXPECT_TRUE(h.sent.empty());
  s.report->reason = "spam";
  submit_report(s, h, "   ");
  ASSERT_EQ(h.sent.size(), 1u);
  // Blank details and an absent channel are left out of the message instead of being sent empty,
  // and the title "Bia" is not sent at all.
  EXPECT_EQ(h.sent[0],
            R"({"t":"report","ref":"ref-1","target":{"kind":"user","id":"u9"},"reason":"spam"})");
  // Keeps a copy of the first report's timer, to be fired later while the second report is under
  // way.
  auto timeout = *h.last_timer<timer::ReportTimeout>();
  EXPECT_EQ(timeout.delay, 10s);
  // A second report: the first one's timer leaves it alone.
  begin_report(s, h, ReportTarget{"post", "p1", "c/x", ""});
  s.report->reason = "hate";
  submit_report(s, h, std::string(1500, 'd'));
  // Details are cut to 1000 characters, here from 1500.
  EXPECT_EQ(json::parse(h.sent[1]).at("details").as_string().size(), 1000u);
  EXPECT_EQ(json::parse(h.sent[1]).at("target").at("channel"), "c/x");
  event(ev::Timer{s.account_generation, timeout.kind});
  EXPECT_TRUE(s.report->sending);
  event(ev::Timer{s.account_generation, h.last_timer<timer::ReportTimeout>()->kind});
  EXPECT_FALSE(s.report->sending);
  EXPECT_EQ(s.report->error, "invalid");

  // Offline: the report ends at once with its own outcome.
  h.ready = false;
  begin_report(s, h, ReportTarget{"user", "u9", std::nullopt, ""});
  s.report->reason = "spam";
  size_t timers = h.timers.size();
  submit_report(s, h, "x");
  EXPECT_FALSE(s.report->sending);
  EXPECT_EQ(s.report->error, "offline");
  // No timeout is scheduled for a message that never left. If it were, it would fire later and
  // replace "offline" with "invalid".
  EXPECT_EQ(h.timers.size(), timers);
}

TEST_F(AccountHandlers, BlocksAndFriendRemovalNeedTheGateway) {
  h.friends = {"f1", "f2"};
  h.blocked = {"b1"};
  struct Case {
    // The three actions share one signature, so the same table can be run twice, first offline and
    // then with the gateway ready.
    void (*action)(AccountState&, AccountHost&, std::string_view);
    const char* id;
  };
  const Case cases[] = {{block_user, "f1"}, {unblock_user, "b1"}, {remove_friend, "f2"}};
  h.ready = false;
  for (const auto& c : cases) c.action(s, h, c.id);
  // The local lists change only after the message is accepted. If they changed first, the user
  // would see a block that the server never heard of.
  EXPECT_EQ(h.friends.size(), 2u);
  EXPECT_EQ(h.blocked, std::vector<std::string>{"b1"});
  EXPECT_TRUE(h.sent.empty());
  EXPECT_EQ(h.toasts.size(), 3u);
  EXPECT_TRUE(h.toasts[0].starts_with("0|Offline|")) << h.toasts[0];

  h.ready = true;
  h.toasts.clear();
  for (const auto& c : cases) c.action(s, h, c.id);
  // Two different actions empty the list: blocking f1 also removes that friend, and remove_friend
  // takes f2.
  EXPECT_TRUE(h.friends.empty());
  EXPECT_EQ(h.blocked, std::vector<std::string>{"f1"});
  EXPECT_EQ(h.sent, (std::vector<std::string>{R"({"t":"block","id":"f1"})",
                                              R"({"t":"unblock","id":"b1"})",
                                              R"({"t":"friend.remove","id":"f2"})"}));
  EXPECT_TRUE(h.toasts.empty());
}

TEST_F(AccountHandlers, FriendRequests) {
  // Spaces and all leading @ signs are removed and the rest is lowered, giving bia. The next input
  // has nothing left after that, so it sends no request, sound or toast.
  request_friend_by_username(s, h, "  @@BiA ");
  request_friend_by_username(s, h, " @ ");
  EXPECT_EQ(h.sent, std::vector<std::string>{R"({"t":"friend.request","username":"bia"})"});
  EXPECT_EQ(h.sounds, std::vector<uint8_t>{kSoundSend});
  EXPECT_EQ(h.toasts, std::vector<std::string>{"0|Friends|Request sent"});
  h.ready = false;
  accept_friend(s, h, "u2");
  EXPECT_EQ(h.sounds.back(), kSoundFriend);  // played even though nothing is sent
  EXPECT_EQ(h.sent.size(), 1u);
}

TEST_F(AccountHandlers, AccountSettingsKeepTheMessageKeys) {
  s.account_value = json::parse(R"({"id":"u1","settings":{"dms":"all"},"locked":["nsfw"]})");
  apply_account(s, h);
  ASSERT_TRUE(s.account);
  // The setting's key becomes a member of the message itself, so "t" or "ref" would overwrite the
  // message's own fields. An empty key and one listed in locked are refused as well.
  for (const char* key : {"t", "ref", "", "nsfw"}) update_account_settings(s, h, key, "x");
  EXPECT_TRUE(h.sent.empty());
  update_account_settings(s, h, "dms", "friends");
  EXPECT_EQ(h.sent, std::vector<std::string>{R"({"t":"account.settings","dms":"friends"})"});
  // The local copy changes at once, without waiting for an answer from the gateway.
  EXPECT_EQ(s.account_value.at("settings").at("dms"), "friends");
}

TEST_F(AccountHandlers, UsernameDraftAndCheck) {
  s.account = records::Account{};
  s.account->username = "ana";
  // After trimming and lowering, this is the user's present name, so there is nothing to check and
  // no timer starts.
  set_username_draft(s, h, "Ana ");
  EXPECT_EQ(s.username_check, std::nullopt);
  EXPECT_TRUE(h.timers.empty());
  set_username_draft(s, h, "ab");
  EXPECT_EQ(s.username_check, "short");
  set_username_draft(s, h, "ana.b");
  set_username_draft(s, h, "ana.bc");
  EXPECT_EQ(s.username_check, "checking");
  // The drafts "Ana " and "ab" are settled locally and start no timer. The two timers are those of
  // "ana.b" and "ana.bc".
  ASSERT_EQ(h.timers.size(), 2u);
  EXPECT_EQ(h.timers[1].delay, 350ms);
  // Only the last keystroke's check asks the server.
  event(ev::Timer{0, h.timers[0].kind});
  event(ev::Timer{0, h.timers[1].kind});
  // The first timer belongs to an older draft and asks nothing, so a fast typist causes one
  // request and not one for each key.
  EXPECT_EQ(h.sent, std::vector<std::string>{R"({"t":"account.username.check","username":"ana.bc"})"});
  auto timeout = *h.last_timer<timer::UsernameCheckTimeout>();
  EXPECT_EQ(timeout.delay, 8s);
  event(ev::Timer{0, timeout.kind});
  // An unanswered check ends as "timeout" after 8 s, so the form does not show "checking" for
  // ever.
  EXPECT_EQ(s.username_check, "timeout");
}

TEST_F(AccountHandlers, VerificationFlow) {
  signed_in();
  s.verification_watch = true;
  start_verification(s, h);
  // Ignored while the first request is unanswered, so a double click cannot open two
  // verifications.
  start_verification(s, h);
  EXPECT_EQ(h.api.size(), 1u);
  event(ev::ApiReply{s.account_generation,
                     Reply{200, json::parse(R"({"url":"https://v.example/x","verificacao_id":"a/b c-é_1"})")},
                     {ApiKind::VerificationStart, {}}});
  EXPECT_EQ(h.opened, std::vector<std::string>{"https://v.example/x"});
  EXPECT_EQ(h.last_timer<timer::VerificationPollDue>()->delay, 8s);
  event(ev::Timer{s.account_generation, timer::VerificationPollDue{}});
  // The id becomes part of a request path, so it is filtered first: a/b c-é_1 turns into abc-_1,
  // and a slash in it cannot change the path.
  EXPECT_EQ(h.api.back(), "GET /api/zuna/idade/verificacao/abc-_1");
  // Two quick "still open" replies schedule one more poll.
  auto pending = Reply{200, json::parse(R"({"estado":"pendente"})")};
  size_t before = h.timers.size();
  event(ev::ApiReply{s.account_generation, pending, {ApiKind::VerificationStatus, {}}});
  event(ev::ApiReply{s.account_generation, pending, {ApiKind::VerificationStatus, {}}});
  // If each pending reply scheduled its own poll, every extra reply would add another chain of
  // polls that never merges with the first.
  EXPECT_EQ(h.timers.size(), before + 1);
  event(ev::ApiReply{s.account_generation, Reply{200, json::parse(R"({"estado":"aprovada"})")},
                     {ApiKind::VerificationStatus, {}}});
  EXPECT_EQ(s.verification_state, "done");
  // Approval changes the account on the server, and the refresh is how the session picks that up.
  EXPECT_EQ(h.refreshes, 1);

  struct Case {
    const char* code;
    const char* state;
  };
  for (const auto& c : {Case{"ja_verificada", "already"}, Case{"verificacao_indisponivel", "unavailable"},
                        Case{"muitas_tentativas", "failed"}}) {
    // One handler result is mapped per code, and a code without a state of its own, such as
    // muitas_tentativas, shows as "failed".
    event(ev::ApiReply{s.account_generation,
                       Reply{409, json::parse(std::string(R"({"error":")") + c.code + "\"}")},
                       {ApiKind::VerificationStart, {}}});
    EXPECT_EQ(s.verification_state, c.state);
  }
}

TEST_F(AccountHandlers, AccountInfoAndDeviceSignOut) {
  signed_in();
  auto info = Reply{200, json::parse(R"({"nome":"Ana","aparelhos":[
      {"id":"d1","nome":"PC"},{"id":"d2","nome":"Tel"},{"id":"d1","nome":"PC2"}]})")};
  event(ev::ApiReply{s.account_generation, info, {ApiKind::AccountInfo, {}}});
  ASSERT_TRUE(s.account_info);
  // The list is taken as it came, with d1 in it twice.
  EXPECT_EQ(s.account_info->aparelhos.size(), 3u);
  sign_out_device(s, h, "d1");
  EXPECT_EQ(h.api.back(), R"(POST /api/zuna/sair {"aparelho_id":"d1"})");
  event(ev::ApiReply{s.account_generation, Reply{500, nullptr}, {ApiKind::DeviceSignOut, "d1"}});
  // A failed sign-out leaves the list alone, since the device is still signed in.
  EXPECT_EQ(s.account_info->aparelhos.size(), 3u);
  event(ev::ApiReply{s.account_generation, Reply{200, json::object()}, {ApiKind::DeviceSignOut, "d1"}});
  // Success removes every entry with the id, so both d1 rows go and d2 remains.
  ASSERT_EQ(s.account_info->aparelhos.size(), 1u);
  EXPECT_EQ(s.account_info->aparelhos[0].id, "d2");
  // A 401 asks for a new token; a malformed body clears the info.
  event(ev::ApiReply{s.account_generation, Reply{401, nullptr}, {ApiKind::AccountInfo, {}}});
  EXPECT_EQ(h.refreshes, 1);
  event(ev::ApiReply{s.account_generation, Reply{200, json::parse(R"({"nome":5})")},
                     {ApiKind::AccountInfo, {}}});
  // A name that is not a string makes the whole reply unusable, and the earlier info is dropped
  // rather than left to look current.
  EXPECT_FALSE(s.account_info);
}

TEST_F(AccountHandlers, ActivityTick) {
  struct Case {
    SessionState state;
    bool ready, voice, active, sent;
  };
  // A tick sends one message when the session is signed in, the gateway is ready, and the user is
  // either in voice or active in the shell. Each row that sends nothing lacks one of these.
  const Case cases[] = {
      {SessionState::signed_in, true, false, false, false},
      {SessionState::signed_in, true, true, false, true},
      {SessionState::signed_in, true, false, true, true},
      {SessionState::signed_in, false, true, true, false},
      {SessionState::identity_only, true, true, true, false},
  };
  for (const auto& c : cases) {
    // The reset has to come before the flags are set, because it would put them back to their
    // defaults.
    h = {};
    s.session_state = c.state;
    h.ready = c.ready;
    h.voice = c.voice;
    h.active = c.active;
    event(ev::ActivityTick{});
    EXPECT_EQ(h.sent.size(), c.sent ? 1u : 0u);
  }
}

TEST_F(AccountHandlers, AppealsAndAddresses) {
  appeal_notice(h, "n1", "   ");
  // Blank text is not an appeal, so the notice must stay unacknowledged and the user can still
  // write one.
  EXPECT_TRUE(h.acked.empty());
  appeal_notice(h, "n1", " please ");
  EXPECT_EQ(h.sent, std::vector<std::string>{R"({"t":"appeal","notice_id":"n1","text":"please"})"});
  EXPECT_EQ(h.acked, std::vector<std::string>{"n1"});
  for (const char* url : {"HTTPS://x.example", "ftp://x", "javascript:1", "x.example"}) {
    open_external_url(h, url);
  }
  EXPECT_TRUE(h.opened.empty());
}

}  // namespace
}  // namespace zuna::account

namespace zuna::account {
namespace {

TEST_F(AccountHandlers, GatewayAnswers) {
  begin_report(s, h, ReportTarget{"user", "u9", std::nullopt, ""});
  s.report->reason = "spam";
  s.report->block = true;
  submit_report(s, h, "");
  // The ref does not match the report being sent, so the answer is ignored and sending stays set.
  on_report_answer(s, h, true, json::parse(R"({"ref":"other","id":"P1"})"));
  EXPECT_TRUE(s.report->sending);
  on_report_answer(s, h, true, json::parse(R"({"ref":"ref-1","id":"P1"})"));
  EXPECT_FALSE(s.report->sending);
  EXPECT_EQ(s.report->result, "P1");
  // The user asked to block as well, and the block is in place once the matching answer has
  // arrived.
  EXPECT_EQ(h.blocked, std::vector<std::string>{"u9"});

  begin_report(s, h, ReportTarget{"post", "p", std::nullopt, ""});
  s.report->reason = "spam";
  submit_report(s, h, "");
  // An answer of failure without an error code falls back to "invalid". The ref is ref-2 because
  // this is the second report sent through this host.
  on_report_answer(s, h, false, json::parse(R"({"ref":"ref-2"})"));
  EXPECT_EQ(s.report->error, "invalid");
  EXPECT_EQ(h.sounds.back(), kSoundFailure);

  set_username_draft(s, h, "bia.x");
  // The name in the answer is trimmed and lowered before it is compared, so " BIA.X " matches the
  // draft bia.x and its result counts.
  on_username_answer(s, json::parse(R"({"username":" BIA.X ","available":false})"));
  EXPECT_EQ(s.username_check, "taken");
  change_username(s, h, "bia.y");
  // The same answer function also serves a username change, whose status is kept in
  // username_change and not in username_check.
  on_username_answer(s, json::parse(R"({"username":"bia.y","available":true})"));
  EXPECT_EQ(s.username_change->status, "available");
}

}  // namespace
}  // namespace zuna::account
