// The demo session as the demo store plays it: the signed-in account in the settings menu, the
// friends and their requests, the member panel's roster, a living room of six with a poll and two
// reactions on joining, a wall with a pinned welcome, posts and comments.
#include <gtest/gtest.h>

#include <thread>

#include "gui/src/window.hpp"
#include "zuna-app/src/modals/layer.hpp"
#include "zuna-app/tools/demo-media/scripted_room.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

bool has(demo::Demo& d, const std::string& id) {
  d.window->draw_if_needed();
  return d.window->bounds(id).has_value();
}

// The welcome's account signs the menu's account pages in; with only the local identity they
// stay out.
TEST(DemoSession, TheSettingsMenuShowsTheAccountPagesOnlyWhenSignedIn) {
  for (const bool signed_in : {true, false}) {
    demo::Demo d({.signed_in = signed_in});
    d.update_shell([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::Settings{0}, d.window->window(), cx); });
    d.advance(400ms);
    EXPECT_EQ(d.shows_text("Conta"), signed_in) << signed_in;
    EXPECT_EQ(d.shows_text("Privacidade"), signed_in) << signed_in;
    EXPECT_TRUE(d.shows_text("Sons"));
  }
}

TEST(DemoSession, TheMessagesPageListsTheFriendRequestsBothWays) {
  demo::Demo d({.size = {1400, 4200}});
  d.update([](Store& s) { s.place = place::Dm{std::nullopt}; });
  d.advance(400ms);
  ASSERT_TRUE(has(d, "friend-requests"));
  for (const char* id : {"fi-ok-u-046", "fi-ok-u-047", "fo-x-u-040"}) EXPECT_TRUE(has(d, id)) << id;
  // The request received later in the session joins them.
  d.play_gateway_steps();
  d.advance(400ms);
  EXPECT_TRUE(has(d, "fi-ok-u-041"));
}

// The panel asks for its first roster page after the frame and shows it once the reply is in.
TEST(DemoSession, TheMemberPanelFillsFromTheRosterPage) {
  demo::Demo d({.size = {1400, 4200}});
  d.update([](Store& s) { s.enter_community("c-0000000001"); });
  d.advance(1200ms);
  // One request brings every community's first page (the session answers each alike), and once
  // the rows are in no view asks again.
  EXPECT_EQ(d.sent_of("members:page"), 1u);
  EXPECT_FALSE(d.shows_text("CARREGANDO MEMBROS"));
  EXPECT_TRUE(d.shows_text("ONLINE · 12"));
  EXPECT_TRUE(d.shows_text("OFFLINE · 7"));  // the 19 members the header counts, less those online
  EXPECT_TRUE(has(d, "m-u-demo"));
}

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

// `make demo` runs the room on the scripted media: joining puts the user's tile in and connects
// the media to that room with two people speaking; muting and leaving come back from the server.
TEST(DemoSession, TheScriptedRoomIsConnectedWhileTheUserIsInIt) {
  demo::Demo d({.size = {1400, 4200}});
  demo_media::start(d.app);
  std::string room;
  size_t most = 0;
  for (const auto& [id, people] : d.store().frames.voice)
    if (people.size() > most) most = people.size(), room = id;
  d.update([&](Store& s) {
    if (auto found = s.find_channel(room)) s.place = place::Channel{found->first->id, room};
  });
  d.advance(300ms);
  d.window->click("st-join");
  // Past the five seconds after which an unconnected room says it is reconnecting.
  d.advance(5500ms);
  EXPECT_TRUE(has(d, "tile-u-demo"));
  EXPECT_FALSE(d.shows_text("Reconectando…"));
  auto media = d.store().engine().snapshot();
  EXPECT_TRUE(media.connected);
  EXPECT_EQ(media.room, room);
  size_t talking = 0;
  for (const auto& p : media.peers) talking += p.talking && p.level > 0;
  EXPECT_EQ(talking, 2u);
  // The one sharing a screen sends video: frames keep coming while the user is in the room.
  std::string sharer;
  for (const auto& [id, flags] : d.store().frames.voice.at(room))
    if (flags.screen) sharer = id;
  ASSERT_FALSE(sharer.empty());
  const auto& video = d.store().engine().shared()->video;
  uint64_t first = 0, later = 0;
  for (int i = 0; i < 200 && !later; ++i) {
    d.advance(100ms);
    std::this_thread::sleep_for(5ms);
    if (auto f = video.remote_frame(sharer, video::VideoSource::screen)) {
      if (!first) first = f->id;
      else if (f->id != first) later = f->id;
    }
  }
  EXPECT_GT(later, first);

  d.window->click("vr-mic");
  d.advance(300ms);
  EXPECT_TRUE(d.store().frames.voice.at(room).at("u-demo").muted);
  d.window->click("vr-leave");
  d.advance(300ms);
  EXPECT_FALSE(d.store().frames.voice.at(room).contains("u-demo"));
  EXPECT_FALSE(d.store().engine().snapshot().connected);
  demo_media::stop();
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
