// The last link of the frame chain: blocks, friendships, closed conversations, removals,
// refused messages, ended rooms, refused calls and video, and withdrawn camera and screen.
#include "zuna-core/tests/frames_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

// Server frames are fed to a ready store, and the tests check both its state (messages, closed
// conversations, call, voice session) and what leaves it: frames on the link, sounds and notices.
// SetUp clears the link and the sounds after the store is made ready, so later checks see only
// what the test itself caused. Tests that run several cases on one store clear or overwrite the
// relevant state before each case.
class ChatAccountFramesTest : public FramesTest {
 protected:
  void SetUp() override {
    build_ready();
    link->sent.clear();
    played.clear();
  }
  // Appends straight to the channel's list, creating the list if needed, and leaves the channel's
  // revision alone so a test can tell what the frame itself did to it.
  void put(const std::string& channel, const std::string& id, std::optional<std::string> file = std::nullopt) {
    records::Msg m;
    m.id = id;
    if (file) {
      m.file.emplace();
      m.file->id = *file;
    }
    store->messages[channel].push_back(m);
  }
  // Writes the session directly instead of joining, so no join traffic lands in the sent frames a
  // test counts.
  void in_room(const std::string& channel, bool camera, bool screen) {
    store->voice_session = store::VoiceSession{.channel = channel, .video = camera, .screen = screen};
  }
};

TEST_F(ChatAccountFramesTest, UnknownTypeChangesNothing) {
  put("c/geral", "m1");
  // A copy of the whole revision map, so a change to any channel would show, not only to the one
  // holding the message.
  const auto revs = store->revs;
  feed("{'t':'zzz:unknown','id':'m1'}");
  EXPECT_EQ(ids_of("c/geral"), (std::vector<std::string>{"m1"}));
  EXPECT_EQ(store->revs, revs);
  EXPECT_TRUE(link->sent.empty());
  EXPECT_TRUE(store->notices.queue().empty());
}

TEST_F(ChatAccountFramesTest, BlocksTable) {
  struct Case {
    const char* frame;
    std::vector<std::string> checked;  // the set the checks read
    // The stricter of the two: a list with an element that is not a string leaves it empty, while
    // the checked set keeps the strings, as the last case shows.
    std::vector<std::string> account_list;
  } cases[] = {
      {"{'t':'blocks','list':['a','b']}", {"a", "b"}, {"a", "b"}},
      {"{'t':'blocks'}", {}, {}},
      {"{'t':'blocks','list':'a'}", {}, {}},
      // A stray element no longer unblocks everyone.
      {"{'t':'blocks','list':['a',3,null,'b']}", {"a", "b"}, {}},
  };
  put("c/geral", "m1");
  for (const auto& c : cases) {
    // A leftover entry proves that the frame replaces the set; if it merged, "old" would turn up
    // in the result.
    store->frames.blocked_set = {"old"};
    // The revision of a loaded channel has to rise on every blocks frame, including those that
    // leave the set empty.
    const uint64_t rev = store->revs["c/geral"];
    feed(c.frame);
    std::vector<std::string> got(store->frames.blocked_set.begin(), store->frames.blocked_set.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.checked) << c.frame;
    EXPECT_EQ(store->frames.blocked, c.account_list) << c.frame;
    EXPECT_GT(store->revs["c/geral"], rev) << c.frame;
  }
}

