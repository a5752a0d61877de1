#include "zuna-core/src/store/sfx_trigger.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zuna::store {
namespace {

using namespace std::chrono_literals;

class SfxTriggerTest : public ::testing::Test {
 protected:
  Instant t0 = Instant{} + 10h;
  std::vector<uint8_t> played;
  SfxTrigger trigger{[this](uint8_t kind) { played.push_back(kind); }};
  SfxSwitches on{};

  // Requests each (kind, offset from t0) in order and returns the kinds that reached the player.
  std::vector<uint8_t> run(std::initializer_list<std::pair<uint8_t, std::chrono::milliseconds>> seq,
                           SfxSwitches sw = {}) {
    for (auto [kind, at] : seq) trigger.play_sfx(kind, sw, t0 + at);
    return played;
  }
};

TEST(SfxTableTest, PrioritiesAndNeverPlayedKinds) {
  const std::vector<int> expected = {0, 3, 4, -1, 1, 3, 8, 9, 9, 5, 5, 4, 4, -1,
                                     1, -1, -1, 6, -1, -1, 6, 6, 9, 7, 7, 2, 6, 6};
  for (size_t kind = 0; kind < expected.size(); ++kind) {
    const auto p = sfx_priority(static_cast<uint8_t>(kind));
    if (expected[kind] < 0) {
      EXPECT_FALSE(p) << kind;
    } else {
      EXPECT_EQ(p, expected[kind]) << kind;
    }
  }
  for (uint8_t kind : {28, 35, 255}) EXPECT_EQ(sfx_priority(kind), 10) << int(kind);
  // The never-played kinds are exactly the bits of 0xDA008.
  for (uint8_t kind = 0; kind < 20; ++kind) {
    EXPECT_EQ(!sfx_priority(kind), ((0xDA008u >> kind) & 1u) != 0) << int(kind);
  }
}

TEST_F(SfxTriggerTest, Sequences) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint8_t, std::chrono::milliseconds>> seq;
    std::vector<uint8_t> want;
  };
  const std::vector<Case> cases = {
      {"kind 0 inside its 2 s gap", {{0, 0ms}, {0, 1500ms}}, {0}},
      {"kind 0 after its gap", {{0, 0ms}, {0, 2500ms}}, {0, 0}},
      {"kind 9 then 10 share a slot", {{9, 0ms}, {10, 500ms}}, {9}},
      {"kinds 9 and 10 after the gap", {{9, 0ms}, {10, 1500ms}}, {9, 10}},
      {"low priority after high inside the window", {{8, 0ms}, {14, 50ms}}, {8}},
      {"high priority after low inside the window", {{14, 0ms}, {8, 50ms}}, {14, 8}},
      {"equal priority inside the window", {{7, 0ms}, {7, 100ms}}, {7}},
      {"equal priority after the window", {{7, 0ms}, {7, 130ms}}, {7, 7}},
      {"window ends at exactly 120 ms", {{7, 0ms}, {7, 120ms}}, {7, 7}},
      {"never-played kind leaves the window alone", {{14, 0ms}, {15, 10ms}, {14, 130ms}}, {14, 14}},
      {"clock going back counts as inside the window", {{7, 1000ms}, {7, 0ms}, {22, 500ms}}, {7}},
      {"soundboard outranks everything", {{22, 0ms}, {30, 10ms}}, {22, 30}},
      {"kind 5 keeps a 4 s gap", {{5, 0ms}, {5, 3999ms}, {5, 4000ms}}, {5, 5}},
  };
  for (const Case& c : cases) {
    played.clear();
    trigger = SfxTrigger([this](uint8_t kind) { played.push_back(kind); });
    for (auto [kind, at] : c.seq) trigger.play_sfx(kind, on, t0 + at);
    EXPECT_EQ(played, c.want) << c.name;
  }
}

TEST_F(SfxTriggerTest, RefusedInTheWindowStillRestartsTheGap) {
  // Kind 5 is dropped by the window after a priority-8 sound, yet its gap has begun: another
  // kind 5 well after the window but inside 4 s is dropped too.
  EXPECT_EQ(run({{6, 0ms}, {5, 50ms}, {5, 2000ms}, {5, 4050ms}}), (std::vector<uint8_t>{6, 5}));
}

TEST_F(SfxTriggerTest, SwitchesOffChangeNothing) {
  // With "sounds" off nothing plays and no slot or window is touched.
  EXPECT_FALSE(trigger.play_sfx(22, {.sounds = false}, t0));
  EXPECT_FALSE(trigger.play_sfx(0, {.sounds = false}, t0));
  EXPECT_TRUE(trigger.play_sfx(1, on, t0 + 10ms));
  EXPECT_TRUE(trigger.play_sfx(0, on, t0 + 500ms));

  // The send sound also needs "send_sound"; other kinds do not.
  played.clear();
  EXPECT_FALSE(trigger.play_sfx(4, {.sounds = true, .send_sound = false}, t0 + 5s));
  EXPECT_TRUE(trigger.play_sfx(14, {.sounds = true, .send_sound = false}, t0 + 5s + 10ms));
  EXPECT_TRUE(trigger.play_sfx(4, on, t0 + 6s));
  EXPECT_EQ(played, (std::vector<uint8_t>{14, 4}));
}

}  // namespace
}  // namespace zuna::store
