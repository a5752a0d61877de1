/*
 * Fills a store by hand and checks the lists the interface derives from it: conversations,
 * friends, projects, events, rooms, channel labels and reactions. Most tests put people in
 * presence and rows in the friend list or communities, call one list function on the store, and
 * compare both members and order. Many rows are there to be left out, such as a state or role with
 * a capital letter, the user's own id, or an entry of the wrong shape. Since expected orders
 * depend on the order of insertion, reordering the setup can change the results.
 */
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "zuna-app/src/ui/lists.hpp"
#include "zuna-app/src/ui/options.hpp"
#include "zuna-base/src/json/text.hpp"
#include "zuna-core/src/store/builtin.hpp"

namespace zuna {
namespace {

struct Lists : test::CoreFixture {
  void SetUp() override {
    start();
    // The user's own id is fixed as "me" so tests can check where it is left out, and the
    // communities are emptied so that just those a test adds can appear.
    update([](Store& s) {
      s.me = Me{.id = "me", .name = "Eu"};
      s.communities.clear();
    });
  }
  // No name and an empty name are different inputs: without one the entry has no user card, while
  // "" gives a card whose name is blank.
  static store::FriendEntry fr(std::string id, std::string state, std::optional<std::string> name = {}) {
    store::FriendEntry f{std::move(id), std::move(state), std::nullopt};
    if (name) {
      f.user = records::FriendUser{};
      // Read from f.id because the parameter was moved into the entry above and no longer holds
      // the id.
      f.user->id = f.id;
      f.user->name = *name;
    }
    return f;
  }
  void online(std::string id, std::string name, std::string building = "") {
    records::LiveUser u;
    // Copied, not moved, since the id is needed again below as the presence key.
    u.id = id;
    u.name = std::move(name);
    u.building = std::move(building);
    store().frames.presence[id] = std::move(u);
  }
  void message(std::string peer, int64_t at) {
    records::Msg m;
    // The id comes from the time alone, so two messages at the same time would share one.
    m.id = "m" + std::to_string(at);
    m.author = peer;
    m.at = at;
    store().messages[store().dm_channel_id(peer)].push_back(m);
  }
  std::vector<std::string> ids(const std::vector<social::ConversationEntry>& v) {
    std::vector<std::string> out;
    for (const auto& e : v) out.push_back(e.person);
    return out;
  }
};

// Candidates start with the people who have messages, newest first (90 before 50), then friends in
// list order. The entries sort the friends without messages by name instead, ignoring case, so
// "ana" passes "Bruno".
TEST_F(Lists, ConversationListCandidatesSearchAndOrder) {
  online("joao", "João");
  online("ana", "ana");
  online("bruno", "Bruno");
  online("carla", "Carla");
  message("carla", 50);
  message("joao", 90);
  store().unread[store().dm_channel_id("joao")] = 2;
  store().mentions[store().dm_channel_id("joao")] = 5;
  store().frames.friends = {fr("joao", "accepted"), fr("bruno", "accepted"), fr("ana", "accepted"),
                            fr("me", "accepted"), fr("dora", "Accepted")};

  auto c = social::conversation_candidates(store());
  EXPECT_EQ(c, (std::vector<std::string>{"joao", "carla", "bruno", "ana"}));  // listed once, never me

  // A blank search keeps everyone.
  auto all = social::conversation_entries(c, store(), social::search_key("   "));
  EXPECT_EQ(ids(all), (std::vector<std::string>{"joao", "carla", "ana", "bruno"}));
  // With 2 unread and 5 mentions the counter is 5, so the two are not added up to 7.
  EXPECT_EQ(all[0].counter, 5u);
  ASSERT_TRUE(all[0].last);
  EXPECT_EQ(all[0].last->at, 90);
  EXPECT_FALSE(all[2].last);

  // Neither accents, case nor outer spaces matter: both searches find "João".
  EXPECT_EQ(ids(social::conversation_entries(c, store(), social::search_key(" joao "))),
            std::vector<std::string>{"joao"});
  EXPECT_EQ(ids(social::conversation_entries(c, store(), social::search_key("JOÃO"))),
            std::vector<std::string>{"joao"});
}

// Each list reads the friend state exactly, so "Accepted" does not make b an online friend, though
// b still counts as building because that list looks at presence alone. x is accepted but absent
// from presence.
TEST_F(Lists, FriendsRequestsAndBuilders) {
  online("a", "Ana", "  ");
  online("b", "Bia", "um app");
  online("me", "Eu", "algo");
  records::LiveUser coder;
  coder.id = "c";
  coder.name = "Caio";
  // An activity without any building text is enough to be listed, whereas a's text of two spaces
  // is not.
  coder.activity = records::CodeActivity{.app = "code"};
  store().frames.presence["c"] = coder;
  store().frames.friends = {fr("a", "accepted"), fr("x", "accepted"), fr("b", "Accepted"),
                            fr("i1", "incoming", ""), fr("i2", "incoming", "Íris"),
                            fr("o1", "outgoing", "Otto")};
  auto on = social::online_friends(store().frames.friends, store());
  ASSERT_EQ(on.size(), 1u);
  EXPECT_EQ(on[0].id, "a");
  auto in = social::incoming_requests(store().frames.friends, store());
  ASSERT_EQ(in.size(), 2u);
  EXPECT_EQ(in[0].second, store().user("i1").name);  // the fallback name of an unknown person
  EXPECT_EQ(in[1].second, "Íris");
  auto out = social::outgoing_requests(store().frames.friends, store());
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].second, "Otto");
  auto b = social::building_now(store().frames.presence, "me");
  EXPECT_EQ(b, (std::vector<std::pair<std::string, std::string>>{{"b", "Bia"}, {"c", "Caio"}}));
}

