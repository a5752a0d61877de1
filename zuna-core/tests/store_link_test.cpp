// The store's send path over a real gateway link to the loopback backend.
#include <boost/json/parse.hpp>

#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-core/src/store/link_port.hpp"
#include "zuna-core/tests/store_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

TEST_F(StoreTest, PendingMessageReachesTheBackendWithTheWelcome) {
  ::testing::internal::CaptureStdout();
  auto backend = std::move(*fake::FakeBackend::start());
  dir.write("me.json", kMeJson);
  build();
  store->send_message("tavro/pt-chat", "antes da conexão", std::nullopt);

  store->set_link(std::make_shared<store::LinkPort>(GatewayLink::start(
      runtime->executor(), backend->gateway_url(), forward_gateway_event(store->events()))));
  std::optional<StoreEvent> opened;
  for (int i = 0; i < 100 && !opened; ++i) {
    if (auto e = events.recv_for(100ms); e && std::holds_alternative<StoreEvent::Gateway>(e->kind) &&
                                          std::get<StoreEvent::Gateway>(e->kind).event.is_opened()) {
      opened = std::move(e);
    }
  }
  ASSERT_TRUE(opened);
  store->on_gateway_opened();
  EXPECT_TRUE(backend->frames().empty());
  store->on_gateway_ready();
  ASSERT_TRUE(backend->wait_frames(1, 10s));
  auto frame = boost::json::parse(backend->frames().at(0));
  EXPECT_EQ(frame.at("t"), "msg");
  EXPECT_EQ(frame.at("msg").at("text"), "antes da conexão");
  EXPECT_EQ(frame.at("msg").at("id"), store->messages.at("tavro/pt-chat").back().id.c_str());

  store->set_link(nullptr);  // the task ends once its last sender is gone
  (void)::testing::internal::GetCapturedStdout();
}

}  // namespace
}  // namespace zuna::test
