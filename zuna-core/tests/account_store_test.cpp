// The account side reached through the store's own entry points.
#include <boost/json/parse.hpp>

#include "zuna-core/tests/store_fixture.hpp"

namespace zuna::test {
namespace {

namespace json = boost::json;

// The block waits for the server's answer: submitting sends one frame, the report. The block frame
// and the local blocked_set entry are checked only after report:ok.
TEST_F(StoreTest, ReportAnswerFrameBlocksTheReportedUser) {
  build_ready();
  store::wire_account(*store);
  store::with_account(*store, [](auto& a, auto& h) {
    account::begin_report(a, h, account::ReportTarget{"user", "u9", std::nullopt, "Bia"});
    a.report->reason = "spam";
    a.report->block = true;
    account::submit_report(a, h, "");
  });
  ASSERT_EQ(link->sent.size(), 1u);
  // The ref is read back from the sent frame because the answer has to carry the same one; a fixed
  // string here would not match the open report.
  const std::string ref(json::parse(link->sent[0]).at("ref").as_string());
  store->handle_event(StoreEvent::Gateway{
      GatewayEvent{GatewayEvent::Frame{json::parse(R"({"t":"report:ok","id":"P7","ref":")" + ref + "\"}")}}});
  EXPECT_EQ(store->account.report->result, "P7");
  EXPECT_TRUE(store->frames.blocked_set.contains("u9"));
  EXPECT_EQ(link->sent.back(), R"({"t":"block","id":"u9"})");
}

TEST_F(StoreTest, RefusedSessionCodeReachesTheAccount) {
  build_ready();
  store::wire_account(*store);
  store->account.session_state = account::SessionState::signed_in;
  store->handle_event(StoreEvent::Gateway{
      GatewayEvent{GatewayEvent::Frame{json::parse(R"({"t":"denied","reason":"banned","motivo":"spam"})")}}});
  // The frame's reason becomes the restriction code and motivo is kept beside it. The refusal also
  // drops the link, so the gateway ends offline.
  ASSERT_TRUE(store->account.restriction);
  EXPECT_EQ(store->account.restriction->code, "banned");
  EXPECT_EQ(store->account.restriction->motivo, "spam");
  EXPECT_EQ(store->link(), nullptr);
  EXPECT_EQ(store->gateway_state, GatewayState::offline);
}

}  // namespace
}  // namespace zuna::test
