// The demo session of `make demo`, applied through the real frame handlers: every group it
// carries reaches the store and no reader skips one of its elements.
#include <boost/json.hpp>

#include <fstream>
#include <sstream>

#include "zuna-core/src/records/community.hpp"
#include "zuna-core/src/records/users.hpp"
#include "zuna-core/tests/store_fixture.hpp"

namespace zuna {
namespace {

boost::json::value demo_session() {
  std::ifstream in(std::string(ZUNA_SOURCE_DIR) + "/tools/fake-backend/demo/session.json");
  std::stringstream s;
  s << in.rdbuf();
  return boost::json::parse(s.str());
}

const boost::json::value& reply_to(const boost::json::value& session, std::string_view t) {
  for (const auto& rule : session.at("on").as_array())
    if (rule.at("on").as_string() == t) return rule.at("send");
  throw std::runtime_error("no rule");
}

class DemoSession : public test::StoreTest {};

TEST_F(DemoSession, TheWelcomeFillsEveryGroupWithNothingSkipped) {
  const auto session = demo_session();
  const auto& welcome = reply_to(session, "hello");
  for (const auto& c : welcome.at("communities").as_array()) {
    auto r = records::RelayCommunity::from_value(c);
    EXPECT_TRUE(r) << (r ? "" : r.error().message);
  }
  for (const auto& u : welcome.at("presence").as_array()) {
    auto r = records::LiveUser::from_value(u);
    EXPECT_TRUE(r) << (r ? "" : r.error().message);
  }
  build_ready();
  store->handle_frame(welcome);
  EXPECT_EQ(store->frames.communities.size(), welcome.at("communities").as_array().size());
  EXPECT_EQ(store->frames.presence.size(), welcome.at("presence").as_array().size());
  EXPECT_EQ(store->frames.friends_set.size(), welcome.at("friends").as_array().size());
  EXPECT_EQ(store->frames.events.size(), welcome.at("events").as_array().size());
  size_t sent = 0, kept = 0;
  for (const auto& kv : welcome.at("messages").as_object()) {
    sent += kv.value().as_array().size();
    kept += store->messages[std::string(kv.key())].size();
  }
  EXPECT_GT(sent, 300u);
  EXPECT_EQ(kept, sent);
  EXPECT_FALSE(store->frames.voice.empty());
  EXPECT_EQ(store->gateway_state, GatewayState::ready);
}

TEST_F(DemoSession, HistoryRequestsGetAPageForTheirChannel) {
  const auto session = demo_session();
  EXPECT_EQ(reply_to(session, "history").at("channel").as_string(), "{{channel}}");
}

}  // namespace
}  // namespace zuna
