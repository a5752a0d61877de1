// The community list rebuild, membership and navigation, the role and permission lookups, and
// the administration messages.
#include "zuna-core/src/store/posting.hpp"
#include "zuna-core/tests/frames_fixture.hpp"

#include <boost/json/parse.hpp>

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

// Lets JSON be written with single quotes: {'move':-1} becomes {"move":-1}. Every single quote is
// replaced, so the texts can't hold an apostrophe.
std::string q(std::string s) {
  for (auto& c : s)
    if (c == '\'') c = '"';
  return s;
}

// There is no SetUp here: each test builds its own store, since the offline one needs build()
// instead of build_ready().
class CommunityTest : public FramesTest {
 protected:
  // Each call replaces the whole raw list and triggers a rebuild; an empty string feeds an empty
  // list.
  void communities(std::string list) { feed("{'t':'communities','communities':[" + list + "]}"); }
  // Ids of the built list in its order, built-in communities included.
  std::vector<std::string> ids() const {
    std::vector<std::string> out;
    for (const auto& c : store->communities) out.push_back(c.id);
    return out;
  }
  // Pass only an id that is in the list, because the result is dereferenced. The tests fetch the
  // record again after a feed instead of keeping the reference across a rebuild.
  const store::Community& get(std::string_view id) const {
    const auto* c = store->community(id);
    EXPECT_TRUE(c) << id;
    return *c;
  }
};

TEST_F(CommunityTest, OfficialIdsDecideWhichBuiltInCommunitiesComeFirst) {
  build_ready();
  const std::string mine = "{'id':'m','name':'M','joined':true}";
  struct Case {
    std::optional<std::set<std::string>> official;
    std::vector<std::string> want;
  };
  // No value and an empty set differ: without a value both built-in communities show, an empty set
  // hides both, and {"tavro"} keeps that one and drops builders. The joined community m comes last
  // each time.
  for (const auto& c : std::vector<Case>{{std::nullopt, {"tavro", "builders", "m"}},
                                         {std::set<std::string>{}, {"m"}},
                                         {std::set<std::string>{"tavro"}, {"tavro", "m"}}}) {
    // Has to be set before the feed, since the rebuild that the feed triggers reads it.
    store->official_ids = c.official;
    communities(mine);
    EXPECT_EQ(ids(), c.want);
  }
}

TEST_F(CommunityTest, MembershipComesFromJoinedThenFromTheMemberList) {
  build_ready();
  // The empty set keeps the built-in communities out of ids().
  store->official_ids = std::set<std::string>{};
  // A joined value wins when present: c is left out although its members name u-me. Without one
  // the member list decides, so a is in and b is out.
  communities(
      "{'id':'a','name':'A','members':['u-me']},{'id':'b','name':'B','members':['x']},"
      "{'id':'c','name':'C','joined':false,'members':['u-me']},{'id':'d','name':'D','joined':true}");
  EXPECT_EQ(ids(), (std::vector<std::string>{"a", "d"}));
}

