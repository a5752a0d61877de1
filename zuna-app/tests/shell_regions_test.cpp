// The shell root's regions as views of their own, on the demo store: each still shows what
// the store says (a new unread count on the rail, the title bar's state), and a change none of
// them shows leaves them unrendered, their last subtrees kept by the window.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/shell/regions.hpp"
#include "zuna-app/src/shell/title_bar.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/tests/demo_view.hpp"
#include "zuna-app/tests/fade_steps.hpp"
#include "zuna-app/tests/fresh_render.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

struct ShellRegions : testing_support::DemoView {
  struct Counts {
    uint64_t title_bar, rail, call_card, toast;
    bool operator==(const Counts&) const = default;
  };
  Counts counts() {
    const shell::Regions& r = *sh().regions;
    return {r.title_bar.peek().renders(), r.rail.peek().renders(), r.call_card.peek().renders(),
            r.toast.peek().renders()};
  }
  void open_home() {
    make();
    d->update([](Store& s) { s.place = place::Home{}; });
    d->advance(std::chrono::milliseconds(1200));  // entrances settled
    ASSERT_TRUE(sh().regions);
  }
  void frame(const boost::json::value& f) {
    d->update([&](Store& s) { s.handle_frame(f); });
    w().draw();
  }
};

TEST_F(ShellRegions, ChangesNoRegionShowsRenderNone) {
  open_home();
  const Counts before = counts();
  // Someone types in a channel that is not open; then a notify of Core with no change at all.
  frame(boost::json::parse(R"({"t":"typing","channel":"nowhere/quiet","user":"u-ana"})"));
  d->update([](Store&) {});
  w().draw();
  EXPECT_EQ(counts(), before);
  EXPECT_GE(w().window().kept_view_count(), 3u);
  // Kept, they still take clicks: the rail's entry opens its page.
  w().click("rail-explore");
  d->pump();
  w().draw();
  EXPECT_TRUE(std::holds_alternative<place::Explore>(st().place));
  EXPECT_GT(counts().rail, before.rail);
  EXPECT_GT(counts().title_bar, before.title_bar);
}

TEST_F(ShellRegions, HoverOverTheRailRendersOnlyTheRail) {
  open_home();
  const Counts before = counts();
  w().move_to("rail-explore");
  w().draw();
  w().move_to("rail-ranking");
  w().draw();
  const Counts after = counts();
  EXPECT_GT(after.rail, before.rail);
  EXPECT_EQ(after.title_bar, before.title_bar);
  EXPECT_EQ(after.call_card, before.call_card);
  EXPECT_EQ(after.toast, before.toast);
}

TEST_F(ShellRegions, RailShowsANewUnreadCount) {
  open_home();
  // A community with nothing unread and a text channel.
  const store::Community* target = nullptr;
  std::string channel;
  for (const auto& c : st().communities) {
    if (st().community_unread(c.id) != 0) continue;
    for (const auto& cat : c.categories)
      for (const auto& ch : cat.channels)
        if (!ch.voice && channel.empty()) channel = ch.id;
    if (!channel.empty()) {
      target = &c;
      break;
    }
  }
  ASSERT_TRUE(target);
  const std::string id = target->id;
  ASSERT_FALSE(shows("guild-badge-" + id));
  const uint64_t rail = counts().rail;
  for (int i = 0; i < 2; ++i) {
    boost::json::object m{{"id", "m-new-" + std::to_string(i)}, {"author", "u-ana"}, {"text", "oi"},
                          {"at", int64_t(1'766'100'000'000) + i}};
    frame(boost::json::object{{"t", "msg"}, {"channel", channel}, {"msg", m}});
    ASSERT_EQ(st().community_unread(id), uint32_t(i + 1));
    EXPECT_TRUE(shows("guild-badge-" + id));
    EXPECT_TRUE(d->shows_text(std::to_string(i + 1)));
  }
  EXPECT_GE(counts().rail, rail + 2);
}

TEST_F(ShellRegions, TitleBarFollowsItsState) {
  open_home();
  Counts before = counts();
  const bool sounds = st().prefs.sounds;
  click("tb-sound");
  EXPECT_NE(st().prefs.sounds, sounds);
  EXPECT_GT(counts().title_bar, before.title_bar);
  // The switch flipped from elsewhere (the settings page): only the title bar shows it.
  before = counts();
  d->update([](Store& s) { shell::flip_notifications(s); });
  w().draw();
  EXPECT_GT(counts().title_bar, before.title_bar);
  EXPECT_EQ(counts().rail, before.rail);

  d->update([](Store& s) { s.frames.reconnect_banner = true; });
  EXPECT_TRUE(shows("tb-reconnecting"));
  EXPECT_FALSE(shows("tb-title"));
  d->update([](Store& s) { s.frames.reconnect_banner = false; });
  EXPECT_FALSE(shows("tb-reconnecting"));
  EXPECT_TRUE(shows("tb-title-text"));

  // The title follows the place, here a conversation with its person's name.
  d->update([](Store& s) { s.place = place::Dm{"u-ana"}; });
  d->advance(std::chrono::milliseconds(400));
  EXPECT_TRUE(d->shows_text(st().user("u-ana").name));
  // Ends on a frame with no animation clock read, so the per-thread driver stops.
  d->update([](Store& s) { s.place = place::Home{}; });
  d->advance(std::chrono::milliseconds(1200));
}

