// Joining a voice room, my side of the room, the voice state, leaving, and direct calls.
#include "zuna-core/tests/frames_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

class VozTest : public FramesTest {
 protected:
  // Reads the state shared with the audio engine, so a test can check that a change in the store
  // reached it too.
  const audio::EngineShared& shared() const { return *store->engine().shared(); }
  // Builds one room for each kind of limit: 5, zero and absent. The id h/w appears in both
  // communities, without a limit in the first and with limit 1 in the second, to show which entry
  // is used.
  void rooms() {
    feed("{'t':'communities','communities':[{'id':'h','name':'H','joined':true,'members':['u-me','a','b','c','f'],"
         "'channels':[{'id':'h/v','name':'v','kind':'voice','limit':5},"
         "{'id':'h/z','name':'z','kind':'voice','limit':0},{'id':'h/n','name':'n','kind':'voice'},"
         "{'id':'h/w','name':'w','kind':'voice'}]},"
         "{'id':'k','name':'K','joined':true,'channels':[{'id':'h/w','name':'dup','kind':'voice','limit':1}]}]}");
  }
  // Replaces the room's users with exactly n invented ones, x0 onwards. Even n = 0 leaves an entry
  // in the voice map, which differs from a room that isn't there.
  void fill(const std::string& room, int n) {
    auto& users = store->frames.voice[room];
    users.clear();
    for (int i = 0; i < n; ++i) users["x" + std::to_string(i)] = {};
  }
};

TEST_F(VozTest, FullRoomsRefuseTheJoin) {
  build_ready();
  rooms();
  struct Case {
    std::string room;
    int users;  // -1: not in the voice map
    bool joins;
  };
  // With a limit of 5, the fifth user fills the room and four leave space. A limit of 0 means no
  // limit, as a missing one does, so nine users don't block h/z or h/n.
  for (const auto& c : std::vector<Case>{{"h/v", 5, false},
                                         {"h/v", 4, true},
                                         {"h/z", 9, true},
                                         {"h/n", 9, true},
                                         {"h/v", -1, true},
                                         {"h/w", 3, true}}) {  // the first community's channel decides
    // A session left by the previous case would make the check below pass by itself, and joining
    // the same room again does nothing. Sounds and notices are emptied for the same reason.
    store->voice_session.reset();
    store->frames.voice.clear();
    if (c.users >= 0) fill(c.room, c.users);
    played.clear();
    store->notices = {};
    store->join_voice(c.room);
    EXPECT_EQ(store->voice_session.has_value(), c.joins) << c.room << " " << c.users;
    if (!c.joins) {
      EXPECT_EQ(played, (std::vector<uint8_t>{17}));
      EXPECT_EQ(notice_titles(), (std::vector<std::string>{"Room full"}));
      EXPECT_EQ(notice_bodies(), (std::vector<std::string>{"#v"}));
    }
  }
}

// Moves from one room to another while deafened and testing the microphone, to show that the new
// session inherits neither. The old room must be left before the new one is announced.
TEST_F(VozTest, JoinEffectsInOrder) {
  build_ready();
  rooms();
  store->prefs.push_to_talk = true;
  std::vector<std::string> apps;
  // Records the session's channel at the moment of each call. The "-" expected below therefore
  // proves that the session is already gone when the hook runs during the leave.
  store->hooks.leave_app = [&](Store& s) { apps.push_back(s.voice_session ? s.voice_session->channel : "-"); };
  store->join_voice("h/n");
  store->toggle_deafen();
  // The mic test is kept in both the store and the engine, so both are switched on here and both
  // are checked after the join.
  store->mic_test = true;
  store->engine().set_mic_test(true);
  link->sent.clear();
  clock->advance(5s);  // past the sound trigger's window
  played.clear();
  // The first join already called the hook, so its entries are dropped to leave just those of the
  // move.
  apps.clear();
  store->join_voice("h/v");
  EXPECT_EQ(link->sent, (std::vector<std::string>{
                            R"({"t":"voice","channel":null})",
                            R"({"t":"voice","channel":"h/v","mute":false,"deafened":false,"video":false,"screen":false,"sfu":false})"}));
  // Only the join sound is heard. An ordinary leave plays 8, as the leaving test below shows, but
  // a move between rooms skips it.
  EXPECT_EQ(played, (std::vector<uint8_t>{7}));
  EXPECT_EQ(apps, (std::vector<std::string>{"-", "h/v"}));  // the quiet leave, then the join
  EXPECT_FALSE(store->mic_test);
  EXPECT_FALSE(shared().mic_test.load());
  EXPECT_FALSE(shared().muted.load());
  EXPECT_FALSE(shared().deafened.load());
  EXPECT_EQ(shared().ptt_state.load(), 1);
  EXPECT_EQ(store->join_check_at, clock->now());
  link->sent.clear();
  store->join_voice("h/v");  // the same room: nothing
  EXPECT_TRUE(link->sent.empty());
}

