// The home and feed frames, profile statistics, community rankings, profile cards and the
// people directory every module writes into; the room, feed and idle builders; small lookups.
#include "zuna-core/tests/frames_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

// Most tests drive a ready store in one of two ways, by feeding it a server frame or by calling a
// store method, and then compare its state with the exact JSON left on the link, the notices and
// the sounds. The store starts signed out, which keeps profile requests from being sent until
// sign_in is called. Several tests are one long sequence in which a step relies on the state left
// by the step before, so their order matters.
class FeedTest : public FramesTest {
 protected:
  void SetUp() override {
    build_ready();
    link->sent.clear();
  }
  // Fills in the state and the account directly, without any login traffic. Both are needed: tests
  // go on to write into the account record, which has to exist by then.
  void sign_in() {
    store->account.session_state = account::SessionState::signed_in;
    store->account.account = records::Account{};
  }
  std::vector<std::string> feed_ids() const {
    std::vector<std::string> out;
    for (const auto& i : store->feed.items) out.push_back(i.id);
    return out;
  }
  // The smallest post the feed accepts: an id, a kind and a user. The arguments are pasted in as
  // they are, so they must not contain quotes.
  static std::string item(std::string_view id, std::string_view user = "u-x", std::string_view name = "X") {
    return "{'id':'" + std::string(id) + "','kind':'post','user':{'id':'" + std::string(user) + "','name':'" +
           std::string(name) + "'}}";
  }
  // Tells a missing entry (no value) from an entry whose name is empty (an empty string); the
  // directory table relies on that difference.
  std::optional<std::string> dir_name(const std::string& id) const {
    auto it = store->frames.authors.find(id);
    if (it == store->frames.authors.end()) return std::nullopt;
    return it->second.name;
  }
};

TEST_F(FeedTest, FeedNewReplacesCopiesAndKeepsSixWhileAListKeepsAll) {
  // A list is taken as sent, repeats included; only the item without a user is dropped.
  feed("{'t':'feed:list','items':[" + item("a") + "," + item("b") + "," + item("a") + ",{'id':'nouser'}]}");
  EXPECT_EQ(feed_ids(), (std::vector<std::string>{"a", "b", "a"}));
  // Removes both copies of a from a, b, a and then puts the new one in front, which gives a, b.
  feed("{'t':'feed:new','item':" + item("a") + "}");
  EXPECT_EQ(feed_ids(), (std::vector<std::string>{"a", "b"}));  // both copies went
  for (int i = 0; i < 10; ++i) feed("{'t':'feed:new','item':" + item("n" + std::to_string(i)) + "}");
  // Newest first and cut to six after each arrival, so a, b and n0 to n3 have dropped off the end.
  EXPECT_EQ(feed_ids(), (std::vector<std::string>{"n9", "n8", "n7", "n6", "n5", "n4"}));
  std::string list = "{'t':'feed:list','items':[";
  for (int i = 0; i < 20; ++i) list += (i ? "," : "") + item("l" + std::to_string(i));
  feed(list + "]}");
  // The cut applies only to feed:new: a list of 20 replaces the six and is kept whole.
  EXPECT_EQ(store->feed.items.size(), 20u);
  EXPECT_TRUE(store->feed.loaded);
  feed("{'t':'feed:new','item':{'id':'nouser'}}");  // unreadable: nothing changes
  EXPECT_EQ(store->feed.items.size(), 20u);
}

