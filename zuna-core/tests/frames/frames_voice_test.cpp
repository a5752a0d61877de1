// Voice rooms, room alerts, and the community frames that share their prefix rule; upload
// grants.
#include "zuna-core/tests/frames_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

class VoiceTest : public FramesTest {
 protected:
  // An empty argument leaves its key out of the frame: no "from" is a join, no "channel" is a
  // leave, and both together are a move.
  void voice(std::string user, std::string from, std::string channel) {
    std::string f = "{'t':'voice','user':'" + user + "'";
    if (!from.empty()) f += ",'from':'" + from + "'";
    if (!channel.empty()) f += ",'channel':'" + channel + "'";
    feed(f + ",'state':{'muted':false}}");
  }
};

TEST_F(VoiceTest, MovesBetweenRoomsAndEmptyRoomsDisappear) {
  build_ready();
  // Counts sent earlier by the server. A voice frame that touches a room drops that room's count,
  // so the old 4 and 2 can't outlive the real member lists.
  store->frames.voice_counts = {{"c/a", 4}, {"c/b", 2}};
  voice("u2", "", "c/a");
  voice("u2", "c/a", "c/b");
  EXPECT_FALSE(store->frames.voice.contains("c/a"));
  EXPECT_TRUE(store->frames.voice.at("c/b").contains("u2"));
  EXPECT_TRUE(store->frames.voice_counts.empty());
  // Set by hand to show that leaving voice also clears the speaking flag, which no later frame
  // would do for someone who has gone.
  store->frames.speaking["u2"] = true;
  voice("u2", "c/b", "");
  EXPECT_TRUE(store->frames.voice.empty());
  EXPECT_FALSE(store->frames.speaking.contains("u2"));
}

// Sound 9 is for a join and 10 for a leave. The frame from c/a to c/a and the join in c/b stay
// silent, so two sounds come out of four frames.
TEST_F(VoiceTest, JoinAndLeaveSoundsOfMyRoomOnly) {
  build_ready();
  store->voice_session = store::VoiceSession{"c/a"};
  played.clear();
  voice("u2", "", "c/a");
  voice("u2", "c/a", "c/a");  // a state change inside the room
  voice("u3", "", "c/b");
  clock->advance(5s);  // past the trigger's gap between join and leave sounds
  voice("u2", "c/a", "");
  EXPECT_EQ(played, (std::vector<uint8_t>{9, 10}));
}

// The frame names me, so it ends my own session, with sound 8 and a notice worded for the reason
// "staff".
TEST_F(VoiceTest, ForcedOutByStaff) {
  build_ready();
  store->voice_session = store::VoiceSession{"c/a"};
  played.clear();
  feed("{'t':'voice','user':'u-me','from':'c/a','forced':true,'reason':'staff'}");
  EXPECT_FALSE(store->voice_session);
  EXPECT_EQ(played, (std::vector<uint8_t>{8}));
  EXPECT_EQ(notice_bodies(), (std::vector<std::string>{"The Tavro team closed this room."}));
}

TEST_F(VoiceTest, QuietRoomAlertAtMostOnceInTwoHours) {
  build_ready();
  // The channel is listed as plain "sala" while voice frames say "c/sala"; the alert finds its
  // name, Sala, across both forms.
  feed(R"({'t':'communities','communities':[{'id':'c','name':'C','channels':[{'id':'sala','name':'Sala','kind':'voice'}]}]})");
  feed("{'t':'presence','presence':[{'id':'u2','name':'Bia'}]}");
  // The alert is meant for someone looking elsewhere, so the window must not have focus.
  store->window_focused = false;
  voice("u2", "", "c/sala");
  ASSERT_EQ(store->frames.notifications.size(), 1u);
  EXPECT_EQ(store->frames.notifications[0].title, "Bia opened Sala");
  voice("u2", "c/sala", "");
  // The room is empty again and reopens after one hour, still inside the two-hour gap, so the list
  // stays at one alert.
  clock->advance(1h);
  voice("u2", "", "c/sala");
  EXPECT_EQ(store->frames.notifications.size(), 1u);
}

