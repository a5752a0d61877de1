// Join requests from both sides, directory replies that answer an open request, and the
// explore filter.
#include "zuna-core/tests/frames_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

// Starts from a ready store with one directory entry, community "c" named "Clube". The sent frames
// and sounds are cleared before that reply is fed, so the tests judge their own traffic, and
// frames that give no name can still produce notices that say "Clube".
class JoinRequestTest : public FramesTest {
 protected:
  void SetUp() override {
    build_ready();
    link->sent.clear();
    played.clear();
    feed("{'t':'directory','id':'x','communities':[{'id':'c','name':'Clube'}]}");
  }
  // Looks up with find rather than operator[], so asking about an unknown community reads as 0
  // without adding an entry to the map under test.
  uint32_t pending(const std::string& id) const {
    auto it = store->join_request_counts.find(id);
    return it == store->join_request_counts.end() ? 0 : it->second;
  }
};

// The request stays open from "community:requested" until its result arrives. A repeated
// "requested" frame adds no second notice, and a refusal in between gives a notice and sound 17
// but leaves the request recorded.
TEST_F(JoinRequestTest, RequestedOnceAndClearedByTheResult) {
  feed("{'t':'community:requested','id':'c'}");
  feed("{'t':'community:requested','id':'c'}");
  EXPECT_EQ(notice_titles(), (std::vector<std::string>{"Request sent"}));
  EXPECT_TRUE(store->frames.join_requests.contains("c"));
  EXPECT_EQ(store->frames.directory[0].requested, std::optional<bool>(true));

  feed("{'t':'community:request-failed','id':'c','reason':'member'}");
  EXPECT_TRUE(store->frames.join_requests.contains("c"));
  EXPECT_EQ(played, (std::vector<uint8_t>{17}));
  EXPECT_EQ(notice_bodies().back(), "You're already part of this community.");

  feed("{'t':'community:request-result','id':'c','ok':true}");
  EXPECT_FALSE(store->frames.join_requests.contains("c"));
  // The directory entry's flag has to follow the request: it goes from true to an explicit false,
  // not back to an unset optional.
  EXPECT_EQ(store->frames.directory[0].requested, std::optional<bool>(false));
  EXPECT_EQ(notice_titles().back(), "Request accepted");
  // The result frame carries no name, so "Clube" can come only from the directory entry that SetUp
  // fed.
  EXPECT_NE(notice_bodies().back().find("Clube"), std::string::npos);
  EXPECT_EQ(played.back(), 7);

  // Neither mine nor in the directory: the frame's name, else an empty one.
  feed("{'t':'community:request-result','id':'z','name':'Zeta'}");
  EXPECT_NE(notice_bodies().back().find("Zeta"), std::string::npos);
  EXPECT_EQ(store->community_name("z", boost::json::value()), "");
}

TEST_F(JoinRequestTest, CountsListsAndDecisions) {
  // The third element, 7, is not an object and is skipped, which leaves two rows and a count of 2.
  feed("{'t':'community:requests','id':'c','list':[{'id':'u2','name':'Bia'},{'id':'u3','name':'Caio'},7]}");
  EXPECT_EQ(pending("c"), 2u);  // no total: the rows read
  ASSERT_EQ(store->join_request_lists.at("c").size(), 2u);

  // A decision made while the gateway is closed removes the row from the local list, yet no frame
  // goes out for it.
  store->on_gateway_closed();
  store->decide_join_request("c", "u2", true);  // the row goes even while offline
  EXPECT_EQ(store->join_request_lists.at("c").size(), 1u);
  EXPECT_TRUE(link->sent.empty());
  // The state is set directly instead of running the reconnect path, so the second decision can be
  // checked as the one frame sent.
  store->gateway_state = GatewayState::ready;
  link->sent.clear();
  store->decide_join_request("c", "u3", false);
  EXPECT_EQ(link->sent, (std::vector<std::string>{R"({"t":"community:request-decide","id":"c","user":"u3","approve":false})"}));

  link->sent.clear();
  store->notices = {};
  // The count of 3 raises the notice and asks for the list. The following 2 updates the stored
  // count but adds neither a notice nor another request.
  feed("{'t':'community:request-count','id':'c','n':3}");
  feed("{'t':'community:request-count','id':'c','n':2}");
  EXPECT_EQ(notice_bodies(), (std::vector<std::string>{"3 requests waiting in Clube."}));
  EXPECT_EQ(link->sent, (std::vector<std::string>{R"({"t":"community:requests","id":"c"})"}));
  EXPECT_EQ(pending("c"), 2u);
}

// Waiting requests count as unread for a community whose owner is "u-me". The one owned by "u9"
// stays at 0 even though a frame reports 5 for it.
TEST_F(JoinRequestTest, PendingRequestsCountForOwnersOnly) {
  feed(R"({'t':'communities','communities':[
    {'id':'own','name':'Own','hosted':true,'joined':true,'owner':'u-me','channels':[{'id':'g','name':'g','kind':'text'}]},
    {'id':'oth','name':'Oth','hosted':true,'joined':true,'owner':'u9','channels':[{'id':'g','name':'g','kind':'text'}]}]})");
  feed("{'t':'community:request-count','id':'own','n':2}");
  feed("{'t':'community:request-count','id':'oth','n':5}");
  EXPECT_EQ(store->community_unread("own"), 2u);
  EXPECT_EQ(store->community_unread("oth"), 0u);
  // The badge text is "2", the owned community's count alone; adding the other one's 5 would give
  // "7".
  EXPECT_EQ(store->desktop_requests.back(), (DesktopRequest{1, "2"}));
}