TEST_F(Lists, ProjectCandidatesAndSidebarMembers) {
  online("on", "Nome ao vivo");
  // "off" is neither online nor a known card: its card has only the fallback name.
  auto with_photo = fr("on", "accepted", "Registro");
  with_photo.user->photo = "moon";
  store().frames.friends = {with_photo, fr("off", "accepted", "Registro off"), fr("in", "accepted")};
  // The second argument holds ids already in the project, which drops "in". For "on" the live name
  // wins over the one in the friend entry; "off" has no live card, so the entry's name replaces
  // the fallback.
  auto c = projetos::friend_candidates(store().frames.friends, {"in"}, store());
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].second.name, "Nome ao vivo");
  EXPECT_EQ(c[1].second.name, "Registro off");

  std::vector<std::string> members;
  for (int i = 0; i < 40; ++i) members.push_back("m" + std::to_string(i));
  members.insert(members.begin(), "me");
  // Ten members are online: m0, m4, m8 and so on to m36.
  for (int i = 0; i < 40; i += 4) online("m" + std::to_string(i), "M" + std::to_string(i));
  auto cards = sidebar::online_member_cards(members, store());
  // The list stops at four cards and follows member order, so m12 and later are cut. The user's
  // own card is first although presence has no record of it.
  ASSERT_EQ(cards.size(), 4u);
  EXPECT_EQ(cards[0].id, "me");
  EXPECT_EQ(cards[1].id, "m0");
  EXPECT_EQ(cards[3].id, "m8");
}

