// The store's send path over a real gateway link to the loopback backend.
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <set>

#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-base/src/wait_clock.hpp"
#include "zuna-core/src/store/link_port.hpp"
#include "zuna-core/tests/store_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

TEST_F(StoreTest, PendingMessageReachesTheBackendWithTheWelcome) {
  ::testing::internal::CaptureStdout();
  auto backend = std::move(*fake::FakeBackend::start());
  backend->set_reply_rules({{"hello", {R"({"t":"welcome"})"}, nullptr, {}}});
  dir.write("me.json", kMeJson);
  build();
  store->account.session_state = account::SessionState::identity_only;  // hello carries the secret
  store->send_message("tavro/pt-chat", "antes da conexão", std::nullopt);

  store->set_link(std::make_shared<store::LinkPort>(GatewayLink::start(
      runtime->executor(), backend->gateway_url(), forward_gateway_event(store->events()))));
  ASSERT_TRUE(pump([&] { return store->gateway_state == GatewayState::ready; }));
  // Held through the hello; the welcome's answer sends it.
  ASSERT_TRUE(backend->wait_frames(2, 10s));
  EXPECT_EQ(boost::json::parse(backend->frames().at(0)).at("t"), "hello");
  auto frame = boost::json::parse(backend->frames().at(1));
  EXPECT_EQ(frame.at("t"), "msg");
  EXPECT_EQ(frame.at("msg").at("text"), "antes da conexão");
  EXPECT_EQ(frame.at("msg").at("id"), store->messages.at("tavro/pt-chat").back().id.c_str());

  store->set_link(nullptr);  // the task ends once its last sender is gone
  (void)::testing::internal::GetCapturedStdout();
}

// The backend's side of a conversation: it keeps each message the first time it arrives and
// echoes every copy it receives, and once more the previous one (a repeated acknowledgement
// that arrives after a later message's), except those whose echo is lost with the connection.
struct EchoingServer {
  fake::FakeBackend& backend;
  std::vector<std::string> stored;  // ids in arrival order, each once
  std::set<std::string> lost;       // echoes not sent on this connection
  size_t seen = 0;
  std::optional<std::string> previous;

  void echo(const boost::json::object& frame) {
    const auto& m = frame.at("msg").as_object();
    boost::json::object copy{{"id", m.at("id")}, {"author", "u-me"}, {"text", m.at("text")}, {"at", 1'700'000'000'000}};
    backend.send(boost::json::serialize(boost::json::object{{"t", "msg"}, {"channel", frame.at("channel")}, {"msg", copy}}));
  }
  void serve() {
    const auto frames = backend.frames();
    for (; seen < frames.size(); ++seen) {
      const auto frame = boost::json::parse(frames[seen]).as_object();
      if (frame.at("t") == "hello") {
        previous.reset();
        continue;
      }
      if (frame.at("t") != "msg") continue;
      const std::string id(frame.at("msg").at("id").as_string());
      if (std::ranges::find(stored, id) == stored.end()) stored.push_back(id);
      if (lost.contains(id)) continue;
      echo(frame);
      if (previous) echo(boost::json::parse(*previous).as_object());
      previous = frames[seen];
    }
  }
};

// Fifty messages typed across three gateway drops, some while offline, some whose echo the
// drop lost: the server stores them and the list shows them in the order typed, though the
// re-sends go out after each welcome and every echo comes twice.
TEST_F(StoreTest, MessagesSentAcrossDropsKeepTheirTypedOrderOnTheServerAndInTheList) {
  ::testing::internal::CaptureStdout();
  auto backend = std::move(*fake::FakeBackend::start());
  backend->set_reply_rules({{"hello", {R"({"t":"welcome"})"}, nullptr, {}}});
  dir.write("me.json", kMeJson);
  build();
  store->account.session_state = account::SessionState::identity_only;  // hello carries the secret
  auto wait_clock = std::make_shared<FakeWaitClock>();
  GatewayOptions go;
  go.clock = wait_clock;
  go.random = std::make_shared<SeededRandom>(5);
  store->set_link(std::make_shared<store::LinkPort>(GatewayLink::start(
      runtime->executor(), backend->gateway_url(), forward_gateway_event(store->events()), go)));
  EchoingServer server{*backend};
  const std::string ch = "tavro/pt-chat";
  std::vector<std::string> typed;
  auto type = [&](size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const std::string text = "m" + std::to_string(100 + typed.size());
      store->send_message(ch, text, std::nullopt);
      typed.push_back(store->messages.at(ch).back().id);
    }
  };
  auto ready = [&] { return store->gateway_state == GatewayState::ready; };
  // Settled: everything typed reached the server, and only the lost echoes are still pending.
  auto settled = [&] {
    server.serve();
    if (server.stored.size() != typed.size()) return false;
    for (const auto& id : typed)
      if ((store->pending.find(id) != nullptr) != server.lost.contains(id)) return false;
    return true;
  };
  auto drop = [&] {
    backend->drop_gateway();
    ASSERT_TRUE(pump([&] { return store->gateway_state == GatewayState::offline; }));
  };
  auto reconnect = [&] {
    const Instant now = wait_clock->now();
    auto at = wait_clock->wait_for_deadline([now](Instant t) { return t > now && t <= now + 13s; }, 10s);
    ASSERT_TRUE(at);
    server.lost.clear();
    wait_clock->advance(*at - now);
    ASSERT_TRUE(pump(ready));
  };
  // Types n messages while connected; the echoes of the last `lost` of them go with the drop.
  auto type_connected = [&](size_t n, size_t lost) {
    const size_t first_lost = typed.size() + n - lost;
    for (size_t i = 0; i < n; ++i) {
      type(1);
      if (typed.size() > first_lost) server.lost.insert(typed.back());
    }
    ASSERT_TRUE(pump(settled));
  };

  ASSERT_TRUE(pump(ready));
  const std::pair<size_t, size_t> online[] = {{12, 4}, {10, 3}, {6, 2}};
  const size_t offline[] = {8, 8, 6};
  for (size_t round = 0; round < 3; ++round) {
    ASSERT_NO_FATAL_FAILURE(type_connected(online[round].first, online[round].second));
    ASSERT_NO_FATAL_FAILURE(drop());
    type(offline[round]);
    ASSERT_NO_FATAL_FAILURE(reconnect());
  }
  ASSERT_EQ(typed.size(), 50u);
  ASSERT_TRUE(pump([&] { return settled() && store->pending.empty(); }));
  // One more repeated echo of an early message, long after it was settled, then a marker.
  server.echo(boost::json::parse(R"({"channel":")" + ch + R"(","msg":{"id":")" + typed[3] + R"(","text":"m103"}})").as_object());
  server.echo(boost::json::parse(R"({"channel":"elsewhere","msg":{"id":"marker","text":"."}})").as_object());
  ASSERT_TRUE(pump([&] { return store->messages.contains("elsewhere"); }));

  EXPECT_EQ(server.stored, typed);
  std::vector<std::string> shown;
  for (const auto& m : store->messages.at(ch)) {
    EXPECT_FALSE(m.pending) << m.text;
    shown.push_back(m.id);
  }
  EXPECT_EQ(shown, typed);
  EXPECT_GE(server.seen, 50u);

  store->set_link(nullptr);
  (void)::testing::internal::GetCapturedStdout();
}

}  // namespace
}  // namespace zuna::test
