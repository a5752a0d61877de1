// Chat actions, read marks, window focus, the mention test, direct-call eligibility and the
// lookups the views call.
#include "zuna-core/tests/frames_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

// Fills in just the id, the time and the pending flag; all other fields keep their defaults, so a
// test that needs a file or a local path sets it on the result afterwards.
records::Msg msg(std::string id, int64_t at, bool pending = false) {
  records::Msg m;
  m.id = std::move(id);
  m.at = at;
  m.pending = pending;
  return m;
}

class ChatTest : public FramesTest {
 protected:
  // Replaces the typed account and the raw account_value together, so both say "active". The minor
  // flag and the age are set separately, because the direct-call rule below looks at both: minor
  // false with age "teen" is still refused.
  void account(bool minor, std::string age = "adult") {
    records::Account a;
    a.state = "active";
    a.minor = minor;
    a.age = std::move(age);
    a.username = "aninha";
    store->account.account = a;
    store->account.account_value = boost::json::object{{"state", "active"}};
  }
  // One day in milliseconds, 24 * 60 * 60 * 1000, the same unit as wall_ms(), from which it is
  // subtracted.
  static constexpr int64_t kDay = 86'400'000;
};

// The two ids are put in byte order, so both people reach the same conversation id whoever opens
// it. An id that is a prefix of the other comes first: "ab" and "a" give "dm:a|ab".
TEST_F(ChatTest, ChatIdsSortBytewise) {
  EXPECT_EQ(store::pair_id("dm:", "b", "a"), "dm:a|b");
  EXPECT_EQ(store::pair_id("dm:", "a", "b"), "dm:a|b");
  EXPECT_EQ(store::pair_id("dm:", "ab", "a"), "dm:a|ab");
}

// Opens a direct conversation as a minor and as an adult. A minor gets no peer for a stranger. An
// adult gets the peer and one dm.check is sent. A friend, or the user's own id, opens for a minor
// with no check.
TEST_F(ChatTest, DirectConversationsFollowTheMinorRuleAndCheckStrangers) {
  build_ready();
  struct Case {
    bool minor;
    std::string peer;
    bool opens;
    bool check;
  };
  // The friends list and the set of ids are separate, and no frame fills them here, so the test
  // keeps them in step by hand.
  store->frames.friends.push_back({"amigo", "accepted", std::nullopt});
  store->frames.friends_set.insert("amigo");
  for (const auto& c : std::vector<Case>{{true, "estranho", false, false},
                                         {false, "estranho", true, true},
                                         {true, "amigo", true, false},
                                         {true, "u-me", true, false}}) {
    account(c.minor);
    // The count of dm.check frames is per case, so frames sent by the case before have to go.
    link->sent.clear();
    store->open_chat(place::Dm{c.peer});
    const auto* d = std::get_if<place::Dm>(&store->place);
    // A refused opening still moves the place to a direct conversation, just with an empty peer.
    // That is why the peer is tested and not the kind of place.
    ASSERT_TRUE(d);
    EXPECT_EQ(d->peer.has_value(), c.opens) << c.peer;
    EXPECT_EQ(sent_of("dm.check").size(), c.check ? 1u : 0u) << c.peer;
  }
  account(true);
  // The account is a minor again and "velho" is no friend, yet one stored message in the
  // conversation is enough for can_dm to allow it.
  store->messages[store->dm_channel_id("velho")] = {msg("m", 1)};
  EXPECT_TRUE(store->can_dm("velho"));
}