TEST_F(CommunityTest, BuildsTheRecordWithDefaultsDescriptionsAndCategories) {
  build_ready();
  // Community a leaves out nearly every optional field to show the defaults, while b sets them to
  // show that given values win.
  communities(
      "{'id':'a','name':'A','members':['u-me','x','y'],'channels':["
      "{'id':'a/t','name':'t','kind':'text','topic':'   '},"
      "{'id':'a/v','name':'v','kind':'voice','cat':'gone','limit':0},"
      "{'id':'a/s','name':'s','kind':'stage'},"
      "{'id':'a/V','name':'V','kind':'Voice','cat':'k','topic':'Oi','limit':5}],"
      "'categories':[{'id':'k','name':'Sala'},{'id':'empty','name':'Vazia'}]},"
      "{'id':'b','name':'B','joined':true,'tagline':'Rock','memberCount':9,'public':false,"
      "'accent':'pink','adult':true,'customRoles':[{'id':'r1','name':'R'}],"
      "'emojis':[{'id':'e1','name':'ok','file':'f'}],'iconFrame':{'x':0.2,'y':0.3,'z':2}}");
  const auto& a = get("a");
  EXPECT_TRUE(a.hosted);
  // No memberCount was given, so the three members are counted; b below keeps its given 9.
  EXPECT_EQ(a.memberCount, 3u);
  EXPECT_EQ(a.description, (store::TextPair{"Comunidade da Fanu.", "A Tavro Fanu community."}));
  EXPECT_EQ(a.accent, "lime");
  EXPECT_EQ(a.notify, "all");
  EXPECT_EQ(a.country, "BR");
  EXPECT_EQ(a.access, "open");
  EXPECT_TRUE(a.is_public && a.listed && a.ai && a.banner && a.google && a.membersInvite);
  EXPECT_FALSE(a.adult || a.joinMsg || a.rulesAccept);
  std::vector<std::string> cats;
  for (const auto& c : a.categories) cats.push_back(c.id);
  // a/t has no category and a/v names one that doesn't exist, so they land in the generated chat
  // and voice groups, placed before the community's own. A category without channels is kept.
  EXPECT_EQ(cats, (std::vector<std::string>{"chat", "voice", "k", "empty"}));
  EXPECT_EQ(a.categories[0].channels.size(), 1u);
  // A topic made only of spaces counts as none.
  EXPECT_FALSE(a.categories[0].channels[0].topic);
  const auto& v = a.categories[1].channels.at(0);
  EXPECT_TRUE(v.voice);
  // A limit of 0 means no limit, not a room for nobody.
  EXPECT_FALSE(v.user_limit);
  const auto& cap = a.categories[2].channels.at(0);
  EXPECT_FALSE(cap.voice);  // "Voice" is not "voice"
  // The limit is kept even though this channel is not a voice one.
  EXPECT_EQ(cap.user_limit, 5u);
  // The server sends one text, which fills both languages.
  EXPECT_EQ(cap.topic, (store::TextPair{"Oi", "Oi"}));
  EXPECT_EQ(a.category_labels.size(), 2u);
  // A channel of the unknown kind 'stage' is dropped, not turned into text.
  EXPECT_FALSE(a.find_channel("a/s"));

  const auto& b = get("b");
  EXPECT_EQ(b.description, (store::TextPair{"Rock", "Rock"}));
  EXPECT_EQ(b.memberCount, 9u);
  EXPECT_FALSE(b.is_public);
  EXPECT_TRUE(b.adult);
  EXPECT_EQ(b.accent, "pink");
  EXPECT_EQ(b.customRoles.size(), 1u);
  EXPECT_EQ(b.emojis.size(), 1u);
  EXPECT_FLOAT_EQ(b.iconFrame.x, 0.2f);
  EXPECT_FLOAT_EQ(b.iconFrame.z, 2.0f);
}

TEST_F(CommunityTest, RebuildKeepsThePlaceAndTheVoiceRoomConsistent) {
  build_ready();
  // The voice channel is listed first on purpose: falling back to a/t shows that a text channel is
  // preferred over the first one.
  const std::string a =
      "{'id':'a','name':'A','joined':true,'channels':[{'id':'a/v','name':'v','kind':'voice'},"
      "{'id':'a/t','name':'t','kind':'text'}]}";
  struct Case {
    std::string name;
    Place before;
    std::string list;
    Place after;
    bool in_room_after;
  };
  // a/~feed is not in the channel list, yet it stays a valid place. Losing the channel moves the
  // user within the community; losing the community leads home and ends the voice session. A user
  // already at home stays there and keeps the room.
  const std::vector<Case> cases{
      {"kept", place::Channel{"a", "a/t"}, a, place::Channel{"a", "a/t"}, true},
      {"feed", place::Channel{"a", "a/~feed"}, a, place::Channel{"a", "a/~feed"}, true},
      {"channel gone", place::Channel{"a", "a/old"}, a, place::Channel{"a", "a/t"}, true},
      {"community gone", place::Channel{"a", "a/t"}, "", place::Home{}, false},
      {"home untouched", place::Home{}, a, place::Home{}, true},
  };
  for (const auto& c : cases) {
    // Restores the full list first, because the "community gone" case leaves it empty for the next
    // one.
    communities(a);
    store->voice_session = store::VoiceSession{"a/v"};
    store->place = c.before;
    store->prefs.last_community = "a";
    // Cleared after the setup feed, so only sounds from the rebuild being checked are counted.
    played.clear();
    // The rebuild being checked: it has to repair the place and the session that were set by hand
    // above.
    communities(c.list);
    EXPECT_EQ(store->place, c.after) << c.name;
    EXPECT_EQ(store->voice_session.has_value(), c.in_room_after) << c.name;
    EXPECT_EQ(std::count(played.begin(), played.end(), 8), 0) << c.name;  // left quietly
    // The remembered community goes too, so that it no longer points to one that has left the
    // list.
    if (c.name == "community gone") { EXPECT_FALSE(store->prefs.last_community); }
  }
}