TEST_F(ChatAccountFramesTest, FriendshipAndClosedConversations) {
  feed("{'t':'dm.state','id':'u2','open':false}");
  // The key marks the conversation as closed; the value is the frame's friend flag, which reads as
  // false when absent.
  EXPECT_EQ(store->closed_dms, (std::map<std::string, bool>{{"u2", false}}));
  feed("{'t':'dm.state','id':'u3','open':false,'friend':true}");
  EXPECT_EQ(store->closed_dms.at("u3"), true);
  // No message is loaded for u3, yet closing the conversation still takes its revision from
  // nothing to 1.
  EXPECT_EQ(store->revs[store->dm_channel_id("u3")], 1u);

  // Accepted: the conversation opens, nothing is re-checked.
  feed("{'t':'friend','id':'u2','state':'accepted'}");
  EXPECT_FALSE(store->closed_dms.contains("u2"));
  EXPECT_TRUE(store->frames.friends_set.contains("u2"));
  EXPECT_TRUE(sent_of("dm.check").empty());

  // Any other state for a closed conversation asks the server once.
  store->frames.friends_set.insert("u3");
  feed("{'t':'friend','id':'u3','state':'none'}");
  EXPECT_FALSE(store->frames.friends_set.contains("u3"));
  // The whole list is compared, so this also proves that the earlier frames sent nothing.
  EXPECT_EQ(link->sent, (std::vector<std::string>{R"({"t":"dm.check","id":"u3"})"}));

  // Without "open" (or with a non-boolean) the conversation is open again.
  feed("{'t':'dm.state','id':'u3'}");
  EXPECT_TRUE(store->closed_dms.empty());
  // An empty id is ignored, so no entry is made under an empty key.
  feed("{'t':'dm.state','id':'','open':false}");
  EXPECT_TRUE(store->closed_dms.empty());
}

TEST_F(ChatAccountFramesTest, RemovedByChannelOrEverywhere) {
  put("c/geral", "m1");
  put("c/geral", "m2", "f1");
  put("c/outro", "m1");
  put("c/outro", "m3", "f1");
  // The id matches a loaded message, but a kind other than message or file removes nothing.
  feed("{'t':'removed','kind':'photo','id':'m1'}");
  EXPECT_EQ(ids_of("c/geral").size(), 2u);

  // The channel limits the removal: c/outro holds a message with the same id and keeps it.
  feed("{'t':'removed','kind':'message','id':'m1','channel':'c/geral'}");
  EXPECT_EQ(ids_of("c/geral"), (std::vector<std::string>{"m2"}));
  EXPECT_EQ(ids_of("c/outro"), (std::vector<std::string>{"m1", "m3"}));
  feed("{'t':'removed','kind':'file','id':'x','channel':'c/nao-carregado'}");
  // A channel that isn't loaded still gets a new revision, but no empty list is created for it.
  EXPECT_EQ(store->revs["c/nao-carregado"], 1u);
  EXPECT_FALSE(store->messages.contains("c/nao-carregado"));

  // Without a channel, attached files match too, in every loaded channel.
  feed("{'t':'removed','kind':'file','id':'f1'}");
  EXPECT_TRUE(ids_of("c/geral").empty());
  // f1 is the attachment of m2 and m3, so both go, one from each channel; m1 has no file and
  // stays.
  EXPECT_EQ(ids_of("c/outro"), (std::vector<std::string>{"m1"}));
}

TEST_F(ChatAccountFramesTest, RefusedMessageDropsItsEchoAndPendingEntry) {
  const std::string dm = store->dm_channel_id("u2");
  store->send_message(dm, "oi", std::nullopt);
  ASSERT_EQ(store->messages[dm].size(), 1u);
  // The store made this id itself when it sent the message; the refusal quotes it back as ref,
  // while the channel case below uses id.
  const std::string id = store->messages[dm][0].id;
  ASSERT_TRUE(store->pending.find(id));
  // Drops the outgoing message and its sound, leaving only what the refusal causes.
  link->sent.clear();
  played.clear();
  feed("{'t':'msg:denied','channel':'" + dm + "','ref':'" + id + "','reason':'blocked'}");
  EXPECT_FALSE(store->pending.find(id));
  EXPECT_FALSE(store->messages.contains(dm));  // an emptied conversation goes
  EXPECT_EQ(played, (std::vector<uint8_t>{17}));
  EXPECT_EQ(notice_titles(), (std::vector<std::string>{"Message not sent"}));
  EXPECT_EQ(notice_bodies(), (std::vector<std::string>{"This person doesn't take messages from you."}));
  EXPECT_EQ(store->notices.queue().back().duration_class, 1);
  // The refusal may mean the conversation is now closed, so the peer's state is asked for once.
  EXPECT_EQ(link->sent, (std::vector<std::string>{R"({"t":"dm.check","id":"u2"})"}));

  // A community channel keeps its emptied list and has no peer to re-check.
  link->sent.clear();
  put("c/geral", "m9");
  feed("{'t':'msg:denied','channel':'c/geral','id':'m9','reason':'protected'}");
  EXPECT_TRUE(store->messages.contains("c/geral"));
  EXPECT_TRUE(ids_of("c/geral").empty());
  EXPECT_TRUE(link->sent.empty());
}