// The divider marks where unread messages start. It must stay put while the same channel is open,
// even if more unread arrives, and go away once the place changes.
TEST_F(ChatTest, OpeningAChannelSetsTheDividerOnceAndClearsItsUnread) {
  build_ready();
  // This is the only unread entry. Opening the channel must erase it, not set it to 0, and the
  // desktop request queued by that carries "0".
  store->unread["tavro/memes"] = 5;
  store->open_chat(place::Channel{"tavro", "tavro/memes"});
  ASSERT_TRUE(store->frames.marker);
  EXPECT_EQ(store->frames.marker->since, clock->wall_ms() - kDay);
  EXPECT_FALSE(store->unread.contains("tavro/memes"));
  EXPECT_EQ(store->prefs.last_channel.at("tavro"), "tavro/memes");
  ASSERT_EQ(store->desktop_requests.size(), 1u);
  EXPECT_EQ(store->desktop_requests.back(), (DesktopRequest{1, "0"}));
  const auto marker = store->frames.marker;
  // If the divider were worked out again, its time would now be 10 s later, so equality with the
  // saved marker proves it was kept.
  clock->advance(10s);
  store->unread["tavro/memes"] = 1;
  store->open_chat(place::Channel{"tavro", "tavro/memes"});
  EXPECT_EQ(store->frames.marker, marker);
  store->open_chat(place::Home{});
  EXPECT_FALSE(store->frames.marker);
}

