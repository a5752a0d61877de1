// The home page on the demo store: its layout numbers, the photo of the day, the live-room
// tables, the best room, the "new" figure, the recent messages, the feed request and the side
// column, plus the hover clock and the feed sentences the page draws.
#include <gtest/gtest.h>

#include "gui/src/window.hpp"
#include "zuna-app/src/pages/activity_feed.hpp"
#include "zuna-app/src/pages/home_model.hpp"
#include "zuna-app/src/pages/hover.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
using demo::Demo;

// An element that the latest frame did not draw has no bounds, so false here means "not on the
// page". Drawing first keeps an old frame from answering.
bool has(Demo& d, const std::string& id) {
  d.window->draw_if_needed();
  return d.window->bounds(id).has_value();
}

// The voice rooms of the demo's second community.
std::vector<std::string> voice_rooms(const Store& s) {
  // The second community is taken with at(1), which throws if the demo has fewer than two.
  std::vector<std::string> out;
  for (const auto& cat : s.communities.at(1).categories)
    for (const auto& ch : cat.channels)
      if (ch.voice) out.push_back(ch.id);
  return out;
}

// People are added to those already in the room, and the room is created if it is missing. A test
// that needs exact numbers therefore clears the voice table first.
void in_room(Store& s, const std::string& room, std::initializer_list<const char*> people) {
  for (const char* p : people) s.frames.voice[room][p] = {};
}

TEST(HomeLayout, WidthsGiveTheColumnsAndTheSideColumn) {
  struct Case {
    float w;
    float main, pad;
    uint32_t cols;
    bool wide;
  };
  // In these rows the main column is the window less 85, but not under 320: 1400 gives 1315, while
  // 300 would give 215 and is raised to 320. The side column needs more than 1180. At 1181 it
  // takes its space and leaves 2 columns, and one pixel less gives 3 columns without it.
  const Case cases[] = {
      {1400, 1315, 98, 2, true},
      {1181, 1096, 40, 2, true},
      {1180, 1095, 40, 3, false},
      {300, 320, 32, 1, false},
  };
  for (const auto& c : cases) {
    const auto m = pages::home_metrics(c.w);
    EXPECT_FLOAT_EQ(m.main, c.main) << c.w;
    EXPECT_NEAR(m.pad, c.pad, 0.01f) << c.w;
    EXPECT_EQ(m.cols, c.cols) << c.w;
    EXPECT_EQ(m.wide, c.wide) << c.w;
  }
  // Days 1 and 9 share a photo and day 8 has another, as a list that starts again after eight days
  // gives.
  EXPECT_EQ(pages::photo_of_day(1), "lineup-wall");
  EXPECT_EQ(pages::photo_of_day(8), "earth-sp-night");
  EXPECT_EQ(pages::photo_of_day(9), "lineup-wall");
}

TEST(HomeRooms, TheListMergesBothTablesAndLeavesDirectCallsOut) {
  Demo d;
  d.update([](Store& s) {
    // The demo fills these tables with rooms of its own, which would otherwise show up in the
    // exact list compared below.
    s.frames.voice.clear();
    s.frames.voice_counts.clear();
    in_room(s, "c/a", {"u1", "u2"});
    in_room(s, "call:x", {"u1", "u2", "u3", "u4"});
    // "c/a" is in both tables, and its 2 participants win over the count of 9. "c/b" comes from
    // the counts alone, and "c/z" is left out for its zero. "call:x" is dropped from the
    // participants, but "call:y" stays, as the count table is not tested for calls. Sorted by
    // size, that leaves 5, 3, 2.
    s.frames.voice_counts = {{"c/a", 9}, {"c/b", 3}, {"c/z", 0}, {"call:y", 5}};
  });
  const auto list = pages::room_list(d.store());
  const std::vector<std::pair<std::string, uint64_t>> want{{"call:y", 5}, {"c/b", 3}, {"c/a", 2}};
  EXPECT_EQ(list, want) << "the participant count wins; only the count table is taken without the call test";
}

