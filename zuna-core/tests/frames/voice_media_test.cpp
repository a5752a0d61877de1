// A store in a voice room that the gateway hands "voice:server" starts a media session with the
// loopback forwarding unit, through the engine's default hooks.
#include "tools/fake-sfu/src/fake_sfu.hpp"
#include "zuna-base/src/json/text.hpp"
#include "zuna-core/tests/frames_fixture.hpp"

#include <thread>

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

TEST_F(FramesTest, VoiceServerStartsAMediaSessionWithTheUnit) {
  auto sfu = *fake::FakeSfu::start();
  build_ready();
  store->voice_session = store::VoiceSession{"c/a"};
  // {"room":"c/a","user":"u-me"}, unsigned.
  const std::string token = "eyJyb29tIjoiYy9hIiwidXNlciI6InUtbWUifQ.sig";
  feed("{'t':'voice:server','channel':'c/a','url':'" + sfu->url() + "','token':'" + token + "'}");
  ASSERT_TRUE(sfu->wait_messages("u-me", 1, 10s));
  ASSERT_TRUE(sfu->wait_ice("u-me", 10s));
  const auto messages = sfu->messages("u-me");
  size_t offers = 0;
  for (const auto& m : messages) {
    auto v = json::parse(m);
    ASSERT_TRUE(v && v->is_object()) << m;
    if (v->get_object().at("t") != "offer") continue;
    ++offers;
    EXPECT_EQ(v->get_object().at("lanes"), true);
    const std::string sdp(v->get_object().at("sdp").get_string());
    for (const char* mid : {"a=mid:0\r\n", "a=mid:1\r\n", "a=mid:2\r\n", "a=mid:3\r\n"})
      EXPECT_NE(sdp.find(mid), std::string::npos) << mid;
  }
  EXPECT_EQ(offers, 1u);
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!store->engine().snapshot().connected && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(store->engine().snapshot().connected);
  EXPECT_EQ(store->engine().snapshot().room, "c/a");
  store->hooks.media_leave(*store);
  EXPECT_TRUE(sfu->wait_ended(1, 5s));
}

// The token goes into the unit's URL: one with characters outside the token set (here one that
// would add a query parameter) refuses the frame, and no session starts.
TEST_F(FramesTest, VoiceServerWithATokenOutsideItsCharacterSetIsRefused) {
  auto sfu = *fake::FakeSfu::start();
  build_ready();
  store->voice_session = store::VoiceSession{"c/a"};
  const std::string token = "eyJyb29tIjoiYy9hIiwidXNlciI6InUtbWUifQ.sig";
  const std::vector<std::string> bad_tokens = {token + "&room=c/b", token + "#x", token + " ", token + "%26", ""};
  for (const auto& bad : bad_tokens) {
    feed("{'t':'voice:server','channel':'c/a','url':'" + sfu->url() + "','token':'" + bad + "'}");
  }
  EXPECT_FALSE(sfu->wait_participants(1, 1500ms));
  EXPECT_TRUE(sfu->messages("u-me").empty());
  EXPECT_FALSE(store->engine().snapshot().connected);
}

}  // namespace
}  // namespace zuna::test