TEST_F(CommunityTest, EnterCommunityPicksRememberedFeedOrFirstChannel) {
  build_ready();
  // h has no landing field and opens on its feed; l has an empty one and opens on its first text
  // channel, passing over the voice channel listed before it.
  communities(
      "{'id':'h','name':'H','joined':true,'channels':[{'id':'h/v','name':'v','kind':'voice'},"
      "{'id':'h/t','name':'t','kind':'text'}]},"
      "{'id':'l','name':'L','joined':true,'landing':'','channels':[{'id':'l/v','name':'v','kind':'voice'},"
      "{'id':'l/t','name':'t','kind':'text'}]}");
  struct Case {
    std::string id;
    std::optional<std::string> remembered;
    std::string want;
  };
  // A remembered channel counts only if it still exists: h/gone falls back to the feed, while h/v
  // is taken although it is a voice channel. For tavro even a remembered feed gives way to
  // announcements.
  for (const auto& c : std::vector<Case>{{"h", std::nullopt, "h/~feed"},
                                         {"h", "h/gone", "h/~feed"},
                                         {"h", "h/v", "h/v"},
                                         {"h", "h/~feed", "h/~feed"},
                                         {"l", std::nullopt, "l/t"},
                                         {"tavro", std::nullopt, "tavro/announcements"},
                                         {"tavro", "tavro/~feed", "tavro/announcements"}}) {
    // An entry left by an earlier case would count as remembered in this one.
    store->prefs.last_channel.clear();
    if (c.remembered) store->prefs.last_channel[c.id] = *c.remembered;
    store->enter_community(c.id);
    EXPECT_EQ(store->place, Place(place::Channel{c.id, c.want})) << c.id << " " << c.remembered.value_or("-");
  }
  // An unknown id must leave the user where the last case put them.
  const Place before = store->place;
  store->enter_community("nope");
  EXPECT_EQ(store->place, before);
}

TEST_F(CommunityTest, JoinMessagesAndInviteCodes) {
  build_ready();
  // Spaces are trimmed and the link is cut down to its code: the part after /c/ and before the
  // question mark, AbC-1_x.
  store->join_invite("  https://fanu.example/c/AbC-1_x?ref=z  ");
  // Text that is not a link goes out as typed, inner space included.
  store->join_invite("abc def");
  store->join_invite_link();  // no preview: nothing
  // Set by hand to show that a call without a preview returns before it touches the join state.
  store->frames.join_failed = true;
  store->join_invite_link();
  EXPECT_TRUE(store->frames.join_failed);
  store->invite_preview = InvitePreview{"K9", "Título"};
  // With a preview the code K9 is sent, the preview is used up, the old failure is cleared and the
  // join is marked as coming from a link.
  store->join_invite_link();
  EXPECT_FALSE(store->invite_preview);
  EXPECT_FALSE(store->frames.join_failed);
  EXPECT_TRUE(store->frames.join_from_link);
  // Five calls, three messages: the two without a preview sent nothing.
  EXPECT_EQ(sent_of("community:join"),
            (std::vector<std::string>{R"({"t":"community:join","invite":"AbC-1_x"})",
                                      R"({"t":"community:join","invite":"abc def"})",
                                      R"({"t":"community:join","invite":"K9"})"}));
}