TEST(HomeRooms, TheBestRoomHasMostFriendsThenMostPeopleAndNeverMyRoom) {
  Demo d;
  const auto rooms = voice_rooms(d.store());
  ASSERT_GE(rooms.size(), 2u);
  const std::string a = rooms[0], b = rooms[1];
  d.update([&](Store& s) {
    s.frames.voice.clear();
    s.frames.voice_counts.clear();
    // "f3" is only an incoming request, so it must not count as a friend.
    s.frames.friends = {{"f1", "accepted", {}}, {"f2", "accepted", {}}, {"f3", "incoming", {}}};
    in_room(s, a, {"f1", "x1", "x2"});
    in_room(s, b, {"f1", "f2", "x3"});
    // Two friends and four people would beat room b, which has two friends and three people. It
    // still loses, because a room outside my communities is not a candidate.
    in_room(s, "elsewhere/voice", {"f1", "f2", "f3", "x9"});
  });
  const auto friends = pages::friend_set(d.store());
  EXPECT_EQ(pages::best_room(d.store(), pages::room_list(d.store()), friends), b) << "two friends beat one";
  // Now both rooms have one friend, f1. Room a holds f1, x1, x2 and x4, room b only f1 and x3, so
  // the number of people decides.
  d.update([&](Store& s) { s.frames.voice[b].erase("f2"); in_room(s, a, {"x4"}); });
  EXPECT_EQ(pages::best_room(d.store(), pages::room_list(d.store()), friends), a) << "equal friends: more people";
  d.update([&](Store& s) { s.voice_session = store::VoiceSession{.channel = a}; });
  EXPECT_EQ(pages::best_room(d.store(), pages::room_list(d.store()), friends), b) << "my own room is never offered";
  d.update([&](Store& s) {
    // This leaves people in my own room and in "elsewhere/voice", and neither can be offered.
    s.frames.voice.erase(b);
    s.place = place::Home{};
  });
  d.advance(1200ms);
  EXPECT_TRUE(has(d, "home-call")) << "only my room has people: the empty view";
  EXPECT_FALSE(has(d, "home-join"));
}

TEST(HomeToday, TheNewFigureSumsCommunityChannelsIn64Bits) {
  Demo d;
  d.update([](Store& s) {
    // Only the two community channels count, 5 + 3 = 8. The direct messages and the call add
    // nothing.
    s.unread = {{"c/a", 5}, {"c/b", 3}, {"dm:x", 7}, {"call:y", 2}};
    s.frames.more.clear();
  });
  auto f = pages::new_figure(d.store());
  EXPECT_EQ(f.total, 8u);
  EXPECT_FALSE(f.capped);
  // A channel listed in "more" has unread messages beyond its number, so the sum is only a lower
  // bound and is marked as capped.
  d.update([](Store& s) { s.frames.more.insert("c/b"); });
  EXPECT_TRUE(pages::new_figure(d.store()).capped);
  d.update([](Store& s) { s.unread = {{"c/a", UINT32_MAX}, {"c/b", UINT32_MAX}}; });
  // Twice 4294967295 is 8589934590. A 32-bit sum would come out as 4294967294.
  EXPECT_EQ(pages::new_figure(d.store()).total, 2ull * UINT32_MAX) << "no 32-bit wrap";
}

TEST(HomeFeed, AShownAgeChangesAtItsNextUnitAndFarTimesStopAtTheEnds) {
  constexpr int64_t kMin = 60'000, kNow = 1'700'000'000'000;
  struct Case {
    // "changes" is the first moment at which the shown age reads differently, and INT64_MAX stands
    // for never.
    int64_t at, changes;
  } cases[] = {
      {kNow - 10'000, kNow + 50'000},              // "now" until a minute old
      {kNow - 5 * kMin - 1, kNow + kMin - 1},      // minutes
      {kNow - 3 * 60 * kMin, kNow + 60 * kMin},    // hours
      {INT64_MAX, INT64_MAX},                      // the server's far future: never
      {INT64_MIN, INT64_MAX},                      // and its far past
  };
  // An item 10 s old turns one minute old in 50 s. At 5 minutes and 1 ms the next minute is 59999
  // ms away, and at exactly 3 hours the next hour is a full hour away. For the two extreme times a
  // plain subtraction or addition could overflow a signed 64-bit value, so they must end at the
  // limit.
  for (const auto& c : cases) EXPECT_EQ(pages::short_ago_changes_at(c.at, kNow), c.changes) << c.at;
}

