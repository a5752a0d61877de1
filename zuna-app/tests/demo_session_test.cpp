// The demo session's live room and wall, as the demo store plays them: a living room of six,
// a poll and two reactions on joining, a wall with a pinned welcome, posts and comments.
#include <gtest/gtest.h>

#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

TEST(DemoSession, JoiningTheLivingRoomBringsItsPollAndReactions) {
  demo::Demo d;
  // The fullest room of the welcome's voice map.
  std::string room;
  size_t most = 0;
  for (const auto& [id, people] : d.store().frames.voice)
    if (people.size() > most) most = people.size(), room = id;
  EXPECT_EQ(most, 6u);
  EXPECT_TRUE(room.ends_with("/sala-de-estar")) << room;
  d.update([&](Store& s) { s.join_voice(room); });
  ASSERT_TRUE(d.store().live.live_polls.contains(room));
  const auto& polls = d.store().live.live_polls.at(room);
  ASSERT_EQ(polls.size(), 1u);
  EXPECT_EQ(polls[0].question, "Qual o próximo tema da roda?");
  EXPECT_EQ(polls[0].options.size(), 3u);
  EXPECT_TRUE(polls[0].open);
  EXPECT_EQ(d.store().live.room_bursts.size(), 2u);
}

TEST(DemoSession, EveryWallListsItsPinnedWelcomePostsAndComments) {
  demo::Demo d;
  const std::string wall = d.store().communities.back().id;
  d.update([&](Store& s) { s.list_posts(wall, "", false); });
  const auto& feed = d.store().mural.walls.at(wall);
  EXPECT_TRUE(feed.loaded);
  ASSERT_EQ(feed.pinned.size(), 1u);
  EXPECT_EQ(feed.pinned[0].title, "Boas-vindas ao mural");
  EXPECT_EQ(feed.posts.size(), 7u);  // the material post and the two pictures first
  EXPECT_EQ(feed.posts[0].files.size(), 2u);
  const auto settings = d.store().feed_settings_of(wall);
  ASSERT_TRUE(settings.highlight);
  EXPECT_EQ(settings.highlight->target, wall + "/sala-de-estar");
  EXPECT_EQ(settings.main_call, wall + "/sala-de-estar");
  EXPECT_EQ(d.store().sponsored_by_key.at(wall).slot, 2u);
  d.update([&](Store& s) { s.list_comments(wall, "post-pin"); });
  EXPECT_EQ(d.store().mural.comments.at("post-pin").size(), 3u);
}

}  // namespace
}  // namespace zuna
