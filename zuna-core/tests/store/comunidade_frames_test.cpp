// The community frames: official sets, refusals and time-outs with their notices, the member,
// ban and invite lists with their paging, removal, leaving and acknowledging notices.
#include "zuna-core/tests/frames_fixture.hpp"

#include "zuna-core/src/store/helpers.hpp"
#include "zuna-core/src/texts/community.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

class CommunityFramesTest : public FramesTest {
 protected:
  void SetUp() override { build_ready(); }
  // Relays one joined community with a single text channel. Tests call it again when they need the
  // community back after a removal.
  void one_community() {
    feed("{'t':'communities','communities':[{'id':'c','name':'Clube','joined':true,"
         "'channels':[{'id':'c/geral','name':'geral','kind':'text'}]}]}");
  }
};

// An id that leaves the official list takes its channels' counters with it. The match is on
// "abc/", so abc/general and abc/x/y go, while abcd/general and the bare "abc" stay.
TEST_F(CommunityFramesTest, OfficialsPruneTheCountersOfDroppedIdsByTheirSlashPrefix) {
  feed("{'t':'officials','list':['abc','x'],'counts':{'abc':5}}");
  for (auto k : {"abc/general", "abc/x/y", "abcd/general", "abc"}) store->unread[k] = 1;
  store->mentions["abc/general"] = 2;
  store->frames.pings["abc/x/y"] = 1;
  // Drops requests queued earlier, so the single one checked at the end comes from the pruning.
  store->desktop_requests.clear();
  // The number 7 is no id and is skipped without spoiling the rest of the list.
  feed("{'t':'officials','list':['x',7],'counts':'no'}");
  EXPECT_EQ(*store->official_ids, (std::set<std::string>{"x"}));
  std::set<std::string> left;
  for (const auto& [k, n] : store->unread) left.insert(k);
  EXPECT_EQ(left, (std::set<std::string>{"abcd/general", "abc"}));
  EXPECT_TRUE(store->mentions.empty());
  EXPECT_TRUE(store->frames.pings.empty());
  // Counts that are not an object keep the old ones.
  EXPECT_EQ(store->official_counts, (std::map<std::string, uint64_t>{{"abc", 5}}));
  ASSERT_EQ(store->desktop_requests.size(), 1u);
  EXPECT_EQ(store->desktop_requests.back().kind, 1);
}

// A count that is negative, fractional or a string is stored as 0 rather than left out, so all
// four keys exist.
TEST_F(CommunityFramesTest, OfficialCountsReadOnlyNonNegativeIntegers) {
  store->apply_official_counts(boost::json::value(), boost::json::parse(R"({"a":-3,"b":2.5,"c":"4","d":9})"));
  EXPECT_FALSE(store->official_ids);  // absent until a list arrives
  EXPECT_EQ(store->official_counts, (std::map<std::string, uint64_t>{{"a", 0}, {"b", 0}, {"c", 0}, {"d", 9}}));
  // An empty array is a real list and makes official_ids present but empty, unlike the null above.
  // The null counts leave the four stored ones as they were.
  store->apply_official_counts(boost::json::array{}, boost::json::value());
  ASSERT_TRUE(store->official_ids);
  EXPECT_TRUE(store->official_ids->empty());
  EXPECT_EQ(store->official_counts.size(), 4u);
}

// The snapshot carries the same data under other field names. A community's official count then
// serves as its member count, and "builders", not being in the list, is not found.
TEST_F(CommunityFramesTest, TheSnapshotAppliesTheOfficialsAndTheirCountsFeedMemberCounts) {
  feed("{'t':'welcome','officials':['tavro'],'officialCounts':{'tavro':1200}}");
  ASSERT_TRUE(store->official_ids);
  EXPECT_EQ(*store->official_ids, (std::set<std::string>{"tavro"}));
  ASSERT_TRUE(store->community("tavro"));
  EXPECT_EQ(store->member_count(*store->community("tavro")), 1200);
  EXPECT_FALSE(store->community("builders"));
}

TEST_F(CommunityFramesTest, RulesAcceptedRecordsTheTimeOnTheRelayedCommunity) {
  one_community();
  feed("{'t':'community:rules-ok','id':'c','at':1700}");
  EXPECT_EQ(store->frames.communities.at(0).rulesAccepted, 1700);
  // A time that is not an integer is read as 0 and replaces the earlier 1700.
  feed("{'t':'community:rules-ok','id':'c','at':1.5}");
  EXPECT_EQ(store->frames.communities.at(0).rulesAccepted, 0);
}