TEST(HomeRecent, CutoffPerChannelThreeEachSevenInAllOwnSkipped) {
  Demo d;
  const auto& c = d.store().communities.at(1);
  std::vector<std::string> text_channels;
  for (const auto& cat : c.categories)
    for (const auto& ch : cat.channels)
      if (!ch.voice) text_channels.push_back(ch.id);
  ASSERT_GE(text_channels.size(), 3u);
  // Ages are counted back from the store's own clock, and the same instant is passed to
  // recent_list, so no time passes between building the messages and listing them.
  const int64_t now = d.store().clock().wall_ms();
  const std::string me = d.store().my_id();
  d.update([&](Store& s) {
    s.messages.clear();
    // Without read marks each channel falls back to the 24-hour cutoff, which is what separates
    // "old" at 25 hours from "new" at 23.
    s.read_marks.clear();
    auto add = [&](const std::string& ch, const std::string& id, const std::string& author, int64_t age_ms) {
      records::Msg m;
      m.id = id;
      m.author = author;
      m.text = "oi";
      m.at = now - age_ms;
      s.messages[ch].push_back(m);
    };
    add(text_channels[0], "old", "u1", 25 * 3'600'000LL);
    add(text_channels[0], "new", "u1", 23 * 3'600'000LL);
    // A higher i is newer: b0 is 10 minutes old and b4 is 6, so the three newest are b2, b3 and
    // b4.
    for (int i = 0; i < 5; ++i) add(text_channels[1], "b" + std::to_string(i), "u2", 60'000 * (10 - i));
    // At one second old this is the newest in its channel, so only the rule about my own messages
    // can keep it out.
    add(text_channels[1], "mine", me, 1'000);
    for (int i = 0; i < 4; ++i) add(text_channels[2], "c" + std::to_string(i), "u3", 30'000 * (10 - i));
    add("dm:x", "dm", "u4", 1'000);
  });
  const auto list = pages::recent_list(d.store(), now);
  // One message from the first channel and three from each of the other two make the seven.
  ASSERT_EQ(list.size(), 7u);
  std::set<std::string> ids;
  for (const auto& r : list) ids.insert(r.msg.id);
  EXPECT_FALSE(ids.contains("old")) << "older than 24 h on a never-read channel";
  EXPECT_FALSE(ids.contains("mine"));
  EXPECT_FALSE(ids.contains("b0")) << "three newest per channel";
  EXPECT_TRUE(ids.contains("b4"));
  for (size_t i = 1; i < list.size(); ++i) EXPECT_GE(list[i - 1].msg.at, list[i].msg.at);
}

TEST(HomePage, AsksForTheFeedOnceAndShowsTheSideColumnOnlyWhenWide) {
  Demo d;
  d.update([](Store& s) {
    s.account.session_state = account::SessionState::signed_in;
    s.account.account_value = boost::json::object{{"id", s.my_id()}};
    s.account.account = records::Account{};
    records::LiveUser u;
    u.id = "b1";
    u.name = "Bruna";
    // The presence entry with a "building" text is what the side column shows as "builder-b1".
    u.building = "um sintetizador";
    s.frames.presence["b1"] = u;
    s.place = place::Home{};
  });
  // Taken before the clock moves. The two advances that follow give the page a second chance to
  // ask, and the count may still grow by only one.
  const size_t before = d.sent_of("feed:get");
  d.advance(1200ms);
  d.advance(500ms);
  EXPECT_EQ(d.sent_of("feed:get"), before + 1);
  EXPECT_TRUE(has(d, "home"));
  EXPECT_TRUE(has(d, "home-side"));
  EXPECT_TRUE(has(d, "builder-b1"));
  d.window->window().set_test_size({1180, 900}, 1);
  d.advance(300ms);
  EXPECT_FALSE(has(d, "home-side")) << "no side column at 1180 px";
  EXPECT_EQ(d.sent_of("feed:get"), before + 1) << "not asked again";
}

TEST(HoverClock, ProgressRisesAndFallsFromTheLastChange) {
  Demo d;
  // Hover state is reached through free functions and not through the Demo, and these tests share
  // the key "k", so each one starts by clearing it.
  pages::reset_hover();
  EXPECT_FALSE(pages::hover_progress("k", 300).animating);
  EXPECT_EQ(pages::hover_progress("k", 300).value, 0.f);
  // The hover functions are given no clock, so the test's advances count only if the current app
  // is the Demo's.
  ASSERT_EQ(gui::App::current(), &d.app);
  pages::set_hover("k", true);
  d.app.advance_clock(100ms);
  // If a repeated state restarted the clock, the value read next would be back at 0 and not part
  // of the way up.
  pages::set_hover("k", true);  // the same state keeps its time
  const float mid = pages::hover_progress("k", 300).value;
  EXPECT_GT(mid, 0.f);
  EXPECT_LT(mid, 1.f);
  // 100 + 300 ms is past the duration of 300, so the value must stop at exactly 1 and not
  // overshoot.
  d.app.advance_clock(300ms);
  EXPECT_EQ(pages::hover_progress("k", 300).value, 1.f);
  EXPECT_FALSE(pages::hover_progress("k", 300).animating);
  pages::set_hover("k", false);
  EXPECT_EQ(pages::hover_progress("k", 300).value, 1.f) << "a leave starts from the top";
  d.app.advance_clock(300ms);
  EXPECT_EQ(pages::hover_progress("k", 300).value, 0.f);
}

// A change of hover eases on from the value the last one had reached, for each duration the
// key is read with: no jump when the pointer leaves a card still growing (or comes back).
TEST(HoverClock, AChangeEasesOnFromWhereTheLastOneHadGot) {
  Demo d;
  pages::reset_hover();
  pages::set_hover("k", true);
  pages::set_hover("k", false);  // left at once
  EXPECT_EQ(pages::hover_progress("k", 300).value, 0.f) << "left before it grew";
  EXPECT_FALSE(pages::hover_progress("k", 300).animating) << "nothing to ease";
  d.app.advance_clock(50ms);
  EXPECT_EQ(pages::hover_progress("k", 300).value, 0.f);

  // Toggled part-way (out, in, out), read at two durations: each value goes on from where it was.
  pages::set_hover("k", true);
  bool hovered = true;
  // Three toggles from "in" end at "out", so the value heads for 0 after the loop. Each step is
  // shorter than 300 ms, which keeps both durations in mid-movement at every change.
  for (gui::Duration step : {gui::Duration(80ms), gui::Duration(40ms), gui::Duration(150ms)}) {
    d.app.advance_clock(step);
    // Both values are read at the very instant of the change, so the reads after it have to match
    // them. One key serves the two durations, and each must go on from its own value.
    const float at300 = pages::hover_progress("k", 300).value, at900 = pages::hover_progress("k", 900).value;
    ASSERT_GT(at300, 0.f);
    ASSERT_LT(at300, 1.f);
    hovered = !hovered;
    pages::set_hover("k", hovered);
    EXPECT_FLOAT_EQ(pages::hover_progress("k", 300).value, at300);
    EXPECT_FLOAT_EQ(pages::hover_progress("k", 900).value, at900);
    EXPECT_TRUE(pages::hover_progress("k", 300).animating);
  }
  d.app.advance_clock(300ms);
  EXPECT_EQ(pages::hover_progress("k", 300).value, 0.f) << "settled where the last change heads";
  EXPECT_FALSE(pages::hover_progress("k", 300).animating);
  EXPECT_GT(pages::hover_progress("k", 900).value, 0.f);
  // 300 + 600 ms since the last change completes the longer duration, which was still on its way
  // down at 300.
  d.app.advance_clock(600ms);
  EXPECT_EQ(pages::hover_progress("k", 900).value, 0.f);
}

// A pointer going back and forth over a card's edge: the value neither jumps nor drifts.
TEST(HoverClock, ManyChangesKeepTheValueWhereItWas) {
  Demo d;
  pages::reset_hover();
  pages::set_hover("k", true);
  d.app.advance_clock(100ms);
  const float was = pages::hover_progress("k", 1200).value;
  // The odd number of rounds ends on "out", so the value is still to fall, but as no time has
  // passed it must not have moved at all.
  for (int i = 0; i < 41; ++i) pages::set_hover("k", i % 2 == 1);  // out and in at one instant
  EXPECT_EQ(pages::hover_progress("k", 1200).value, was);
  EXPECT_TRUE(pages::hover_progress("k", 1200).animating);
  float last = pages::hover_progress("k", 1200).value;
  // The first round repeats the "out" left by the loop above and changes nothing. From then on
  // each round turns the state over.
  for (int i = 0; i < 60; ++i) {  // out and in a millisecond apart
    d.app.advance_clock(1ms);
    pages::set_hover("k", i % 2 == 1);
    const float now = pages::hover_progress("k", 1200).value;
    EXPECT_NEAR(now, last, 0.02f) << "change " << i;
    last = now;
  }
}

// A pointer wiggling on a card for minutes: the key keeps a few changes, every change still
// eases on from where each duration had got (no jump when old changes are dropped), and once
// the pointer rests the key settles exactly and keeps nothing.
TEST(HoverClock, AWigglingPointerKeepsAFewChangesAndNeverJumps) {
  Demo d;
  pages::reset_hover();
  const uint32_t durations[] = {300, 1200};
  bool hovered = false;
  size_t most = 0;
  for (int i = 0; i < 1500; ++i) {  // about two and a half minutes, steps of 40 to 160 ms
    // The remainder runs from 0 to 120, so steps average about 100 ms and 1500 of them take about
    // 150 s. No step reaches 300 ms, so the pointer never rests long enough for either duration to
    // finish.
    d.app.advance_clock(std::chrono::milliseconds(40 + (i * 37) % 121));
    float before[2];
    for (int k = 0; k < 2; ++k) before[k] = pages::hover_progress("k", durations[k]).value;
    hovered = !hovered;
    pages::set_hover("k", hovered);
    for (int k = 0; k < 2; ++k)
      ASSERT_NEAR(pages::hover_progress("k", durations[k]).value, before[k], 1e-5f) << "change " << i << " at " << durations[k];
    // The peak is kept, not the last size, so a history that grew and was trimmed again later
    // would still be noticed.
    most = std::max(most, pages::hover_history("k"));
  }
  EXPECT_LE(most, 8u);
  EXPECT_GT(pages::hover_progress("k", 1200).value, 0.f);
  EXPECT_LT(pages::hover_progress("k", 1200).value, 1.f);
  // 1200 is the longer duration read, so both are at rest now. After 1500 toggles from false the
  // pointer is out, and the value to reach is 0.
  d.app.advance_clock(1200ms);
  EXPECT_EQ(pages::hover_progress("k", 300).value, hovered ? 1.f : 0.f);
  EXPECT_EQ(pages::hover_progress("k", 1200).value, hovered ? 1.f : 0.f);
  EXPECT_EQ(pages::hover_history("k"), 0u) << "settled for every duration read";

  // A change after the last one finished for every duration read drops those before it.
  pages::set_hover("k", !hovered);
  d.app.advance_clock(100ms);
  pages::set_hover("k", hovered);
  EXPECT_EQ(pages::hover_history("k"), 2u) << "the first still eases at 1200 ms";
  // 1300 ms is longer than both durations, so the two changes above have nothing left to ease and
  // the next one is kept alone.
  d.app.advance_clock(1300ms);
  pages::set_hover("k", !hovered);
  EXPECT_EQ(pages::hover_history("k"), 1u);
}

TEST(ActivityFeedCard, SentencesPerKind) {
  // The data is any JSON value, not just an object, so that a case can pass a malformed one.
  auto item = [](std::string kind, boost::json::value data) {
    store::FeedActivity a;
    a.user.name = "Ana";
    a.kind = std::move(kind);
    a.data = std::move(data);
    return a;
  };
  EXPECT_EQ(pages::feed_sentence(item("community", {{"community", "Forró"}, {"cid", "c"}}), false).text(),
            "Ana criou a comunidade Forró");
  // The flag picks English. The sentence needs only the community's name, so leaving out "cid"
  // does not alter the wording.
  EXPECT_EQ(pages::feed_sentence(item("community", {{"community", "Forró"}}), true).text(), "Ana created Forró");
  const std::string session = pages::feed_sentence(
      item("session", {{"secs", 600}, {"room_name", "Sala"}, {"with", boost::json::array{"Bia", 3, "Caio"}}}), true).text();
  EXPECT_NE(session.find("Sala"), std::string::npos) << session;
  EXPECT_NE(session.find("Bia and Caio"), std::string::npos) << session << " (non-strings skipped)";
  // rfind with position 0 can match only at the start, so this checks that the sentence begins
  // with the name and leaves the rest open.
  EXPECT_EQ(pages::feed_sentence(item("milestone", {{"what", "hours"}, {"n", 10}}), false).text().rfind("Ana ", 0), 0u);
  // With data that is not an object there are no fields to read, and the sentence must still begin
  // with the name.
  EXPECT_EQ(pages::feed_sentence(item("session", "not an object"), true).text().rfind("Ana ", 0), 0u);
}

// Friends' activity tells its age in the short form, in both languages.
TEST(HomePage, FeedAgesAreShort) {
  Demo d;
  struct Case {
    // Ages are cut down to whole units, not rounded: 3 h 59 min shows as 3 hours. Each row also
    // has room for the 1200 ms that pass before the texts are read.
    int64_t age_ms;
    const char *pt, *en;
  } cases[] = {{30'000, "agora", "now"}, {5 * 60'000, "5 min", "5m"}, {3 * 3'600'000 + 59 * 60'000, "3 h", "3h"},
               {2 * 86'400'000 + 5, "2 d", "2d"}};
  // The page asks for the feed when it first shows: its answer comes before the items below.
  d.update([](Store& s) { s.place = place::Home{}; });
  d.advance(1200ms);
  for (bool en : {false, true}) {
    d.update([&](Store& s) {
      s.set_language(en);
      s.feed.items.clear();
      // Read again for each language, because the clock has moved on since the last round and the
      // ages must start fresh.
      const int64_t now = s.clock().wall_ms();
      for (size_t i = 0; i < std::size(cases); ++i) {
        store::FeedActivity a;
        a.id = "f" + std::to_string(i);
        a.user.id = "u-003";
        a.user.name = "Bia";
        a.kind = "community";
        a.data = boost::json::object{{"community", "Forró"}, {"cid", "c"}};
        a.at = now - cases[i].age_ms;
        s.feed.items.push_back(std::move(a));
      }
    });
    d.advance(1200ms);
    const auto shown = d.texts();
    for (size_t i = 0; i < std::size(cases); ++i) {
      EXPECT_TRUE(has(d, "feed-age-f" + std::to_string(i))) << i;
      // The short form is looked for as a whole text of its own, so "5 min" inside a longer
      // sentence would not be enough.
      const std::string want = en ? cases[i].en : cases[i].pt;
      EXPECT_NE(std::find(shown.begin(), shown.end(), want), shown.end()) << want;
    }
  }
}

}  // namespace
}  // namespace zuna