TEST_F(CommunityTest, CreationSendsTrimmedFieldsAndNoPhotoWithAnImage) {
  build_ready();
  // With an image path the photo field goes out empty, even though "orbit" was passed; the second
  // call has no image and sends "orbit".
  store->create_community("  Nova ", " linha ", "orbit", true, "/tmp/capa.png");
  store->create_community("B", "", "orbit", false, std::nullopt);
  EXPECT_TRUE(store->frames.creating);
  // Checked after the second call, which brings no image, so no cover may be left waiting.
  EXPECT_EQ(store->frames.cover_waiting, std::nullopt);
  EXPECT_EQ(sent_of("community:create"),
            (std::vector<std::string>{
                R"({"t":"community:create","lang":"en","community":{"name":"Nova","tagline":"linha","photo":"","public":true}})",
                R"({"t":"community:create","lang":"en","community":{"name":"B","tagline":"","photo":"orbit","public":false}})"}));
}

// The question needs an active account and no joined community. Each refused attempt must leave
// the one question unspent, or the later valid call would send nothing.
TEST_F(CommunityTest, PendingInviteIsAskedOnceForAnActiveAccountWithoutCommunities) {
  build_ready();
  store->ask_pending_invite();  // no account
  records::Account acc;
  // An account that exists but is still in another state is refused as well.
  acc.state = "setup";
  store->account.account = acc;
  store->ask_pending_invite();
  store->account.account->state = "active";
  communities("{'id':'a','name':'A','joined':true}");
  store->ask_pending_invite();  // already in a community
  EXPECT_TRUE(sent_of("invite:pending").empty());
  // The built-in communities are still listed after this feed, but they don't count as joined, so
  // the question may now go out.
  communities("");
  store->ask_pending_invite();
  // The second call in a row adds no message.
  store->ask_pending_invite();
  EXPECT_EQ(sent_of("invite:pending"), (std::vector<std::string>{R"({"t":"invite:pending"})"}));
}

TEST_F(CommunityTest, MemberFrameEditsTheRawRecordAndRebuilds) {
  build_ready();
  communities("{'id':'a','name':'A','joined':true,'members':['u1','u2'],'memberCount':2}");
  // The directory holds its own copy of the records, so the frame has to change both lists.
  store->frames.directory = store->frames.communities;
  std::vector<std::string> changed;
  // Replaces the hook to record which community ids it is called with.
  store->hooks.apply_member_change = [&](Store&, std::string_view id) { changed.emplace_back(id); };
  // The count in the frame wins over counting: one member is left in the list, but memberCount
  // becomes 12.
  feed("{'t':'community:member','id':'a','user':'u1','joined':false,'count':12}");
  EXPECT_EQ(get("a").members, (std::vector<std::string>{"u2"}));
  EXPECT_EQ(get("a").memberCount, 12u);
  EXPECT_EQ(store->frames.directory[0].members, (std::vector<std::string>{"u2"}));
  // Without a joined field the user is added, and a negative count is ignored, so 12 stays.
  feed("{'t':'community:member','id':'a','user':'u3','memberCount':-3}");
  EXPECT_EQ(get("a").members, (std::vector<std::string>{"u2", "u3"}));
  EXPECT_EQ(get("a").memberCount, 12u);
  feed("{'t':'community:member','id':'a'}");  // no user: nothing
  // Two calls for three frames: the one without a user stops before the hook.
  EXPECT_EQ(changed, (std::vector<std::string>{"a", "a"}));
}

TEST_F(CommunityTest, MarkCommunityReadMarksEachChatAndQueuesTheBadge) {
  build_ready();
  // No chat of c is known yet, so there is nothing to mark and no request is queued.
  store->mark_community_read("c");
  EXPECT_TRUE(store->desktop_requests.empty());
  records::Msg m;
  m.id = "m1";
  m.at = 5000;
  // c/a has a message to take the time from; c/b is known only through a mention; cd/x belongs to
  // another community whose id also begins with c.
  store->messages["c/a"] = {m};
  store->unread["c/a"] = 2;
  store->mentions["c/b"] = 1;
  store->unread["cd/x"] = 4;
  store->mark_community_read("c");
  // The mark is the time of the last message, 5000. Without messages, as in c/b, the current wall
  // time is used instead.
  EXPECT_EQ(store->read_marks.at("c/a"), 5000);
  EXPECT_EQ(store->read_marks.at("c/b"), clock->wall_ms());
  EXPECT_FALSE(store->unread.contains("c/a"));
  EXPECT_FALSE(store->mentions.contains("c/b"));
  EXPECT_TRUE(store->unread.contains("cd/x"));
  // Two chats were marked, but a single request is queued for both.
  ASSERT_EQ(store->desktop_requests.size(), 1u);
  EXPECT_EQ(store->desktop_requests.back().kind, 1);
}