// watch_home is told only when Home is entered or left. Home, Explore, Home, channel, channel
// gives true, false, true, false: the last move is between two channels and calls nothing. Explore
// is the one place here that sends a directory request.
TEST_F(ChatTest, HomeWatchAndDirectorySearchFollowThePlace) {
  build_ready();
  std::vector<bool> watch;
  // Replaces the store's hook with a recorder, so no real watch runs in this test.
  store->hooks.watch_home = [&](Store&, bool on) { watch.push_back(on); };
  store->open_chat(place::Home{});
  store->open_chat(place::Explore{});
  store->open_chat(place::Home{});
  store->open_chat(place::Channel{"tavro", "tavro/memes"});
  store->open_chat(place::Channel{"tavro", "tavro/ask"});
  EXPECT_EQ(watch, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(sent_of("directory").size(), 1u);
}

// A channel's history is requested once and then remembered until a new snapshot arrives. Feed and
// voice channels are never requested.
TEST_F(ChatTest, HistoryIsAskedOncePerSnapshotForTextChannelsOnly) {
  dir.write("me.json", kMeJson);
  // Uses build() and not build_ready(), because the first request has to happen before the gateway
  // is ready.
  build();
  store->request_history("tavro/memes");  // offline: not remembered
  // Sets the state directly, so no snapshot is processed here that could itself reset what was
  // asked for.
  store->gateway_state = GatewayState::ready;
  store->request_history("tavro/~feed");
  store->request_history("tavro/lobby");  // voice
  store->request_history("tavro/memes");
  store->request_history("tavro/memes");
  // One frame for five calls: the offline one sent nothing, the feed and the voice channel are
  // skipped, and the second ready call for tavro/memes is a repeat.
  EXPECT_EQ(sent_of("history"), (std::vector<std::string>{R"({"t":"history","channel":"tavro/memes"})"}));
  // The snapshot makes the store forget which histories it asked for, so the same channel can be
  // requested again.
  feed("{'t':'welcome','messages':{}}");
  clock->advance(11s);
  store->request_history("tavro/memes");
  EXPECT_EQ(sent_of("history").size(), 2u);
}

// Follows one unconfirmed message through failure, resending and deletion, and checks that the
// local copy and the pending entry stay in step.
TEST_F(ChatTest, ResendAndDelete) {
  build_ready();
  store->prefs.send_sound = true;
  store->send_message("tavro/memes", "oi", std::nullopt);
  // The id is made by the store on sending, so it is read back from the local copy that
  // send_message added.
  const std::string id = store->messages.at("tavro/memes").back().id;
  store->set_message_failed("tavro/memes", id, true);
  link->sent.clear();
  played.clear();
  // Time has to pass between the sound of the first send and the resend's, or the sound trigger's
  // minimum gap could hold back the second one.
  clock->advance(1s);
  store->resend_pending("tavro/memes", id);
  EXPECT_FALSE(store->messages.at("tavro/memes").back().failed);
  EXPECT_EQ(sent_of("msg").size(), 1u);
  EXPECT_EQ(played, (std::vector<uint8_t>{4}));
  // An id that is not in the channel is ignored: the count of sent msg frames stays at 1.
  store->resend_pending("tavro/memes", "nope");
  EXPECT_EQ(sent_of("msg").size(), 1u);

  // The message was never confirmed and the link is now closed, so deletion is purely local: the
  // copy and the pending entry go, and no msg:delete is sent.
  store->on_gateway_closed();
  store->delete_message("tavro/memes", id);
  EXPECT_TRUE(store->messages.at("tavro/memes").empty());
  EXPECT_FALSE(store->pending.find(id));
  EXPECT_TRUE(sent_of("msg:delete").empty());
}

TEST_F(ChatTest, LinkTargetsOriginsHostsAndRoomKeys) {
  struct Link {
    std::string text, want;
  };
  // The scheme matches in any letter case, and the code ends at the first character that cannot
  // belong to it, so "AbC-1_x!" gives "AbC-1_x" and "?ref=z" is cut off. A link with no code is
  // passed over for a later one in the same text. Text without a link is trimmed and taken as the
  // code itself.
  for (const auto& c : std::vector<Link>{{"veja TAVROZUNA://C/AbC-1_x!", "AbC-1_x"},
                                         {"tavrofanu://c/ e depois https://x.y/c/Zz9", "Zz9"},
                                         {"  k0d3  ", "k0d3"},
                                         {"https://x.y/c/AbC-1_x?ref=z", "AbC-1_x"}})
    EXPECT_EQ(store::chat_link_target(c.text), c.want) << c.text;

  struct Origin {
    std::string url;
    std::optional<std::string> want;
  };
  // wss becomes https and ws becomes http. The port and the letter case of the host are kept,
  // while path and query are dropped. An address with user data, with no host or with a scheme
  // other than these two gives no origin.
  for (const auto& c : std::vector<Origin>{{"wss://a.b:8443/ws?x", "https://a.b:8443"},
                                           {"ws://Host", "http://Host"},
                                           {"wss://u:p@a.b/ws", std::nullopt},
                                           {"wss:///ws", std::nullopt},
                                           {"https://a.b", std::nullopt}})
    EXPECT_EQ(store::web_origin_of(c.url), c.want) << c.url;

  // The port belongs to the host, which ends at the first slash or question mark. Without a scheme
  // the result is an empty string.
  EXPECT_EQ(store::host_of("https://a.b:80/x?y"), "a.b:80");
  EXPECT_EQ(store::host_of("https://a.b?q=1"), "a.b");
  EXPECT_EQ(store::host_of("a.b/x"), "");
  // The lookup is case sensitive: "oxe" is a key and "Oxe" is not.
  EXPECT_EQ(store::quick_reaction("oxe"), (store::RoomKey{"oxe", "char:12"}));
  EXPECT_FALSE(store::quick_reaction("Oxe"));
}

// A read mark only grows. Local marks and the outbox differ: a call is kept in neither, a feed
// only in the local marks, and an ordinary channel in both.
TEST_F(ChatTest, ReadMarksMoveForwardAndSkipCallsAndFeeds) {
  build_ready();
  store->mark_read("c/a", 10);
  // An older time must not move the mark back, so 10 stays.
  store->mark_read("c/a", 5);
  store->mark_read("call:a|b", 10);
  store->mark_read("c/~feed", 10);
  EXPECT_EQ(store->prefs.read_at.at("c/a"), 10);
  EXPECT_FALSE(store->prefs.read_at.contains("call:a|b"));
  EXPECT_EQ(store->prefs.read_at.at("c/~feed"), 10);
  EXPECT_EQ(store->frames.read_outbox, (std::map<std::string, int64_t>{{"c/a", 10}}));

  // c/a and c/~feed are already stored, so 598 more make exactly 600, which is still allowed.
  for (int i = 0; i < 598; ++i) store->mark_read("x/" + std::to_string(i), 1000 + i);
  EXPECT_EQ(store->prefs.read_at.size(), 600u);
  store->mark_read("x/598", 2000);  // the 601st cuts to the 500 newest
  EXPECT_EQ(store->prefs.read_at.size(), 500u);
  EXPECT_TRUE(store->prefs.read_at.contains("x/598"));
  // The cut goes by time, not by insertion. Of 601 marks the 101 oldest go: the two at 10, and x/0
  // to x/98 at 1000 to 1098. x/99 is therefore the oldest one kept.
  EXPECT_FALSE(store->prefs.read_at.contains("x/98"));
  EXPECT_FALSE(store->prefs.read_at.contains("c/a"));
}

// Clearing the unread entry and marking as read are separate steps. The first happens even when
// the window has no focus; the second needs focus and a confirmed message.
TEST_F(ChatTest, ClearingTheOpenConversation) {
  build_ready();
  store->place = place::Channel{"tavro", "tavro/memes"};
  store->messages["tavro/memes"] = {msg("a", 10), msg("b", 20, true)};
  store->window_focused = false;
  store->unread["tavro/memes"] = 0;  // a held entry of 0 still counts
  store->clear_current_unread();
  // The window is not focused, so the user cannot be taken to have read anything, although the
  // unread entry was cleared and one desktop request queued.
  EXPECT_FALSE(store->read_marks.contains("tavro/memes"));
  EXPECT_EQ(store->desktop_requests.size(), 1u);
  store->frames.more.insert("tavro/memes");  // only flagged: nothing queued
  store->clear_current_unread();
  EXPECT_EQ(store->desktop_requests.size(), 1u);
  store->window_focused = true;
  store->clear_current_unread();
  EXPECT_EQ(store->read_marks.at("tavro/memes"), 10);  // the pending copy is not counted

  // A conversation holding nothing but a pending copy has no confirmed time to mark, so no read
  // mark is made.
  store->messages["tavro/ask"] = {msg("p", 30, true)};
  store->place = place::Channel{"tavro", "tavro/ask"};
  store->mark_current_read();
  EXPECT_FALSE(store->read_marks.contains("tavro/ask"));
  store->place = place::Explore{};
  // Explore has no open conversation, so the unread entry of some other chat must not cause a
  // desktop request.
  store->unread["x"] = 1;
  store->clear_current_unread();
  EXPECT_EQ(store->desktop_requests.size(), 1u);
}

// Lists direct conversations only. tavro/memes has the newest message, at 90, and still does not
// appear. "novo" has no messages but comes first because it is open.
TEST_F(ChatTest, RecentConversationsPutTheOpenOneFirstAndKeepTies) {
  build_ready();
  store->messages[store->dm_channel_id("b")] = {msg("1", 50)};
  store->messages[store->dm_channel_id("c")] = {msg("2", 50)};
  store->messages["tavro/memes"] = {msg("3", 90)};
  store->place = place::Dm{"novo"};
  const auto list = store->recent_conversations();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].peer, "novo");
  // b and c both have their last message at 50, so this holds whichever of the two is second.
  EXPECT_EQ(list[1].at, 50);
}

