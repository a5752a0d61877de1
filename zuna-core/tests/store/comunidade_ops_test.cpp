// The community management messages, the channel layout and the notification level.
#include "zuna-core/tests/frames_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

// Every test starts on a ready store holding community c, with an empty link->sent, so a test can
// compare the sent messages exactly.
class CommunityOpsTest : public FramesTest {
 protected:
  void SetUp() override {
    build_ready();
    // Channels 1 and 2 sit in k1, 3 and the voice channel 5 in k2, and 4 has no category, so the
    // layout test can both give a category and take one away.
    feed("{'t':'communities','communities':[{'id':'c','name':'C','joined':true,"
         "'categories':[{'id':'k1','name':'A'},{'id':'k2','name':'B'}],'channels':["
         "{'id':'c/1','name':'1','kind':'text','cat':'k1'},{'id':'c/2','name':'2','kind':'text','cat':'k1'},"
         "{'id':'c/3','name':'3','kind':'text','cat':'k2'},{'id':'c/4','name':'4','kind':'text'},"
         "{'id':'c/5','name':'5','kind':'voice','cat':'k2'}]}]}");
    link->sent.clear();
  }
  // Reads the raw records in store->frames, which the layout call edits, not the list built from
  // them.
  std::vector<std::string> local_order() const {
    std::vector<std::string> out;
    for (const auto& ch : store->frames.communities.at(0).channels) out.push_back(ch.id);
    return out;
  }
};

TEST_F(CommunityOpsTest, Messages) {
  struct Case {
    std::function<bool(Store&)> act;
    std::vector<std::string> want;
  };
  // Names are trimmed, and a blank one still goes out as "". Role ids keep the caller's order and
  // minutes pass unchanged, even -5. The single role, time-out and transfer calls also ask for the
  // member list again; set_member_roles does not.
  const std::vector<Case> cases = {
      {[](Store& s) { return s.create_category("c", "  Jogos  "); }, {R"({"t":"category:create","id":"c","name":"Jogos"})"}},
      {[](Store& s) { return s.create_category("c", "   "); }, {R"({"t":"category:create","id":"c","name":""})"}},
      {[](Store& s) { return s.rename_category("c", "k1", " Novo"); },
       {R"({"t":"category:update","id":"c","category":"k1","name":"Novo"})"}},
      {[](Store& s) { return s.delete_category("c", "k2"); }, {R"({"t":"category:delete","id":"c","category":"k2"})"}},
      {[](Store& s) { return s.set_member_roles("c", "u", {"b", "a"}); },
       {R"({"t":"member:roles","id":"c","user":"u","roles":["b","a"]})"}},
      {[](Store& s) { return s.set_member_role("c", "u", "mod"); },
       {R"({"t":"member:role","id":"c","user":"u","role":"mod"})", R"({"t":"members:list","id":"c","q":""})"}},
      {[](Store& s) { return s.timeout_member("c", "u", 0); },
       {R"({"t":"member:timeout","id":"c","user":"u","minutes":0})", R"({"t":"members:list","id":"c","q":""})"}},
      {[](Store& s) { return s.timeout_member("c", "u", -5); },
       {R"({"t":"member:timeout","id":"c","user":"u","minutes":-5})", R"({"t":"members:list","id":"c","q":""})"}},
      {[](Store& s) { return s.transfer_community("c", "u"); },
       {R"({"t":"community:transfer","id":"c","user":"u"})", R"({"t":"members:list","id":"c","q":""})"}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    link->sent.clear();
    EXPECT_TRUE(cases[i].act(*store)) << i;
    EXPECT_EQ(link->sent, cases[i].want) << "case " << i;
  }
}

TEST_F(CommunityOpsTest, OfflineTransferPlaysTheSoundAndSendsNothing) {
  store->on_gateway_closed();
  // Set by hand so that the refresh leaves a trace: it clears the flag even when nothing can be
  // sent.
  store->members_append = true;
  EXPECT_FALSE(store->transfer_community("c", "u"));
  EXPECT_FALSE(store->create_category("c", "x"));
  EXPECT_TRUE(link->sent.empty());
  EXPECT_FALSE(store->members_append);  // the refresh still ran
  // Two refused calls leave one sound in total, even after five more seconds on the test clock.
  clock->advance(5s);
  EXPECT_EQ(played, std::vector<uint8_t>{24});
}

TEST_F(CommunityOpsTest, LayoutNamingTwoOfFiveChannelsPutsThemFirst) {
  // "gone" matches no channel: the local order skips it, but the message below still carries it.
  EXPECT_TRUE(store->save_channel_layout("c", {{"c/4", "k2"}, {"gone", "k1"}, {"c/1", std::nullopt}}));
  const auto order = local_order();
  ASSERT_EQ(order.size(), 5u);
  EXPECT_EQ(order[0], "c/4");
  EXPECT_EQ(order[1], "c/1");
  // Compared as a set, so the order of the unnamed channels is left open.
  EXPECT_EQ(std::set<std::string>(order.begin() + 2, order.end()), (std::set<std::string>{"c/2", "c/3", "c/5"}));
  // c/4 had no category and gains k2; c/1 loses k1 because its entry has none, which is sent as an
  // explicit null.
  EXPECT_EQ(store->frames.communities.at(0).channels[0].cat, std::optional<std::string>("k2"));
  EXPECT_FALSE(store->frames.communities.at(0).channels[1].cat);
  EXPECT_EQ(link->sent, std::vector<std::string>{
                            R"({"t":"channel:layout","id":"c","categories":["k1","k2"],"channels":[{"id":"c/4","cat":"k2"},{"id":"gone","cat":"k1"},{"id":"c/1","cat":null}]})"});
  // A community the client does not know: nothing changes, nothing is sent.
  link->sent.clear();
  EXPECT_FALSE(store->save_channel_layout("x", {{"c/1", std::nullopt}}));
  EXPECT_TRUE(link->sent.empty());
}

TEST_F(CommunityOpsTest, NotifyLevelIsSavedAndRecountsOnlyItsChannels) {
  store->unread["c/1"] = 3;
  // cd/1 also begins with the letter c, so it would be caught if the match left out the slash
  // after the community id.
  store->unread["cd/1"] = 3;
  store->messages["c/1"] = {};
  store->messages["cd/1"] = {};
  // Emptied here so that the single request counted below comes from the level change.
  store->desktop_requests.clear();
  store->set_community_notify("c", 2);
  EXPECT_EQ(store->prefs.community_notify.at("c"), "none");
  // Recounted from the (empty) message list: only the community's own channel.
  EXPECT_FALSE(store->unread.contains("c/1"));
  EXPECT_TRUE(store->unread.contains("cd/1"));
  ASSERT_EQ(store->desktop_requests.size(), 1u);
  store->set_community_notify("c", 7);  // not a level: nothing changes
  EXPECT_EQ(store->prefs.community_notify.at("c"), "none");
  store.reset();  // the marked change is written on the way out
  EXPECT_NE(dir.read("prefs.json").find(R"("none")"), std::string::npos);
}

}  // namespace
}  // namespace zuna::test