TEST_F(CommunityTest, OpenAfterJoinNoticesEntersAndTakesOnlyItsOwnPendingRoom) {
  build_ready();
  store->official_ids = std::set<std::string>{};
  // The landing value names no channel here, and entering ends in the text channel a/t.
  const std::string a =
      "{'id':'a','name':'A','joined':true,'tagline':'Rock','landing':'x',"
      "'channels':[{'id':'a/t','name':'t','kind':'text'},{'id':'a/v','name':'v','kind':'voice'}]}";
  communities(a + ",{'id':'b','name':'B','joined':true,'channels':[{'id':'b/v','name':'v','kind':'voice'}]}");
  // The waiting room belongs to b, so joining a must drop it without entering the room.
  store->pending_voice_room = "b/v";
  played.clear();
  feed("{'t':'community:joined','id':'a'}");
  EXPECT_EQ(store->place, Place(place::Channel{"a", "a/t"}));
  EXPECT_FALSE(store->voice_session);
  EXPECT_FALSE(store->pending_voice_room);
  EXPECT_EQ(notice_titles(), (std::vector<std::string>{"You joined A"}));
  EXPECT_EQ(notice_bodies(), (std::vector<std::string>{"Rock"}));
  EXPECT_EQ(played, (std::vector<uint8_t>{7}));
  EXPECT_EQ(store->desktop_requests.back(), (DesktopRequest{0, "a"}));

  // Now the waiting room belongs to the community being opened: the place becomes that voice
  // channel and a session starts there.
  store->pending_voice_room = "a/v";
  // A created community is opened the same way as a joined one.
  feed("{'t':'community:created','id':'a'}");
  EXPECT_EQ(store->place, Place(place::Channel{"a", "a/v"}));
  // Stops the test here if there is no session, because the next line reads it.
  ASSERT_TRUE(store->voice_session);
  EXPECT_EQ(store->voice_session->channel, "a/v");

  feed("{'t':'community:joined','id':'later'}");  // not listed yet: kept for later
  EXPECT_TRUE(store->frames.open_after_join);
}