TEST_F(ChatAccountFramesTest, AssistantOffShowsOneNotice) {
  join_community();
  // The specific assistant notice depends on the refused channel being the open one.
  store->open_chat(place::Channel{"c", "c/geral"});
  store->notices = {};
  feed("{'t':'msg:denied','channel':'c/geral','id':'m1','reason':'ai_off'}");
  // Just one title: the assistant notice takes the place of the general "Message not sent".
  EXPECT_EQ(notice_titles(), (std::vector<std::string>{"Tavro"}));
  // Elsewhere the pre-pass says nothing, so the refusal notice shows.
  store->notices = {};
  feed("{'t':'msg:denied','channel':'c/outro','id':'m1','reason':'ai_off'}");
  EXPECT_EQ(notice_titles(), (std::vector<std::string>{"Message not sent"}));
}

TEST_F(ChatAccountFramesTest, RoomEndedLeavesOnlyMyRoomAndShowsOneNotice) {
  in_room("c/sala", false, false);
  feed("{'t':'room:ended','channel':'c/outra'}");
  EXPECT_TRUE(store->voice_session);
  EXPECT_TRUE(played.empty());
  EXPECT_EQ(notice_bodies(), (std::vector<std::string>{"The Tavro team ended this room."}));
  feed("{'t':'room:ended','channel':'c/sala'}");
  EXPECT_FALSE(store->voice_session);
  EXPECT_EQ(played, (std::vector<uint8_t>{8}));
  EXPECT_EQ(notice_titles(), (std::vector<std::string>{"Room ended"}));  // the same notice once
}

TEST_F(ChatAccountFramesTest, CallDeniedEndsTheOutgoingCall) {
  feed("{'t':'call:denied'}");
  // With no call in progress there is nothing to end, so the refusal only shows its notice.
  EXPECT_TRUE(link->sent.empty());
  EXPECT_EQ(notice_bodies(), (std::vector<std::string>{"This person doesn't take calls from you."}));
  store->call = store::CallRecord{.peer = "u2", .room = "call:u-me|u2", .outgoing = true};
  feed("{'t':'call:denied'}");
  // The end message takes its peer and room from the call record, so it has to be built before the
  // record is cleared.
  EXPECT_EQ(link->sent, (std::vector<std::string>{R"({"t":"call","to":"u2","kind":"end","room":"call:u-me|u2"})"}));
  EXPECT_FALSE(store->call);
}

TEST_F(ChatAccountFramesTest, VoiceDeniedTable) {
  struct Case {
    const char* frame;
    bool camera, screen;  // before
    // A staff refusal takes me out of the room; the other reasons keep me in it with camera and
    // screen off. The first case names another room, so nothing changes. A missing or empty
    // channel counts as my room.
    bool stays_in_room, camera_after, screen_after;
    // One frame covers the whole change, even when camera and screen stop together. It is zero
    // when the refusal is for another room or when nothing was on.
    size_t voice_sent;
    // Chosen by reason: staff and room_size have texts of their own, and an unknown or missing
    // reason falls back to the invite room text.
    const char* body;
  } cases[] = {
      {"{'t':'voice:denied','reason':'staff','channel':'c/outra'}", true, true, true, true, true, 0,
       "The Tavro team locked this room for a while."},
      // Leaving tells the server once; nothing else is stopped on its own.
      {"{'t':'voice:denied','reason':'staff'}", true, false, false, false, false, 1,
       "The Tavro team locked this room for a while."},
      {"{'t':'voice:denied','reason':'room_size','channel':'c/sala'}", true, true, true, false, false, 1,
       "With more than 10 people in the room, camera and screen turn off in protected mode."},
      {"{'t':'voice:denied','reason':'x','channel':''}", false, true, true, false, false, 1,
       "In protected mode, camera and screen are for invite rooms with up to 10 people."},
      {"{'t':'voice:denied','channel':'c/sala'}", false, false, true, false, false, 0,
       "In protected mode, camera and screen are for invite rooms with up to 10 people."},
  };
  for (const auto& c : cases) {
    in_room("c/sala", c.camera, c.screen);
    clock->advance(5s);  // past the sound trigger's repeat guard
    link->sent.clear();
    played.clear();
    store->notices = {};
    feed(c.frame);
    EXPECT_EQ(bool(store->voice_session), c.stays_in_room) << c.frame;
    // Leaving empties the session, so its flags can be read only in the cases that stay.
    if (store->voice_session) {
      EXPECT_EQ(store->voice_session->video, c.camera_after) << c.frame;
      EXPECT_EQ(store->voice_session->screen, c.screen_after) << c.frame;
    }
    EXPECT_EQ(sent_of("voice").size(), c.voice_sent) << c.frame;
    EXPECT_EQ(played, (std::vector<uint8_t>{17})) << c.frame;
    EXPECT_EQ(notice_titles(), (std::vector<std::string>{"Camera and screen"})) << c.frame;
    EXPECT_EQ(notice_bodies(), (std::vector<std::string>{c.body})) << c.frame;
    EXPECT_EQ(store->notices.queue().back().duration_class, 0) << c.frame;
  }
}

