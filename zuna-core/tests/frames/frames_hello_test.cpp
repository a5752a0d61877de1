// The hello in its forms, and the first-run identity.
#include <boost/asio/io_context.hpp>

#include "zuna-core/tests/frames_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

// Spliced into the expected frames and compared as plain text, so key order counts: a reordered
// field fails these tests even though the JSON means the same.
constexpr std::string_view kClient = R"("client":{"name":"vimo","version":"0.3.20","platform":"linux"})";
constexpr std::string_view kUser = R"("user":{"id":"u-me","name":"Ana","photo":"avatar:3","tone":"lime","building":""})";

class HelloTest : public FramesTest {};

TEST_F(HelloTest, LocalIdentityForm) {
  build_ready();
  store->send_hello();  // still checking the account: nothing
  EXPECT_TRUE(sent_of("hello").empty());
  store->account.session_state = account::SessionState::identity_only;
  // Emptied so that the size check below counts this one hello and nothing sent during setup.
  link->sent.clear();
  store->send_hello();
  ASSERT_EQ(link->sent.size(), 1u);
  EXPECT_EQ(link->sent[0], "{\"t\":\"hello\"," + std::string(kUser) + ",\"secret\":\"s3cr3t\"," + std::string(kClient) + "}");
  // The send time is kept as wall-clock milliseconds, the same clock that stamps messages, not the
  // monotonic instant used for deadlines.
  EXPECT_EQ(store->frames.hello_sent_at, static_cast<uint64_t>(clock->wall_ms()));
}

// A token with exactly 20 s left already counts as expired. The hello is then held back, and the
// store notes both the running refresh and that a hello waits for its result.
TEST_F(HelloTest, SignedInFormWithLegacyLastAndTheTwentySecondRule) {
  build_ready();
  store->account.session_state = account::SessionState::signed_in;
  store->account.access_token = account::AccessToken{"tok", clock->now() + 20s};  // not valid
  link->sent.clear();
  store->send_hello();
  EXPECT_TRUE(link->sent.empty());
  EXPECT_TRUE(store->account.refresh_in_flight);
  EXPECT_TRUE(store->account.hello_waits_for_token);

  // With an hour left the token is usable, and the flags left by the held-back call don't stop
  // this one.
  store->account.access_token = account::AccessToken{"tok", clock->now() + 1h};
  store->send_hello();
  ASSERT_EQ(link->sent.size(), 1u);
  // The signed-in form is proved by the token, so the local id and secret move out of the top
  // level into "legacy".
  EXPECT_EQ(link->sent[0], "{\"t\":\"hello\",\"v\":3,\"token\":\"tok\"," + std::string(kClient) + "," +
                               std::string(kUser) + ",\"legacy\":{\"id\":\"u-me\",\"secret\":\"s3cr3t\"}}");
}

TEST_F(HelloTest, OpeningSendsTheHelloEvenBeforeReady) {
  dir.write("me.json", kMeJson);
  build();
  store->account.session_state = account::SessionState::identity_only;
  // The opened event itself triggers the hello. The state stays connecting, so code that sends
  // only when ready would never get the session started.
  EXPECT_TRUE(store->handle_event(StoreEvent::Gateway{GatewayEvent{GatewayEvent::Opened{}}}));
  EXPECT_EQ(store->gateway_state, GatewayState::connecting);
  EXPECT_EQ(sent_of("hello").size(), 1u);
}

class IdentityTest : public FramesTest {
 protected:
  boost::asio::io_context idle;  // the link's task never runs
};