TEST_F(CommunityTest, PermissionsFollowLevelsAndCustomRoles) {
  build_ready();
  // The sets overlap on purpose: the mod m also holds r2, k lists its roles in the reverse of the
  // community's order, and 'Mod' has a capital letter.
  communities(
      "{'id':'h','name':'H','joined':true,'owner':'own','roles':{'m':'mod','a':'admin','a2':'admin',"
      "'cap':'Mod'},'customRoles':[{'id':'r1','name':'Kick','color':'','perms':['kick']},"
      "{'id':'r2','name':'Ev','color':'pink','perms':['events']}],"
      "'memberRoles':{'k':['r2','r1'],'k2':['r1'],'m':['r2']}}");
  const auto& h = get("h");
  const auto& off = get("tavro");
  // Level names are case sensitive: 'Mod' is not a level, so cap stays a plain member.
  EXPECT_EQ(h.role_of("cap"), store::RoleLevel::member);
  EXPECT_EQ(h.role_of("own"), store::RoleLevel::owner);
  struct Case {
    std::string user, perm;
    bool want;
  };
  // The owner passes for any name, even one that is no permission. A mod gains nothing from custom
  // roles: m holds r2, which grants events, and is still refused. A plain member adds up their
  // roles: k gets events from r2 and kick from r1.
  for (const auto& c : std::vector<Case>{{"own", "events", true},
                                         {"own", "channels", true},
                                         {"own", "anything", true},
                                         {"m", "kick", true},
                                         {"m", "messages", true},
                                         {"m", "events", false},
                                         {"m", "channels", false},
                                         {"k", "events", true},
                                         {"k", "kick", true},
                                         {"x", "kick", false}})
    EXPECT_EQ(h.has_permission(c.user, c.perm), c.want) << c.user << " " << c.perm;
  // A copy, since the listed record is const. Being owner of a built-in community does not bring
  // the events permission.
  store::Community owned = off;
  owned.owner = "own";
  EXPECT_FALSE(owned.has_permission("own", "events"));

  // The permission alone is not enough, the target must also rank lower: admin against admin
  // fails, admin against mod passes, and nobody may act on themselves.
  EXPECT_FALSE(h.can_manage("a", "a2", "kick"));
  EXPECT_TRUE(h.can_manage("a", "m", "kick"));
  EXPECT_FALSE(h.can_manage("a", "a", "kick"));
  // Custom roles count as rank too: k may not act on k2, who also holds one, but may act on x, who
  // has none. A mod is out of reach for k.
  EXPECT_FALSE(h.can_manage("k", "k2", "kick"));
  EXPECT_TRUE(h.can_manage("k", "x", "kick"));
  EXPECT_FALSE(h.can_manage("k", "m", "kick"));

  const auto roles = h.member_roles("k");
  ASSERT_EQ(roles.size(), 2u);
  // The result follows the community's role order, r1 then r2, not the order stored for the
  // member.
  EXPECT_EQ(roles[0].id, "r1");
  // r1 comes first but has an empty colour, so the pink of r2 is used. k2 holds only r1 and gets
  // no colour.
  EXPECT_EQ(h.member_color("k"), store::accent_color("pink"));
  EXPECT_FALSE(h.member_color("k2"));
}

TEST_F(CommunityTest, FirstChannelImageRefTimeoutsAndRooms) {
  build_ready();
  communities(
      "{'id':'v','name':'V','joined':true,'channels':[{'id':'v/1','name':'1','kind':'voice'},"
      "{'id':'v/2','name':'2','kind':'voice'}],'timeouts':{'u-me':2000}},"
      "{'id':'w','name':'W','joined':true,'categories':[{'id':'k1','name':'a'},{'id':'k2','name':'b'}],"
      "'channels':[{'id':'w/v','name':'v','kind':'voice','cat':'k1'},{'id':'w/t','name':'t','kind':'text','cat':'k2'}]}");
  // Only voice channels here, so the first of them is returned rather than nothing.
  EXPECT_EQ(get("v").first_channel()->id, "v/1");
  // Text wins across categories: w/t is in the second one, behind the voice channel of the first.
  EXPECT_EQ(get("w").first_channel()->id, "w/t");

  // A copy, so that each case can change the icon and the hosted flag without touching the store.
  store::Community c = get("w");
  const std::string hex(32, 'a');
  struct Case {
    std::string icon;
    bool hosted;
    bool own;  // the icon itself, else the cover art
  };
  // A hosted community may use its own icon only in an accepted form; otherwise the cover art
  // stands in. A file reference needs all 32 hex digits, so the one cut to 31 is refused. A
  // community that is not hosted uses its icon as it is.
  for (const auto& k : std::vector<Case>{{"char:18", true, false},
                                         {"char:30", true, true},
                                         {"char:33", true, false},
                                         {"char:0", true, false},
                                         {"file:" + hex, true, true},
                                         {"file:" + hex.substr(1), true, false},
                                         {"lineup-wall", true, false},
                                         {"lineup-wall", false, true}}) {
    c.icon = k.icon;
    c.hosted = k.hosted;
    EXPECT_EQ(store::community_image_ref(c), k.own ? k.icon : c.cover_art) << k.icon;
  }

  // The clock stands exactly on the end of the time-out: it no longer holds, but its time is still
  // returned.
  clock->set_wall(std::chrono::system_clock::time_point(std::chrono::milliseconds(2000)));
  EXPECT_EQ(store->timeout_until("v"), (std::pair<bool, std::optional<int64_t>>{false, 2000}));
  EXPECT_EQ(store->timeout_until("nope").first, false);

  // Sorted by at, then by id: c comes first with 2, and a goes before b because both have 5.
  store->frames.voice["v/1"] = {{"b", {.at = 5}}, {"a", {.at = 5}}, {"c", {.at = 2}}};
  std::vector<std::string> order;
  for (const auto& [id, flags] : store->room_participants("v/1")) order.push_back(id);
  EXPECT_EQ(order, (std::vector<std::string>{"c", "a", "b"}));

  store->purchases.locked_rooms = {"v/1"};
  // A locked room counts as locked only while purchases are on.
  EXPECT_FALSE(store->is_room_locked("v/1"));
  store->purchases.on = true;
  EXPECT_TRUE(store->is_room_locked("v/1"));
}