TEST_F(VozTest, MuteAndDeafenRules) {
  build_ready();
  store->toggle_mute();  // no room: nothing
  EXPECT_TRUE(link->sent.empty());
  store->join_voice("h/x");
  // Reads the flags afresh on each call, as pairs of muted and deafened.
  auto flags = [&] { return std::pair{store->voice_session->muted, store->voice_session->deafened}; };
  store->toggle_mute();
  store->toggle_mute();
  EXPECT_EQ(flags(), (std::pair{false, false}));
  store->toggle_deafen();
  store->toggle_mute();  // unmuting while deafened clears both
  EXPECT_EQ(flags(), (std::pair{false, false}));
  // Muting first and then deafening sets both flags. The earlier mute is not remembered, so
  // undeafening ends with (false, false) and an open microphone.
  store->toggle_mute();
  store->toggle_deafen();
  EXPECT_EQ(flags(), (std::pair{true, true}));
  store->toggle_deafen();  // undeafening always unmutes
  EXPECT_EQ(flags(), (std::pair{false, false}));
  // The engine's own flag has to follow the session, otherwise the audio would stay silent while
  // the store says unmuted.
  EXPECT_FALSE(shared().muted.load());
}

TEST_F(VozTest, OneVideoStartAtATime) {
  build_ready();
  store->join_voice("h/x");
  // Starting the camera only marks a start as pending; the session's video flag stays false until
  // that start finishes.
  store->toggle_camera();
  EXPECT_TRUE(store->video_start_pending);
  link->sent.clear();
  store->toggle_camera();  // meant to stop: the pending start wins
  // Camera and screen share use the same pending mark, so a screen share can't begin while the
  // camera is starting, and no frame is sent.
  store->start_screen_share("any", false);
  EXPECT_TRUE(link->sent.empty());
  EXPECT_FALSE(store->voice_session->video);
  // Leaving must drop the mark too, or the unfinished start would block video in the next room.
  store->leave_voice(true);
  EXPECT_FALSE(store->video_start_pending);
}

// An unknown or empty name resolves to 1440p60, which is index 3, while 720p30 is index 0.
TEST_F(VozTest, ScreenPresetFallsBackToTheHighest) {
  EXPECT_EQ(store::effective_screen_preset("1080p60"), "1080p60");
  EXPECT_EQ(store::effective_screen_preset("4k"), "1440p60");
  EXPECT_EQ(store::effective_screen_preset(""), "1440p60");
  EXPECT_EQ(store::screen_preset_index("720p30"), 0);
  EXPECT_EQ(store::screen_preset_index("1440p60"), 3);
}