// A refused message is taken back completely: its pending entry and local copy go, its text
// returns to the composer, and a notice gives the reason. Only the "slow" reason also sets a time
// before which the channel cannot be used.
TEST_F(CommunityFramesTest, RefusedMessagesComeBackToTheComposerWithTheReasonsNotice) {
  one_community();
  struct Case {
    std::string frame;
    std::string body;
    std::optional<std::chrono::seconds> slow;
  };
  // A missing or negative wait becomes 5 s, and a huge one is cut to 6 h, which is 21600 s.
  // 9300000000 s would not fit a signed 64-bit count of nanoseconds, and the larger value does not
  // even fit a signed 64-bit integer, so the limit has to apply before the wait is added to the
  // clock.
  const std::vector<Case> cases = {
      {"'reason':'rules'", "Accept the community rules to post.", {}},
      {"'reason':'slow'", "Easy, you can send again in 5 s.", 5s},
      {"'reason':'slow','retryAfter':12", "Easy, you can send again in 12 s.", 12s},
      {"'reason':'slow','retryAfter':-2", "Easy, you can send again in 5 s.", 5s},
      // A wait of any size is a sensible one, and a deadline after now.
      {"'reason':'slow','retryAfter':9300000000", "Easy, you can send again in 21600 s.", 6h},
      {"'reason':'slow','retryAfter':18446744000854585081", "Easy, you can send again in 21600 s.", 6h},
      {"'reason':'gate','gate':'account7'", texts::posting_restriction("account7", 60, texts::Lang::en), {}},
      {"'reason':'timeout','until':0", texts::write_again_at(texts::time_hm(0, texts::Lang::en), texts::Lang::en), {}},
  };
  for (const auto& c : cases) {
    store->notices = {};
    // A limit left by the case before would hold back the next send and break the check that other
    // reasons set none.
    store->slow_mode_until.clear();
    store->draft_restore.reset();
    played.clear();
    clock->advance(5s);  // the sound trigger's gap
    store->send_message("c/geral", "olá mundo", std::nullopt);
    // The refusal names the message by the id the store gave it, so the test sends a real message
    // first and uses its id as ref.
    const std::string id = store->messages.at("c/geral").back().id;
    feed("{'t':'msg:denied','channel':'c/geral','ref':'" + id + "'," + c.frame + "}");
    EXPECT_FALSE(store->pending.find(id)) << c.frame;
    EXPECT_TRUE(ids_of("c/geral").empty()) << c.frame;
    ASSERT_TRUE(store->draft_restore) << c.frame;
    EXPECT_EQ(*store->draft_restore, (std::pair<std::string, std::string>{"c/geral", "olá mundo"}));
    EXPECT_EQ(notice_titles(), std::vector<std::string>{"Message not sent"}) << c.frame;
    EXPECT_EQ(notice_bodies(), std::vector<std::string>{c.body}) << c.frame;
    EXPECT_EQ(played, std::vector<uint8_t>{17});
    if (c.slow) {
      EXPECT_EQ(store->slow_mode_until.at("c/geral"), clock->now() + *c.slow);
    } else {
      EXPECT_TRUE(store->slow_mode_until.empty()) << c.frame;
    }
  }
}

// The handler returns false for reasons it does not know, so that another module can take them,
// and must change nothing in that case: the message stays pending and no notice appears.
TEST_F(CommunityFramesTest, OtherRefusalReasonsAreLeftToTheNextModule) {
  one_community();
  store->send_message("c/geral", "oi", std::nullopt);
  const std::string id = store->messages.at("c/geral").back().id;
  // Called directly and not through feed(), because the return value is what is being tested.
  EXPECT_FALSE(store->on_community_frame("msg:denied",
                                         boost::json::parse(R"({"reason":"spam","channel":"c/geral","ref":")" + id + "\"}")));
  EXPECT_FALSE(store->on_community_frame("voice:denied", boost::json::parse(R"({"reason":"full"})")));
  EXPECT_TRUE(store->pending.find(id));
  EXPECT_EQ(ids_of("c/geral").size(), 1u);
  EXPECT_TRUE(store->notices.queue().empty());
  // A refusal whose echo is gone still shows the notice and keeps the earlier text to restore.
  store->draft_restore = std::pair<std::string, std::string>{"x", "antes"};
  feed("{'t':'msg:denied','reason':'rules','channel':'c/geral','ref':'gone'}");
  EXPECT_EQ(store->draft_restore->second, "antes");
  EXPECT_EQ(notice_titles(), std::vector<std::string>{"Message not sent"});
}