// Posting is closed by a time-out in the chat's community (the key up to its first "/") and by a
// purchase lock of that community, never by another community's state.
TEST_F(CommunityTest, MayPostFollowsTimeoutAndPurchaseLock) {
  build_ready();
  communities(
      "{'id':'v','name':'V','joined':true,'channels':[{'id':'v/1','name':'1','kind':'text'}],'timeouts':{'u-me':2000}},"
      "{'id':'w','name':'W','joined':true,'channels':[{'id':'w/t','name':'t','kind':'text'}]}");
  // One millisecond before the time-out of v ends.
  clock->set_wall(std::chrono::system_clock::time_point(std::chrono::milliseconds(1999)));
  EXPECT_FALSE(store::may_post(*store, "v/1"));
  // A key without a slash is taken whole as the community id, so "v" is blocked too.
  EXPECT_FALSE(store::may_post(*store, "v"));
  EXPECT_TRUE(store::may_post(*store, "w/t"));
  // An unknown community has neither a time-out nor a lock, so it blocks nothing.
  EXPECT_TRUE(store::may_post(*store, "nowhere/x"));
  // The end itself is already outside the time-out.
  clock->set_wall(std::chrono::system_clock::time_point(std::chrono::milliseconds(2000)));
  EXPECT_TRUE(store::may_post(*store, "v/1"));

  // The lock names the community here, not a single room, and still closes its chat w/t.
  store->purchases.locked_rooms = {"w"};
  EXPECT_TRUE(store::may_post(*store, "w/t"));  // the lock counts only while purchases are on
  store->purchases.on = true;
  EXPECT_FALSE(store::may_post(*store, "w/t"));
  EXPECT_TRUE(store::may_post(*store, "v/1"));
}