TEST_F(VozTest, LeavingEndsTheCallOfTheRoomFirstAndAllowsACallInAgain) {
  build_ready();
  // The presence frame makes p reachable. Without it call_user gives up with a notice, as the
  // offline test shows.
  feed("{'t':'presence','presence':[{'id':'p','name':'Pia'}]}");
  store->call_user("p", false);
  const std::string room = store->call_room_id("p");
  ASSERT_TRUE(store->voice_session);
  EXPECT_EQ(store->voice_session->channel, room);
  // Marks the room as having called people in just now. Only 5 seconds pass before the leave, so
  // the mark would still count as recent if leaving didn't remove it.
  store->frames.room_called_at[room] = clock->now();
  link->sent.clear();
  clock->advance(5s);
  played.clear();
  store->leave_voice(false);
  // The call's end goes out before the voice frame that leaves the room. Both come from the single
  // leave_voice call.
  EXPECT_EQ(link->sent,
            (std::vector<std::string>{R"({"t":"call","to":"p","kind":"end","room":")" + room + R"("})",
                                      R"({"t":"voice","channel":null})"}));
  EXPECT_EQ(played, (std::vector<uint8_t>{8}));
  EXPECT_FALSE(store->call);
  EXPECT_FALSE(store->room_call_recent(room));
}

TEST_F(VozTest, SilentEndDropsTheCallWithoutMessages) {
  build_ready();
  feed("{'t':'presence','presence':[{'id':'p','name':'Pia'}]}");
  store->call_user("p", false);
  link->sent.clear();
  played.clear();
  // Ends the session, the call and its ring deadline locally, with no frame and no sound, unlike
  // leave_voice above.
  store->end_voice_for_account();
  EXPECT_FALSE(store->voice_session);
  EXPECT_FALSE(store->call);
  EXPECT_FALSE(store->ring_deadline);
  EXPECT_TRUE(link->sent.empty());
  EXPECT_TRUE(played.empty());
}

TEST_F(VozTest, VoiceStateAfterTheHelloAndOnResync) {
  build_ready();
  store->join_voice("h/x");
  store->toggle_mute();
  link->sent.clear();
  // The session outlives the closed connection: the mute set before the close appears in the voice
  // frame sent after reopening.
  store->on_gateway_closed();
  store->handle_event(StoreEvent::Gateway{GatewayEvent{GatewayEvent::Opened{}}});
  const auto voice = sent_of("voice");
  ASSERT_EQ(voice.size(), 1u);
  EXPECT_EQ(voice[0], R"({"t":"voice","channel":"h/x","mute":true,"deafened":false,"video":false,"screen":false,"sfu":true})");
  ASSERT_FALSE(link->sent.empty());
  EXPECT_EQ(link->sent.back(), voice[0]);  // right after the hello
  // Only the opening was fed, so the test marks the gateway ready by hand before asking for a
  // resync. The resync repeats the full voice state, not just what changed.
  store->gateway_state = GatewayState::ready;
  link->sent.clear();
  store->handle_event(StoreEvent::Media{MediaEvent{MediaEvent::Resync{}}});
  EXPECT_EQ(link->sent, (std::vector<std::string>{R"({"t":"voice","channel":"h/x","mute":true,"deafened":false,"video":false,"screen":false,"sfu":true})"}));
}

TEST_F(VozTest, SoundboardFramesAndButtons) {
  build_ready();
  feed("{'t':'sfx','by':'x','name':'sino'}");
  feed("{'t':'sfx','by':'x','name':'trombone'}");
  EXPECT_EQ(played, (std::vector<uint8_t>{34}));
  EXPECT_EQ(store::soundboard_kind("decolagem"), 35);
  store->play_soundboard("palmas");  // no room
  EXPECT_TRUE(sent_of("sfx").empty());
  store->join_voice("h/x");
  // Moves past the sound trigger's window, so that the join's own sound can't hold back the
  // button's.
  clock->advance(5s);
  played.clear();
  // The button plays the sound locally at once and sends its name to the room, so the sender
  // doesn't wait for a frame to come back.
  store->play_soundboard("palmas");
  EXPECT_EQ(played, (std::vector<uint8_t>{28}));
  EXPECT_EQ(sent_of("sfx"), (std::vector<std::string>{R"({"t":"sfx","channel":"h/x","name":"palmas"})"}));
}

