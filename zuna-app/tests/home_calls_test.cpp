// The home page's call blocks on the demo store: the hero and FOR YOU dedupe, the call labels of
// rooms inside and outside my communities, the reason line, the FRIENDS NOW status and join
// rule, and the blocks placed on the page (FRIENDS NOW beside or inside the main column).
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "gui/src/window.hpp"
#include "zuna-app/src/pages/home_calls.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/feed.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
using demo::Demo;

// A due frame is drawn before the lookup, so a store update or a resize made just before is
// already in the bounds that are asked for.
bool has(Demo& d, const std::string& id) {
  d.window->draw_if_needed();
  return d.window->bounds(id).has_value();
}

// The community is fixed to "Fora" and the photo to "arara", so a test that sees those two in a
// label knows they came from the call record and not from a community of the store.
store::FeedRoom call(std::string room, std::string channel = "sala") {
  store::FeedRoom c;
  c.room = std::move(room);
  c.cid = "fora";
  c.community = "Fora";
  c.channel = std::move(channel);
  c.photo = "arara";
  c.n = 3;
  return c;
}

// A voice room of one of my demo communities.
std::string my_voice_room(const Store& s) {
  for (const auto& c : s.communities)
    for (const auto& cat : c.categories)
      for (const auto& ch : cat.channels)
        if (ch.voice && c.id != "tavro" && c.id != "builders") return ch.id;
  // Empty means the demo has no such room. The label test asserts against it before it
  // dereferences what find_channel gives back.
  return {};
}

TEST(HomeCalls, TheHeroAndTheCardsNeverRepeatARoom) {
  Demo d;
  using O = std::optional<std::string>;
  struct Case {
    const char* name;
    O recommended, friends, productive, current;
    pages::CallPicks want;
  };
  // Picks are taken in the order hero, friends, productive, and a room already picked is dropped
  // from the later ones: r1, r2, r2 gives r1 and r2 and leaves the third empty. A dropped pick is
  // not replaced: with r1 as my current room the hero stays empty and r2 is not moved up. The same
  // holds for "gone", which no call record names.
  const Case cases[] = {
      {"all three the same", "r1", "r1", "r1", {}, {"r1", {}, {}}},
      {"friends and productive the same", "r1", "r2", "r2", {}, {"r1", "r2", {}}},
      {"all different", "r1", "r2", "r3", {}, {"r1", "r2", "r3"}},
      {"my current room", "r1", "r2", "r3", "r1", {{}, "r2", "r3"}},
      {"a room missing from the calls", "gone", "r2", "gone", {}, {{}, "r2", {}}},
      {"no highlights", {}, {}, {}, {}, {}},
  };
  for (const auto& c : cases) {
    // One Demo serves every case, so each update writes all that the picks are read from. Without
    // the reset, the session set by "my current room" would still be there in the cases after it.
    d.update([&](Store& s) {
      s.feed.home_calls = {call("r1"), call("r2"), call("r3")};
      s.feed.highlights = {c.recommended, c.friends, c.productive};
      if (c.current)
        s.voice_session = store::VoiceSession{.channel = *c.current};
      else
        s.voice_session.reset();
    });
    EXPECT_EQ(pages::call_picks(d.store()), c.want) << c.name;
  }
}