// A reloaded message does not carry the path on this device, so it is taken over from the old copy
// with the same id. "g" had no path before and gets none.
TEST_F(ChatTest, LocalFilePathsSurviveAReload) {
  records::Msg old = msg("f", 1);
  old.file = records::FileInfo{};
  old.local_path = "/tmp/a.pdf";
  std::vector<records::Msg> fresh{msg("f", 1), msg("g", 2)};
  fresh[0].file = records::FileInfo{};
  store::keep_local_file_paths(fresh, {old, msg("g", 2)});
  EXPECT_EQ(fresh[0].local_path, "/tmp/a.pdf");
  EXPECT_FALSE(fresh[1].local_path);
}

TEST_F(ChatTest, WindowFocus) {
  build_ready();
  store->place = place::Channel{"tavro", "tavro/memes"};
  store->messages["tavro/memes"] = {msg("a", 10)};
  // Set directly, without the steps of set_window_focus, so that the next call is a real change
  // from focused to unfocused.
  store->window_focused = true;
  store->set_window_focus(false);
  store->messages["tavro/memes"].push_back(msg("b", 20));
  // A repeated false is no change. Message "b" at 20 came while the window was away, so the mark
  // made on losing focus stays at 10.
  store->set_window_focus(false);
  EXPECT_EQ(store->read_marks.at("tavro/memes"), 10);

  // A purchase was left open outside the app. When the window gets focus back soon after, the
  // store asks for fresh entitlements.
  store->purchases.pending_return = PurchaseReturn{"ticket", "r", clock->now()};
  clock->advance(10s);
  store->unread["tavro/memes"] = 3;
  // With both copies of the read marks emptied, the divider has no read time to start from and
  // falls back to one day before now.
  store->read_marks.clear();
  store->prefs.read_at.clear();
  store->set_window_focus(true);
  EXPECT_EQ(sent_of("entitlements:refresh"),
            (std::vector<std::string>{R"({"t":"entitlements:refresh","creator":false})"}));
  ASSERT_TRUE(store->frames.marker);
  EXPECT_EQ(store->frames.marker->since, clock->wall_ms() - kDay);
  EXPECT_TRUE(store->window_seen);
  // Gaining focus marks the open conversation up to its newest message, now "b" at 20.
  EXPECT_EQ(store->read_marks.at("tavro/memes"), 20);

  // Together with the 10 s above, 1801 s have passed since the return was recorded, one second
  // more than half an hour. The record is dropped and no second refresh is sent, even though the
  // window already had focus.
  clock->advance(1791s);
  store->set_window_focus(true);
  EXPECT_FALSE(store->purchases.pending_return);
  EXPECT_EQ(sent_of("entitlements:refresh").size(), 1u);
}