TEST_F(VozTest, SpeakingHeldBackIsSentByALaterTick) {
  build_ready();
  store->join_voice("h/x");
  auto speak = [&](bool on) { store->handle_event(StoreEvent::Media{MediaEvent{MediaEvent::Speaking{on}}}); };
  speak(true);
  // Speaking changes are rate limited. The "off" comes 100 ms after the "on" and is held back, so
  // one frame has been sent; at 350 ms a tick delivers it. Without that later send, others would
  // keep seeing me as speaking.
  clock->advance(100ms);
  speak(false);
  EXPECT_EQ(sent_of("speaking").size(), 1u);
  clock->advance(250ms);
  store->tick();
  EXPECT_EQ(sent_of("speaking"),
            (std::vector<std::string>{R"({"t":"speaking","on":true})", R"({"t":"speaking","on":false})"}));
}

TEST_F(VozTest, DevicesChangeOutsideARoom) {
  build_ready();
  store->set_voice_input(std::string("USB"));
  EXPECT_EQ(store->prefs.input_device, "USB");
  // Choosing a device schedules a delayed save. Asking whether it is due one second ahead avoids
  // moving the clock.
  EXPECT_TRUE(store->prefs_save.due(clock->now() + 1s));
}

TEST_F(VozTest, ReactionsAndWatch) {
  build_ready();
  // Outside a room this reaction is dropped, which is why a single vreact frame is expected below.
  store->react_voice("🔥");
  store->join_voice("h/x");
  store->react_voice("🔥");
  store->watch_stream("b", true);
  EXPECT_EQ(sent_of("vreact"), (std::vector<std::string>{R"({"t":"vreact","channel":"h/x","emoji":"🔥"})"}));
  EXPECT_EQ(sent_of("watch"), (std::vector<std::string>{R"({"t":"watch","to":"b","on":true})"}));
  // My own reaction is recorded as it is sent, without waiting for the server to return it.
  EXPECT_EQ(store->recent_reactions.back().sender, "u-me");
  EXPECT_EQ(store->recent_reactions.back().channel, "h/x");
}

TEST_F(VozTest, AcceptCallAnswersJoinsAndOpensTheConversation) {
  build_ready();
  // With no call ringing, accepting does nothing and sends nothing.
  store->accept_call();
  EXPECT_TRUE(link->sent.empty());
  const std::string room = store->call_room_id("p");
  // The ring names the same room that call_room_id computes here for p, so both sides meet in one
  // room.
  feed("{'t':'call','kind':'ring','from':'p','room':'" + room + "','user':{'name':'Pia'}}");
  link->sent.clear();
  store->accept_call();
  EXPECT_EQ(sent_of("call"), (std::vector<std::string>{R"({"t":"call","to":"p","kind":"accept","room":")" + room + R"("})"}));
  ASSERT_TRUE(store->voice_session);
  EXPECT_EQ(store->voice_session->channel, room);
  EXPECT_TRUE(store->call->answered);
  // Answering must stop the ringtone, so no next ring remains planned. It also opens the direct
  // conversation with p.
  EXPECT_FALSE(store->ring_next_at);
  EXPECT_EQ(store->place, Place(place::Dm{"p"}));
}

TEST_F(VozTest, CallingSomeoneOffline) {
  build_ready();
  store->call_user("ghost", false);
  EXPECT_FALSE(store->call);
  // An unknown person gives the same refusal sound, 17, as a full room, and no call is left
  // behind.
  EXPECT_EQ(played, (std::vector<uint8_t>{17}));
  EXPECT_EQ(notice_titles(), (std::vector<std::string>{"Call"}));
}