// The connecting dot and the reconnecting pill's dot fade as paint-only motions: their steps are
// paint frames with the layer's opacity moving, the title bar renders for none of them, and the
// window holds what a fresh render shows. Back to ready, nothing moves and nothing is drawn. On
// a channel's chat, where nothing else moves.
TEST_F(ShellRegions, TheTitleBarsDotsFadeWithoutRenderingIt) {
  make();
  d->update([](Store& s) { s.place = place::Channel{"c-0000000001", "c-0000000001/geral"}; });
  d->advance(std::chrono::milliseconds(1200));
  ASSERT_TRUE(sh().regions);
  struct Case {
    const char* what;
    GatewayState state;
    std::chrono::milliseconds down;  // the pill shows once the connection has been down 2 s
    const char* dot;
  } cases[] = {
      {"connecting", GatewayState::connecting, std::chrono::milliseconds(300), "conn-dot"},
      {"reconnecting", GatewayState::offline, std::chrono::milliseconds(2500), "offline-dot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    d->update([&](Store& s) { s.gateway_state = c.state; });
    d->advance(c.down);
    ASSERT_TRUE(shows(c.dot));
    const Counts before = counts();
    const test::FadeSteps steps = test::step_fade(d->app, w(), [&] { d->pump(); }, w().bounds_of(c.dot), 40);
    EXPECT_EQ(counts(), before) << "the fade rendered a region";
    test::expect_paint_only(steps, 36);
    const test::Stale stale = test::stale_pixels(w().window(), ui::on_paper, true);
    EXPECT_LE(stale.level, 1) << stale.say();
    w().window().refresh();
    w().draw();
  }
  d->update([](Store& s) {
    s.gateway_state = GatewayState::ready;
    s.frames.reconnect_banner = false;
  });
  d->advance(std::chrono::milliseconds(300));
  ASSERT_TRUE(shows("conn-dot"));
  const test::FadeSteps ready = test::step_fade(d->app, w(), [&] { d->pump(); }, w().bounds_of("conn-dot"), 20);
  EXPECT_EQ(ready.paint_frames, 0u);
  EXPECT_LE(ready.frames, 1u);
}

// The call card and the toast are two views, each following what it shows: a toast arriving
// while a call rings renders the toast alone, the call's end renders the card and moves the
// toast up, and a toast dismissed renders the toast alone.
TEST_F(ShellRegions, TheCallCardAndTheToastFollowTheirOwnState) {
  open_home();
  d->update([](Store& s) { s.call = store::CallRecord{.peer = "u-ana", .room = "dm-room"}; });
  d->advance(std::chrono::milliseconds(300));
  EXPECT_TRUE(shows("in-card"));
  EXPECT_TRUE(d->shows_text(st().user("u-ana").name));
  Counts before = counts();
  uint64_t id = 0;
  d->update([&](Store& s) { id = s.push_toast("Aviso novo", "Corpo"); });
  d->advance(std::chrono::milliseconds(300));
  const std::string toast = "toast-" + std::to_string(id);
  EXPECT_TRUE(shows(toast));
  EXPECT_GT(counts().toast, before.toast);
  EXPECT_EQ(counts().call_card, before.call_card) << "the toast rendered the ringing card";
  const float below_card = w().bounds_of(toast).top();

  before = counts();
  d->update([](Store& s) { s.call.reset(); });
  EXPECT_FALSE(shows("in-card"));
  EXPECT_TRUE(shows(toast));
  EXPECT_GT(counts().call_card, before.call_card);
  EXPECT_GT(counts().toast, before.toast);
  d->advance(std::chrono::milliseconds(300));
  EXPECT_LT(w().bounds_of(toast).top(), below_card) << "the toast stayed below the card that left";

  before = counts();
  d->update([&](Store& s) { s.dismiss_notice(id); });
  EXPECT_FALSE(shows(toast));
  EXPECT_GT(counts().toast, before.toast);
  EXPECT_EQ(counts().call_card, before.call_card);
}

// What the open chat shows of the Store (a message, a reaction on it, someone typing) reaches the
// chat pane, and none of it notifies the Shell or renders a region.
TEST_F(ShellRegions, ChatChangesReachTheChatPaneAlone) {
  make();
  const std::string channel = "c-0000000001/geral";
  d->update([&](Store& s) { s.place = place::Channel{"c-0000000001", channel}; });
  d->advance(std::chrono::milliseconds(1200));
  ASSERT_TRUE(sh().regions);
  ASSERT_EQ(sh().chat.peek().key, channel);
  uint64_t shell_notifies = 0;
  const gui::Subscription watch = d->app.observe(d->shell, [&](gui::App&) { ++shell_notifies; });
  const Counts before = counts();
  const uint64_t chat_renders = sh().chat.peek().renders;

  boost::json::object m{{"id", "regions-in"}, {"author", "u-011"}, {"text", "chegou agora"},
                        {"at", st().clock().wall_ms()}};
  frame(boost::json::object{{"t", "msg"}, {"channel", channel}, {"msg", m}});
  EXPECT_TRUE(shows("bw-regions-in"));
  const uint64_t after_message = sh().chat.peek().renders;
  EXPECT_GT(after_message, chat_renders);

  frame(boost::json::parse(R"({"t":"react","channel":"c-0000000001/geral","id":"regions-in",
                               "reactions":{"🎉":["u-012","u-013"]}})"));
  EXPECT_TRUE(d->shows_text("2"));
  EXPECT_GT(sh().chat.peek().renders, after_message);

  frame(boost::json::parse(R"({"t":"typing","channel":"c-0000000001/geral","user":"u-012"})"));
  EXPECT_TRUE(shows("typing-dot-0"));

  EXPECT_EQ(shell_notifies, 0u);
  EXPECT_EQ(counts(), before);
}

}  // namespace
}  // namespace zuna
