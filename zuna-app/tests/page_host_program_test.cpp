// The page column's page in the running program, on a channel's chat (with its header's menu
// open, the welcome card, the subscription card, the feed), a direct message, the rankings and
// Home's friends' activity: a notify of the Shell that changes nothing shown and a caret blink in
// the composer render no page; what the page shows of the Store or the Shell still renders it,
// and the window then holds what a fresh render shows; someone typing moves the dots inside the
// kept page.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <cmath>
#include <set>

#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/composer/composer.hpp"
#include "zuna-app/src/comunidade/panels.hpp"
#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/pages/activity_feed.hpp"
#include "zuna-app/src/shell/page_host.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/tests/fresh_render.hpp"
#include "zuna-app/tests/program_fixture.hpp"
#include "zuna-core/src/store/conta_market.hpp"
#include "zuna-core/src/store/index_revs.hpp"
#include "zuna-core/src/texts/lang.hpp"
#include "zuna-core/src/texts/numbers.hpp"
#include "zuna-core/src/texts/times.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

class PageHostProgram : public test::ProgramFixture {
 protected:
  uint64_t host_renders() { return shell().page_views->host.peek().renders; }
  // The friends with a direct conversation in the demo, the first first.
  std::vector<std::string> dm_peers() {
    std::vector<std::string> out;
    for (const auto& f : store().frames.friends)
      if (f.state == "accepted" && store().messages.contains(store().dm_channel_id(f.id))) out.push_back(f.id);
    return out;
  }
  // A text channel of a community the demo does not host.
  Place text_channel() {
    for (const auto& c : store().communities) {
      if (c.hosted) continue;
      for (const auto& cat : c.categories)
        for (const auto& ch : cat.channels)
          if (!ch.voice) return place::Channel{c.id, ch.id};
    }
    return place::Home{};
  }
  void go(Place p) {
    update([&](Store& s) { s.place = std::move(p); });
    advance(2500ms);  // entrances settled
  }
  void idle_shell_notifies() {
    for (int i = 0; i < 3; ++i) {
      update_shell([](Shell&, gui::Context<Shell>&) {});
      advance(100ms);
    }
  }
  // A community the demo hosts in which the user is a plain member, with a text channel.
  std::optional<place::Channel> member_channel() {
    for (const auto& c : store().communities) {
      if (!c.hosted || c.role_of(store().my_id()) != store::RoleLevel::member) continue;
      for (const auto& cat : c.categories)
        for (const auto& ch : cat.channels)
          if (!ch.voice) return place::Channel{c.id, ch.id};
    }
    return std::nullopt;
  }
  // The window's pixels against a fresh render of every view (one level is a text run's
  // blend, fresh_render.hpp).
  void expect_fresh(const char* after, int levels = 1) {
    const test::Stale st = test::stale_pixels(*main, ui::on_paper, true);
    EXPECT_LE(st.level, levels) << after << ": " << st.say();
    // The fresh render's views are rendered once more by the frame after it.
    advance(100ms);
  }
  uint64_t feed_view_renders() {
    const auto& views = shell().page_views;
    return views && views->activity_feed ? views->activity_feed->peek().renders : 0;
  }
};