TEST_F(ChatTest, MentionsAndDirectCalls) {
  // Three names can match: the full name from this profile, its first word "Ana", and the username
  // "aninha" set by account().
  dir.write("me.json", R"({"id":"u-me","name":"Ana Maria Souza","tone":"lime","secret":"s"})");
  build();
  account(false);
  struct Case {
    std::string text;
    bool want;
  };
  // Letter case does not matter. The full name may be followed by punctuation, as in "@ana maria
  // souza!". The first name alone must be followed by a space or the end of the text, so "@ana,
  // tudo" fails while "@ana tudo" matches. "@anab" is a longer word and no mention.
  for (const auto& c : std::vector<Case>{{"oi @ana maria souza!", true},
                                         {"fala @ANA", true},
                                         {"oi @ana, tudo", false},
                                         {"oi @ana tudo", true},
                                         {"cc @AninhA", true},
                                         {"@anab", false}})
    EXPECT_EQ(store->mentions_me(c.text), c.want) << c.text;

  // Direct calls need all of this at once: signed in, the preference on, no minor flag and an
  // adult age. Each step below breaks one condition and restores it before the next.
  store->account.session_state = account::SessionState::signed_in;
  store->prefs.direct_calls = true;
  EXPECT_TRUE(store->direct_calls_allowed());
  account(true);
  EXPECT_FALSE(store->direct_calls_allowed());
  account(false);
  store->prefs.direct_calls = false;
  EXPECT_FALSE(store->direct_calls_allowed());
  store->prefs.direct_calls = true;
  // The minor flag is false here, so this refusal comes from the age alone.
  account(false, "teen");
  EXPECT_FALSE(store->direct_calls_allowed());
}

