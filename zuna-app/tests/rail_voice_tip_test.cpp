// The rail's voice card over the demo store: faces, "+N" and the count in both languages, and
// its peeks at 0, 4 and 8 s while open, none after it closes nor on a quick re-entry.
#include <gtest/gtest.h>

#include "zuna-app/src/trilho_voice_tip.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::trilho {
namespace {

using namespace std::chrono_literals;

std::string ui_tip();

TEST(RailVoiceTip, CountTexts) {
  EXPECT_EQ(in_voice_count(1, false), "1 pessoa em voz");
  EXPECT_EQ(in_voice_count(1, true), "1 person in voice");
  EXPECT_EQ(in_voice_count(0, false), "0 pessoas em voz");
  EXPECT_EQ(in_voice_count(7, true), "7 people in voice");
}

TEST(RailVoiceTip, TheCardShowsFiveFacesAndPeeksEveryFourSecondsWhileOpen) {
  for (bool english : {false, true}) {
    demo::Demo d({.english = english});
    // The community of the demo's living room of six.
    std::string community;
    for (const auto& c : d.store().communities)
      if (voice_people_of(d.store(), c.id, 5).total == 6) community = c.id;
    ASSERT_FALSE(community.empty());
    const VoicePeople people = voice_people_of(d.store(), community, 5);
    EXPECT_EQ(people.ids.size(), 5u);

    // The rail's head count (a "counts" frame's) picks the voice card for the entry.
    d.update([&](Store& s) { s.community_voice_counts[community] = 6; });
    d.window->move_to("guild-" + community);
    d.advance(1500ms);
    ASSERT_TRUE(d.window->bounds("rail-voice-tip"))
        << "no card; entry " << d.window->bounds("guild-" + community).has_value() << " counts "
        << d.store().community_voice_counts.contains(community) << " peeks " << d.sent_of("voice:peek") << " tip "
        << ui_tip();
    EXPECT_TRUE(d.shows_text(english ? "6 people in voice" : "6 pessoas em voz"));
    EXPECT_TRUE(d.shows_text("+1"));
    const size_t first = d.sent_of("voice:peek");
    EXPECT_GE(first, 1u);
    d.advance(4000ms);
    EXPECT_EQ(d.sent_of("voice:peek"), first + 1);
    d.advance(4000ms);
    EXPECT_EQ(d.sent_of("voice:peek"), first + 2);

    // A change of occupancy shows without moving the pointer.
    d.update([&](Store& s) {
      for (auto& [room, members] : s.frames.voice)
        if (store::community_of(room) == community) members["u-new"] = {};
    });
    d.window->draw();
    EXPECT_TRUE(d.shows_text(english ? "7 people in voice" : "7 pessoas em voz"));

    d.window->move_to("rail-home");
    d.advance(1000ms);
    EXPECT_FALSE(d.window->bounds("rail-voice-tip"));
    const size_t closed = d.sent_of("voice:peek");
    d.advance(9000ms);
    EXPECT_EQ(d.sent_of("voice:peek"), closed);  // the card's task ended with it
  }
}

// The rail's voice mark counts the people in the community's rooms as the store knows them: its
// own room lists when no room has the server's head count, else the community's count.
TEST(RailVoiceTip, TheVoiceMarkFollowsTheRoomsWithoutACountsFrame) {
  demo::Demo d(demo::Options{});
  std::string community;
  for (const auto& c : d.store().communities)
    if (voice_people_of(d.store(), c.id, 5).total == 6) community = c.id;
  ASSERT_FALSE(community.empty());
  const std::string mark = "guild-voice-" + community;
  auto forget_counts = [&](Store& s) {
    s.community_voice_counts.erase(community);
    std::erase_if(s.frames.voice_counts, [&](const auto& kv) { return store::community_of(kv.first) == community; });
  };
  d.update(forget_counts);
  d.window->draw();
  EXPECT_TRUE(d.window->bounds(mark));
  d.update([&](Store& s) {
    forget_counts(s);
    for (auto& [room, members] : s.frames.voice)
      if (store::community_of(room) == community) members.clear();
  });
  d.window->draw();
  EXPECT_FALSE(d.window->bounds(mark));
  d.update([&](Store& s) { s.community_voice_counts[community] = 2; });
  d.window->draw();
  EXPECT_TRUE(d.window->bounds(mark));
}

std::string ui_tip() { return ui::last_tooltip().value_or("-"); }

}  // namespace
}  // namespace zuna::trilho