// The member list is requested again when the failed operation is "member" or starts with
// "member:". The shorter "membe" and a number do not count. The notice appears in every case.
TEST_F(CommunityFramesTest, OpFailedRefreshesTheMemberListOnlyForMemberOperations) {
  for (auto [op, refresh] : std::vector<std::pair<std::string, bool>>{
           {"'member'", true}, {"'member:role'", true}, {"'membe'", false}, {"7", false}}) {
    link->sent.clear();
    store->notices = {};
    // op is pasted in as raw JSON, with the quotes in the case itself, so 7 arrives as a number
    // and not as text.
    feed("{'t':'community:op-failed','id':'c','reason':'x','op':" + op + "}");
    EXPECT_EQ(sent_of("members:list").size(), refresh ? 1u : 0u) << op;
    EXPECT_EQ(notice_titles(), std::vector<std::string>{"Couldn't do that"});
  }
}

// A time-out for another room shows its notice but leaves the current call alone. Only the room in
// the session is left, even if the frame has no until.
TEST_F(CommunityFramesTest, VoiceTimeoutLeavesOnlyTheRoomItNames) {
  store->voice_session = store::VoiceSession{"c/sala"};
  feed("{'t':'voice:denied','reason':'timeout','channel':'c/outra','until':0}");
  EXPECT_TRUE(store->in_voice());
  EXPECT_EQ(notice_titles(), std::vector<std::string>{"Time out"});
  feed("{'t':'voice:denied','reason':'timeout','channel':'c/sala'}");
  EXPECT_FALSE(store->in_voice());
}

// A fraction or a string as until makes the whole frame ignored, with no notice and no sound. 0 is
// an integer and therefore valid.
TEST_F(CommunityFramesTest, CommunityTimeoutNeedsAnIntegerUntil) {
  one_community();
  feed("{'t':'community:timeout','id':'c','until':1.5}");
  feed("{'t':'community:timeout','id':'c','until':'9'}");
  EXPECT_TRUE(store->notices.queue().empty());
  EXPECT_TRUE(played.empty());
  feed("{'t':'community:timeout','id':'c','until':0}");
  EXPECT_EQ(notice_titles(), std::vector<std::string>{"Timed out in Clube"});
  EXPECT_EQ(notice_bodies(), std::vector<std::string>{texts::until_time(texts::time_hm(0, texts::Lang::en),
                                                                        texts::Lang::en)});
}

// A page is appended only if a further page was requested before it; otherwise it replaces the
// list.
TEST_F(CommunityFramesTest, MemberPagesAppendOnceAfterAFurtherPageRequest) {
  feed("{'t':'community:members','id':'c','list':[{'id':'a','name':'Alda'},{'id':'b','name':''}],"
       "'next':2,'total':9}");
  EXPECT_EQ(store->members_next.at("c"), 2u);
  EXPECT_EQ(store->members_total.at("c"), 9u);
  // Continues from the stored next value, so after is 2, and makes the following page an append.
  store->list_members_page("c", "");
  EXPECT_EQ(sent_of("members:list"), std::vector<std::string>{R"({"t":"members:list","id":"c","q":"","after":2})"});
  // The last page has neither next nor total: the list grows to 3, the next position is erased and
  // the total is read as 0.
  feed("{'t':'community:members','id':'c','list':[{'id':'d','name':'Dora','photo':'avatar:2'}]}");
  ASSERT_EQ(store->community_members.at("c").size(), 3u);
  EXPECT_EQ(store->community_members.at("c")[2].id, "d");
  EXPECT_FALSE(store->members_next.contains("c"));
  EXPECT_EQ(store->members_total.at("c"), 0u);
  // No page was requested this time, so the three members are replaced by one. A negative next
  // means there is no further page.
  feed("{'t':'community:members','id':'c','list':[{'id':'e','name':'Eva'}],'next':-1}");
  EXPECT_EQ(store->community_members.at("c").size(), 1u);
  EXPECT_FALSE(store->members_next.contains("c"));
  // Members never met elsewhere show with their names; an empty name adds nothing.
  EXPECT_EQ(store->user("d").name, "Dora");
  EXPECT_EQ(store->user("d").photo, std::optional<std::string>("avatar:2"));
  // The frame gave "b" an empty name, so the card keeps the placeholder instead of showing a
  // blank.
  EXPECT_EQ(store->user("b").name, "Someone");
}