TEST_F(Lists, UpcomingEventsOfCommunitiesToDiscover) {
  // A null ev leaves the community without an event. The text is parsed and dereferenced at once,
  // so it must be valid JSON.
  auto relay = [](std::string id, std::optional<bool> joined, const char* ev) {
    records::RelayCommunity c;
    c.id = std::move(id);
    c.joined = joined;
    if (ev) c.nextEvent = *json::parse(ev);
    return c;
  };
  // The store already has this community, and that outweighs the directory row that says it is not
  // joined.
  store::Community mine;
  mine.id = "joined-here";
  store().communities = {mine};
  store().frames.directory = {
      relay("joined-here", false, R"({"id":"e0","going":3})"),
      relay("flagged", true, R"({"id":"e1"})"),
      relay("no-event", std::nullopt, nullptr),
      relay("bad", std::nullopt, R"("amanhã")"),
      relay("ok", std::nullopt, R"({"id":"e2","going":11,"me":false})"),
      relay("ok2", false, R"({"id":"e3","going":1})"),
  };
  // This record replaces what the directory says about e2: going becomes 12 instead of 11 and me
  // becomes true. e3 has no such record and keeps its count of 1.
  store::EventInfo known;
  known.id = "e2";
  known.going = 12;
  known.me = true;
  store().known_events["e2"] = known;  // the latest answer to an RSVP
  auto ev = explorar::upcoming_events(store());
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].first, "ok");
  EXPECT_EQ(ev[0].second.going, 12u);
  EXPECT_TRUE(ev[0].second.me);
  EXPECT_EQ(ev[1].first, "ok2");
  EXPECT_EQ(ev[1].second.going, 1u);
}

TEST_F(Lists, EventRoomsInTheStoresLanguage) {
  store::Community c;
  c.id = "c1";
  store::Category cat;
  cat.channels = {store::official_channel("v1", "Sala", "voice", std::nullopt, std::nullopt),
                  store::official_channel("t1", "geral", "text", std::nullopt, std::nullopt)};
  c.categories = {cat};
  update([](Store& s) { s.set_language(true); });
  // The text channel is left out, and a name with no translation stays as it is.
  EXPECT_EQ(eventos::channel_label(store(), c), (std::vector<std::pair<std::string, std::string>>{{"v1", "Sala"}}));
}

// The name pair comes first, then the built-in official name, then the channel's own name.
TEST_F(Lists, ChannelLabelsTakeTheNamePairFirst) {
  struct Case {
    std::string id, name;
    std::optional<store::TextPair> names;
    bool english;
    std::string label;
  } cases[] = {
      {"x/a", "sala", store::TextPair{"palco", "stage"}, true, "stage"},
      {"x/a", "sala", store::TextPair{"palco", "stage"}, false, "palco"},
      {"tavro/lobby", "lobby", store::TextPair{"recepção", "front desk"}, true, "front desk"},
      {"tavro/lobby", "lobby", std::nullopt, false, "saguão"},
      {"x/b", "geral", std::nullopt, true, "geral"},
  };
  for (const Case& c : cases) {
    store::Channel ch;
    ch.id = c.id;
    ch.name = c.name;
    ch.names = c.names;
    // Two functions produce this label, and both must give the same text for each row.
    EXPECT_EQ(ui::channel_label(ch, c.english), c.label) << c.id;
    EXPECT_EQ(Store::channel_name(ch, c.english), c.label) << c.id;
  }
  // The built-in channels carry their pair.
  EXPECT_EQ(store::official_channel("builders/foco", "foco", "voice", std::nullopt, std::nullopt).names,
            (std::optional<store::TextPair>{{"foco", "focus"}}));
  // A text channel's option carries a hash before the label, and the label still goes through the
  // name pair, so "geral" becomes "#general".
  store::Channel text;
  text.id = "x/g";
  text.name = "geral";
  text.names = store::TextPair{"geral", "general"};
  store::Community c;
  store::Category cat;
  cat.channels = {text};
  c.categories = {cat};
  EXPECT_EQ(ui::text_channel_options(true, c), (std::vector<ui::Option>{{"x/g", "#general"}}));
}