TEST_F(FeedTest, CongratulationsShowOnlyForMyOwnMilestones) {
  const std::string mine = "{'id':'m','kind':'milestone','user':{'id':'u-me','name':'Ana'},'data':{'what':'hours','n':12}}";
  const std::string theirs = "{'id':'t','kind':'milestone','user':{'id':'u-x','name':'X'},'data':{'what':'hours','n':12}}";
  feed("{'t':'feed:list','items':[" + theirs + "]}");
  // The item is someone else's, so no notice shows, even though the same frame about my own item
  // would raise one.
  feed("{'t':'feed:update','emoji':'congrats','by':{'name':'Bia'},'item':" + theirs + "}");
  EXPECT_TRUE(notice_titles().empty());
  // Not in the feed: the notice still shows, the feed stays as it was.
  feed("{'t':'feed:update','emoji':'congrats','by':{'name':'Bia'},'item':" + mine + "}");
  EXPECT_EQ(notice_titles(), (std::vector<std::string>{"Congrats"}));
  // The text is built from the item's own data (what and n), so the notice needs no loaded copy of
  // the item.
  EXPECT_EQ(notice_bodies(), (std::vector<std::string>{"Bia congratulated you on your 12 voice hours"}));
  EXPECT_EQ(feed_ids(), (std::vector<std::string>{"t"}));
  store->set_language(false);
  feed("{'t':'feed:update','emoji':'fire','item':" + mine + "}");  // another emoji: no notice
  feed("{'t':'feed:update','emoji':'congrats','by':{'name':'Bia'},'item':" + mine + "}");
  EXPECT_EQ(notice_bodies().back(), "Bia deu parabéns: 12 horas em voz");
  // In place.
  feed("{'t':'feed:update','item':{'id':'t','kind':'post','user':{'id':'u-x','name':'X'}}}");
  // The entry keeps its place in the feed while its content is replaced: the milestone has become
  // a post.
  EXPECT_EQ(store->feed.items[0].kind, "post");
}

TEST_F(FeedTest, ProfileStatistics) {
  feed("{'t':'profile:stats','id':'u1','hidden':true,'week_secs':5,'streak':2}");
  feed("{'t':'profile:stats','id':'u2','week_secs':3600,'streak':9223372036854775808,'days':[1,-2,1.5,'x'],"
       "'today':7,'in_common':-1,'milestone':{'what':'streak','n':4}}");
  ASSERT_TRUE(store->feed.profile_stats.contains("u1"));
  // Hidden statistics are stored as a key with no value, and the numbers sent along are ignored.
  // That keeps "hidden" distinct from "not received yet", where the key is absent.
  EXPECT_FALSE(store->feed.profile_stats["u1"].has_value());
  const auto& st = store->feed.profile_stats["u2"];
  ASSERT_TRUE(st);
  EXPECT_EQ(st->week_secs, 3600);
  // 9223372036854775808 is 2 to the power 63, one more than a signed 64-bit integer can hold, so
  // it reads as 0 and doesn't wrap to a negative.
  EXPECT_EQ(st->streak, 0);  // beyond the signed range
  // Entries that aren't whole numbers become 0 and are not skipped, so the later days keep their
  // positions.
  EXPECT_EQ(st->days, (std::vector<int64_t>{1, -2, 0, 0}));
  // A negative count reads as absent, not as zero.
  EXPECT_EQ(st->in_common, std::nullopt);
  EXPECT_EQ(st->milestone, (store::Milestone{"streak", 4, "", 0}));

  store->get_profile_stats("u2");  // signed out
  sign_in();
  store->get_profile_stats("u2");
  // A single message: the call made while signed out sent nothing.
  EXPECT_EQ(link->sent, (std::vector<std::string>{R"({"t":"profile:stats","id":"u2"})"}));
}

TEST_F(FeedTest, RankingMarkerIsSetOnlyWhenSentAndClearedByAnyReplyOrAClose) {
  EXPECT_TRUE(store->request_community_ranking("week"));
  EXPECT_EQ(link->sent, (std::vector<std::string>{R"({"t":"rank:communities","period":"week"})"}));
  // The marker holds the period that was asked for.
  EXPECT_EQ(store->feed.ranking_in_flight, std::optional<std::string>("week"));
  feed("{'t':'rank:communities','period':'month','items':[{'pos':1,'id':'c','name':'C'},3],'mine':{'id':'c','pos':1}}");
  // The reply was for month while week was pending, and the marker is cleared all the same.
  EXPECT_FALSE(store->feed.ranking_in_flight);
  const auto& month = store->feed.community_rankings["month"];
  // The stray 3 is skipped and the valid row beside it is kept.
  EXPECT_EQ(month.items.size(), 1u);
  EXPECT_EQ(month.mine, (store::MyRank{"c", 1}));
  feed("{'t':'rank:communities','items':[]}");
  // A reply that names no period is stored under week.
  EXPECT_TRUE(store->feed.community_rankings.contains("week"));

  store->request_community_ranking("week");
  store->on_gateway_closed();  // its reply cannot come: the page may ask again
  EXPECT_FALSE(store->feed.ranking_in_flight);
  // With the connection closed the request is dropped and the result is false. Marking it as
  // pending would leave a marker that no reply could clear.
  EXPECT_FALSE(store->request_community_ranking("week"));  // dropped offline: not marked
  EXPECT_FALSE(store->feed.ranking_in_flight);
}