TEST_F(ChatTest, UserCardsAndPresence) {
  build_ready();
  store->english = true;
  // An unknown id still yields a card the views can draw, with a placeholder name in the current
  // language, a grey tone, an empty frame and offline.
  auto card = store->user("ghost");
  EXPECT_EQ(card.name, "Someone");
  EXPECT_EQ(card.tone, "#6b6b70");
  EXPECT_EQ(card.frame, json::Framing{});
  EXPECT_FALSE(card.online);
  // 32 hex digits is the accepted length, in upper case too. f1 gets 31 of them and loses its
  // photo, and a web address is refused as well.
  const std::string hex(32, 'F');
  feed("{'t':'presence','presence':[{'id':'w','name':'W','photo':'https://x/y.png'},"
       "{'id':'f1','name':'F','photo':'file:" + hex.substr(1) + "'},"
       "{'id':'f2','name':'G','photo':'file:" + hex + "'}]}");
  EXPECT_FALSE(store->user("w").photo);
  EXPECT_FALSE(store->user("f1").photo);
  EXPECT_EQ(store->user("f2").photo, "file:" + hex);
  EXPECT_TRUE(store->user("f2").online);
  // The user's own card comes from the profile and counts as online, although the presence frame
  // does not list them.
  EXPECT_EQ(store->user("u-me").name, "Ana");
  EXPECT_TRUE(store->is_online("u-me"));

  // The peer is the half that is not the user, on either side of the bar. A conversation between
  // two others, or an id that is no direct conversation, has no peer.
  EXPECT_EQ(store->dm_peer("dm:u-me|you"), "you");
  EXPECT_EQ(store->dm_peer("dm:aa|u-me"), "aa");
  EXPECT_FALSE(store->dm_peer("dm:a|b"));
  EXPECT_FALSE(store->dm_peer("tavro/memes"));

  // An entry that ends exactly now has already expired, and the user's own typing is left out. "b"
  // comes before "z" although "z" expires first.
  store->frames.typing["c/a"] = {{"z", clock->now() + 1s}, {"b", clock->now() + 2s},
                                 {"old", clock->now()}, {"u-me", clock->now() + 3s}};
  EXPECT_EQ(store->typing_users("c/a"), (std::vector<std::string>{"b", "z"}));
}

TEST_F(ChatTest, UnreadBadges) {
  build_ready();
  struct Case {
    std::string name, chat, level;
    bool muted;
    // u, m and t are the counts put into unread, mentions and pings for the chat; want is the
    // badge they should give.
    uint32_t u, m, t, want;
  };
  // In a channel the badge adds mentions and pings, 2 + 1 = 3, and leaves plain unread out even at
  // level "all". Muting keeps only the 2 mentions, and "none" drops everything. Announcements do
  // count plain unread. A direct conversation with 2 unread and 5 mentions shows 5, not 7, and
  // ignores pings; a blocked peer or someone else's conversation shows 0.
  const std::vector<Case> cases{
      {"none mutes all", "c/a", "none", false, 3, 2, 1, 0},
      {"muted shows mentions", "c/a", "mentions", true, 3, 2, 1, 2},
      {"mentions level", "c/a", "mentions", false, 3, 2, 1, 3},
      {"all level", "c/a", "all", false, 7, 0, 0, 0},
      {"announcements", "tavro/announcements", "all", false, 7, 0, 0, 7},
      {"dm", "dm:u-me|x", "all", false, 2, 5, 9, 5},
      {"blocked dm", "dm:u-me|bad", "all", false, 2, 5, 0, 0},
      {"foreign dm", "dm:a|b", "all", false, 2, 5, 0, 0},
  };
  store->frames.blocked_set.insert("bad");
  for (const auto& c : cases) {
    store->unread.clear();
    store->mentions.clear();
    store->frames.pings.clear();
    // The second case mutes c/a and the next two use the same chat, so a mute left over would
    // change their results.
    store->prefs.muted_channels.clear();
    store->prefs.community_notify[std::string(store::community_of(c.chat))] = c.level;
    if (c.muted) store->prefs.muted_channels.insert(c.chat);
    store->unread[c.chat] = c.u;
    store->mentions[c.chat] = c.m;
    store->frames.pings[c.chat] = c.t;
    EXPECT_EQ(store->unread_of(c.chat), c.want) << c.name;
  }
}