// Community "a" owns keys that begin with "a/". Matching on "a" alone would also take in "ab/x"
// and wipe another community's rooms, messages and unread counts.
TEST_F(VoiceTest, CommunityPrefixesIncludeTheSlash) {
  build_ready();
  store->frames.voice = {{"a/x", {{"u", {}}}}, {"ab/x", {{"u", {}}}}};
  // The frame replaces all rooms of "a": a/x isn't listed and goes, a/y comes in, and ab/x isn't
  // touched.
  feed("{'t':'voice:rooms','community':'a','voice':{'a/y':{'u2':{}}}}");
  EXPECT_TRUE(store->frames.voice.contains("ab/x"));
  EXPECT_FALSE(store->frames.voice.contains("a/x"));
  EXPECT_TRUE(store->frames.voice.contains("a/y"));

  store->messages["a/g"] = {records::Msg{}};
  store->messages["ab/g"] = {records::Msg{}};
  store->unread["a/g"] = 1;
  store->unread["ab/g"] = 1;
  feed("{'t':'communities','communities':[{'id':'ab','name':'AB','joined':true,"
       "'channels':[{'id':'ab/x','name':'x','kind':'voice'}]}]}");
  store->voice_session = store::VoiceSession{"ab/x"};
  feed("{'t':'community:remove','id':'a'}");
  EXPECT_FALSE(store->messages.contains("a/g"));
  EXPECT_TRUE(store->messages.contains("ab/g"));
  EXPECT_TRUE(store->unread.contains("ab/g"));
  ASSERT_TRUE(store->voice_session);
  EXPECT_EQ(store->voice_session->channel, "ab/x");
}

// Only the first frame carries the user's card. The accepted frame has none, so the name must come
// from the card already kept, and the state "none" removes the friend.
TEST_F(VoiceTest, FriendStatesAndTheKeptCard) {
  build_ready();
  played.clear();
  feed("{'t':'friend','id':'u2','state':'incoming','user':{'id':'u2','name':'Bia'}}");
  EXPECT_EQ(played, (std::vector<uint8_t>{1}));
  EXPECT_EQ(notice_titles(), (std::vector<std::string>{"Bia wants to be your friend"}));
  feed("{'t':'friend','id':'u2','state':'accepted'}");
  ASSERT_EQ(store->frames.friends.size(), 1u);
  EXPECT_EQ(store->frames.friends[0].user->name, "Bia");
  feed("{'t':'friend','id':'u2','state':'none'}");
  EXPECT_TRUE(store->frames.friends.empty());
}

TEST_F(VoiceTest, UploadGrantsMustUseHttps) {
  build_ready();
  std::vector<std::string> granted, failed;
  store->frames.hooks.apply_profile_upload = [&](Store&, const boost::json::value&, std::string_view,
                                                 std::string_view put, std::string_view, const boost::json::value&) {
    granted.emplace_back(put);
  };
  store->frames.hooks.on_upload_result = [&](Store&, const boost::json::value&, std::string_view reason) {
    failed.emplace_back(reason);
  };
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://cdn.example/p", true},       {"http://cdn.example/p", false},
      {"ftp://cdn.example/p", false},        {"http://127.0.0.1:8080/upload/x", true},
      {"http://localhost/upload/x", true},   {"http://127.0.0.1.evil.example/x", false},
      {"http://user@127.0.0.1/x", false},    {"", false}};
  for (const auto& [put, ok] : cases) {
    // A grant counts only for an upload still awaited under its ref, so each case sets up its own
    // entry.
    store->frames.uploads_awaiting["r"] = {boost::json::object{{"target", "avatar"}}, clock->now()};
    feed("{'t':'upload:ok','ref':'r','put':'" + put + "','url':'u'}");
  }
  EXPECT_EQ(granted, (std::vector<std::string>{"https://cdn.example/p", "http://127.0.0.1:8080/upload/x",
                                               "http://localhost/upload/x"}));
  // Of the eight addresses three are granted and five reported as failed, so a refused grant ends
  // the upload instead of leaving it waiting.
  EXPECT_EQ(failed.size(), 5u);
  // The address would pass, but no upload waits under this ref, so nothing is granted.
  feed("{'t':'upload:ok','ref':'unknown','put':'https://x/y'}");
  EXPECT_EQ(granted.size(), 3u);
}

// A page must match both the query and the topic. The first has the right "q" but a topic nobody
// asked for, so the directory stays unloaded.
TEST_F(VoiceTest, DirectoryPageForAnotherQueryIsDropped) {
  build_ready();
  store->frames.directory_q = "jogos";
  feed("{'t':'directory','q':'jogos','topic':'x','communities':[{'id':'d','name':'D'}]}");
  EXPECT_FALSE(store->frames.directory_loaded);
  feed("{'t':'directory','q':'jogos','communities':[{'id':'d','name':'D','requested':true}]}");
  EXPECT_TRUE(store->frames.directory_loaded);
  // A community marked as requested in the page restores the pending join request.
  EXPECT_TRUE(store->frames.join_requests.contains("d"));
  feed("{'t':'community:create-failed'}");
  // A failure frame without a reason falls back to "limit".
  EXPECT_EQ(store->frames.create_error, "limit");
}

}  // namespace
}  // namespace zuna::test