TEST_F(IdentityTest, FirstRunCreatesSavesAndConnectsThenOnlyUpdatesTheProfile) {
  build();
  ASSERT_FALSE(store->me);
  // Put in place before the account exists, so that the connect made by setup_account finds a link
  // and doesn't open a real one.
  store->frames.gateway_link = GatewayLink::start(idle.get_executor(), "ws://127.0.0.1:9/gateway", {});
  // The name is trimmed first and then cut: 40 letters inside spaces become 32. A building made
  // only of spaces is stored as absent.
  store->setup_account("   " + std::string(40, 'a') + "  ", std::nullopt, std::string("   "));
  ASSERT_TRUE(store->me);
  const Me first = *store->me;
  EXPECT_EQ(first.name, std::string(32, 'a'));
  EXPECT_FALSE(first.building);
  EXPECT_EQ(first.id.size(), 36u);
  EXPECT_EQ(first.secret.size(), 48u);
  const std::vector<std::string> tones = {"#dbff5a", "#08ec63", "#d0f4ec", "#f0f0f0", "#fc4f48"};
  // The tone is one of a fixed set and any of them passes, so only membership is checked.
  EXPECT_NE(std::find(tones.begin(), tones.end(), first.tone), tones.end());
  EXPECT_TRUE(dir.exists("me.json"));

  store->gateway_state = GatewayState::ready;
  // The recording link takes over here, so the profile frame of the second call can be read back.
  store->set_link(link);
  store->setup_account("Bia", std::string("avatar:2"), std::string(" x "));
  EXPECT_EQ(store->me->id, first.id);
  EXPECT_EQ(store->me->secret, first.secret);
  // Id, secret and tone survive the update, as a new id would make this user a stranger to the
  // server. A building with visible text keeps its outer spaces, unlike the blank one above.
  EXPECT_EQ(sent_of("profile"), (std::vector<std::string>{"{\"t\":\"profile\",\"user\":{\"id\":\"" + first.id +
                                                          "\",\"name\":\"Bia\",\"photo\":\"avatar:2\",\"tone\":\"" +
                                                          first.tone + "\",\"building\":\" x \"}}"}));
}

TEST_F(IdentityTest, AFailedIdentityWriteIsShownAndRetried) {
  build();
  store->frames.gateway_link = GatewayLink::start(idle.get_executor(), "ws://127.0.0.1:9/gateway", {});
  // A folder where the file goes: every write of it fails.
  std::filesystem::create_directory(dir.path() / "me.json");
  store->setup_account("Ana", std::nullopt, std::nullopt);
  EXPECT_TRUE(store->me);  // still this run's identity
  EXPECT_EQ(notice_titles(), (std::vector<std::string>{"Profile"}));
  // The retry shows up in the store's own deadline, so a loop that sleeps until then wakes for it
  // without other events.
  EXPECT_EQ(store->next_deadline(clock->now()), clock->now() + 5s);
  clock->advance(5s);
  store->tick();
  // Each failure counts its 5 s from the failed attempt, so the retry goes on until a write
  // succeeds.
  EXPECT_EQ(store->frames.identity_retry_at, clock->now() + 5s);  // failed again
  std::filesystem::remove(dir.path() / "me.json");
  clock->advance(5s);
  store->tick();
  EXPECT_FALSE(store->frames.identity_retry_at);
  // Read back from disk, because the identity in memory was there even while the writes failed.
  auto saved = Me::load(dir.path(), nullptr);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->name, "Ana");
}

}  // namespace
}  // namespace zuna::test

namespace zuna::test {
namespace {

class ProfileSyncTest : public FramesTest {
 protected:
  // Feeds my own presence card as the server would send it, then runs the sync directly so the
  // result can be checked at once.
  void my_card(const std::string& photo) {
    feed("{'t':'presence','presence':[{'id':'u-me','name':'Ana','photo':'" + photo + "'}]}");
    store::sync_local_profile(*store);
  }
};

// A server photo is adopted only as "file:" plus 32 hex digits of either case. With 31 digits, or
// 32 characters ending in "g", the local preset stays.
TEST_F(ProfileSyncTest, ServerPhotoAdoptedOnlyWhenValidAndLocalPresetPushed) {
  build_ready();
  store->account.account.emplace();
  store->account.account->username = "ana";
  const std::string hex32 = "0123456789abcdefABCDEF0123456789";
  my_card("file:" + hex32.substr(0, 31));
  EXPECT_EQ(store->me->photo, "avatar:3");
  my_card("file:" + hex32.substr(0, 31) + "g");
  EXPECT_EQ(store->me->photo, "avatar:3");
  // Emptied so that the count below belongs to the empty card alone.
  link->sent.clear();
  my_card("");
  EXPECT_EQ(sent_of("profile").size(), 1u);  // the local preset goes to the server
  my_card("file:" + hex32);
  EXPECT_EQ(store->me->photo, "file:" + hex32);
}

}  // namespace
}  // namespace zuna::test