// Unlike JoinRequestTest, this fixture seeds no directory entry, so the list holds exactly what
// each test feeds and its size and order can be checked.
class DirectoryTest : public FramesTest {
 protected:
  void SetUp() override {
    build_ready();
    link->sent.clear();
  }
};

// A link to a community the store can't open at once becomes a pending target plus a directory
// request. The target is opened by the reply whose id matches the request, not by whichever reply
// comes first.
TEST_F(DirectoryTest, OpeningLinkedCommunities) {
  store->code_link_open("community", "tavro");  // opened at once (its history is asked for)
  EXPECT_TRUE(sent_of("directory").empty());
  // rfind with position 0 is a prefix test. With no current chat the empty string gives npos, so
  // the check fails instead of passing by accident.
  EXPECT_EQ(store->current_chat_id().value_or("").rfind("tavro/", 0), 0u);
  store->code_link_open("community", "far");
  EXPECT_EQ(sent_of("directory"), (std::vector<std::string>{R"({"t":"directory","id":"far"})"}));
  // This reply answers another id: its row is merged into the directory, but the view for "far"
  // stays unopened.
  feed("{'t':'directory','id':'other','communities':[{'id':'o1','name':'O'}]}");
  EXPECT_FALSE(store->view_request);
  feed("{'t':'directory','id':'far','communities':[{'id':'far','name':'Far'},{'id':'o1','name':'O2'}]}");
  EXPECT_EQ(store->view_request, (store::ViewRequest{"community", "far"}));
  EXPECT_FALSE(store->pending_link_target);
  ASSERT_EQ(store->frames.directory.size(), 2u);  // o1 once, where it last arrived
  // The older "o1" is taken out and added again behind "far", so index 1 holds it with the newer
  // name.
  EXPECT_EQ(store->frames.directory[1].name, "O2");

  link->sent.clear();
  store->code_link_open("u", "bia");
  EXPECT_EQ(link->sent, (std::vector<std::string>{R"({"t":"profile:get","username":"bia"})"}));
  // A person link waits under the name with an "@" in front, which keeps it apart from a community
  // id in the same pending field.
  EXPECT_EQ(store->pending_link_target, "@bia");
  store->code_link_open("project", "p1");
  EXPECT_EQ(store->view_request, (store::ViewRequest{"project", "p1"}));
}

// Passing nullopt leaves that part of the filter as it was. The text is trimmed and lower-cased,
// accented letters included, before it is compared, so the second call equals the first and sends
// nothing.
TEST_F(DirectoryTest, ExploreFilterSendsOnlyOnChange) {
  store->set_explore_filter("  ÁRVORE Grande ", std::nullopt, std::nullopt);
  EXPECT_EQ(store->frames.directory_q, "árvore grande");
  store->set_explore_filter("árvore grande", std::nullopt, std::nullopt);
  EXPECT_EQ(link->sent.size(), 1u);
  store->set_explore_filter(std::nullopt, std::nullopt, std::optional<std::string>("BR"));
  // The call passed only a country, yet the frame carries the earlier search text too: the whole
  // filter is sent, not the changed part.
  EXPECT_EQ(link->sent.back(), R"({"t":"directory","q":"árvore grande","country":"BR"})");
  store->set_explore_filter(std::string(60, 'a'), std::nullopt, std::nullopt);
  // The search text is capped at 40 characters, so 60 letters are stored as 40.
  EXPECT_EQ(store->frames.directory_q, std::string(40, 'a'));
  store->set_explore_filter(std::string(20, 'a') + std::string(20, 'a') + "é", std::nullopt, std::nullopt);
  // The three frames are the first search, the country and the capped text.
  EXPECT_EQ(link->sent.size(), 3u);  // the 41st character is cut: no change
}

}  // namespace
}  // namespace zuna::test

namespace zuna::test {
namespace {

class BuildersTest : public FramesTest {
 protected:
  void SetUp() override {
    build_ready();
    link->sent.clear();
  }
};

// The message builders drop what does not apply. A text channel sends limit 0 although 12 was
// passed, while a voice channel keeps the 12. In an update, a blank name or an absent limit is
// left out of the frame, and a usable name is trimmed.
TEST_F(BuildersTest, ChannelMessages) {
  store->create_channel("c", "geral", false, 12);
  store->create_channel("c", "sala", true, 12);
  store->save_channel_settings("c", "c/x", std::string_view("   "), std::nullopt);
  store->save_channel_settings("c", "c/x", std::string_view(" novo "), 4u);
  EXPECT_EQ(link->sent, (std::vector<std::string>{
                            R"({"t":"channel:create","id":"c","name":"geral","kind":"text","limit":0})",
                            R"({"t":"channel:create","id":"c","name":"sala","kind":"voice","limit":12})",
                            R"({"t":"channel:update","id":"c","channel":"c/x"})",
                            R"({"t":"channel:update","id":"c","channel":"c/x","name":"novo","limit":4})"}));
}

// The store remembers whether it is watching, so turning the watch off sends a frame only after it
// was turned on.
TEST_F(BuildersTest, HomeWatch) {
  store->watch_home(false);  // not watching: nothing
  store->watch_home(true);
  store->watch_home(false);
  EXPECT_EQ(link->sent, (std::vector<std::string>{R"({"t":"home:get","watch":true})",
                                                  R"({"t":"home:watch","on":false})"}));
  store->watch_home(true);
  store->on_gateway_closed();
  store->watch_home(false);  // offline: the flag clears, nothing goes
  EXPECT_FALSE(store->home_watch);
  // The three frames are the two "home:get" requests and the one "home:watch" sent while online.
  EXPECT_EQ(link->sent.size(), 3u);
  store->get_feed();  // not signed in
  EXPECT_TRUE(sent_of("feed:get").empty());
}

}  // namespace
}  // namespace zuna::test