TEST_F(CommunityFramesTest, BanAndInviteListsAndTheLastInvite) {
  feed("{'t':'community:bans','id':'c','list':[{'id':'x','name':'X','byName':'Mod','at':5,'reason':'spam',"
       "'timeoutUntil':7}]}");
  ASSERT_EQ(store->community_bans.at("c").size(), 1u);
  const auto& ban = store->community_bans.at("c")[0];
  EXPECT_EQ(ban.byName, "Mod");
  EXPECT_EQ(ban.at, 5);
  EXPECT_EQ(ban.reason, "spam");
  EXPECT_EQ(ban.timeoutUntil, 7);
  // A list that is not an array is read as empty and replaces the bans held before.
  feed("{'t':'community:bans','id':'c','list':{}}");
  EXPECT_TRUE(store->community_bans.at("c").empty());
  feed("{'t':'community:invites','id':'c','list':[{'code':'k1','uses':2},{'code':'k2','maxUses':5}]}");
  ASSERT_EQ(store->community_invites.at("c").size(), 2u);
  EXPECT_EQ(store->community_invites.at("c")[1].maxUses, 5);
  // Moves the clock, so the time stored with the invite must be the moment it arrived.
  clock->advance(3s);
  feed("{'t':'invite:created','id':'c','invite':{'code':'nova','expiresAt':99}}");
  ASSERT_TRUE(store->last_invite);
  EXPECT_EQ(store->last_invite->invite.code, "nova");
  EXPECT_EQ(store->last_invite->community, "c");
  EXPECT_EQ(store->last_invite->at, clock->now());
}

// The reason decides whether the user is told: "kicked" passes without notice or sound, "removed"
// shows both.
TEST_F(CommunityFramesTest, RemovalNoticesForBannedAndRemovedOnly) {
  one_community();
  feed("{'t':'community:remove','id':'c','reason':'kicked'}");
  EXPECT_TRUE(store->notices.queue().empty());
  EXPECT_TRUE(played.empty());
  // Relayed again, because the notice for the next removal needs the community's name.
  one_community();
  feed("{'t':'community:remove','id':'c','reason':'removed'}");
  // The title names the community although it is gone from the store afterwards, so the name has
  // to be read before the removal.
  EXPECT_EQ(notice_titles(), std::vector<std::string>{"You were removed from Clube."});
  EXPECT_EQ(notice_bodies(), std::vector<std::string>{"A new invite brings you back."});
  EXPECT_EQ(played, std::vector<uint8_t>{8});
  EXPECT_FALSE(store->community("c"));
}

// The return value says whether the request went out. Online, the frame is sent and the notice
// confirms leaving. Offline, nothing is sent, the result is false and an offline notice appears
// instead.
TEST_F(CommunityFramesTest, LeavingWithANoticeOnlyWhenItWasSent) {
  one_community();
  EXPECT_TRUE(store->leave_community_with_notice("c"));
  EXPECT_EQ(sent_of("community:leave"), std::vector<std::string>{R"({"t":"community:leave","id":"c"})"});
  EXPECT_EQ(notice_titles(), std::vector<std::string>{"You left Clube."});
  store->notices = {};
  link->sent.clear();
  store->on_gateway_closed();
  EXPECT_FALSE(store->leave_community_with_notice("c"));
  EXPECT_TRUE(link->sent.empty());
  EXPECT_EQ(notice_titles(), std::vector<std::string>{"Offline"});
  EXPECT_EQ(notice_bodies(), std::vector<std::string>{"This needs a connection. Try again once you are back online."});
}

// The notice is removed locally whether or not the server can be told. n2 is acknowledged offline:
// it disappears, and the count of sent acknowledgements stays at 1.
TEST_F(CommunityFramesTest, AckNoticeRemovesItEvenWhenNothingCouldBeSent) {
  feed("{'t':'notice','id':'n1','kind':'warn'}");
  feed("{'t':'notice','id':'n2','kind':'warn'}");
  store->ack_notice("n1");
  EXPECT_EQ(sent_of("notice.ack"), std::vector<std::string>{R"({"t":"notice.ack","id":"n1"})"});
  store->on_gateway_closed();
  store->ack_notice("n2");
  EXPECT_EQ(sent_of("notice.ack").size(), 1u);
  EXPECT_TRUE(store->frames.mod_notices.empty());
}

TEST_F(CommunityFramesTest, AChangedCommunityOrAJoinRefreshesALoadedMemberList) {
  one_community();
  // The search text is remembered with the list, so the later refresh asks for "ana" again and not
  // for all members.
  store->list_members("c", "ana");
  // Even an empty answer makes the list count as loaded, which is what a refresh depends on.
  feed("{'t':'community:members','id':'c','list':[]}");
  link->sent.clear();
  feed("{'t':'community','community':{'id':'c','name':'Clube','joined':true,'members':['u-me','z']}}");
  EXPECT_EQ(sent_of("members:list"), std::vector<std::string>{R"({"t":"members:list","id":"c","q":"ana"})"});
  link->sent.clear();
  feed("{'t':'community:joined','id':'c'}");
  EXPECT_EQ(sent_of("members:list").size(), 1u);
  link->sent.clear();
  // No member list was ever loaded for this community, so a join there requests nothing.
  feed("{'t':'community:joined','id':'other'}");
  EXPECT_TRUE(sent_of("members:list").empty());
}

}  // namespace
}  // namespace zuna::test
