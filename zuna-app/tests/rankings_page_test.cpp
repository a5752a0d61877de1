// The ranking page through the shell root on the demo store: the tabs, the creators board's
// body states, the podium's order and the communities board asked for after the frame.
#include <gtest/gtest.h>

#include "gui/src/window.hpp"
#include "zuna-app/src/pages/rankings.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/ranking/ranking.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
using demo::Demo;

bool has(Demo& d, const std::string& id) {
  d.window->draw_if_needed();
  return d.window->bounds(id).has_value();
}

TEST(RankingsPage, VoiceHoursAndPodiumRules) {
  EXPECT_EQ(pages::voice_hours_text(35'900, false), "9,9 h em voz");
  EXPECT_EQ(pages::voice_hours_text(35'900, true), "9.9 h in voice");
  EXPECT_EQ(pages::voice_hours_text(36'000, true), "10 h in voice");
  EXPECT_TRUE(pages::podium_side_by_side(980));
  EXPECT_FALSE(pages::podium_side_by_side(979));
  EXPECT_GT(pages::podium_height(1), pages::podium_height(2));
  EXPECT_GT(pages::podium_height(2), pages::podium_height(3));
}

TEST(RankingsPage, TheCreatorsBodyFollowsTheSlot) {
  Demo d;
  d.update([](Store& s) { s.open_chat(place::Rankings{}); });
  d.advance(600ms);
  EXPECT_TRUE(has(d, "rk-tab-creators"));
  EXPECT_TRUE(has(d, "rk-signed-out")) << "the demo identity has no account";
  EXPECT_EQ(pages::board_body(d.store()), pages::BoardBody::signed_out);
}

TEST(RankingsPage, TheCommunitiesTabAsksOnceAndListsTheBoard) {
  Demo d;
  d.update([](Store& s) { s.open_chat(place::Rankings{}); });
  d.advance(300ms);
  const size_t before = d.sent_of("rank:communities");
  d.window->click("rk-tab-communities");
  d.advance(600ms);
  d.advance(600ms);
  EXPECT_GE(d.sent_of("rank:communities"), before + 1);
  ASSERT_FALSE(d.store().feed.community_rankings.empty()) << "the demo session answers the board";
  const auto& items = d.store().feed.community_rankings.begin()->second.items;
  ASSERT_FALSE(items.empty());
  EXPECT_TRUE(has(d, "rk-c-row-" + items.front().id));
  const size_t after = d.sent_of("rank:communities");
  d.advance(600ms);
  EXPECT_EQ(d.sent_of("rank:communities"), after) << "a held board is not asked again";
}

}  // namespace
}  // namespace zuna