TEST_F(ChatAccountFramesTest, MediaRevokeStopsOnlyWhatIsOn) {
  in_room("c/sala", false, true);
  store->screen_watchers = {"u2"};
  // The camera is already off and 1 is not a kind, so nothing stops and nothing is sent; the
  // notice shows all the same.
  feed("{'t':'media:revoke','kinds':['cam',1]}");
  EXPECT_TRUE(store->voice_session->screen);
  EXPECT_TRUE(sent_of("voice").empty());
  EXPECT_EQ(notice_bodies(), (std::vector<std::string>{
                                 "In protected mode, camera and screen are for invite rooms with up to 10 people."}));
  store->notices = {};
  feed("{'t':'media:revoke','kinds':['screen'],'reason':'room_size'}");
  EXPECT_FALSE(store->voice_session->screen);
  // The watchers belong to the shared screen, so they are cleared when it stops.
  EXPECT_TRUE(store->screen_watchers.empty());
  EXPECT_EQ(sent_of("voice").size(), 1u);
  // Unlike a voice refusal, which plays sound 17, a revoke is silent.
  EXPECT_TRUE(played.empty());
  EXPECT_EQ(notice_bodies(), (std::vector<std::string>{
                                 "With more than 10 people in the room, camera and screen turn off in protected mode."}));
}

TEST_F(ChatAccountFramesTest, PortugueseTexts) {
  store->set_language(false);
  // No room is joined and the frame names none, yet the notice still shows.
  feed("{'t':'room:ended'}");
  EXPECT_EQ(notice_titles(), (std::vector<std::string>{"Sala encerrada"}));
  EXPECT_EQ(notice_bodies(), (std::vector<std::string>{"A equipe da Tavro encerrou esta sala."}));
}

// The invite link's counts as the server sends them: whole counts pass, larger ones stop at the
// counter's top, and a missing, negative or non-numeric count reads as none.
TEST_F(ChatAccountFramesTest, ReferralSummaryCountsAreCappedAndDefaultToZero) {
  const struct {
    const char* frame;
    // 5000000000 is above 4294967295 and is held there; a count of exactly 4294967295 passes
    // unchanged. The string '7' is not converted and reads as 0.
    uint32_t joins, joins30;
  } cases[] = {
      {"{'t':'referral:summary','joins':12,'joins30':3}", 12, 3},
      {"{'t':'referral:summary','joins':5000000000,'joins30':4294967295}", 4294967295u, 4294967295u},
      {"{'t':'referral:summary'}", 0, 0},
      {"{'t':'referral:summary','joins':-4,'joins30':'7'}", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    // Emptied for each case, so a frame that stored nothing would fail the check below instead of
    // passing on the previous counts.
    store->frames.referral.reset();
    feed(c.frame);
    ASSERT_TRUE(store->frames.referral);
    EXPECT_EQ(store->frames.referral->first, c.joins);
    EXPECT_EQ(store->frames.referral->second, c.joins30);
  }
}

}  // namespace
}  // namespace zuna::test