// A community that is not hosted is dropped, while a hosted one without voice rooms stays with an
// empty list. Text channels are filtered out.
TEST_F(Lists, ProjectRoomPickerListsCommunitiesWithAMemberList) {
  auto community = [](std::string id, bool hosted, std::vector<store::Channel> channels) {
    store::Community c;
    c.id = id;
    c.name = "N" + id;
    c.hosted = hosted;
    // With no channels the community gets no category at all, instead of an empty one.
    if (!channels.empty()) {
      store::Category cat;
      cat.channels = std::move(channels);
      c.categories = {cat};
    }
    return c;
  };
  store::Channel room;
  room.id = "a/sala";
  room.name = "sala";
  room.voice = true;
  store::Channel text;
  text.id = "a/geral";
  text.name = "geral";
  update([&](Store& s) {
    s.communities = {community("tavro", false, {}), community("a", true, {text, room}),
                     community("b", true, {text})};
  });
  EXPECT_EQ(projetos::community_room_options(store()),
            (std::vector<projetos::CommunityRooms>{{"a", "Na", {{"a/sala", "sala"}}}, {"b", "Nb", {}}}));
}

// A reaction is shown when its sender is in the given list and it was aimed at nobody in
// particular, so two of the four remain.
TEST_F(Lists, RoomReactionsAndEffectsOfTheRoomsPeople) {
  online("ana", "Ana");
  update([](Store& s) {
    s.log_reaction("ana", "🔥", std::nullopt);
    s.log_reaction("ana", "👋", std::nullopt, std::string("bia"));  // to one person
    s.log_reaction("zé", "🎉", std::nullopt);                       // not in the room
    s.log_reaction("bia", "😂", std::nullopt);
    store::QuickReactionBurst b;
    b.user = "ana";
    b.count = 3;
    s.live.room_bursts = {b};
    b.user = "zé";
    // b was copied into the list above, so changing its user here leaves the first burst with ana.
    s.live.room_bursts.push_back(b);
  });
  const auto reactions = voice::room_reactions(store(), {"ana", "bia"});
  ASSERT_EQ(reactions.size(), 2u);
  EXPECT_EQ(reactions[0].emoji, "🔥");
  EXPECT_EQ(reactions[0].sender.name, "Ana");
  EXPECT_EQ(reactions[1].emoji, "😂");
  // The sequence numbers rise in the order the reactions were logged, also across the ones left
  // out.
  EXPECT_LT(reactions[0].seq, reactions[1].seq);
  const auto effects = voice::room_effect_entries(store(), {"ana"});
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_EQ(effects[0].effect.count, 3);
  EXPECT_EQ(effects[0].sender.name, "Ana");
}

// Anything other than an array gives an empty result, and so does a missing value. Inside an
// array, items that are not strings are skipped: "a", 3, "b" gives two texts.
TEST(JsonArrayTexts, OnlyTheStringsOfAnArray) {
  struct Case {
    const char* json;
    std::vector<std::string> out;
  } cases[] = {{R"({"a":"b"})", {}}, {R"("x")", {}}, {"null", {}}, {R"(["a",3,"b"])", {"a", "b"}}};
  for (const Case& c : cases) EXPECT_EQ(ui::json_array_texts(*json::parse(c.json)), c.out) << c.json;
  EXPECT_TRUE(ui::json_array_texts(std::nullopt).empty());
}

// The role must be exactly "owner", so "Owner" is left out, while visibility does not matter and
// is passed on. The order of the list is kept.
TEST_F(Lists, OwnedProjectsAreTheOwnerRowsOfTheMineList) {
  EXPECT_TRUE(perfil::owned_projects(store()).empty());  // no list yet
  auto row = [](std::string id, std::string role, std::string visibility) {
    store::ProjectSummary p;
    p.id = id;
    p.name = "Projeto " + id;
    p.role = std::move(role);
    p.visibility = std::move(visibility);
    return p;
  };
  store().project_lists["mine"] = {row("b", "owner", "private"), row("a", "member", "public"),
                                   row("c", "Owner", "public"), row("d", "owner", "public")};
  // z has the right role but sits in another list, so it must not show up.
  store().project_lists["ranked"] = {row("z", "owner", "public")};
  EXPECT_EQ(perfil::owned_projects(store()),
            (std::vector<perfil::OwnedProject>{{"b", "Projeto b", "private"}, {"d", "Projeto d", "public"}}));
}
}  // namespace
}  // namespace zuna
