// A Store against the loopback backend over real sockets: connect, hello, welcome, a message
// echoed back settling its pending entry, a server close and the reconnect.
#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-core/tests/frames_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

class StoreGatewayTest : public FramesTest {
 protected:
  std::unique_ptr<fake::FakeBackend> backend;

  // Applies the store's events as Core does until `done` holds.
  bool pump_until(const std::function<bool()>& done, std::chrono::seconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      if (auto e = events.recv_for(50ms)) store->handle_event(std::move(*e));
    }
    return true;
  }
  void TearDown() override {
    store.reset();  // drops the link: the gateway task ends
    backend.reset();
    FramesTest::TearDown();
  }
};

TEST_F(StoreGatewayTest, ConnectHelloWelcomeEchoCloseAndReconnect) {
  auto started = fake::FakeBackend::start();
  ASSERT_TRUE(started) << started.error();
  backend = std::move(*started);
  using Step = fake::GatewayStep;
  backend->set_script({Step{Step::Kind::wait_frame, "hello"},
                       Step{Step::Kind::send, R"({"t":"welcome","online":3,"messages":{}})"}});

  dir.write("me.json", kMeJson);
  build();
  store->account.session_state = account::SessionState::identity_only;
  store->gateway_url = backend->gateway_url();
  store->connect();
  ASSERT_TRUE(pump_until([&] { return store->gateway_state == GatewayState::ready; }));
  EXPECT_EQ(store->frames.online, 3u);
  ASSERT_GE(backend->frames().size(), 1u);
  EXPECT_EQ(backend->frames()[0],
            R"({"t":"hello","user":{"id":"u-me","name":"Ana","photo":"avatar:3","tone":"lime","building":""},)"
            R"("secret":"s3cr3t","client":{"name":"vimo","version":"0.3.20","platform":"linux"}})");

  store->send_message("c/geral", "oi", std::nullopt);
  const std::string id = store->messages.at("c/geral").back().id;
  // After the hello: the open conversation's community focus and its history, then the message.
  ASSERT_TRUE(backend->wait_frames(4, 10s));
  EXPECT_EQ(backend->frames()[1], R"({"t":"focus","community":"tavro"})");
  EXPECT_EQ(backend->frames()[2], R"({"t":"history","channel":"tavro/pt-chat"})");
  EXPECT_NE(backend->frames()[3].find(id), std::string::npos);
  backend->send(R"({"t":"msg","channel":"c/geral","msg":{"id":")" + id + R"(","author":"u-me","text":"oi","at":5}})");
  ASSERT_TRUE(pump_until([&] { return store->pending.empty(); }));
  EXPECT_FALSE(store->messages.at("c/geral").back().pending);

  backend->close_gateway(1000);
  ASSERT_TRUE(pump_until([&] { return store->gateway_state == GatewayState::offline; }));
  ASSERT_TRUE(pump_until([&] { return store->gateway_state == GatewayState::ready; }, 30s));
  EXPECT_EQ(backend->gateway_opened(), 2u);
  size_t hellos = 0;
  for (const auto& f : backend->frames()) hellos += f.rfind(R"({"t":"hello")", 0) == 0;
  EXPECT_EQ(hellos, 2u);
}

}  // namespace
}  // namespace zuna::test