TEST_F(PageHostProgram, AnIdleShellNotifyAndACaretBlinkRenderNoPage) {
  const std::vector<std::string> peers = dm_peers();
  ASSERT_FALSE(peers.empty());
  const Place channel = text_channel();
  ASSERT_TRUE(std::holds_alternative<place::Channel>(channel));
  struct Case {
    const char* what;
    Place place;
    const char* shown;
  };
  const Case cases[] = {
      {"a direct message", place::Dm{peers[0]}, "dm-left"},
      {"the new-message picker", place::Dm{}, "dm-picker"},
      {"a channel's chat", channel, "side"},
      {"the rankings", place::Rankings{}, "ranking"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    go(c.place);
    ASSERT_TRUE(shows(c.shown));
    uint64_t before = host_renders();
    idle_shell_notifies();
    EXPECT_EQ(host_renders(), before) << "a Shell notify that changes nothing shown rendered the page";
    if (!win().bounds("composer-input")) continue;
    win().click("composer-input");
    advance(200ms);
    // A blink is a notify of the input (as the composer's caret benchmark makes it).
    const gui::Entity<gui::TextInput> input = shell().chat.peek().composer.peek().input;
    before = host_renders();
    const uint64_t chat = shell().chat.peek().renders, frames = main->frame_count();
    for (int i = 0; i < 4; ++i) {
      input.update(app, [](gui::TextInput&, gui::Context<gui::TextInput>& tcx) { tcx.notify(); });
      win().draw_if_needed();
    }
    EXPECT_EQ(main->frame_count(), frames + 4);
    EXPECT_EQ(host_renders(), before) << "a caret blink rendered the page";
    EXPECT_EQ(shell().chat.peek().renders, chat) << "a caret blink rendered the chat pane";
  }
}

// On a direct message the rows, the search and the place follow the Store and the Shell;
// someone typing in the open conversation is the chat pane's alone.
TEST_F(PageHostProgram, ADirectMessageRendersForWhatItShows) {
  const std::vector<std::string> peers = dm_peers();
  ASSERT_GE(peers.size(), 2u);
  const std::string open = peers[0], other = peers[1];
  go(place::Dm{open});
  const std::string channel = store().dm_channel_id(open);
  auto say = [&](const std::string& peer, const std::string& id, const std::string& text) {
    update([&](Store& s) {
      records::Msg m;
      m.id = id;
      m.author = peer;
      m.text = text;
      m.at = s.clock().wall_ms();
      s.messages[s.dm_channel_id(peer)].push_back(m);
    });
    advance(100ms);
  };

  // Every conversation's last message days old: the rows' relative times hold still.
  update([](Store& s) {
    for (auto& [key, list] : s.messages)
      for (auto& m : list) m.at = std::min<int64_t>(m.at, s.clock().wall_ms() - 3 * 86'400'000);
  });
  advance(100ms);
  // Someone typing in the open conversation: the dots move inside the kept page.
  uint64_t before = host_renders();
  update([&](Store& s) { s.frames.typing[channel][open] = s.clock().now() + 5s; });
  advance(100ms);
  ASSERT_TRUE(shows("typing-dot-0"));
  // The first dot's lift as drawn, step by step.
  const gui::Bounds dot = win().bounds_of("typing-dot-0");
  std::set<float> lifts;
  for (int i = 0; i < 40; ++i) {
    advance(33ms);
    for (const auto& p : main->scene().primitives())
      if (const auto* q = std::get_if<gui::QuadPrim>(&p);
          q && std::abs(q->bounds.center().x - dot.center().x) < 1 && std::abs(q->bounds.center().y - dot.center().y) < 6)
        lifts.insert(q->bounds.top());
  }
  EXPECT_GE(lifts.size(), 2u) << "the typing dots stood still";
  EXPECT_EQ(host_renders(), before) << "someone typing rendered the page";

  struct Case {
    const char* what;
    std::function<void()> change;
    std::function<bool()> shown;
    bool renders;
  };
  const Case cases[] = {
      // Its row's preview shows it too.
      {"a message in the open conversation", [&] { say(open, "dm-here", "chegou aqui"); },
       [&] { return shows_text("chegou aqui"); }, true},
      {"a message in another conversation", [&] { say(other, "dm-there", "chegou ali"); },
       [&] { return shows_text("chegou ali"); }, true},
      {"a search typed",
       [&] {
         const auto& input = *shell().pages.conversations_search;
         input.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& cx) {
           t.set_text("zzzz-ninguem", cx);
           cx.emit(gui::TextInputChange{});
           cx.notify();
         });
         advance(100ms);
       },
       [&] { return !shows("dm-" + other); }, true},
      {"another conversation opened",
       [&] {
         update([&](Store& s) { s.place = place::Dm{other}; });
         advance(300ms);
       },
       [&] { return shell().chat.peek().key == store().dm_channel_id(other); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    before = host_renders();
    c.change();
    EXPECT_TRUE(c.shown()) << "not shown";
    if (c.renders)
      EXPECT_GT(host_renders(), before);
    else
      EXPECT_EQ(host_renders(), before);
  }
}

// A direct call ringing, as the conversation's call button places it: the kicker's pulse is
// all that moves. Its steps are paint frames that repaint it alone (the page and the call's
// room kept), its opacity moves from step to step, and the window holds what a fresh render shows.
TEST_F(PageHostProgram, ARingingCallsKickerPulsesInsideTheKeptPage) {
  const std::vector<std::string> peers = dm_peers();
  ASSERT_FALSE(peers.empty());
  go(place::Dm{peers[0]});
  win().click("dm-call");
  // Off the stage, whose button now under the pointer would show its tooltip, which no fresh
  // render of the views draws.
  win().move_to(gui::Point{2, 2});
  advance(1000ms);  // the stage's entrance over
  ASSERT_TRUE(store().call && store().call->outgoing && !store().call->answered);
  ASSERT_TRUE(shows("call-kicker"));
  // The layer the kicker's text is painted under.
  const gui::Bounds kicker = win().bounds_of("call-kicker");
  auto kicker_opacity = [&]() -> float {
    const auto& prims = main->scene().primitives();
    for (size_t i = 1; i < prims.size(); ++i)
      if (const auto* t = std::get_if<gui::TextPrim>(&prims[i]); t && kicker.contains(t->bounds.center()))
        if (const auto* o = std::get_if<gui::OpacityPush>(&prims[i - 1])) return o->opacity;
    return -1;
  };
  // The scripted media's snapshot moves every 100 ms or so (the levels the room shows): those
  // notifies of Core build frames and render the room, never the page.
  const uint64_t host = host_renders(), room = voice::room_view_renders(app).page;
  const uint64_t frames = main->frame_count(), paints = main->paint_frame_count();
  uint64_t snapshots = 0;
  std::set<float> seen;
  for (int i = 0; i < 40; ++i) {
    const uint64_t media = core.peek().media.version;
    app.advance_clock(33ms);
    pump();
    win().draw_if_needed();
    snapshots += core.peek().media.version != media;
    seen.insert(kicker_opacity());
  }
  EXPECT_EQ(host_renders(), host) << "the pulse rendered the page";
  EXPECT_LE(voice::room_view_renders(app).page - room, snapshots) << "the pulse rendered the call's room";
  EXPECT_LE(main->frame_count() - frames, snapshots) << "the pulse built frames";
  EXPECT_GE(main->paint_frame_count() - paints + main->frame_count() - frames, 36u) << "the pulse missed steps";
  EXPECT_FALSE(seen.contains(-1.f)) << "the kicker was painted without its layer";
  EXPECT_GE(seen.size(), 30u) << "the kicker's opacity stood still";
  // Two levels: the scripted levels' rings and text runs blend a level or two apart at a few
  // pixels; a kicker left at an old step differs by tens of levels.
  expect_fresh("mid-pulse", 2);
}

// On a channel's chat the frame shows the Shell's hover over the sidebar and the header's menu.
TEST_F(PageHostProgram, TheChannelFrameRendersForWhatItShowsOfTheShell) {
  go(text_channel());
  ASSERT_TRUE(shows("side"));
  uint64_t before = host_renders();
  win().move_to("side");
  advance(100ms);
  EXPECT_GT(host_renders(), before) << "the sidebar's hover did not render the frame";
  advance(1500ms);  // the banner's zoom eased in

  before = host_renders();
  win().click("banner-text");
  advance(300ms);
  EXPECT_TRUE(shows("bn-menu"));
  EXPECT_GT(host_renders(), before);
  win().click("banner-text");
  advance(300ms);
  EXPECT_FALSE(shows("bn-menu"));
  before = host_renders();
  idle_shell_notifies();
  EXPECT_EQ(host_renders(), before) << "the frame went on rendering after its menu closed";
}

// With the header's menu open, the welcome card or the subscription card the channel's frame is
// still kept by its digests; what each shows (a hover or a choice in the menu, a Store field, the
// language) renders it.
TEST_F(PageHostProgram, TheChannelFrameIsKeptWithItsMenuTheWelcomeAndTheSubscriptionCard) {
  const std::optional<place::Channel> home = member_channel();
  ASSERT_TRUE(home) << "the demo hosts no community the user is a member of";
  const std::string id = home->community;
  auto community = [&](Store& s) -> store::Community& { return *const_cast<store::Community*>(s.community(id)); };
  bool invite_shown = false;
  struct Change {
    const char* what;
    std::function<void()> make;
    std::function<bool()> shown;
  };
  auto english = [&](const char* text) {
    return Change{"the language",
                  [&] {
                    update([](Store& s) { s.english = !s.english; });
                    advance(1500ms);  // the pictures its texts bring landed
                  },
                  [this, text] { return shows_text(text); }};
  };
  struct Case {
    const char* what;
    std::function<void()> open;
    const char* shown;
    std::vector<Change> changes;
  };
  const Case cases[] = {
      {"the header's menu",
       [&] {
         go(*home);
         win().click("banner-text");
         advance(1500ms);  // the menu's, the caret's and the banner's zoom easing over
       },
       "bn-menu",
       {{"a hover over a row",
         [&] {
           win().move_to("bn-notify");
           advance(600ms);  // the row's hover eased in
         },
         [] { return true; }},
        {"the notification choices",
         [&] {
           win().click("bn-notify");
           advance(1500ms);  // the press eased out
         },
         [&] { return shows("bn-notify-choices"); }},
        {"the invite row, from the Store alone",
         [&] {
           invite_shown = shows("bn-invite");
           update([&](Store& s) {
             store::Community& c = community(s);
             if (invite_shown) {
               c.invite.reset();
               c.vanity.clear();
             } else {
               c.invite = "convite-1";
             }
           });
           advance(100ms);
         },
         [&] { return shows("bn-invite") != invite_shown; }},
        english("Notifications")}},
      {"the welcome card",
       [&] {
         update([&](Store& s) {
           community(s).welcome = "Boas-vindas à casa";
           s.prefs.welcomed.erase(id);
         });
         go(*home);
       },
       "welcome-title",
       {{"another welcome text",
         [&] {
           update([&](Store& s) { community(s).welcome = "Outro recado de entrada"; });
           advance(100ms);
         },
         [&] { return shows_text("Outro recado de entrada"); }},
        english("Good to see you in")}},
      {"the subscription card",
       [&] {
         update([&](Store& s) {
           s.prefs.welcomed.insert(id);
           s.account_io.market.on = true;
           s.account_io.market.locked.insert(id);
         });
         go(*home);
       },
       "paywall",
       {{"a price",
         [&] {
           update([&](Store& s) { community(s).priceCents = 1990; });
           advance(100ms);
         },
         [] { return true; }},
        english("For subscribers")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.open();
    ASSERT_TRUE(shows(c.shown));
    uint64_t before = host_renders();
    idle_shell_notifies();
    EXPECT_EQ(host_renders(), before) << "a Shell notify that changes nothing shown rendered the page";
    if (shell().chat) {
      // A blink is a notify of the composer's input.
      const gui::Entity<gui::TextInput> input = shell().chat.peek().composer.peek().input;
      for (int i = 0; i < 4; ++i) {
        input.update(app, [](gui::TextInput&, gui::Context<gui::TextInput>& tcx) { tcx.notify(); });
        win().draw_if_needed();
      }
      EXPECT_EQ(host_renders(), before) << "a caret blink rendered the page";
    }
    for (const Change& ch : c.changes) {
      SCOPED_TRACE(ch.what);
      before = host_renders();
      ch.make();
      EXPECT_GT(host_renders(), before);
      EXPECT_TRUE(ch.shown());
      expect_fresh(ch.what);
    }
    before = host_renders();
    idle_shell_notifies();
    EXPECT_EQ(host_renders(), before) << "the page went on rendering";
    update([](Store& s) { s.english = false; });
  }
}

// On the community's feed the frame is kept around the feed's own view, which follows what it
// shows: a notify of the Shell or a change of the Store elsewhere renders neither; each thing
// the feed shows, changed, renders the feed (not the frame) and the window then holds what a
// fresh render shows.
TEST_F(PageHostProgram, TheFeedIsAViewInsideTheKeptChannelFrame) {
  const std::string wall = "c-0000000001";
  ASSERT_TRUE(open_feed(wall));
  advance(600ms);
  ASSERT_TRUE(shows("mural"));
  // The banner's art differs from a new renderer's by up to 4 levels after the page's entrance
  // (HACKING.md, Screenshots), before any change; a stale row differs by far more.
  constexpr int kBanner = 4;
  auto feed = [&] { return comunidade::feed_renders(shell()); };
  // Written by hand, so the wall's revision moves as the Store's own writers move it.
  auto posts = [&](Store& s) -> std::vector<store::WallPost>& {
    store::move_view_rev(s, store::ViewPart::wall);
    return s.mural.walls[wall].posts;
  };
  // A channel of another community and someone who is on no post.
  const Place elsewhere = text_channel();
  ASSERT_TRUE(std::holds_alternative<place::Channel>(elsewhere));
  const std::string other = std::get<place::Channel>(elsewhere).channel;

  struct Quiet {
    const char* what;
    std::function<void()> act;
  };
  const Quiet quiet[] = {
      {"an idle Shell notify", [&] { idle_shell_notifies(); }},
      {"a message in another channel",
       [&] {
         update([&](Store& s) {
           records::Msg m;
           m.id = "elsewhere-1";
           m.author = "u-011";
           m.text = "em outro canal";
           m.at = s.clock().wall_ms();
           s.messages[other].push_back(std::move(m));
           s.bump_rev(other);
         });
         advance(100ms);
       }},
      {"a presence", [&] {
         update([](Store& s) { s.frames.presence["u-nobody-here"].name = "Ninguém"; });
         advance(100ms);
       }},
  };
  for (const Quiet& q : quiet) {
    const uint64_t host = host_renders(), before = feed();
    q.act();
    EXPECT_EQ(feed(), before) << q.what << " rendered the feed";
    EXPECT_EQ(host_renders(), host) << q.what << " rendered the frame around the feed";
  }

  struct Shown {
    const char* what;
    std::function<void()> change;
    std::function<bool()> shows_it;
    bool frame_too = false;  // the frame around shows it as well
    std::function<void()> prepare = [] {};
  };
  // Changes made to a post in view: the one added first.
  auto edit = [&](const std::function<void(store::WallPost&)>& f) {
    update([&](Store& s) {
      for (auto& p : posts(s))
        if (p.id == "post-new") f(p);
    });
  };
  const Shown shown[] = {
      {"a new post",
       [&] {
         update([&](Store& s) {
           store::WallPost p;
           p.id = "post-new";
           p.author = s.my_id();
           p.text = "Acabou de chegar";
           p.at = s.clock().wall_ms();
           posts(s).insert(posts(s).begin(), std::move(p));
         });
       },
       [&] { return shows("mu-post-post-new") && shows_text("Acabou de chegar"); }},
      {"a comment count", [&] { edit([](store::WallPost& p) { p.comments = 7; }); },
       [&] { return shows_text(texts::comments_count(7, texts::lang_of(false))); }},
      {"an edited text", [&] { edit([](store::WallPost& p) { p.text = "Texto trocado"; }); },
       [&] { return shows_text("Texto trocado"); }},
      {"a post's menu", [&] { win().click("mu-menu-post-new"); }, [&] { return shows("mu-menu-row-post-new"); },
       false, [&] {
         win().scroll("mural", {0, 300});  // the post's header into the window
         advance(300ms);
       }},
      {"the author's stored name", [&] { edit([](store::WallPost& p) { p.author = "u-ghost", p.name = "Nome Novo"; }); },
       [&] { return shows_text("Nome Novo"); }},
      // Present, the author shows the live card's name; the post itself stays as it was.
      {"the author's live card",
       [&] {
         update([](Store& s) {
           s.frames.presence["u-ghost"].name = "Nome Vivo";
           store::move_view_rev(s, store::ViewPart::people);
         });
       },
       [&] { return shows_text("Nome Vivo"); }, true},
      {"the language", [&] { update([](Store& s) { s.english = true; }); }, [&] { return shows_text("Feed"); }, true},
  };
  for (const Shown& c : shown) {
    c.prepare();
    const uint64_t host = host_renders(), before = feed();
    c.change();
    advance(300ms);
    EXPECT_GT(feed(), before) << c.what << " did not render the feed";
    if (!c.frame_too) { EXPECT_EQ(host_renders(), host) << c.what << " rendered the frame around the feed"; }
    EXPECT_TRUE(c.shows_it()) << c.what;
    expect_fresh(c.what, kBanner);
  }

  // A picture of a post landing in the cache (a notify of the Shell, as its load makes).
  const std::string url = "https://cdn.invalid/mural/foto.png";
  update([&](Store& s) {
    for (auto& p : posts(s))
      if (p.id == "post-new") p.files.push_back(records::FileInfo{.name = "foto.png", .size = 10, .type = "image/png", .url = url});
  });
  advance(300ms);
  ASSERT_TRUE(shows("mu-img-post-new-0"));
  uint64_t before = feed();
  update_shell([&](Shell& sh, gui::Context<Shell>&) {
    auto pic = std::make_shared<gui::ImageData>();
    pic->image = QImage(64, 48, QImage::Format_ARGB32_Premultiplied);
    pic->image.fill(QColor(200, 90, 40));
    sh.root.avatar_cache.cache->insert(url, images::Ready{64, 48, pic}, true);
  });
  advance(300ms);
  EXPECT_GT(feed(), before) << "a landed picture did not render the feed";
  expect_fresh("a landed picture", kBanner);

  // The composer: the first character enables Publish and renders the feed; the next ones render
  // the input alone, and the window shows them.
  ASSERT_TRUE(shows("mu-text-in"));
  win().click("mu-text-in");
  advance(300ms);
  before = feed();
  win().type("O");
  advance(100ms);
  EXPECT_GT(feed(), before) << "the first character did not render the feed";
  before = feed();
  const uint64_t host = host_renders();
  win().type("la");
  advance(100ms);
  EXPECT_EQ(feed(), before) << "a character that changes nothing else rendered the feed";
  EXPECT_EQ(host_renders(), host);
  EXPECT_EQ(shell().wall_forms.composer_input.peek().text(), "Ola");
  expect_fresh("typed in the composer", kBanner);

  // A post's picture whose load failed: a notify that changes nothing else leaves the feed kept,
  // and when the failure's pause ends the feed renders with no other notify, asks again and
  // shows the picture (the backend fails the first load and serves the next).
  const std::string failing = server->http_url() + "/mural/falha.png";
  {
    QImage img(40, 30, QImage::Format_ARGB32);
    img.fill(QColor(200, 90, 40));
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    server->route("GET", "/mural/falha.png",
                  {fake::HttpReply::empty(404), fake::HttpReply{.status = 200, .body = png.toStdString(), .content_type = "image/png"}});
  }
  update([&](Store& s) {
    for (auto& p : posts(s))
      if (p.id == "post-new")
        p.files.push_back(records::FileInfo{.name = "falha.png", .size = 10, .type = "image/png", .url = failing});
  });
  images::Cache& cache = *shell().root.avatar_cache.cache;
  ASSERT_TRUE(wait_until([&] {
    advance(33ms);
    const auto e = cache.get(failing);
    return e && std::holds_alternative<images::Failed>(*e);
  })) << "the picture's first load did not fail";
  advance(300ms);
  before = feed();
  update_shell([](Shell&, gui::Context<Shell>&) {});
  advance(300ms);
  EXPECT_EQ(feed(), before) << "a notify with a failed picture shown rendered the feed";
  advance(images::kFirstRetry);
  EXPECT_GT(feed(), before) << "the failure's pause ended and the feed did not render";
  EXPECT_TRUE(wait_until([&] {
    advance(33ms);
    return cache.holds_ready(failing);
  })) << "the picture was not asked for again";
  advance(300ms);
  expect_fresh("a picture that failed, loaded again", kBanner);
}

// Home's friends' activity is a view of its own: a cheer renders it and not Home, an idle notify
// neither, and an age steps at the instant its text changes, never before.
TEST_F(PageHostProgram, HomesActivityRendersForWhatItShowsAndItsAgesStepWithTheClock) {
  go(place::Home{});
  ASSERT_FALSE(store().feed.items.empty());
  ASSERT_TRUE(shows("home-feed"));
  // Every age well inside its unit but the first's, 30 s old ("now").
  update([](Store& s) {
    const int64_t now = s.clock().wall_ms();
    for (size_t i = 0; i < s.feed.items.size(); ++i) s.feed.items[i].at = now - 30'000 - int64_t(i) * 2 * 3'600'000;
  });
  advance(1500ms);  // the items' entrances over
  const texts::Lang pt = texts::lang_of(false);
  const std::string first = "feed-age-" + store().feed.items[0].id;
  ASSERT_TRUE(shows(first));

  uint64_t host = host_renders(), feed = feed_view_renders();
  idle_shell_notifies();
  EXPECT_EQ(host_renders(), host) << "a Shell notify rendered Home";
  EXPECT_EQ(feed_view_renders(), feed) << "a Shell notify rendered the activity";

  host = host_renders();
  update([](Store& s) { s.feed.items[0].cheers = {{"🔥", 7}}; });
  advance(100ms);
  EXPECT_EQ(host_renders(), host) << "a cheer rendered Home";
  EXPECT_GT(feed_view_renders(), feed) << "a cheer did not render the activity";
  expect_fresh("a cheer");

  // The author's uploaded photo landing in the avatar cache (a notify of the Shell, as the
  // photos' loads make).
  const std::string photo = "0123456789abcdef0123456789abcdef";
  update([&](Store& s) { s.feed.items[0].user.photo = "file:" + photo; });
  advance(300ms);
  // The photo loader's own answer (the backend has no such upload) first: landing after ours,
  // its failure would take the picture's place and wake the activity when its pause ends.
  ASSERT_TRUE(wait_until([&] {
    const auto e = shell().root.avatar_cache.cache->get(ui::UploadedImages::slot_key(photo));
    return !e || !std::holds_alternative<images::Loading>(*e);
  }));
  feed = feed_view_renders();
  update_shell([&](Shell& sh, gui::Context<Shell>&) {
    auto pic = std::make_shared<gui::ImageData>();
    pic->image = QImage(64, 64, QImage::Format_ARGB32_Premultiplied);
    pic->image.fill(QColor(40, 160, 220));
    sh.root.avatar_cache.cache->insert(ui::UploadedImages::slot_key(photo), images::Ready{64, 64, pic}, true);
  });
  advance(100ms);
  EXPECT_GT(feed_view_renders(), feed) << "a landed photo did not render the activity";
  expect_fresh("a landed photo");

  // The clock alone, in one step each, short of the first age's change and then past it.
  auto step = [&](std::chrono::milliseconds d) {
    app.advance_clock(d);
    pump();
    win().draw_if_needed();
  };
  feed = feed_view_renders();
  step(20s);
  EXPECT_EQ(feed_view_renders(), feed) << "the activity rendered before an age changed";
  step(11s);
  EXPECT_EQ(feed_view_renders(), feed + 1) << "the age's change did not render the activity once";
  EXPECT_TRUE(shows_text(texts::short_ago(60'000, pt)));
  expect_fresh("a minute passing");

  host = host_renders();
  feed = feed_view_renders();
  update([](Store& s) { s.english = true; });
  advance(300ms);
  EXPECT_GT(host_renders(), host);
  EXPECT_GT(feed_view_renders(), feed);
  EXPECT_TRUE(shows_text("FRIENDS"));
  expect_fresh("the language");
}

// The rankings follow what they show of the Store and of the Shell: the board the Shell holds.
TEST_F(PageHostProgram, TheRankingsRenderForTheBoardTheShellHolds) {
  go(place::Rankings{});
  ASSERT_TRUE(shows("rk-win"));
  const uint64_t before = host_renders();
  update_shell([](Shell& sh, gui::Context<Shell>&) { sh.pages.ranking_communities = true; });
  advance(300ms);
  EXPECT_GT(host_renders(), before);
  EXPECT_TRUE(shows("rk-cwin")) << "the communities board is not shown";
}

// A board still loading pulses its placeholder by paint frames: the page is kept through them.
TEST_F(PageHostProgram, ALoadingRankingsBoardPulses) {
  go(place::Rankings{});
  update([](Store& s) { s.ranking_state.rankings.clear(); });
  advance(100ms);
  ASSERT_TRUE(shows("rk-skeleton"));
  const uint64_t before = host_renders(), paints = main->paint_frame_count();
  for (int i = 0; i < 10; ++i) {
    app.advance_clock(33ms);
    pump();
    win().draw_if_needed();
  }
  EXPECT_GE(main->paint_frame_count(), paints + 5) << "the placeholder's pulse stood still";
  EXPECT_EQ(host_renders(), before) << "the pulse rendered the page";
}

}  // namespace
}  // namespace zuna