TEST_F(FeedTest, HomeSummary) {
  feed("{'t':'home','calls':[{'room':'c/sala','cid':'c','n':3,'member':1,'friends':[{'id':'f1','name':'Fia'}]},{'n':2}],"
       "'friends':[{'user':{'id':'f2','name':'Duda'},'room':'c/sala','with_me':true},{'user':{}}],"
       "'highlights':{'recommended':'c/sala','friends':4}}");
  EXPECT_TRUE(store->feed.home_loaded);
  // The second call names no room and is dropped, as is the second friend, whose user has no id.
  ASSERT_EQ(store->feed.home_calls.size(), 1u);
  EXPECT_EQ(store->feed.home_calls[0].n, 3u);
  EXPECT_FALSE(store->feed.home_calls[0].member);  // only JSON true
  ASSERT_EQ(store->feed.home_friends.size(), 1u);
  EXPECT_TRUE(store->feed.home_friends[0].with_me);
  // The number given for friends is not text, so it reads as absent while recommended is kept.
  EXPECT_EQ(store->feed.highlights, (store::HomeHighlights{"c/sala", std::nullopt, std::nullopt}));
}

// Feed and home add a missing person (the first sighting wins); peeks, rosters, member lists and
// cards overwrite; my own id and users the users map knows are never written.
TEST_F(FeedTest, PeopleDirectoryRules) {
  // Makes u-known a present user, whom later frames must not copy into the directory.
  store->frames.presence["u-known"] = records::LiveUser{.id = "u-known", .name = "Known"};
  struct Case {
    std::string frame;
    std::string id;
    // The name expected in the directory after the frame, or no value when the person must have no
    // entry.
    std::optional<std::string> name;
  };
  // The cases share one store and run in order. p1 is First, then Peek, Roster and Card, and the
  // last feed frame can no longer change it. An empty name in the feed adds nobody (p2), while a
  // peek without a name still adds p3 with an empty one.
  const std::vector<Case> cases = {
      {"{'t':'home','friends':[{'user':{'id':'p1','name':'First'}},{'user':{'id':'p1','name':'Second'}}]}", "p1", "First"},
      {"{'t':'home','friends':[{'user':{'id':'p1','name':'Later'}}]}", "p1", "First"},
      {"{'t':'feed:list','items':[" + item("i1", "p1", "Feed") + "]}", "p1", "First"},
      {"{'t':'feed:list','items':[" + item("i2", "p2", "") + "]}", "p2", std::nullopt},
      {"{'t':'feed:new','item':" + item("i3", "u-me", "Me") + "}", "u-me", std::nullopt},
      {"{'t':'feed:new','item':" + item("i4", "u-known", "Other") + "}", "u-known", std::nullopt},
      {"{'t':'voice:peek','community':'c','people':[{'id':'p1','name':'Peek'}],'total':1}", "p1", "Peek"},
      {"{'t':'voice:peek','community':'c','people':[{'id':'p3'}],'total':1}", "p3", ""},
      {"{'t':'community:roster','id':'c','from':0,'shown':1,'rows':[{'id':'p1','name':'Roster'}]}", "p1", "Roster"},
      {"{'t':'profile:card','id':'p1','name':'Top','card':{'name':'Card','photo':'avatar:2'}}", "p1", "Card"},
      {"{'t':'profile:card','id':'p4','name':'Top'}", "p4", "Top"},
      {"{'t':'profile:card','id':'u-me','name':'Me'}", "u-me", std::nullopt},
      {"{'t':'profile:card','id':'u-known','name':'Other'}", "u-known", std::nullopt},
      {"{'t':'feed:new','item':" + item("i5", "p1", "Feed again") + "}", "p1", "Card"},
  };
  for (const auto& c : cases) {
    feed(c.frame);
    EXPECT_EQ(dir_name(c.id), c.name) << c.frame;
  }
  // The photo came with the card and is still there after the feed frame that followed it.
  EXPECT_EQ(store->frames.authors["p1"].photo, std::optional<std::string>("avatar:2"));
  EXPECT_EQ(store->user("p4").name, "Top");  // Store::user reads the directory
}