// Join requests are added to a community's total only for someone who can handle them, here the
// owner.
TEST_F(ChatTest, CommunityTotalsCountEachChatOnceAndJoinRequestsForAdmins) {
  build_ready();
  feed("{'t':'communities','communities':[{'id':'h','name':'H','joined':true,'owner':'x'}]}");
  store->prefs.community_notify["h"] = "mentions";
  store->unread["h/a"] = 1;
  store->mentions["h/a"] = 2;
  store->frames.pings["h/a"] = 1;
  store->join_request_counts["h"] = 4;
  // Mentions and ping give 2 + 1 = 3. The plain unread message is not added, and the 4 join
  // requests stay out because the owner is someone else.
  EXPECT_EQ(store->community_unread("h"), 3u);
  feed("{'t':'communities','communities':[{'id':'h','name':'H','joined':true,'owner':'u-me'}]}");
  // The user now owns the community, so 3 + 4 = 7.
  EXPECT_EQ(store->community_unread("h"), 7u);
  store->unread["dm:u-me|z"] = 2;
  // total_unread counts just the direct conversation's 2; total_community_unread adds the
  // community's 7 to it and gives 9.
  EXPECT_EQ(store->total_unread(), 2u);
  EXPECT_EQ(store->total_community_unread(), 9u);
  EXPECT_FALSE(store->community_has_unread("h"));  // level "mentions"
  store->prefs.community_notify["h"] = "all";
  EXPECT_TRUE(store->community_has_unread("h"));
}

TEST_F(ChatTest, VoiceCountsAndMemberCounts) {
  build_ready();
  feed("{'t':'communities','communities':[{'id':'h','name':'H','joined':true,'members':['a','b'],"
       "'channels':[{'id':'h/v1','name':'1','kind':'voice'},{'id':'h/v2','name':'2','kind':'voice'}]}]}");
  // With a list of people in the room, the count is its length, 2. h/v2 has no list and falls back
  // to the count the server gave, 6.
  store->frames.voice["h/v1"] = {{"a", {}}, {"b", {}}};
  EXPECT_EQ(store->channel_lookup("h/v1"), 2);
  store->frames.voice_counts["h/v2"] = 6;
  EXPECT_EQ(store->channel_lookup("h/v2"), 6);
  EXPECT_EQ(store->channel_lookup("h/none"), 0);
  store->community_voice_counts["h"] = 5;
  // While per-channel counts exist, the stored community count of 5 is used. Once they are
  // cleared, the people listed in the rooms are counted instead, giving 2, although the 5 is still
  // stored.
  EXPECT_EQ(store->shell_summary("h"), 5u);
  store->frames.voice_counts.clear();
  EXPECT_EQ(store->shell_summary("h"), 2u);
  EXPECT_EQ(store->shell_summary("nope"), 0u);

  const auto& h = *store->community("h");
  EXPECT_EQ(store->member_count(h), 2);
  // An empty loaded list does not bring the count down to 0: the known total of 40 replaces the
  // two relayed members.
  store->community_members["h"] = {};
  store->members_total["h"] = 40;
  EXPECT_EQ(store->member_count(h), 40);
  // Nothing has given a number for this community, so the result is empty and not 0.
  EXPECT_FALSE(store->member_count(*store->community("tavro")));
  feed("{'t':'presence','presence':[{'id':'a','name':'A'}]}");
  // The stored online number is 0, but member "a" is present, so the count must be at least the
  // one seen here.
  store->frames.community_online["h"] = 0;
  EXPECT_EQ(store->online_count(h), 1u);
}

}  // namespace
}  // namespace zuna::test