TEST(HomeCalls, LabelsReasonsAndFriendStatus) {
  Demo d;
  const std::string mine = my_voice_room(d.store());
  ASSERT_FALSE(mine.empty());
  const auto* place = d.store().find_channel(mine)->first;
  const auto& ch = *d.store().find_channel(mine)->second;

  // No community of mine holds "fora/sala", so title, community and cover all come from the
  // record.
  const pages::CallLabels outside = pages::call_labels(d.store(), call("fora/sala", "Sala de fora"));
  EXPECT_EQ(outside, (pages::CallLabels{"Sala de fora", "Fora", "arara"})) << "the call record's own names";
  // For a room of mine the store's channel name is used, so the record's "ignored" must not
  // appear.
  const pages::CallLabels inside = pages::call_labels(d.store(), call(mine, "ignored"));
  EXPECT_EQ(inside.title, ch.name);
  EXPECT_EQ(inside.community, store::builders_display_name(place->id, place->name, false));
  EXPECT_FALSE(inside.cover.empty());

  auto c = call("r1");
  // "focus" gives the first label, "nothing-known" gives none, "screen" gives the second, and the
  // line is then full, so "work" is left out. If the unknown key took a place, the line would end
  // after "focus".
  c.reasons = {boost::json::object{{"k", "focus"}}, boost::json::object{{"k", "nothing-known"}},
               boost::json::object{{"k", "screen"}}, boost::json::object{{"k", "work"}}};
  EXPECT_EQ(pages::call_reason_line(d.store(), c), "Sessão de foco rolando · Tela compartilhada")
      << "two labelled reasons; an unknown one is skipped, not counted";

  // friend_status can name a room outside my communities only through a call record. This puts
  // "fora/sala" within its reach, while "x/y" stays unknown and falls back to "Online".
  d.update([&](Store& s) { s.feed.home_calls = {call("fora/sala", "Sala de fora")}; });
  struct Case {
    const char* name;
    std::optional<std::string> room;
    bool with_me;
    pages::FriendStatus want;
  };
  // The flag in the wanted status tells whether the friend's call can be joined. It is false when
  // the friend is already with me, even though the room is mine and has a name, so with_me is
  // decided before the room.
  const Case cases[] = {
      {"no room", std::nullopt, false, {"Online", false}},
      {"with me", mine, true, {"Na call com você", false}},
      {"a call outside my communities", "fora/sala", false, {"Em Sala de fora · Fora", true}},
      {"a room nobody knows", "x/y", false, {"Online", false}},
      {"a room of mine", mine, false, {"Em " + inside.title + " · " + inside.community, true}},
  };
  for (const auto& k : cases) {
    store::FeedFriend f;
    f.user.id = "p1";
    f.room = k.room;
    f.with_me = k.with_me;
    EXPECT_EQ(pages::friend_status(d.store(), f), k.want) << k.name;
  }
}

TEST(HomeCalls, TheBlocksJoinAndFriendsNowMovesOnNarrowWindows) {
  Demo d;
  const std::string mine = my_voice_room(d.store());
  d.update([&](Store& s) {
    // Three different rooms fill the three highlights, so none is dropped as a repeat: the first
    // becomes the hero, the other two become cards with "hl-" ids.
    s.feed.home_calls = {call("fora/sala", "Sala de fora"), call(mine), call("fora/estudo", "Estudo")};
    s.feed.highlights = {std::string("fora/sala"), mine, std::string("fora/estudo")};
    store::FeedFriend f;
    f.user.id = "p1";
    f.user.name = "Pietra";
    f.room = "fora/estudo";
    s.feed.home_friends = {f};
    s.place = place::Home{};
  });
  d.advance(1200ms);
  EXPECT_TRUE(has(d, "home-reco"));
  EXPECT_TRUE(d.shows_text("CALL RECOMENDADA"));
  EXPECT_TRUE(has(d, "hl-" + mine));
  EXPECT_TRUE(has(d, "hl-fora/estudo-chip"));
  EXPECT_TRUE(has(d, "hf-join-p1"));
  EXPECT_TRUE(d.shows_text("Em Estudo · Fora"));
  ASSERT_TRUE(has(d, "home-side"));
  // The left edges are compared with a margin of 100, so a small indent inside the main column
  // would not pass for a place beside it.
  EXPECT_GT(d.window->bounds_of("home-friends-now").origin.x, d.window->bounds_of("home-main").origin.x + 100)
      << "beside the main column on a wide window";
  EXPECT_FALSE(has(d, "home-communities")) << "a FOR YOU block hides Your communities";

  // Counted before the click, so that only the join sent by the click is measured.
  const size_t joins = d.sent_of("community:join");
  d.window->click("hl-fora/estudo-join");
  d.pump();
  EXPECT_EQ(d.store().pending_voice_room, std::optional<std::string>("fora/estudo"))
      << "a room outside my communities waits for the community join";
  EXPECT_EQ(d.sent_of("community:join"), joins + 1);

  // 1180 is the widest width that still has no side column.
  d.window->window().set_test_size({1180, 900}, 1);
  d.advance(300ms);
  EXPECT_FALSE(has(d, "home-side"));
  EXPECT_TRUE(has(d, "home-friends-now")) << "inside the main column on a narrow window";
}

}  // namespace
}  // namespace zuna
