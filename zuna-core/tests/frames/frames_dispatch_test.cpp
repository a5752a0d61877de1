// The dispatcher's stages: pre-pass, one arm or the fall-back chain in its order, follow-ups.
#include "zuna-core/tests/frames_fixture.hpp"

namespace zuna::test {
namespace {

using store::Fallback;

class DispatchTest : public FramesTest {
 protected:
  // The chain handlers and both follow-up hooks write to this one list, so a single comparison
  // checks who was called and in what order.
  std::vector<std::string> calls;
  // Every chain handler records "<index>:<type>" and takes the frame when its index is `taker`.
  void install_chain(int taker) {
    for (size_t i = 0; i < store::kFallbackCount; ++i) {
      // `i` and `taker` are captured by value because the handlers run long after install_chain
      // has returned.
      store->frames.hooks.fallback[i] = [this, i, taker](Store&, std::string_view t, const boost::json::value&) {
        calls.push_back(std::to_string(i) + ":" + std::string(t));
        // A taker of -1 matches no index, so every handler declines and the frame travels the
        // whole chain.
        return static_cast<int>(i) == taker;
      };
    }
    store->frames.hooks.on_focus_frame = [this](Store&) { calls.push_back("focus"); };
    store->frames.hooks.open_after_join = [this](Store&) { calls.push_back("join"); };
  }
};

TEST_F(DispatchTest, UnknownTypesRunTheChainInOrderUntilOneTakesThem) {
  build_ready();
  install_chain(2);
  feed(R"({'t':'members:page'})");
  // Handler 2 takes the frame, so 3 and later are never asked, yet both follow-ups still run, join
  // before focus.
  EXPECT_EQ(calls, (std::vector<std::string>{"0:members:page", "1:members:page", "2:members:page", "join", "focus"}));

  // Nobody takes it: every handler is offered the frame, the chat module last.
  calls.clear();
  install_chain(-1);
  store->handle_frame(boost::json::value(42));  // not an object: the empty type
  // One entry for each handler, plus join and focus.
  ASSERT_EQ(calls.size(), store::kFallbackCount + 2);
  EXPECT_EQ(calls.front(), "0:");
  // The last index is 13, so the chain has 14 handlers. Nothing follows the colon because a value
  // that is not an object has the empty type.
  EXPECT_EQ(calls[store::kFallbackCount - 1], "13:");
}

TEST_F(DispatchTest, AppFramesGoToTheAppModuleAndThenTheChain) {
  build_ready();
  install_chain(-1);
  std::vector<std::string> app;
  store->frames.hooks.on_app_frame = [&](Store&, std::string_view t, const boost::json::value&) { app.emplace_back(t); };
  feed(R"({'t':'app.state','x':1})");
  feed(R"({'t':'app'})");  // has its own arm and is no "app." frame
  EXPECT_EQ(app, (std::vector<std::string>{"app.state"}));
  // The app hook returns nothing and so cannot claim the frame; the chain is offered it as well.
  EXPECT_EQ(calls.front(), "0:app.state");
}

TEST_F(DispatchTest, UpdateLinksFromTheServerAreKeptOnlyOverHttps) {
  struct Case {
    const char* frame;
    const char* link;  // empty: the built-in download page
  } cases[] = {
      {R"({'t':'app','native':{'latest':'9.0.1','url':'https://dl.example/9'}})", "https://dl.example/9"},
      {R"({'t':'app','native':{'latest':'9.0.2','url':'HTTPS://dl.example/9'}})", "HTTPS://dl.example/9"},
      {R"({'t':'app','native':{'latest':'9.0.3','url':'http://dl.example/9'}})", ""},
      {R"({'t':'app','latest':'9.0.4','url':'file:///tmp/x'})", ""},
      {R"({'t':'app','latest':'9.0.5','url':' https://dl.example/9'})", ""},
  };
  build_ready();
  for (const auto& c : cases) {
    std::string got;
    // `got` lives for one pass only, so the hook is installed anew each time; the previous one
    // refers to a string that no longer exists.
    store->frames.hooks.on_update_notice = [&](Store&, std::string, std::string link) { got = link; };
    feed(c.frame);
    if (*c.link) {
      EXPECT_EQ(got, c.link) << c.frame;
    } else {
      // The built-in address is not spelled out: it must use https and must not contain the host
      // from the frame.
      EXPECT_TRUE(got.starts_with("https://") && got.find("dl.example") == std::string::npos)
          << c.frame << " -> " << got;
    }
  }
}

TEST_F(DispatchTest, WelcomePrePassRunsBeforeTheSnapshot) {
  build_ready();
  // Starts as true so that the test also fails if the limits hook is never called.
  bool ready_at_limits = true;
  int ai = 0;
  store->frames.hooks.on_account_limits = [&](Store& s, const boost::json::value& acc) {
    ready_at_limits = s.gateway_state == GatewayState::ready && acc.is_object();
  };
  // Adds 1 only when the hook receives an array, so a community passed as a bare object would
  // leave the total short.
  store->frames.hooks.on_ai_flag = [&](Store&, const boost::json::value& list) { ai += list.is_array(); };
  // The state is set back so that the welcome has a change to make, and the hook can see which
  // side of it it runs on.
  store->gateway_state = GatewayState::connecting;
  feed(R"({'t':'welcome','account':{'state':'active'},'communities':[]})");
  EXPECT_FALSE(ready_at_limits);  // called while still connecting
  EXPECT_EQ(store->gateway_state, GatewayState::ready);
  feed(R"({'t':'community','community':{'id':'x','name':'X'}})");
  // The welcome's empty list counts 1 and the single community frame counts the other.
  EXPECT_EQ(ai, 2);  // the single community goes as a list of one
}

TEST_F(DispatchTest, AccountGroupSkipsTheFocusStepAndFriendsReachTheChatModule) {
  build_ready();
  install_chain(-1);
  feed(R"({'t':'account','state':'active'})");
  // The account frame has its own arm, so no chain handler is offered it, and of the two
  // follow-ups only join runs.
  EXPECT_EQ(calls, (std::vector<std::string>{"join"}));
  calls.clear();
  feed(R"({'t':'friend','id':'u2','state':'accepted'})");
  feed(R"({'t':'blocks','list':['u9']})");
  // These two have arms, yet handler 13 is still given the frame directly, without 0 to 12 being
  // asked first. The focus step is skipped here too.
  EXPECT_EQ(calls, (std::vector<std::string>{"13:friend", "join", "13:blocks", "join"}));
  calls.clear();
  feed(R"({'t':'msg','channel':'c/geral','msg':{'id':'m1','author':'u2','text':'oi','at':1}})");
  // An ordinary message is the contrast: no chain handler, but both follow-ups.
  EXPECT_EQ(calls, (std::vector<std::string>{"join", "focus"}));
}

TEST_F(DispatchTest, PrePassNoticesOfTypesWithoutAnArm) {
  build_ready();
  install_chain(-1);
  feed(R"({'t':'profile.highlights:ok'})");
  feed(R"({'t':'msg:denied','reason':'ai_off'})");
  EXPECT_EQ(notice_bodies(), (std::vector<std::string>{"Highlights saved to your profile.",
                                                       "The owner of this community turned off @Tavro here."}));
  EXPECT_EQ(calls[0], "0:profile.highlights:ok");  // and then offered to the chain
}

}  // namespace
}  // namespace zuna::test