TEST_F(VozTest, OutgoingCallRingsAndSendsTheRing) {
  build_ready();
  feed("{'t':'presence','presence':[{'id':'p','name':'Pia'}]}");
  store->call_user("p", false);
  const std::string room = store->call_room_id("p");
  EXPECT_EQ(sent_of("call"), (std::vector<std::string>{R"({"t":"call","to":"p","kind":"ring","video":false,"room":")" + room + R"("})"}));
  // The clock hasn't moved since the call, so the times are exact: the ringtone repeats after 600
  // ms and the call stops waiting after 40 s.
  EXPECT_EQ(store->ring_next_at, clock->now() + 600ms);
  EXPECT_EQ(store->ring_deadline, clock->now() + 40s);
  EXPECT_EQ(store->call->peer_name, "Pia");
  // Hanging up both tells the other side and leaves the voice room that the call had joined.
  store->hang_up();
  EXPECT_EQ(sent_of("call").back(), R"({"t":"call","to":"p","kind":"end","room":")" + room + R"("})");
  EXPECT_FALSE(store->voice_session);
}

TEST_F(VozTest, RoomCallInsAndWhoCanBeCalled) {
  build_ready();
  rooms();
  store->join_voice("h/v");
  store->room_call("h/v");
  // Calling people into the same room is limited: the second call at the same instant sends
  // nothing, while one 601 seconds later goes through.
  store->room_call("h/v");
  EXPECT_EQ(sent_of("room.call").size(), 1u);
  clock->advance(601s);
  store->room_call("h/v");
  EXPECT_EQ(sent_of("room.call").size(), 2u);

  feed("{'t':'presence','presence':[{'id':'a','name':'A'},{'id':'b','name':'B'},{'id':'c','name':'C'},{'id':'f','name':'F'}]}");
  store->frames.voice["h/n"] = {{"c", {}}};
  store->frames.blocked_set.insert("b");
  store->frames.friends_set.insert("f");
  EXPECT_EQ(store->callable_members("h/v"), (std::vector<std::string>{"f", "a"}));
  EXPECT_TRUE(store->callable_members("tavro/lobby").empty());
  // The first half is the lower-case h, not the community's display name H. Direct calls and the
  // lobby belong to no listed community, so they have no label.
  EXPECT_EQ(store->voice_room_label("h/v"), (std::pair<std::string, std::string>{"h", "v"}));
  EXPECT_FALSE(store->voice_room_label("call:a|b"));
  EXPECT_FALSE(store->voice_room_label("tavro/lobby"));
}

TEST_F(VozTest, AccountRestrictionCodes) {
  build_ready();
  using S = account::SessionState;
  // The expected codes are 0 while checking, 1 signed out, 2 suspended or banned, 3 setup
  // unfinished and 255 for no restriction.
  struct Case {
    S mode;
    std::optional<std::string> moderation;
    std::optional<std::string> account_state;
    uint8_t want;
  };
  // Order matters: checking wins over a ban, and a ban wins over an active account. A mere warning
  // restricts nothing by itself, so the signed-out case with one still gives 1.
  for (const auto& c : std::vector<Case>{{S::checking, "banned", std::nullopt, 0},
                                         {S::signed_out, std::nullopt, std::nullopt, 1},
                                         {S::signed_out, "warned", std::nullopt, 1},
                                         {S::signed_out, "suspended", std::nullopt, 2},
                                         {S::identity_only, std::nullopt, std::nullopt, 255},
                                         {S::signed_in, "banned", "active", 2},
                                         {S::signed_in, std::nullopt, "setup", 3},
                                         {S::signed_in, std::nullopt, "active", 255},
                                         {S::signed_in, std::nullopt, std::nullopt, 255}}) {
    store->account.session_state = c.mode;
    // Both optional fields are cleared for each case, so a ban or account from the previous row
    // can't change the next result.
    store->account.restriction.reset();
    if (c.moderation) store->account.restriction = account::Restriction{std::nullopt, *c.moderation, std::nullopt};
    store->account.account.reset();
    if (c.account_state) {
      records::Account a;
      a.state = *c.account_state;
      store->account.account = a;
    }
    EXPECT_EQ(store->account_restriction(), c.want) << static_cast<int>(c.mode) << " " << c.moderation.value_or("-");
  }
}

}  // namespace
}  // namespace zuna::test