TEST_F(CommunityTest, AdministrationMessages) {
  build_ready();
  const auto patch = [](std::string s) { return boost::json::parse(q(s)); };
  struct Case {
    std::function<void(Store&)> act;
    std::vector<std::string> want;
  };
  // All cases share one store. A ban refreshes both the member and the ban list, a kick only the
  // members, an unban neither. A role or channel patch is spread into the message itself, and one
  // that is no object, like [1], adds nothing; a community patch stays nested under "patch".
  const std::vector<Case> cases{
      {[](Store& s) { s.ban_member("c", "u"); },
       {R"({"t":"member:ban","id":"c","user":"u"})", R"({"t":"members:list","id":"c","q":""})",
        R"({"t":"bans:list","id":"c"})"}},
      {[](Store& s) { s.kick_member("c", "u"); },
       {R"({"t":"member:kick","id":"c","user":"u"})", R"({"t":"members:list","id":"c","q":""})"}},
      {[](Store& s) { s.unban_member("c", "u"); }, {R"({"t":"member:unban","id":"c","user":"u"})"}},
      {[](Store& s) { s.create_role("c", "  Mods ", ""); },
       {R"({"t":"role:create","id":"c","name":"Mods","color":"","perms":[]})"}},
      {[](Store& s) { s.delete_role("c", "r"); }, {R"({"t":"role:delete","id":"c","role":"r"})"}},
      {[&](Store& s) { s.update_role("c", "r", patch("{'move':-1}")); },
       {R"({"t":"role:update","id":"c","role":"r","move":-1})"}},
      {[&](Store& s) { s.update_role("c", "r", patch("[1]")); },
       {R"({"t":"role:update","id":"c","role":"r"})"}},
      {[](Store& s) { s.delete_emoji("c", "e"); }, {R"({"t":"emoji:delete","id":"c","emoji":"e"})"}},
      {[](Store& s) { s.rename_emoji("c", "e", "n"); },
       {R"({"t":"emoji:rename","id":"c","emoji":"e","name":"n"})"}},
      {[](Store& s) { s.list_invites("c"); }, {R"({"t":"invite:list","id":"c"})"}},
      {[](Store& s) { s.create_invite("c", 0, 0); },
       {R"({"t":"invite:create","id":"c","expires":0,"maxUses":0})"}},
      {[](Store& s) { s.revoke_invite("c", "k"); }, {R"({"t":"invite:revoke","id":"c","code":"k"})"}},
      {[](Store& s) { s.list_members_page("c", "a"); }, {}},
      {[](Store& s) {
         // The next page needs a stored position: without it, as in the case before, nothing is
         // sent; with 40 the request continues after 40.
         s.members_next["c"] = 40;
         s.list_members_page("c", "a");
       },
       {R"({"t":"members:list","id":"c","q":"a","after":40})"}},
      {[](Store& s) { s.delete_channel("c", "c/x"); },
       {R"({"t":"channel:delete","id":"c","channel":"c/x"})"}},
      {[&](Store& s) { s.update_channel("c", "c/x", patch("{'category':null}")); },
       {R"({"t":"channel:update","id":"c","channel":"c/x","category":null})"}},
      {[](Store& s) { s.update_category("c", "k", "🔥"); },
       {R"({"t":"category:update","id":"c","category":"k","emoji":"🔥"})"}},
      {[&](Store& s) { s.update_community("c", patch("{'name':'N'}")); },
       {R"({"t":"community:update","id":"c","patch":{"name":"N"}})"}},
      {[](Store& s) { s.search_directory(); }, {R"({"t":"directory"})"}},
      {[](Store& s) { s.leave_community("c"); }, {R"({"t":"community:leave","id":"c"})"}},
      {[](Store& s) { s.accept_rules("c"); }, {R"({"t":"community:rules-accept","id":"c"})"}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // Each case must be compared with its own messages only.
    link->sent.clear();
    cases[i].act(*store);
    EXPECT_EQ(link->sent, cases[i].want) << "case " << i;
  }
  // Left on by the paging case, since no case after it clears it. A new search then turns it off,
  // so its results replace the shown list instead of being added to it.
  EXPECT_TRUE(store->members_append);
  store->list_members("c", "z");
  EXPECT_FALSE(store->members_append);
  // The search text is remembered for each community.
  EXPECT_EQ(store->member_queries.at("c"), "z");
}

TEST_F(CommunityTest, BanOfflinePlaysTheSoundAndSendsNothing) {
  // Written before the store is built; build() is then used in place of build_ready(), so the ban
  // is tried without a ready connection.
  dir.write("me.json", kMeJson);
  build();
  store->ban_member("c", "u");
  EXPECT_TRUE(link->sent.empty());
  EXPECT_EQ(played, (std::vector<uint8_t>{8}));
}

TEST_F(CommunityTest, FramingIsClampedStoredAndSent) {
  build_ready();
  communities("{'id':'a','name':'A','joined':true}");
  // Each value is beyond its range: x goes from -0.3 up to 0, y from 1.7 down to 1 and z from 9
  // down to 4.
  store->set_community_framing("a", true, json::Framing{-0.3f, 1.7f, 9.0f}, true);
  // No server frame is fed in between, so the record changes at once, without waiting for a reply.
  EXPECT_FLOAT_EQ(get("a").iconFrame.x, 0.0f);
  EXPECT_FLOAT_EQ(get("a").iconFrame.y, 1.0f);
  EXPECT_FLOAT_EQ(get("a").iconFrame.z, 4.0f);
  // The message carries the clamped values, so the server gets the same framing that is kept
  // locally.
  EXPECT_EQ(sent_of("community:update"),
            (std::vector<std::string>{R"({"t":"community:update","id":"a","patch":{"iconFrame":{"x":0.0,"y":1.0,"z":4.0}}})"}));
}

}  // namespace
}  // namespace zuna::test