// The handle a profile shows: the own account's, else the cached card's alone (present users
// first), else the friends list's.
TEST_F(FeedTest, UserProfileTextLooksInTheAccountTheCardsThenTheFriends) {
  using Opt = std::optional<std::string>;
  // Has to come first: the next line writes into the account record, which sign_in creates.
  sign_in();
  store->account.account->username = "eu";
  auto card = [](std::string id, Opt username) {
    records::LiveUser u;
    u.id = std::move(id);
    u.username = std::move(username);
    return u;
  };
  auto friend_of = [](std::string id, Opt username) {
    records::FriendUser f;
    // Copied, not moved, because the same id is moved into the entry below.
    f.id = id;
    f.username = std::move(username);
    return store::FriendEntry{std::move(id), "accepted", std::move(f)};
  };
  store->frames.presence["p1"] = card("p1", "nina");
  // The empty username on this card settles the answer: p2 shows no handle, although the friends
  // list has "filled".
  store->frames.presence["p2"] = card("p2", "");
  store->frames.known_users["k1"] = card("k1", "kai");
  // The last entry has no user record at all, which must read as no handle.
  store->frames.friends = {friend_of("p1", "other"), friend_of("p2", "filled"), friend_of("f1", "fran"),
                           friend_of("f2", ""), {"f3", "accepted", std::nullopt}};
  const struct {
    std::string id;
    Opt want;
  } cases[] = {
      {store->my_id(), "eu"}, {"p1", "nina"},     {"p2", std::nullopt}, {"k1", "kai"},
      {"f1", "fran"},         {"f2", std::nullopt}, {"f3", std::nullopt}, {"nobody", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(store->user_profile_text(c.id), c.want) << c.id;
  // The username goes first and the account second, since the username can be reached only while
  // the account exists. Neither case falls back to another source.
  store->account.account->username.reset();
  EXPECT_EQ(store->user_profile_text(store->my_id()), std::nullopt);
  store->account.account.reset();
  EXPECT_EQ(store->user_profile_text(store->my_id()), std::nullopt);
}

TEST_F(FeedTest, ProfileCards) {
  feed("{'t':'profile:card','id':'u1','bio':'oi','bannerFrame':{'x':0.2},"
       "'links':[{'kind':'github','url':'http://github.com/x'},{'kind':'myspace','url':'https://a.b'},"
       "{'kind':'x','url':'https://x.com/a'}],"
       "'highlight':{'kind':'app','url':'http://plain.example','cta':'donate','community':{'id':'c'}},"
       "'communities':[{'id':'c1'},{'id':'c2','hidden':true},{'name':'no id'}],'earned':['a',1,'b'],'googleOk':true}");
  const auto* card = store->profile_of_cached("u1");
  ASSERT_TRUE(card);
  // Only the third link is kept: the first is plain http, and the second, though https, is of the
  // kind myspace.
  EXPECT_EQ(card->links, (std::vector<store::ProfileLink>{{"x", "https://x.com/a"}}));
  ASSERT_TRUE(card->highlight);
  // donate is not kept as the button; it is replaced by learn.
  EXPECT_EQ(card->highlight->cta, "learn");
  // A plain http address is dropped on its own, and the rest of the highlight survives.
  EXPECT_EQ(card->highlight->url, std::nullopt);
  EXPECT_EQ(card->highlight->community.id, "c");
  // The hidden community stays in the list with its mark, and only the one without an id is
  // dropped. Saving the choice of communities later needs the hidden ones.
  EXPECT_EQ(card->communities.size(), 2u);
  EXPECT_EQ(card->earned, (std::vector<std::string>{"a", "b"}));
  EXPECT_FLOAT_EQ(card->banner_frame.x, 0.2f);
  EXPECT_TRUE(card->google_ok);
  EXPECT_EQ(card->highlight->kind, "app");

  feed("{'t':'profile:card','bio':'no id'}");  // dropped
  EXPECT_FALSE(store->profile_cards.contains(""));
  // False tells the caller that the type is not one this handler takes.
  EXPECT_FALSE(store->on_profile_frame("profile:other", boost::json::object{}));
}

TEST_F(FeedTest, SaveOutcomeNotices) {
  struct Case {
    // Raw JSON pasted into the frame. An empty list means the save went through, a list of names
    // means those parts were refused, and a value that isn't a list counts as neither, so it gives
    // no notice and no saved time.
    std::string invalid;
    std::vector<std::string> titles;
    // Whether the time of the save is set; a refused part leaves it empty.
    bool saved;
  };
  const std::vector<Case> cases = {
      {"[]", {}, true},
      {"['links']", {"Link not saved"}, false},
      {"['links','highlight']", {"Highlight"}, false},
      {"'links'", {}, false},
  };
  for (const auto& c : cases) {
    store->notices = store::Notices{};
    store->profile_saved_at.reset();
    played.clear();
    clock->advance(1s);  // past the sound trigger's spacing
    feed("{'t':'profile:card','id':'u-me','invalid':" + c.invalid + "}");
    EXPECT_EQ(notice_titles(), c.titles) << c.invalid;
    EXPECT_EQ(store->profile_saved_at.has_value(), c.saved) << c.invalid;
    // The refusal sound goes with the notice: one sound even when two parts were refused, none
    // when there is no notice.
    EXPECT_EQ(played, c.titles.empty() ? std::vector<uint8_t>{} : std::vector<uint8_t>{17}) << c.invalid;
  }
  store->set_language(false);
  feed("{'t':'profile:card','id':'u-me','invalid':['highlight']}");
  EXPECT_EQ(notice_bodies().back(), "Confira o título e o endereço (só vale https).");
}

TEST_F(FeedTest, PendingLinkTargetOpensTheProfileUnlessHidden) {
  store->pending_link_target = "@bia";
  feed("{'t':'profile:card','id':'u-b','username':'bia','hidden':true}");
  // A hidden profile still uses up the pending link, so a later card for bia won't open a page
  // unexpectedly.
  EXPECT_FALSE(store->pending_link_target);
  EXPECT_FALSE(store->view_request);
  store->pending_link_target = "@bia";
  feed("{'t':'profile:card','id':'u-b','username':'other'}");
  // A card for another username leaves the link waiting for its own.
  EXPECT_TRUE(store->pending_link_target);
  feed("{'t':'profile:card','id':'u-b','username':'bia'}");
  EXPECT_EQ(store->view_request, (store::ViewRequest{"profile", "u-b"}));
}

TEST_F(FeedTest, ShowcaseMessagesAndTheOwnBanner) {
  store->get_profile("u1");
  store->send_profile_showcase(boost::json::object{{"links", boost::json::array{}}});
  EXPECT_TRUE(link->sent.empty());  // signed out
  sign_in();
  // Puts my own card in the cache with c2 already hidden; the community saves below work from this
  // list.
  feed("{'t':'profile:card','id':'u-me','communities':[{'id':'c1'},{'id':'c2','hidden':true},{'id':'c3'}]}");
  store->get_profile("u1");
  // The caller's own "t" doesn't get through: the message type takes its place and the other keys
  // are kept.
  store->send_profile_showcase(boost::json::object{{"t", "x"}, {"links", boost::json::array{}}});
  store->send_profile_showcase(nullptr);
  // Marks c3 as hidden in the cached card and sends the complete list, c2 included, because the
  // message carries the whole set and not the change.
  store->save_profile_communities("c3");
  // An unknown id changes nothing, but the list is still sent. It again holds c3, which shows that
  // the previous call updated the cache without waiting for a reply.
  store->save_profile_communities("nope");
  EXPECT_EQ(link->sent, (std::vector<std::string>{
                            R"({"t":"profile:get","id":"u1"})",
                            R"({"t":"profile:showcase","links":[]})",
                            R"({"t":"profile:showcase"})",
                            R"({"communities":{"hidden":["c2","c3"]},"t":"profile:showcase"})",
                            R"({"communities":{"hidden":["c2","c3"]},"t":"profile:showcase"})"}));
  link->sent.clear();
  store->apply_profile_frames(true, json::Framing{0.1f, 0.9f, 2.0f}, true);
  // The new framing is in the cached card at once, before the server answers.
  EXPECT_EQ(store->profile_of_cached("u-me")->banner_frame, (json::Framing{0.1f, 0.9f, 2.0f}));
  EXPECT_EQ(sent_of("profile").size(), 1u);
}

TEST_F(FeedTest, CheersToggleAndCongratsNeverCounts) {
  feed("{'t':'feed:list','items':[{'id':'a','kind':'post','user':{'id':'u-x','name':'X'},'cheers':{'fire':2}}]}");
  // Returns a copy, so each check sees the tallies as they are at that moment.
  auto tallies = [&] { return store->feed.items[0].cheers; };
  using T = std::vector<std::pair<std::string, uint64_t>>;
  auto cheer = [&](std::string_view id, std::string_view emoji) {
    clock->advance(1s);  // past the sound trigger's spacing
    store->cheer_feed_item(id, emoji);
  };
  cheer("a", "heart");
  EXPECT_EQ(tallies(), (T{{"fire", 2}, {"heart", 1}}));
  cheer("a", "heart");  // toggled off: the zero tally goes
  EXPECT_EQ(tallies(), (T{{"fire", 2}}));
  EXPECT_FALSE(store->feed.items[0].mine);
  cheer("a", "fire");
  // Choosing fire took its tally from 2 to 3; switching to congrats takes my part away again, back
  // to 2.
  cheer("a", "congrats");  // moves my reaction, counts nothing
  EXPECT_EQ(tallies(), (T{{"fire", 2}}));
  cheer("a", "congrats");  // never a toggle off
  EXPECT_EQ(store->feed.items[0].mine, std::optional<std::string>("congrats"));
  cheer("gone", "fire");  // not loaded: still sent
  // All six calls are sent, including the toggle off, the repeated congrats and the item that
  // isn't loaded.
  EXPECT_EQ(sent_of("feed:cheer").size(), 6u);
  EXPECT_EQ(sent_of("feed:cheer").back(), R"({"t":"feed:cheer","id":"gone","emoji":"fire"})");
  EXPECT_EQ(played, (std::vector<uint8_t>(6, 14)));
}

TEST_F(FeedTest, RoomStatus) {
  // Without a voice session there is no room to set a status for, so nothing is sent.
  store->set_channel_status("fora da sala");
  EXPECT_TRUE(link->sent.empty());
  store->voice_session = store::VoiceSession{.channel = "c/sala"};
  const std::string long_text(100, 'a');
  // The spaces around the text are trimmed and the 100 characters are cut to 80.
  store->set_channel_status("  " + long_text + " ");
  store->frames.rooms["c/sala"] = boost::json::object{{"status", std::string(80, 'a')}};
  // The text is cut before it is compared: 100 characters become the same 80 that the room already
  // shows. Comparing the uncut text would send the same status again.
  store->set_channel_status(long_text);  // the same status: nothing
  // Only spaces trims to nothing, which clears the status and is sent as null.
  store->set_channel_status("   ");
  EXPECT_EQ(link->sent, (std::vector<std::string>{
                            R"({"t":"room","channel":"c/sala","status":")" + std::string(80, 'a') + R"("})",
                            R"({"t":"room","channel":"c/sala","status":null})"}));
  store->frames.rooms["c/sala"] = boost::json::object{};
  store->set_channel_status("");  // absent equals empty
  EXPECT_EQ(link->sent.size(), 2u);
}

TEST_F(FeedTest, StillThereOncePerIdlePeriodAndOnlyWithCameraOrScreen) {
  // The result says whether the idle state flipped: true on going idle here, false for the second
  // 650, and true again on the return at 10.
  EXPECT_TRUE(store->apply_idle_time(650));
  EXPECT_TRUE(store->frames.notifications.empty());  // not in a room
  store->voice_session = store::VoiceSession{.channel = "c/sala"};
  EXPECT_FALSE(store->apply_idle_time(650));
  EXPECT_TRUE(store->frames.notifications.empty());  // microphone only
  store->voice_session->video = true;
  // The store was already idle before the camera came on, and the notice still goes out. It hangs
  // on its own once-per-period mark, not on the moment of going idle.
  store->apply_idle_time(650);
  store->apply_idle_time(700);
  ASSERT_EQ(store->frames.notifications.size(), 1u);
  EXPECT_EQ(store->frames.notifications[0].title, "Still there?");
  EXPECT_EQ(store->frames.notifications[0].body, "Your camera is still on in the room.");
  EXPECT_EQ(store->desktop_requests.back(), (DesktopRequest{2, ""}));
  store->apply_idle_time(400);  // still idle: no new period
  store->apply_idle_time(650);
  EXPECT_EQ(store->frames.notifications.size(), 1u);
  // Activity ends the period, so the next idle stretch may notify again.
  EXPECT_TRUE(store->apply_idle_time(10));
  // Camera and screen are now both on, and the text speaks of the screen.
  store->voice_session->screen = true;
  store->set_language(false);
  store->apply_idle_time(650);
  ASSERT_EQ(store->frames.notifications.size(), 2u);
  EXPECT_EQ(store->frames.notifications[1].body, "Sua tela segue sendo mostrada na sala.");
}

TEST_F(FeedTest, JoiningAFriendsRoom) {
  feed("{'t':'communities','communities':[{'id':'c','name':'C','joined':true,'channels':[{'id':'c/sala','name':'sala','kind':'voice'},{'id':'c/geral','name':'geral','kind':'text'}]}]}");
  // Community d is known only through this call and isn't joined, unlike c.
  feed("{'t':'home','calls':[{'room':'d/palco','cid':'d'}]}");
  link->sent.clear();
  store->join_friend_room("c/geral");  // a text channel: not a room
  store->join_friend_room("x/none");
  EXPECT_TRUE(sent_of("voice").empty());
  EXPECT_TRUE(sent_of("community:join").empty());
  store->join_friend_room("d/palco");
  EXPECT_EQ(store->pending_voice_room, std::optional<std::string>("d/palco"));
  EXPECT_EQ(sent_of("community:join").size(), 1u);
  store->join_friend_room("c/sala");
  EXPECT_EQ(store->place, (Place{place::Channel{"c", "c/sala"}}));
  EXPECT_EQ(store->voice_room(), std::optional<std::string>("c/sala"));
}

TEST(ListReaders, HostLabelsAndCreatives) {
  EXPECT_EQ(store::link_host_label(std::string("site.example"), std::string("https://x.y/z")),
            std::optional<std::string>("site.example"));
  // An empty label counts as missing, so the host is taken from the address.
  EXPECT_EQ(store::link_host_label(std::string(""), std::string("https://x.y/z")), std::optional<std::string>("x.y"));
  // Text without a scheme yields no host and is not shown as it stands.
  EXPECT_EQ(store::link_host_label(std::nullopt, std::string("no scheme")), std::nullopt);
  EXPECT_EQ(store::link_host_label(std::nullopt, std::nullopt), std::nullopt);
  records::AdCreative ad{"a1", "img", -5, 10, "T", "x", "buy"};
  // The negative width is written out unchanged, and the exact text also fixes the order of the
  // keys.
  EXPECT_EQ(json::to_compact(ad.to_json()),
            R"({"id":"a1","image":"img","w":-5,"h":10,"title":"T","text":"x","cta":"buy"})");
}

TEST_F(FeedTest, UpcomingEventsOfACommunity) {
  auto add = [&](std::string id, std::string community, int64_t start, int64_t ends, bool featured) {
    store::EventInfo e;
    e.id = id;
    e.community = community;
    e.start_at = start;
    e.ends_at = ends;
    e.featured = featured;
    store->known_events[id] = e;
  };
  // Ends at exactly the time asked about, 100, and counts as over: an event must end later than
  // that to be listed.
  add("ended-now", "c", 1, 100, true);
  add("late-featured", "c", 500, 900, true);
  add("early", "c", 200, 300, false);
  add("elsewhere", "d", 1, 900, false);
  std::vector<std::string> ids;
  for (const auto& e : store->community_upcoming_events("c", 100)) ids.push_back(e.id);
  // Featured events come first whatever their start, so the one starting at 500 precedes the one
  // at 200. The event of community d is left out.
  EXPECT_EQ(ids, (std::vector<std::string>{"late-featured", "early"}));
}

}  // namespace
}  // namespace zuna::test
