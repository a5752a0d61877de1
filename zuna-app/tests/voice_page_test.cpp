#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include <boost/json/parse.hpp>
#include <QTextLayout>

#include "app_fixture.hpp"
#include "tools/fake-media/src/fake_media.hpp"
#include "zuna-base/tests/hang_guard.hpp"
#include "zuna-core/src/store/sfx_requests.hpp"
#include "zuna-base/src/log.hpp"
#include "zuna-core/src/texts/voice.hpp"
#include "zuna-core/tests/temp_dir.hpp"
#include "gui/src/damage.hpp"
#include "gui/src/testing.hpp"
#include "gui/src/text.hpp"
#include "zuna-app/src/shell/root_input.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/startup_tasks.hpp"
#include "zuna-app/src/ui/actions.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/webview_slots.hpp"
#include "zuna-app/src/video/tiles.hpp"
#include "zuna-app/src/voice/bar_popovers.hpp"
#include "zuna-app/src/voice/music_panel.hpp"
#include "zuna-app/src/voice/page.hpp"
#include "zuna-app/src/voice/panels.hpp"
#include "zuna-app/src/voice/poll_composer.hpp"
#include "zuna-app/src/voice/room_sync.hpp"
#include "zuna-app/src/voice/picker.hpp"
#include "zuna-app/src/voice/side_panel.hpp"
#include "zuna-app/src/voice/state.hpp"
#include "zuna-app/src/voice/tile.hpp"
#include "zuna-app/src/voice/widgets.hpp"

namespace zuna::voice {
namespace {

using namespace std::chrono_literals;

// --- pure rules ---

TEST(VoiceGrid, ColumnsWidthsAndThePinnedTile) {
  struct Case {
    size_t n;
    bool pinned, alone;
    float W, H;
    int columns, rows;
    float grid, tile, pinned_w;
  };
  const Case cases[] = {
      {1, false, true, 1200, 0, 1, 1, 560, 560, 0},       // alone: a narrower grid
      {1, false, false, 1200, 0, 1, 1, 960, 960, 0},
      {3, false, false, 0, 0, 2, 2, 1100, 543, 0},        // unmeasured: W taken as 1100
      {10, false, false, 1400, 0, 4, 3, 1400, 339.5f, 0},
      {3, false, false, 1120, 400, 2, 2, 1120, 308.8f, 0},  // height bound: ((400 - 14) / 2) * 1.6
      // Pinned with others: 600 * 0.6 * 1.6 = 576; the row below gets (600 - 374) * 1.6.
      {3, true, false, 1120, 600, 2, 1, 1120, 361.6f, 576},
      {1, true, false, 1120, 500, 1, 0, 960, 960, 800},   // pinned alone: k = 1
      {10, false, false, 1400, 200, 4, 3, 1400, 200, 0},  // never below 200 for the height alone
      // Too narrow for three 200 px tiles: two columns of (320 - 14) / 2, three rows in 620.
      {6, false, false, 320, 620, 2, 3, 320, 153, 0},
  };
  for (const auto& c : cases) {
    GridLayout g = grid_layout(c.n, c.pinned, c.alone, c.W, c.H, 0);
    SCOPED_TRACE(testing::Message() << "n=" << c.n << " W=" << c.W << " H=" << c.H);
    EXPECT_EQ(g.columns, c.columns);
    EXPECT_EQ(g.rows, c.rows);
    EXPECT_FLOAT_EQ(g.grid_width, c.grid);
    EXPECT_NEAR(g.tile_width, c.tile, 0.01f);
    EXPECT_NEAR(g.pinned_width, c.pinned_w, 0.01f);
  }
  // The reserved height of the share cards shrinks the height the tiles may take.
  EXPECT_LT(grid_layout(3, false, false, 1120, 400, 58 + 110).tile_width,
            grid_layout(3, false, false, 1120, 400, 0).tile_width);
}

// The chips' ticking times keep their box's width from one second to the next (the room's header
// lays its title out beside them), and the box still holds the text it shows.
TEST(VoiceChips, ATickingTimeKeepsItsWidthThroughItsSeconds) {
  gui::TestApp t;  // Qt shapes text only inside an application
  struct Case {
    const char* a;
    const char* b;
  };
  const Case same[] = {{"05:09", "05:11"}, {"00:00", "48:47"}, {"1:00:00", "1:11:11"}, {"12:01:01", "19:59:58"}};
  for (const Case& c : same)
    for (int weight : {500, 600})
      EXPECT_EQ(steady_time_width(c.a, 12.5f, weight), steady_time_width(c.b, 12.5f, weight)) << c.a << " " << c.b;
  gui::ResolvedTextStyle style;
  style.size = 12.5f;
  style.weight = 600;
  style.nowrap = true;
  for (const char* text : {"11:11", "08:48", "1:04:44"})
    EXPECT_GE(steady_time_width(text, 12.5f, 600), gui::text_system().shape(text, style, {}, std::nullopt)->size.width) << text;
  EXPECT_GT(steady_time_width("1:00:00", 12.5f, 500), steady_time_width("59:59", 12.5f, 500));
  EXPECT_EQ(steady_time_width("", 12.5f, 500), 0.f);
}

TEST(VoiceChips, CallTimeAndFocusTimer) {
  EXPECT_EQ(call_time_text(0), "00:00");
  EXPECT_EQ(call_time_text(3599), "59:59");
  EXPECT_EQ(call_time_text(3600), "1:00:00");
  EXPECT_EQ(call_time_text(3600 * 12 + 61), "12:01:01");
  struct Case {
    const char* json;
    std::optional<int64_t> duration;
  };
  const Case cases[] = {
      {R"({"focus":{"startedAt":1000,"minutes":50}})", 50 * 60000},
      {R"({"focus":{"startedAt":1000,"minutes":0}})", 60000},      // below 1: one minute
      {R"({"focus":{"startedAt":1000,"minutes":-4}})", 60000},
      {R"({"focus":{"startedAt":1000,"minutes":12.5}})", 25 * 60000},  // a float: 25
      {R"({"focus":{"startedAt":1000}})", 25 * 60000},
      {R"({"focus":{"startedAt":-5,"minutes":2}})", 2 * 60000},   // negative starts are kept
      {R"({"focus":{"startedAt":1000.5,"minutes":2}})", std::nullopt},
      {R"({"focus":{"startedAt":18446744073709551615,"minutes":2}})", std::nullopt},
      {R"({"focus":{}})", std::nullopt},
      {R"({"radio":{}})", std::nullopt},
  };
  for (const auto& c : cases) {
    auto v = boost::json::parse(c.json);
    auto t = focus_timer(&v);
    SCOPED_TRACE(c.json);
    ASSERT_EQ(t.has_value(), c.duration.has_value());
    if (t) { EXPECT_EQ(t->duration_ms, *c.duration); }
  }
  EXPECT_FALSE(focus_timer(nullptr));
}

TEST(VoiceWidgets, RoomArtIsStableAndOnlyKnownArtsJoinThePool) {
  for (const char* room : {"", "c1/voz", "c2/lounge", "call:ab"}) {
    EXPECT_EQ(pick_room_art("", room, false), pick_room_art("", room, false));
    EXPECT_EQ(pick_room_art("nope", room, false), pick_room_art("", room, false));
  }
  // Over many rooms a known requested art is chosen for some, an unknown one never.
  int moon = 0, unknown = 0;
  for (int i = 0; i < 200; ++i) {
    std::string room = "room-" + std::to_string(i);
    moon += pick_room_art("moon", room, false) == "moon";
    unknown += pick_room_art("Moon", room, false) == "Moon";  // case matters
    EXPECT_NE(pick_room_art("moon", room, true), "moon");      // not an art of the second set
  }
  EXPECT_GT(moon, 10);
  EXPECT_EQ(unknown, 0);
  // The empty id hashes to the offset basis: 0x811C9DC5 mod 5 = 1.
  EXPECT_EQ(pick_room_art("", "", false), "earth-sp-night");
  EXPECT_EQ(pick_room_art("", "", true), "room-milkyway");
}

TEST(VoiceWidgets, PinToggle) {
  reset_voice_ui();
  toggle_pinned("ana");
  toggle_pinned("ana");
  EXPECT_FALSE(with_voice_ui([](VoiceUiState& v) { return v.pinned_user; }));
  toggle_pinned("ana");
  toggle_pinned("bia");
  EXPECT_EQ(with_voice_ui([](VoiceUiState& v) { return v.pinned_user; }), std::optional<std::string>("bia"));
  reset_voice_ui();
}

class VoiceStore : public test::CoreFixture {
 protected:
  VoiceStore() { start(); }
};

TEST_F(VoiceStore, NowPlayingLine) {
  struct Case {
    const char* room;
    std::optional<std::string> line;
  };
  const Case cases[] = {
      {R"({"radio":{"track":"garoa","playing":true,"ambient":{"chuva":0.5,"vento":0.005}}})", "Garoa · Chuva"},
      {R"({"radio":{"track":"garoa","playing":false,"ambient":{"mar":1}}})", "Mar"},
      {R"({"radio":{"track":"bossa","playing":"yes"}})", "Bossa de madrugada"},  // not a bool: plays
      {R"({"radio":{"track":"garoa"}})", "Garoa"},
      {R"({"radio":{"track":"unknown","ambient":{"mar":1}}})", "Mar"},  // no bare separator first
      {R"({"radio":{"ambient":{"vento":0.01}}})", std::nullopt},
      {R"({})", std::nullopt},
  };
  for (const auto& c : cases) {
    update([&](Store& s) { s.frames.rooms["c1/voz"] = boost::json::parse(c.room); });
    SCOPED_TRACE(c.room);
    EXPECT_EQ(radio_now_playing(store(), "c1/voz"), c.line);
  }
  EXPECT_EQ(radio_now_playing(store(), "elsewhere"), std::nullopt);
}

TEST_F(VoiceStore, CameraAndScreenAllowedInProtectedMode) {
  auto community = [](size_t members, bool is_public, bool joined) {
    store::Community c;
    c.id = "c1";
    for (size_t i = 0; i < members; ++i) c.members.push_back(i == 0 && joined ? "me1" : "m" + std::to_string(i));
    c.is_public = is_public;
    store::Category cat;
    cat.channels.push_back(store::Channel{.id = "c1/voz", .name = "voz", .voice = true});
    c.categories.push_back(cat);
    return c;
  };
  struct Case {
    const char* name;
    bool loaded;
    std::optional<std::string> mode;
    std::string room;
    size_t members, people;
    bool is_public, joined, allowed;
  };
  const Case cases[] = {
      {"still loading", false, std::nullopt, "c1/voz", 80, 3, false, true, false},
      {"loaded, no account", true, std::nullopt, "c1/voz", 80, 3, true, false, true},
      {"full account", true, "completo", "c1/voz", 80, 30, true, false, true},
      {"call room", true, "protegido", "call:ab", 80, 30, true, false, true},
      {"50 members, 10 people", true, "protegido", "c1/voz", 50, 10, false, true, true},
      {"51 members", true, "protegido", "c1/voz", 51, 10, false, true, false},
      {"11 people", true, "protegido", "c1/voz", 50, 11, false, true, false},
      {"public", true, "protegido", "c1/voz", 10, 2, true, true, false},
      {"not joined", true, "protegido", "c1/voz", 10, 2, false, false, false},
  };
  for (const auto& c : cases) {
    update([&](Store& s) {
      s.me = Me{.id = "me1", .name = "Lia"};
      s.communities = {community(c.members, c.is_public, c.joined)};
      s.account.account_info.reset();
      s.account.account.reset();
      if (c.loaded) s.account.account_info = account::ContaInfo{};
      if (c.mode) {
        records::Account a;
        a.mode = *c.mode;
        s.account.account = a;
      }
    });
    EXPECT_EQ(camera_allowed(store(), c.room, c.people), c.allowed) << c.name;
  }
}

TEST_F(VoiceStore, LatestChatTimeSkipsMessagesStillSending) {
  update([](Store& s) {
    records::Msg m;
    m.at = 500;
    m.pending = true;
    s.messages["c1/voz"] = {m};
  });
  EXPECT_EQ(room_chat_latest_at(store(), "c1/voz"), 0);
  update([](Store& s) {
    records::Msg m;
    m.at = 300;
    s.messages["c1/voz"].push_back(m);
  });
  EXPECT_EQ(room_chat_latest_at(store(), "c1/voz"), 300);
  EXPECT_EQ(room_chat_latest_at(store(), "none"), 0);
}

TEST_F(VoiceStore, TileModel) {
  update([](Store& s) { s.frames.speaking["bia"] = true; });
  audio::MediaSnapshot media;
  media.peers = {{"ana", 1.7f, 0.f, true, true}, {"caio", -0.2f, 0.06f, true, false}};
  media.mic_level = 0.4f;
  struct Case {
    const char* user;
    bool muted, me;
    float width;
    float level;
    bool speaking, spinner, weak;
    float avatar;
    bool you;
  };
  const Case cases[] = {
      {"ana", false, false, 200, 1.0f, true, false, false, 62.5f, false},   // level clamped
      {"ana", true, false, 100, 0.0f, false, false, false, 40, false},      // muted: silent, no rings
      {"caio", false, false, 400, 0.0f, true, true, true, 84, false},       // not listed: spinner; loss
      {"caio", true, false, 400, 0.0f, false, false, true, 84, false},      // muted: no spinner
      {"bia", false, false, 240, 0.0f, true, false, false, 75, false},      // no peer: speaking map
      {"dora", false, false, 240, 0.0f, false, false, false, 75, false},    // nothing known: silent
      {"me1", false, true, 180, 0.4f, false, false, false, 56.25f, false},  // 180: no "You"
      {"me1", false, true, 181, 0.4f, false, false, false, 56.5625f, true},
  };
  for (const auto& c : cases) {
    TileInputs in{c.user, {c.muted}, c.me, c.width, true, false};
    TileModel m = tile_model(store(), media, in);
    SCOPED_TRACE(testing::Message() << c.user << " muted=" << c.muted << " w=" << c.width);
    EXPECT_FLOAT_EQ(m.level, c.level);
    EXPECT_EQ(m.speaking, c.speaking);
    EXPECT_EQ(m.spinner, c.spinner);
    EXPECT_EQ(m.weak_network, c.weak);
    EXPECT_FLOAT_EQ(m.avatar, c.avatar);
    EXPECT_EQ(m.you_label, c.you);
    EXPECT_EQ(m.more_button, !c.me);
  }
  // While the session connects every other tile spins; not in the room, none does.
  media.connecting = true;
  EXPECT_TRUE(tile_model(store(), media, {"dora", {}, false, 240, true, false}).spinner);
  EXPECT_FALSE(tile_model(store(), media, {"dora", {}, false, 240, false, false}).spinner);
  EXPECT_FALSE(tile_model(store(), media, {"me1", {}, true, 240, true, false}).spinner);
}

// --- the page in a window ---

struct PageHost {
  gui::Entity<Shell> shell;
  VoiceRoomProps props;
  gui::AnyElement render(gui::Window& w, gui::Context<PageHost>& cx) {
    video::begin_frame(w);
    gui::AnyElement el = shell.update(cx.app(), [&](Shell& s, gui::Context<Shell>& scx) {
      return VoiceRoomPage::render(s, props, w, scx);
    });
    video::end_frame(shell.read(cx.app()).core().read(cx.app()).store->engine());
    return el;
  }
};

class Page : public test::CoreFixture {
 protected:
  fake::ScriptedMedia media;
  gui::Entity<Shell> shell;
  gui::Entity<PageHost> host;
  std::optional<gui::TestWindow> w;
  std::vector<uint8_t> sounds;

  Page() {
    reset_voice_ui();
    video::reset_tile_state();
    configure = [this](StoreOptions& o) { o.engine = media.engine_options(std::make_shared<test::AppClock>(app)); };
    start();
    store::sfx_requests() = [this](uint8_t k) { sounds.push_back(k); };
    update([this](Store& s) {
      s.me = Me{.id = "me1", .name = "Lia"};
      s.english = false;
      s.frames.voice["c1/voz"] = {{"me1", {.at = 1}}, {"ana", {.at = 2}}, {"bia", {.muted = true, .at = 3}}};
      s.voice_session = store::VoiceSession{"c1/voz", app.now()};
    });
    shell = app.new_entity<Shell>(core);
    // The inputs the page embeds (the full shell construction makes them).
    shell.update(app, [this](Shell& sh, gui::Context<Shell>&) {
      sh.channel_status_input = ui::text_input("", app);
      sh.poll_composer.question_input = ui::text_input("", app);
      for (int i = 0; i < 4; ++i) sh.poll_composer.option_inputs.push_back(ui::text_input("", app));
    });
  }
  ~Page() override {
    store::sfx_requests() = {};
    reset_voice_ui();
    video::reset_tile_state();
  }
  void open(VoiceRoomProps props = {"c1/voz", "Sala", "Voz", "", true, false, false}) {
    host = app.new_entity<PageHost>(PageHost{shell, std::move(props)});
    auto h = host;
    w = t.open_window({1200, 800}, [h](gui::Window&, gui::App&) { return gui::AnyView(h); });
    draw();
    advance(1200ms);
    draw();
  }
  void draw() {
    host.update(app, [](PageHost&, gui::Context<PageHost>& cx) { cx.notify(); });
    w->draw();
  }
  bool has(const std::string& id) { return w->bounds(id).has_value(); }
  bool has_text(std::string_view text) {
    for (const auto& p : w->window().scene().primitives()) {
      const auto* t = std::get_if<gui::TextPrim>(&p);
      if (t && t->text && t->text->layout && t->text->layout->text().toStdString().find(text) != std::string::npos)
        return true;
    }
    return false;
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const auto& p : w->window().scene().primitives())
      if (const auto* t = std::get_if<gui::TextPrim>(&p); t && t->text && t->text->layout)
        out.push_back(t->text->layout->text().toStdString());
    return out;
  }
  // The corner buttons show (and take presses) while the pointer is over their tile.
  void hover_then_click(gui::Point p) {
    w->move_to(p);
    draw();
    w->click(p);
    draw();
  }
  VoiceUiState ui() { return with_voice_ui([](VoiceUiState& v) { return v; }); }
  // The screen listing runs on the background pool; its end is posted back.
  void wait_for_listing() {
    for (test_support::HangGuard guard; ui().share_picker && ui().share_picker->loading && guard;) {
      std::this_thread::sleep_for(1ms);
      app.drain_posted();
    }
  }
  static size_t count_of(const std::string& hay, std::string_view needle) {
    size_t n = 0;
    for (auto at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
  }
  size_t count_sent(std::string_view needle) {
    size_t n = 0;
    for (const auto& m : link->sent) n += m.find(needle) != std::string::npos;
    return n;
  }
};

TEST_F(Page, TilesMarksAndTheControlBar) {
  open();
  for (const char* id : {"tile-me1", "tile-ana", "tile-bia", "vr-bar-c1/voz", "vr-chip", "vr-leave"})
    EXPECT_TRUE(has(id)) << id;
  EXPECT_TRUE(has("tv-muted-bia"));
  EXPECT_TRUE(has("tv-dot-ana"));
  EXPECT_TRUE(has("tv-you-me1"));
  EXPECT_FALSE(has("tv-more-me1"));  // never on my own tile
  EXPECT_FALSE(has("st-join"));
  // Three people: two columns.
  auto a = w->bounds_of("tile-me1"), b = w->bounds_of("tile-ana"), c = w->bounds_of("tile-bia");
  EXPECT_FLOAT_EQ(a.origin.y, b.origin.y);
  EXPECT_GT(c.origin.y, a.origin.y);
  EXPECT_NEAR(a.size.width / a.size.height, 1.6f, 0.01f);
  // The microphone button mutes through the store.
  w->click("vr-mic");
  pump();
  EXPECT_TRUE(store().voice_session->muted);
}

TEST_F(Page, ParticipantMenuOpensClosesAndGuardsTheReopen) {
  open();
  w->click("tv-more-ana");
  draw();
  ASSERT_TRUE(has("pm-ana"));
  EXPECT_TRUE(has("pm-prof-ana"));
  // A press outside closes it and records the dismissal; the more button's click within 300 ms
  // of it (the press that closed the menu by landing on the button) does not open it again.
  w->click(w->center_of("tile-me1"));
  draw();
  EXPECT_FALSE(has("pm-ana"));
  ASSERT_TRUE(ui().menu_dismissed);
  EXPECT_EQ(ui().menu_dismissed->first, "ana");
  more_button_click("ana", app.now() + 299ms);
  EXPECT_FALSE(ui().participant_menu_user);
  more_button_click("ana", app.now() + 300ms);
  EXPECT_EQ(ui().participant_menu_user, std::optional<std::string>("ana"));
  more_button_click("bia", app.now());  // another tile's button: that menu instead
  EXPECT_EQ(ui().participant_menu_user, std::optional<std::string>("bia"));
  with_voice_ui([](VoiceUiState& v) { v.participant_menu_user = "ana"; });
  draw();
  auto more = w->center_of("tv-more-ana");
  // Clicking the more button of an open menu closes it.
  w->click(more);
  draw();
  EXPECT_FALSE(has("pm-ana"));
  // A right press opens it too (past the guard of that closing press), in the tile's corner at
  // its full width; a press on the panel keeps it open.
  advance(300ms);
  w->window().dispatch_mouse_down({gui::MouseButton::Right, w->center_of("tile-ana"), {}, 1});
  draw();
  ASSERT_TRUE(has("pm-ana"));
  const auto panel = w->bounds_of("pm-ana"), tile = w->bounds_of("tile-ana");
  EXPECT_FLOAT_EQ(panel.size.width, 250);
  EXPECT_NEAR(panel.origin.x + panel.size.width, tile.origin.x + tile.size.width - 1 - 10, 0.5f);  // inside the border
  w->click(w->center_of("pm-ana"));
  draw();
  EXPECT_TRUE(has("pm-ana"));
  // A right press on the tile outside the panel closes it, and that same press does not open it
  // again; one 300 ms later does.
  const gui::Point corner{tile.origin.x + 4, tile.origin.y + 4};
  w->window().dispatch_mouse_down({gui::MouseButton::Right, corner, {}, 1});
  draw();
  EXPECT_FALSE(has("pm-ana"));
  right_press_opens_menu("ana", app.now() + 299ms);
  EXPECT_FALSE(ui().participant_menu_user);
  right_press_opens_menu("ana", app.now() + 300ms);
  EXPECT_EQ(ui().participant_menu_user, std::optional<std::string>("ana"));
}

// The menu's owner actions close it: "Send message" opens the conversation, "View profile" the
// profile modal, and Escape closes it without either.
TEST_F(Page, MenuMessageProfileAndEscapeCloseIt) {
  open();
  auto open_menu = [&] {
    w->window().dispatch_mouse_down({gui::MouseButton::Right, w->center_of("tile-ana"), {}, 1});
    draw();
    ASSERT_TRUE(has("pm-ana"));
  };
  open_menu();
  w->click("pm-dm-ana");
  pump();
  draw();
  EXPECT_FALSE(ui().participant_menu_user);
  EXPECT_EQ(store().place, Place(place::Dm{"ana"}));
  open_menu();
  w->click("pm-prof-ana");
  draw();
  EXPECT_FALSE(ui().participant_menu_user);
  EXPECT_FALSE(has("pm-ana"));
  EXPECT_EQ(shell.read(app).modal, Modal{Modal::Profile{"ana"}});
  shell.update(app, [](Shell& sh, gui::Context<Shell>& cx) { sh.close_modal(cx); });
  open_menu();
  shell::Closed closed = shell::Closed::None;
  shell.update(app, [&](Shell& sh, gui::Context<Shell>& cx) { closed = shell::close_topmost(sh, w->window(), cx); });
  draw();
  EXPECT_EQ(closed, shell::Closed::Popover);
  EXPECT_FALSE(has("pm-ana"));
}

TEST_F(Page, MenuMuteForMeAndVolume) {
  open();
  w->window().dispatch_mouse_down({gui::MouseButton::Right, w->center_of("tile-ana"), {}, 1});
  draw();
  ASSERT_TRUE(has("pm-mute-ana"));
  w->click("pm-mute-ana");
  draw();
  EXPECT_TRUE(ui().muted_for_me.contains("ana"));
  EXPECT_TRUE(has("pm-ana"));  // stays open
  w->click("pm-mute-ana");
  draw();
  EXPECT_FALSE(ui().muted_for_me.contains("ana"));
  EXPECT_EQ(sounds, (std::vector<uint8_t>{11, 12}));
  // The slider: the right end is 200 %, the left end 0.
  auto track = w->bounds_of("sl-ana");
  w->click(gui::Point{track.origin.x + track.size.width - 0.01f, track.center().y});
  EXPECT_NEAR(store().prefs.volumes.at("ana"), 2.0f, 0.01f);
  draw();
  EXPECT_TRUE(has("pm-ana"));
  w->click(gui::Point{track.origin.x, track.center().y});
  EXPECT_EQ(store().prefs.volumes.at("ana"), 0.f);
}

TEST_F(Page, PinMovesATileOutOfTheGridAndDoubleClickToggles) {
  open();
  w->click("tv-pin-ana");
  draw();
  EXPECT_EQ(ui().pinned_user, std::optional<std::string>("ana"));
  EXPECT_GT(w->bounds_of("tile-ana").size.width, w->bounds_of("tile-bia").size.width);
  // The pin button's click is not also a click on the tile (that would take a double click).
  w->window().dispatch_mouse_down({gui::MouseButton::Left, w->center_of("tile-bia"), {}, 1});
  w->window().dispatch_mouse_up({gui::MouseButton::Left, w->center_of("tile-bia"), {}, 1});
  w->window().dispatch_mouse_down({gui::MouseButton::Left, w->center_of("tile-bia"), {}, 2});
  w->window().dispatch_mouse_up({gui::MouseButton::Left, w->center_of("tile-bia"), {}, 2});
  draw();
  EXPECT_EQ(ui().pinned_user, std::optional<std::string>("bia"));
}

TEST_F(Page, WatchSyncTellsTheServerEachChangeOnce) {
  update([](Store& s) {
    s.frames.voice["c1/voz"]["ana"].screen = true;
    s.frames.voice["c1/voz"]["bia"].screen = true;
  });
  open();
  ASSERT_TRUE(has("si-ana"));
  ASSERT_TRUE(has("si-bia"));
  link->sent.clear();
  w->click("si-ana");
  draw();
  w->click("si-bia");
  draw();
  EXPECT_EQ(count_sent(R"("t":"watch")"), 2u);
  EXPECT_FALSE(has("si-ana"));
  EXPECT_FALSE(has("si-bia"));
  EXPECT_TRUE(has("screen-bia"));  // the last chosen is on the stage
  EXPECT_TRUE(has("vr-strip"));
  // B stops: the stage falls back to A; "off" for B once.
  link->sent.clear();
  update([](Store& s) { s.frames.voice["c1/voz"]["bia"].screen = false; });
  draw();
  draw();
  EXPECT_EQ(count_sent(R"("t":"watch")"), 1u);
  EXPECT_EQ(count_sent(R"("on":false)"), 1u);
  EXPECT_TRUE(has("screen-ana"));
  // Leaving with the page on screen withdraws the rest.
  link->sent.clear();
  w->click("vr-leave");
  draw();
  EXPECT_EQ(count_sent(R"("on":false)"), 1u);
  EXPECT_TRUE(ui().announced_watch.empty());
  EXPECT_TRUE(has("st-join"));
}

TEST_F(Page, WatchesAreNotCountedAsToldWhileTheGatewayIsDown) {
  update([](Store& s) { s.frames.voice["c1/voz"]["ana"].screen = true; });
  open();
  update([](Store& s) { s.gateway_state = GatewayState::connecting; });
  w->click("si-ana");
  draw();
  EXPECT_TRUE(ui().announced_watch.empty());
  link->sent.clear();
  update([](Store& s) { s.gateway_state = GatewayState::ready; });
  draw();
  EXPECT_EQ(count_sent(R"("t":"watch")"), 1u);
  EXPECT_EQ(ui().announced_watch, std::set<std::string>{"ana"});
}

TEST_F(Page, CallChipReconnectingSlowLinkAndTheDevRoundTrip) {
  struct Case {
    const char* what;
    bool ready;
    std::optional<uint32_t> rtt;
    std::chrono::milliseconds held;
    bool reconnecting, slow;
    const char* dev_text;  // the round trip shown with the developer switch on, none: not shown
  };
  const Case cases[] = {
      {"gateway not ready", false, std::nullopt, 0ms, true, false, nullptr},
      {"400 ms for 5.1 s", true, 400, 5100ms, false, false, "400 ms"},
      {"401 ms for 5 s", true, 401, 5000ms, false, false, "401 ms"},
      {"401 ms for 5.1 s", true, 401, 5100ms, false, true, "401 ms"},
      {"120 ms", true, 120, 0ms, false, false, "120 ms"},
  };
  // The switch is the process's, read once (its rule: StartupTasks.DevSwitchIsOnOnlyForExactlyOne).
  const bool dev = dev_switch();
  open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    with_voice_ui([](VoiceUiState& v) { v.slow_link_since.reset(); });
    update([&](Store& s) { s.gateway_state = c.ready ? GatewayState::ready : GatewayState::connecting; });
    store().engine().shared()->announce([&](audio::MediaSnapshot& m) {
      m.connected = true;
      m.rtt_ms = c.rtt;
      return true;
    });
    for (int i = 0; i < 50 && core.read(app).media.rtt_ms != c.rtt; ++i) advance(10ms);
    ASSERT_EQ(core.read(app).media.rtt_ms, c.rtt);
    draw();  // the slow link is first seen now
    advance(c.held);
    draw();
    EXPECT_EQ(has_text("Reconectando…"), c.reconnecting);
    EXPECT_EQ(has("vr-time"), !c.reconnecting);
    EXPECT_EQ(has_text("Conexão instável"), c.slow);
    const char* round_trip = dev ? c.dev_text : nullptr;
    EXPECT_EQ(has_text(" ms"), round_trip != nullptr);
    if (round_trip) { EXPECT_TRUE(has_text(round_trip)); }
  }
}

TEST_F(Page, LeaveClearsEveryFlag) {
  open();
  with_voice_ui([](VoiceUiState& v) {
    v.mic_popover_open = v.side_panel_open = v.room_chat_open = v.lock_popover_open = true;
  });
  draw();
  w->click("vr-leave");
  draw();
  auto v = ui();
  EXPECT_FALSE(v.mic_popover_open || v.side_panel_open || v.room_chat_open || v.more_menu_open ||
               v.lock_popover_open || v.reactions_popover_open);
  EXPECT_FALSE(store().voice_session);
}

TEST_F(Page, MorePopoverReopenGuard) {
  open();
  w->click("vr-more");
  draw();
  ASSERT_TRUE(has("vr-morepop"));
  auto more = w->center_of("vr-more");
  w->click(w->center_of("tile-ana"));  // outside: closes
  draw();
  EXPECT_FALSE(has("vr-morepop"));
  w->click(more);
  draw();
  EXPECT_FALSE(has("vr-morepop"));  // within 300 ms of the outside close
  advance(300ms);
  w->click(more);
  draw();
  EXPECT_TRUE(has("vr-morepop"));
  w->click("mm-radio");
  draw();
  EXPECT_TRUE(ui().side_panel_open);
  EXPECT_EQ(ui().side_panel_tab, SidePanelTab::radio);
}

TEST_F(Page, EmptyRoomInviteLinkAndCallIn) {
  update([](Store& s) { s.frames.voice["c1/voz"] = {{"me1", {}}}; });
  open();
  ASSERT_TRUE(has("vr-copy-link"));  // a room in no community: the link
  w->click("vr-copy-link");
  app.write_clipboard("outra coisa");
  w->click("vr-copy-link");
  pump();
  // Written both times; one notice while the first is still held.
  EXPECT_EQ(app.read_clipboard(), ui::site_url(false) + "/fanu");
  size_t copied = 0;
  for (const auto& n : store().notices.queue())
    if (n.title == "Link do convite copiado" && n.body == ui::site_url(false) + "/fanu") ++copied;
  EXPECT_EQ(copied, 1u);
  EXPECT_EQ(sounds.back(), 3);
  update([](Store& s) { s.english = true; });
  draw();
  w->click("vr-copy-link");
  EXPECT_EQ(app.read_clipboard(), ui::site_url(true) + "/fanu");
  // Nobody at all, not in the room: the empty text and the join button.
  update([](Store& s) {
    s.voice_session.reset();
    s.frames.voice.erase("c1/voz");
  });
  draw();
  EXPECT_TRUE(has("vr-empty"));
  link->sent.clear();
  w->click("st-join");
  pump();
  EXPECT_TRUE(store().voice_session);
}

TEST_F(Page, CallInRingsOnceIn600Seconds) {
  update([](Store& s) {
    s.frames.voice["c1/voz"] = {{"me1", {}}};
    store::Community c;
    c.id = "c1";
    c.name = "Turma";
    c.hosted = true;
    store::Category cat;
    cat.channels.push_back(store::Channel{.id = "c1/voz", .name = "voz", .voice = true});
    c.categories.push_back(cat);
    s.communities.push_back(c);
  });
  open();
  ASSERT_TRUE(has("vr-call-in"));
  EXPECT_FALSE(has("vr-copy-link"));
  EXPECT_TRUE(has_text("Ninguém online agora."));  // still offered with nobody to ring
  link->sent.clear();
  w->click("vr-call-in");
  pump();
  draw();
  w->click("vr-call-in");
  pump();
  EXPECT_EQ(count_sent(R"("t":"room.call")"), 1u);
  EXPECT_TRUE(has_text("Chamados"));
  advance(600s);
  draw();
  EXPECT_TRUE(has_text("Chamar"));
  w->click("vr-call-in");
  pump();
  EXPECT_EQ(count_sent(R"("t":"room.call")"), 2u);
}

TEST_F(Page, ProtectedModeLocksCameraUntilTheAccountLoads) {
  open();
  // No account information yet: locked (a minor's account may be on its way).
  w->click("vr-cam");
  draw();
  EXPECT_TRUE(has("vr-lockpop"));
  EXPECT_FALSE(store().voice_session->video);
  // Loaded, with no account record: offered.
  w->click("vr-cam");  // a second click closes the popover
  draw();
  EXPECT_FALSE(has("vr-lockpop"));
  update([](Store& s) { s.account.account_info = account::ContaInfo{}; });
  draw();
  w->click("vr-cam");
  draw();
  EXPECT_FALSE(has("vr-lockpop"));  // the camera control itself now
}

TEST_F(Page, CallModeShowsTheCancelWhileRinging) {
  update([](Store& s) {
    s.frames.voice["call:x"] = {{"me1", {}}};
    s.voice_session = store::VoiceSession{"call:x", s.voice_session->joined_at};
    s.call = store::CallRecord{.peer = "ana", .peer_name = "Ana", .room = "call:x", .outgoing = true};
  });
  open({"call:x", "Ana", "Chamando Ana", "", false, true, false});
  ASSERT_TRUE(has("call-cancel"));
  EXPECT_FALSE(has("vr-bar-call:x"));
  EXPECT_FALSE(has("st-join"));
  update([](Store& s) { s.call->answered = true; });
  draw();
  EXPECT_FALSE(has("call-cancel"));
  EXPECT_TRUE(has("vr-bar-call:x"));
  EXPECT_FALSE(has("vr-chat"));  // no room chat in a call room
}

TEST(VoiceSidePanel, FocusCountdownKeepsMinutesPastTheHour) {
  EXPECT_EQ(focus_countdown(90 * 60000), "90:00");
  EXPECT_EQ(focus_countdown(59 * 60000 + 59999), "59:59");
  EXPECT_EQ(focus_countdown(5 * 60000 + 59000), "05:59");
  EXPECT_EQ(focus_countdown(-5), "00:00");  // past its end
}

TEST_F(Page, SidePanelTabsAndTheChatAreExclusive) {
  open();
  with_voice_ui([](VoiceUiState& v) {
    v.side_panel_open = true;
    v.side_panel_tab = SidePanelTab::soundboard;
  });
  draw();
  ASSERT_TRUE(has("vr-panel"));
  link->sent.clear();
  w->click("bb-palmas");
  EXPECT_FALSE(link->sent.empty());
  with_voice_ui([](VoiceUiState& v) { v.side_panel_tab = SidePanelTab::focus; });
  draw();
  ASSERT_TRUE(has("focus-25"));
  link->sent.clear();
  w->click("focus-50");
  EXPECT_EQ(count_sent(R"("focus":{"minutes":50})"), 1u);
  // A running session shows its countdown and the end button.
  update([this](Store& s) {
    s.frames.rooms["c1/voz"] = boost::json::parse(R"({"focus":{"startedAt":)" + std::to_string(s.server_now_ms() - 60000) +
                                                  R"(,"minutes":90}})");
  });
  draw();
  EXPECT_TRUE(has("focus-end"));
  EXPECT_TRUE(has("vr-focus"));  // and the header's chip
  // Opening the room chat closes the side panel.
  w->click("vr-chat");
  draw();
  EXPECT_TRUE(has("vr-chat-panel"));
  EXPECT_FALSE(has("vr-panel"));
  w->click("vp-chat-close");
  draw();
  EXPECT_FALSE(has("vr-chat-panel"));
}

// The radio chip's "x" turns the room's radio and ambience off without opening the side panel;
// the chip itself opens the panel on the radio tab.
TEST_F(Page, RadioChipTurnsTheRoomSoundOff) {
  open();
  update([](Store& s) {
    s.frames.rooms["c1/voz"] = boost::json::parse(R"({"radio":{"track":"garoa","playing":true,"ambient":{"chuva":0.5}}})");
  });
  draw();
  ASSERT_TRUE(has("vr-radio-chip"));
  ASSERT_TRUE(has("vr-radio-off"));
  link->sent.clear();
  w->click("vr-radio-off");
  pump();
  draw();
  EXPECT_EQ(count_sent(R"("t":"room","channel":"c1/voz","radio":null)"), 1u);
  EXPECT_EQ(count_sent(R"("ambient":{})"), 1u);
  EXPECT_FALSE(ui().side_panel_open) << "the click stays on the x";
  w->click("vr-radio-chip");
  draw();
  EXPECT_TRUE(ui().side_panel_open);
  EXPECT_EQ(ui().side_panel_tab, SidePanelTab::radio);
}

// Seen from outside the room, a running focus timer keeps the page's clock ticking until its
// end, so the countdown moves although no voice session drives the ticker.
TEST_F(Page, FocusCountdownKeepsTickingOutsideTheRoom) {
  update([](Store& s) {
    s.voice_session.reset();
    s.frames.rooms["c1/voz"] = boost::json::parse(R"({"focus":{"startedAt":)" + std::to_string(s.server_now_ms() - 60000) +
                                                  R"(,"minutes":25}})");
  });
  open();
  ASSERT_TRUE(has("vr-focus"));
  const int64_t wall = voice::wall_ms(store());
  EXPECT_NEAR(double(ui().keep_ticking_until_ms), double(wall + 24 * 60000), 5000.0);
  EXPECT_TRUE(ui().ticker_running);
}

// The microphone button glows with my level while unmuted, and shows the talk-key ring while
// push to talk is on, muted or not.
// A speaker's border follows the level over the frosted layer: nothing painted before the
// tile's blur, where the blur reads, moves with the level, so the kept blur holds (a border
// under it made every level step blur the tile again).
TEST_F(Page, ASpeakersLevelLeavesWhatItsFrostedLayerReadsAlone) {
  update([](Store& s) { s.frames.speaking["me1"] = true; });
  open();
  auto under_blur = [&](float level) {
    core.update(app, [&](Core& k, gui::Context<Core>& cx) {
      k.media.mic_level = level;
      cx.notify();
    });
    draw();
    const gui::Bounds tile = w->bounds_of("tile-me1");
    const auto& prims = w->window().scene().primitives();
    const QImage& frame = w->window().frame_image();
    auto keys = gui::damage_keys(w->window().scene(), w->window().scale_factor(), frame.size());
    std::vector<uint64_t> read;
    for (size_t j = 0; j < prims.size(); ++j) {
      const auto* b = std::get_if<gui::BackdropBlurPrim>(&prims[j]);
      if (!b || !tile.contains(b->bounds.origin)) continue;
      for (size_t i = 0; i < j; ++i)
        if (keys[i].rect.intersects(keys[j].source)) read.push_back(keys[i].hash);
    }
    return read;
  };
  const auto quiet = under_blur(0.15f), loud = under_blur(0.9f);
  EXPECT_FALSE(quiet.empty());
  EXPECT_EQ(quiet, loud);
  // The level still shows: the border over the blur is there, and a silent tile has none.
  EXPECT_TRUE(has("tv-edge-me1"));
  EXPECT_FALSE(has("tv-edge-ana"));
}

// A speaker's level steps move its glow over its neighbours' frosted pads: each frame drawn
// by its damage (which takes in only the part of a neighbour its blur's change can reach) must
// be the frame a full render draws.
TEST_F(Page, AFrameAfterALevelChangeEqualsAFullRender) {
  update([](Store& s) { s.frames.speaking["me1"] = true; });
  open();
  for (float level : {0.2f, 0.55f, 0.9f, 0.35f, 0.7f}) {
    SCOPED_TRACE("level " + std::to_string(level));
    core.update(app, [&](Core& k, gui::Context<Core>& cx) {
      k.media.mic_level = level;
      cx.notify();
    });
    draw();
    const QImage damaged = w->window().frame_image().copy();
    ASSERT_FALSE(w->window().last_damage().empty());
    EXPECT_NE(w->window().last_damage().front(), damaged.rect()) << "a level step repaints part of the window";
    w->window().set_damage_tracking(false);
    w->window().draw();
    w->window().set_damage_tracking(true);
    EXPECT_EQ(damaged, w->window().frame_image());
  }
}

TEST_F(Page, MicGlowAndTheTalkKeyRing) {
  open();
  EXPECT_TRUE(has("vr-mic-glow"));
  EXPECT_FALSE(has("vr-mic-ptt"));
  update([](Store& s) {
    s.prefs.push_to_talk = true;
    s.voice_session->muted = true;
  });
  draw();
  EXPECT_FALSE(has("vr-mic-glow"));
  EXPECT_TRUE(has("vr-mic-ptt"));
}

TEST(VoicePicker, SectionsCountScreensInListOrder) {
  std::vector<ShareSource> sources = {
      {"w1", "Editor", 1, {}}, {"s1", "", 0, {}}, {"s2", "", 0, {}}, {"w2", "Navegador", 1, {}}, {"s3", "", 0, {}}};
  auto pt = picker_sections(sources, false);
  EXPECT_EQ(pt.screens, (std::vector<std::pair<std::string, std::string>>{{"s1", "Tela 1"}, {"s2", "Tela 2"}, {"s3", "Tela 3"}}));
  EXPECT_EQ(pt.windows, (std::vector<std::pair<std::string, std::string>>{{"w1", "Editor"}, {"w2", "Navegador"}}));
  EXPECT_EQ(picker_sections(sources, true).screens[0].second, "Screen 1");
  EXPECT_TRUE(picker_sections({{"w", "x", 1, {}}}, false).screens.empty());
}

TEST_F(Page, SharePickerListsThePortalAndStartsWithoutAudio) {
  update([](Store& s) { s.account.account_info = account::ContaInfo{}; });
  open();
  w->click("vr-screen");
  EXPECT_TRUE(ui().share_picker);
  EXPECT_EQ(sounds.back(), 15);
  wait_for_listing();
  draw();
  ASSERT_TRUE(has("pick-portal"));
  EXPECT_FALSE(ui().share_picker->loading);
  w->click("pick-audio");
  draw();
  EXPECT_FALSE(ui().share_picker->share_audio);
  w->click("q-1440p60");
  EXPECT_EQ(store().prefs.screen_preset, "1440p60");
  draw();
  link->sent.clear();
  w->click("pick-portal");
  pump();
  draw();
  EXPECT_FALSE(ui().share_picker);
  EXPECT_FALSE(has("pick-backdrop"));
  // A listing that ends after the picker closed is dropped.
  EXPECT_FALSE(apply_screen_listing(std::vector<ScreenSource>{{.id = "late"}}));
  EXPECT_FALSE(ui().share_picker);
}

TEST(VoicePicker, ListedSourcesBecomeEntries) {
  auto thumb = [](uint32_t w, uint32_t h, size_t bytes) { return ScreenThumbnail{std::vector<uint8_t>(bytes, 0x80), w, h}; };
  struct Case {
    const char* what;
    ScreenSource source;
    std::string label;
    std::optional<gui::Size> image;  // none: no image
  };
  const Case cases[] = {
      {"app name equals the title", {.id = "a", .title = "Editor", .app_name = "Editor"}, "Editor", std::nullopt},
      {"no app name", {.id = "b", .title = "Editor"}, "Editor", std::nullopt},
      {"app and title", {.id = "c", .title = "notas.txt", .app_name = "Editor"}, "Editor · notas.txt", std::nullopt},
      {"2x2 in 15 bytes", {.id = "d", .title = "t", .thumbnail = thumb(2, 2, 15)}, "t", std::nullopt},
      {"2x2 in 16 bytes", {.id = "e", .title = "t", .thumbnail = thumb(2, 2, 16)}, "t", gui::Size{2, 2}},
      {"zero width, no bytes", {.id = "f", .title = "t", .thumbnail = thumb(0, 5, 0)}, "t", gui::Size{0, 0}},
      {"a size that overflows", {.id = "g", .title = "t", .thumbnail = thumb(0xFFFFFFFF, 0xFFFFFFFF, 16)}, "t",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShareSource e = share_source_of(c.source);
    EXPECT_EQ(e.id, c.source.id);
    EXPECT_EQ(e.title, c.label);
    EXPECT_EQ(e.kind, 0);
    ASSERT_EQ(e.thumbnail != nullptr, c.image.has_value());
    if (c.image) { EXPECT_EQ(e.thumbnail->size(), *c.image); }
  }
  EXPECT_EQ(share_source_of({.id = "w", .window = true}).kind, 1);
}

TEST_F(Page, AListingErrorFailsThePickerWithOneWarning) {
  update([](Store& s) { s.account.account_info = account::ContaInfo{}; });
  open();
  with_voice_ui([](VoiceUiState& v) { v.share_picker = SharePickerState{{}, true, true, false}; });
  draw();
  advance(300ms);  // the panel's slide-in
  draw();
  EXPECT_TRUE(has_text("Procurando telas e janelas"));
  test::ScopedEnv colour("NO_COLOR", "1");
  test::ScopedEnv filter("ZUNA_LOG", "warn");
  log::init();
  testing::internal::CaptureStdout();
  EXPECT_TRUE(apply_screen_listing(std::unexpected(std::string("portal fora do ar"))));
  log::flush();
  std::string out = testing::internal::GetCapturedStdout();
  log::set_filter(log::Filter::default_filter());
  EXPECT_EQ(count_of(out, "telas: portal fora do ar"), 1u) << out;
  EXPECT_NE(out.find("tavro_zuna::voice"), std::string::npos) << out;
  ASSERT_TRUE(ui().share_picker);
  EXPECT_TRUE(ui().share_picker->failed);
  EXPECT_FALSE(ui().share_picker->loading);
  draw();
  EXPECT_TRUE(has_text("Não deu para começar o compartilhamento. Tente de novo."));
  EXPECT_FALSE(has("pick-body"));
}

// The slot host as the picker's cover reaches it.
struct CoverLog final : webview::SlotHost {
  std::vector<gui::Bounds> covers;
  bool open_app_webview(gui::Window&, const webview::SlotDesc&) override { return false; }
  void report_slot_bounds(std::string_view, gui::Bounds) override {}
  void report_occluder(gui::Bounds rect) override { covers.push_back(rect); }
  void sync_slots() override {}
};

// Over a room app its backdrop covers the app's web view; with none under it, it places no
// cover (a painted cover asks for every frame, so the page around it could not be kept).
TEST_F(Page, ThePickersBackdropCoversTheInRoomAppViews) {
  for (const bool with_app : {true, false}) {
    SCOPED_TRACE(with_app ? "a room app open" : "no room app");
    auto log = std::make_shared<CoverLog>();
    webview::slot_host() = log;
    update([&](Store& s) {
      s.apps.room_apps.erase("c1/voz");
      if (with_app) {
        apps::RoomAppSession r;
        r.session.id = "sess";
        r.session.app = "quiz";
        r.session.name = "Quiz da sala";
        r.session.by = "u-other";
        r.session.url = "https://apps.tavrofanu.com.br/a/quiz/v1/index.html";
        s.apps.room_apps["c1/voz"] = r;
      }
    });
    open();
    draw();
    with_voice_ui([](VoiceUiState& v) { v.share_picker.reset(); });
    draw();
    log->covers.clear();
    with_voice_ui([](VoiceUiState& v) { v.share_picker = SharePickerState{{}, false, true, false}; });
    draw();
    draw();
    if (with_app) {
      ASSERT_FALSE(log->covers.empty());
      EXPECT_EQ(log->covers.back(), w->bounds_of("pick-backdrop"));
    } else {
      EXPECT_TRUE(log->covers.empty());
    }
    with_voice_ui([](VoiceUiState& v) { v.share_picker.reset(); });
    webview::slot_host().reset();
  }
}

// The participant menu covers what lies under it while it paints (a room app's view hides
// there); closed, it covers nothing.
TEST_F(Page, TheParticipantMenuCoversItsBoundsWhileOpen) {
  auto log = std::make_shared<CoverLog>();
  // The program's host goes back however the test ends: later tests in this process read it.
  struct PutBack {
    std::shared_ptr<webview::SlotHost> was = webview::slot_host();
    ~PutBack() { webview::slot_host() = was; }
  } put_back;
  webview::slot_host() = log;
  open();
  w->click("tv-more-ana");
  advance(300ms);  // the panel's slide-in
  log->covers.clear();
  draw();
  ASSERT_TRUE(has("pm-ana"));
  const gui::Bounds panel = w->bounds_of("pm-ana");
  auto near = [&](const gui::Bounds& b) {
    return std::abs(b.origin.x - panel.origin.x) < 0.5f && std::abs(b.origin.y - panel.origin.y) < 0.5f &&
           std::abs(b.size.width - panel.size.width) < 0.5f && std::abs(b.size.height - panel.size.height) < 0.5f;
  };
  EXPECT_TRUE(std::any_of(log->covers.begin(), log->covers.end(), near)) << log->covers.size() << " covers";
  w->click(w->center_of("tile-me1"));
  draw();
  log->covers.clear();
  draw();
  ASSERT_FALSE(has("pm-ana"));
  EXPECT_TRUE(log->covers.empty());
}

// Opening a conversation drops the open member popover and the community menu, even where the
// store keeps the view it had.
TEST_F(Page, OpeningAChatDropsTheMemberPopover) {
  open();
  w->click("tv-more-ana");
  draw();
  ASSERT_TRUE(ui().participant_menu_user);
  shell.update(app, [](Shell& sh, gui::Context<Shell>& cx) {
    sh.community_menu_open = true;
    sh.open_chat(place::Dm{"ana"}, cx);
  });
  draw();
  EXPECT_FALSE(ui().participant_menu_user);
  EXPECT_FALSE(shell.read(app).community_menu_open);
}

TEST_F(Page, PickerThumbnailsShowAndAreRetiredWhenItCloses) {
  update([](Store& s) { s.account.account_info = account::ContaInfo{}; });
  open();
  with_voice_ui([](VoiceUiState& v) { v.share_picker = SharePickerState{{}, true, true, false}; });
  ScreenThumbnail px{std::vector<uint8_t>(4 * 4 * 4, 0xC0), 4, 4};
  ASSERT_TRUE(apply_screen_listing(std::vector<ScreenSource>{{.id = "s1", .thumbnail = px}, {.id = "s2"}}));
  draw();
  EXPECT_TRUE(has("pick-thumb-s1"));
  EXPECT_FALSE(has("pick-thumb-s2"));  // an empty black box
  std::weak_ptr<gui::ImageData> first = ui().share_picker->sources[0].thumbnail;
  // A newer listing retires the old list's pictures.
  ASSERT_TRUE(apply_screen_listing(std::vector<ScreenSource>{{.id = "s1", .thumbnail = px}}));
  EXPECT_EQ(video::with_tile_state([](video::TileVideoState& t) { return t.retired.size(); }), 1u);
  std::weak_ptr<gui::ImageData> second = ui().share_picker->sources[0].thumbnail;
  w->click("pick-cancel");
  draw();  // the frame's begin lets go of what was retired before it
  EXPECT_FALSE(ui().share_picker);
  EXPECT_EQ(sounds.back(), 16);
  EXPECT_TRUE(first.expired());
  EXPECT_TRUE(second.expired());
}

TEST_F(Page, MicrophoneNoticesAudioErrorFirst) {
  struct Case {
    std::optional<std::string> error;
    std::optional<std::string> elsewhere;
    bool english;
    const char* shown;  // the notice's id, none when nothing shows
    const char* text;
  };
  const Case cases[] = {
      {std::nullopt, "Zap", false, "vr-mic-elsewhere", "Zap"},
      {std::nullopt, "Zap", true, "vr-mic-elsewhere", "Zap"},
      {"busy", "Zap", false, "vr-mic-error", nullptr},
      {std::nullopt, std::nullopt, false, nullptr, nullptr},
  };
  open();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.shown ? c.shown : "none") + (c.english ? " en" : " pt"));
    update([&](Store& s) { s.english = c.english; });
    // As the device thread says it: the open's error, then who else records.
    auto& engine = *store().engine().shared();
    audio::set_audio_error(engine, c.error);
    audio::set_mic_elsewhere(engine, c.elsewhere);
    for (int i = 0; i < 50 && (core.read(app).media.audio_error != c.error ||
                               core.read(app).media.mic_elsewhere != c.elsewhere);
         ++i)
      advance(10ms);
    draw();
    EXPECT_EQ(has("vr-mic-elsewhere"), c.shown && std::string(c.shown) == "vr-mic-elsewhere");
    EXPECT_EQ(has("vr-mic-error"), c.shown && std::string(c.shown) == "vr-mic-error");
    if (c.text) {
      std::string want = texts::mic_in_use_elsewhere_text(c.text, texts::lang_of(c.english));
      EXPECT_TRUE(has_text(want)) << want;
    }
  }
}

TEST_F(Page, ThePollColumnKeepsClearOfTilesAndTheFeaturedScreen) {
  update([](Store& s) {
    store::LivePoll p;
    p.id = "p1";
    p.room = "c1/voz";
    p.question = "Qual o tema?";
    p.options = {"a", "b", "c"};
    p.counts = {1, 0, 0};
    p.open = true;
    s.live.live_polls["c1/voz"].push_back(p);
    s.frames.voice["c1/voz"]["dora"] = {.at = 4};
    s.frames.voice["c1/voz"]["eva"] = {.at = 5};
  });
  open();
  draw();
  ASSERT_TRUE(has("poll-card"));
  auto card = w->bounds_of("poll-card");
  auto clear_of = [&](const std::string& id) {
    auto b = w->bounds_of(id);
    return b.origin.x + b.size.width <= card.origin.x || card.origin.x + card.size.width <= b.origin.x ||
           b.origin.y + b.size.height <= card.origin.y || card.origin.y + card.size.height <= b.origin.y;
  };
  for (const char* id : {"tile-me1", "tile-ana", "tile-bia", "tile-dora", "tile-eva"}) EXPECT_TRUE(clear_of(id)) << id;
  // A featured screen: its stop button stays clickable.
  update([](Store& s) { s.frames.voice["c1/voz"]["ana"].screen = true; });
  with_voice_ui([](VoiceUiState& v) { v.watched_screens = {"ana"}; });
  draw();
  draw();
  ASSERT_TRUE(has("st-stop-ana"));
  card = w->bounds_of("poll-card");
  EXPECT_TRUE(clear_of("st-stop-ana"));
  EXPECT_TRUE(clear_of("screen-ana"));
}

TEST_F(Page, OwnShareLineReadsTheSendersHeight) {
  ASSERT_TRUE(media.video.start_screen_share(video::ScreenShareOptions(1u << 16)));  // preset 1080p30
  update([](Store& s) {
    s.voice_session->screen = true;
    s.frames.voice["c1/voz"]["me1"].screen = true;
  });
  for (test_support::HangGuard guard; !media.video.local_frame(video::VideoSource::screen) && guard;)
    std::this_thread::sleep_for(2ms);
  open();
  EXPECT_TRUE(has_text("1080p · ninguém assistindo agora"));
  ASSERT_TRUE(media.show_local_frame(video::VideoSource::screen, 1280, 720, 90));
  draw();
  EXPECT_TRUE(has_text("720p · ninguém assistindo agora"));
  media.video.stop_screen_share();
}

TEST_F(Page, ThePlatformsReducedMotionStandsInForThePref) {
  struct Case {
    bool pref;
    bool platform;
    bool reduced;
  };
  const Case cases[] = {{false, false, false}, {true, false, true}, {false, true, true}};
  open();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.pref) + std::to_string(c.platform));
    app.set_reduced_motion(c.platform);
    update([&](Store& s) {
      s.prefs.reduce_motion = c.pref;
      store::QuickReactionBurst b;
      b.user = "ana";
      b.reaction = *store::live_reaction("amei");
      b.seq = 40 + uint64_t(&c - cases);
      b.started_at = b.bumped_at = app.now();
      s.live.room_bursts = {b};
    });
    draw();
    advance(400ms);  // past the banner's entrance
    draw();
    std::string seq = std::to_string(40 + (&c - cases)), tag = seq + "-1";
    EXPECT_TRUE(has("fx-" + tag));             // the banner shows either way
    EXPECT_EQ(has("fxw-" + seq), !c.reduced);  // with its burst only in full motion
    EXPECT_EQ(has("tp-" + tag), !c.reduced);   // and the tile's burst likewise
  }
  app.set_reduced_motion(false);
}

TEST_F(Page, TheaterAndItsExit) {
  update([](Store& s) { s.frames.voice["c1/voz"]["ana"].screen = true; });
  with_voice_ui([](VoiceUiState& v) { v.theater_user = "ana"; });
  open();
  ASSERT_TRUE(has("theater"));
  w->window().toggle_fullscreen();
  w->click("theater-exit");
  draw();
  EXPECT_FALSE(has("theater"));
  EXPECT_NE(w->window().state(), gui::WindowState::Fullscreen);
  EXPECT_EQ(sounds.back(), 16);
}

// --- the control bar's popovers ---

TEST(VoiceBar, CheersWaitForOneTokenOfTheRefillingBudget) {
  Instant t0{};
  struct Case {
    double tokens;
    std::optional<std::chrono::milliseconds> since;  // none: never used
    bool ready;
  };
  const Case cases[] = {
      {0, std::nullopt, true},
      {0.5, 1000ms, true},   // 0.5 + 2/3
      {0.2, 1000ms, false},  // 0.2 + 2/3
      {0.2, 1200ms, true},   // 0.2 + 0.8
      {0, 1499ms, false},
      {0, 1500ms, true},
  };
  for (const auto& c : cases) {
    store::Live live;
    live.reaction_tokens = c.tokens;
    if (c.since) live.reaction_refill_at = t0;
    SCOPED_TRACE(testing::Message() << c.tokens << " tokens");
    EXPECT_EQ(cheers_ready(live, t0 + c.since.value_or(0ms)), c.ready);
  }
}

TEST_F(Page, MicrophonePopoverNoiseSwitchAndInputMode) {
  update([](Store& s) { s.prefs.noise = Noise::Light; });
  open();
  with_voice_ui([](VoiceUiState& v) { v.reactions_popover_open = true; });
  w->click("vr-caret");
  draw();
  ASSERT_TRUE(has("vr-micpop"));
  EXPECT_FALSE(ui().reactions_popover_open);
  // Light suppression shows the switch on; off, then on again picks the full suppression.
  w->click("vr-noise");
  draw();
  EXPECT_EQ(store().prefs.noise, Noise::Off);
  EXPECT_EQ(store().engine().shared()->noise_mode.load(), 2);
  w->click("vr-noise");
  draw();
  EXPECT_EQ(store().prefs.noise, Noise::Strong);
  w->click("vr-mode-1");
  draw();
  EXPECT_TRUE(store().prefs.push_to_talk);
  EXPECT_EQ(store().engine().shared()->ptt_state.load(), 1);
  w->click("vr-mode-1");  // the selected one again: stored again, sound again
  draw();
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 18), 4);
  // No reopen guard on the caret: it closes and opens at once.
  w->click("vr-caret");
  draw();
  EXPECT_FALSE(has("vr-micpop"));
  w->click("vr-caret");
  draw();
  EXPECT_TRUE(has("vr-micpop"));
}

TEST_F(Page, ReactionsPopoverSendsAndStaysOpenAndCheersSpendTheBudget) {
  open();
  w->click("vr-more");
  draw();
  w->click("mm-react");
  draw();
  EXPECT_FALSE(has("vr-morepop"));
  ASSERT_TRUE(has("vr-reactpop"));
  link->sent.clear();
  w->click("vr-re-1");
  draw();
  w->click("vr-re-1");
  draw();
  EXPECT_TRUE(has("vr-reactpop"));
  EXPECT_EQ(count_sent("🔥"), 2u);
  // Six cheers go out; the seventh is dropped and the buttons dim; 1.5 s later one more goes.
  link->sent.clear();
  for (int i = 0; i < 7; ++i) {
    w->click("vr-mascot-0");
    draw();
  }
  EXPECT_EQ(count_sent(R"("boa")"), 6u);
  EXPECT_FALSE(cheers_ready(store().live, store().clock().now()));
  advance(1500ms);
  draw();
  w->click("vr-mascot-0");
  EXPECT_EQ(count_sent(R"("boa")"), 7u);
}

TEST_F(Page, MoreMenuRows) {
  auto poll = [](bool open, int64_t closed_at) {
    store::LivePoll p;
    p.id = "p1";
    p.room = "c1/voz";
    p.question = "Q";
    p.options = {"a", "b"};
    p.counts = {0, 0};
    p.open = open;
    if (!open) p.closed_at = closed_at;
    return p;
  };
  struct Case {
    const char* what;
    bool host;
    std::optional<bool> poll_open;
    bool old_closed;
    const char* label;  // none: no row
  };
  const Case cases[] = {
      {"host, no poll", true, std::nullopt, false, "Nova enquete"},
      {"host, open poll", true, true, false, "Enquete"},
      {"host, closed poll", true, false, false, "Nova enquete"},
      {"listener, open poll", false, true, false, "Enquete"},
      {"listener, no poll", false, std::nullopt, false, nullptr},
      {"listener, closed 10 min ago", false, false, true, nullptr},
  };
  open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    update([&](Store& s) {
      s.live.poll_hosts["c1/voz"] = c.host;
      s.live.live_polls.erase("c1/voz");
      int64_t now = s.server_now_ms();
      if (c.poll_open) s.live.live_polls["c1/voz"].push_back(poll(*c.poll_open, c.old_closed ? now - 600000 : now));
    });
    with_voice_ui([](VoiceUiState& v) { v.more_menu_open = true; });
    draw();
    advance(250ms);  // past the popover's fade-in
    draw();
    ASSERT_TRUE(has("vr-morepop"));
    EXPECT_EQ(has("mm-poll"), c.label != nullptr);
    if (c.label) { EXPECT_TRUE(has_text(c.label)); }
  }
  // The radio row marks a playing radio with the side panel closed; a call room has no report.
  update([](Store& s) { s.frames.rooms["c1/voz"] = boost::json::parse(R"({"radio":{"track":"garoa"}})"); });
  draw();
  EXPECT_TRUE(w->bounds("mm-radio").has_value());
  EXPECT_FALSE(has("mm-report"));  // the account information has not loaded
}

TEST_F(Page, AppsPanelIsExclusiveWithTheChatAndSidePanel) {
  open();
  with_voice_ui([](VoiceUiState& v) { v.room_chat_open = v.more_menu_open = true; });
  draw();
  w->click("mm-apps");
  draw();
  EXPECT_TRUE(has("ap-panel"));
  EXPECT_FALSE(ui().room_chat_open || ui().side_panel_open || ui().more_menu_open);
  EXPECT_EQ(sounds.back(), 15);
  // Opening the side panel closes the apps panel in both records.
  toggle_side_panel(app, core, SidePanelTab::radio);
  draw();
  EXPECT_FALSE(has("ap-panel"));
  EXPECT_TRUE(has("vr-panel"));
  EXPECT_FALSE(shell.read(app).apps_ui.panel_open);
  // Closing it from the menu leaves the others closed.
  toggle_side_panel(app, core, SidePanelTab::radio);
  with_voice_ui([](VoiceUiState& v) { v.more_menu_open = true; });
  draw();
  w->click("mm-apps");
  draw();
  with_voice_ui([](VoiceUiState& v) { v.more_menu_open = true; });
  draw();
  w->click("mm-apps");
  draw();
  EXPECT_FALSE(has("ap-panel"));
  EXPECT_FALSE(ui().room_chat_open || ui().side_panel_open);
  EXPECT_EQ(sounds.back(), 16);
}

TEST_F(Page, RoomAppTakesTheStageAndThePeopleMoveToTheStrip) {
  open();
  EXPECT_FALSE(has("ra-host"));
  update([](Store& s) { s.apps.room_apps["c1/voz"]; });
  draw();
  draw();
  ASSERT_TRUE(has("ra-host"));
  EXPECT_TRUE(has("vr-strip"));
  auto stage = w->bounds_of("ra-host");
  auto size = *ui().page_size.room;
  EXPECT_FLOAT_EQ(stage.size.width, std::min(size.width, 1400.f));
  EXPECT_FLOAT_EQ(stage.size.height, std::max(size.height * 0.66f, 280.f));
  // Not in the room: no stage.
  w->click("vr-leave");
  draw();
  EXPECT_FALSE(has("ra-host"));
}

TEST_F(Page, PollComposerResetsValidatesAndCancels) {
  update([](Store& s) { s.live.poll_hosts["c1/voz"] = true; });
  open();
  auto& pc = shell.read(app).poll_composer;
  auto type = [&](const gui::Entity<gui::TextInput>& in, const char* text) {
    in.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& c) { t.set_text(text, c); });
  };
  for (int round = 0; round < 2; ++round) {
    with_voice_ui([](VoiceUiState& v) { v.more_menu_open = true; });
    draw();
    w->click("mm-poll");
    draw();
    ASSERT_TRUE(has("poll-composer"));
    EXPECT_EQ(pc.question_input.read(app).text(), "");
    EXPECT_EQ(pc.question_input.read(app).placeholder(), "O que a sala quer saber?");
    for (size_t i = 0; i < pc.option_inputs.size(); ++i) {
      EXPECT_EQ(pc.option_inputs[i].read(app).text(), "");
      EXPECT_EQ(pc.option_inputs[i].read(app).placeholder(), "Opção " + std::to_string(i + 1));
    }
    EXPECT_TRUE(has("poll-opt-1"));
    EXPECT_FALSE(has("poll-opt-2"));
    type(pc.question_input, "x");
    w->click("poll-more");
    draw();
  }
  // "Add option" stops at the inputs the composer holds.
  while (has("poll-more")) {
    w->click("poll-more");
    draw();
  }
  EXPECT_EQ(pc.shown_options, pc.option_inputs.size());
  // A blank question sends nothing and shows the error; the composer stays.
  link->sent.clear();
  type(pc.question_input, "   ");
  type(pc.option_inputs[0], "a");
  type(pc.option_inputs[1], "b");
  w->click("poll-start");
  draw();
  EXPECT_EQ(count_sent("poll:create"), 0u);
  EXPECT_TRUE(has("poll-error"));
  w->click("poll-cancel");
  draw();
  EXPECT_FALSE(has("poll-composer"));
  EXPECT_FALSE(store().live.poll_error);
  // The texts go untrimmed to the store, which trims and drops the blank ones.
  with_voice_ui([](VoiceUiState& v) { v.more_menu_open = true; });
  draw();
  w->click("mm-poll");
  draw();
  w->click("poll-more");
  draw();
  type(pc.question_input, "Q?");
  type(pc.option_inputs[0], " a ");
  type(pc.option_inputs[1], "");
  type(pc.option_inputs[2], "b");
  shell.update(app, [&](Shell& s, gui::Context<Shell>&) {
    EXPECT_EQ(poll_draft(s, app).options, (std::vector<std::string>{" a ", "", "b"}));
  });
  link->sent.clear();
  w->click("poll-start");
  draw();
  ASSERT_EQ(count_sent("poll:create"), 1u);
  EXPECT_EQ(count_sent(R"("options":["a","b"])"), 1u);
  EXPECT_TRUE(has("poll-composer"));  // until the server sends the poll back
}

TEST_F(Page, OwnShareCardStopsTheShare) {
  update([](Store& s) {
    s.voice_session->screen = true;
    s.frames.voice["c1/voz"]["me1"].screen = true;
  });
  open();
  ASSERT_TRUE(has("ss-card"));
  EXPECT_TRUE(has_text("ninguém assistindo agora"));
  EXPECT_FALSE(has("si-me1"));  // never a watch card for my own share
  w->click("ss-stop");
  draw();
  EXPECT_FALSE(store().voice_session->screen);
  EXPECT_FALSE(has("ss-card"));
}

TEST_F(Page, TheaterLeavesOnlyOnAMouseDoubleClick) {
  update([](Store& s) { s.frames.voice["c1/voz"]["ana"].screen = true; });
  with_voice_ui([](VoiceUiState& v) { v.theater_user = "ana"; });
  open();
  auto at = w->center_of("theater");
  w->click(at);
  draw();
  EXPECT_TRUE(has("theater"));
  w->window().dispatch_mouse_down({gui::MouseButton::Left, at, {}, 2});
  w->window().dispatch_mouse_up({gui::MouseButton::Left, at, {}, 2});
  draw();
  EXPECT_FALSE(has("theater"));
}

TEST_F(Page, FloatingReactionsFromTheRoomsPeopleOnly) {
  update([](Store& s) {
    s.recent_reactions.push_back({"c1/voz", "🔥", std::nullopt, s.clock().now(), 7, "ana", std::nullopt});
    s.recent_reactions.push_back({"c2/voz", "🎉", std::nullopt, s.clock().now(), 8, "zed", std::nullopt});
  });
  open();
  EXPECT_TRUE(has("fl-7"));
  EXPECT_FALSE(has("fl-8"));
}

TEST_F(Page, StatusInputFollowsTheRoomUnlessFocused) {
  update([](Store& s) {
    store::Community c;
    c.id = "c1";
    c.name = "Devs";
    store::Category cat;
    store::Channel ch;
    ch.id = "c1/voz";
    ch.name = "voz";
    ch.voice = true;
    cat.channels.push_back(ch);
    c.categories.push_back(cat);
    s.communities.push_back(c);
  });
  open();
  ASSERT_TRUE(has("vr-status"));
  const auto& input = shell.read(app).channel_status_input;
  auto set_status = [&](const char* text) {
    update([&](Store& s) { s.frames.rooms["c1/voz"] = boost::json::parse(std::string(R"({"status":")") + text + "\"}"); });
  };
  auto sync = [&] {
    shell.update(app, [&](Shell& s, gui::Context<Shell>& cx) { ensure_room_chat_input(s, &w->window(), cx); });
  };
  set_status("codando");
  sync();
  EXPECT_EQ(input.read(app).text(), "codando");
  EXPECT_EQ(input.read(app).placeholder(), "O que rola nessa sala?");
  // While the user types, a new status from the server does not overwrite the text.
  input.read(app).focus_handle().focus(w->window());
  input.update(app, [](gui::TextInput& t, gui::Context<gui::TextInput>& c) { t.set_text("meu", c); });
  set_status("outro");
  sync();
  EXPECT_EQ(input.read(app).text(), "meu");
  update([](Store& s) { s.english = true; });
  sync();
  EXPECT_EQ(input.read(app).placeholder(), "What's happening in this room?");
}

TEST_F(Page, OutsideACommunityRoomTheChatClosesAndTheTheaterLeavesFullScreen) {
  update([](Store& s) { s.frames.voice["c1/voz"]["ana"].screen = true; });
  with_voice_ui([](VoiceUiState& v) {
    v.theater_user = "ana";
    v.room_chat_open = true;
  });
  open();
  w->window().toggle_fullscreen();
  ASSERT_EQ(w->window().state(), gui::WindowState::Fullscreen);
  // c1/voz belongs to no community of the store: as in a direct call.
  shell.update(app, [&](Shell& s, gui::Context<Shell>& cx) { ensure_room_chat_input(s, &w->window(), cx); });
  EXPECT_FALSE(ui().theater_user);
  EXPECT_FALSE(ui().room_chat_open);
  EXPECT_NE(w->window().state(), gui::WindowState::Fullscreen);
}

TEST_F(VoiceStore, RadioStateAndTrackCaptions) {
  update([](Store& s) {
    s.me = Me{.id = "me1", .name = "Lia"};
    s.voice_session = store::VoiceSession{"c1/voz", s.clock().now()};
  });
  struct Case {
    const char* room;
    std::optional<std::string> track;
    const char* garoa_pt;
    const char* garoa_en;
  };
  const Case cases[] = {
      {R"({"radio":{"track":"garoa","by":"me1"}})", "garoa", "Lia colocou Garoa", "Lia put on Garoa"},
      {R"({"radio":{"track":"garoa","by":"nobody"}})", "garoa", "Alguém colocou Garoa", "Someone put on Garoa"},
      {R"({"radio":{"track":"garoa","by":7}})", "garoa", "Batida lo-fi", "Lo-fi beat"},
      {R"({"radio":{"track":"garoa","playing":false,"by":"me1"}})", std::nullopt, "Batida lo-fi", "Lo-fi beat"},
      {R"({"radio":{"track":"garoa","playing":"no"}})", "garoa", "Batida lo-fi", "Lo-fi beat"},
      {R"({"radio":{"track":"bossa","by":"me1"}})", "bossa", "Batida lo-fi", "Lo-fi beat"},
      {R"({})", std::nullopt, "Batida lo-fi", "Lo-fi beat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.room);
    update([&](Store& s) { s.frames.rooms["c1/voz"] = boost::json::parse(c.room); });
    update([&](Store& s) { s.english = false; });
    RadioState pt = room_radio_state(store());
    EXPECT_EQ(pt.track, c.track);
    EXPECT_EQ(track_caption("garoa", pt, false), c.garoa_pt);
    update([&](Store& s) { s.english = true; });
    EXPECT_EQ(track_caption("garoa", room_radio_state(store()), true), c.garoa_en);
  }
}

TEST_F(Page, MusicPanelTracksVolumesAndDucking) {
  update([](Store& s) { s.frames.rooms["c1/voz"] = boost::json::parse(R"({"radio":{"track":"garoa","by":"ana"}})"); });
  with_voice_ui([](VoiceUiState& v) {
    v.side_panel_open = true;
    v.side_panel_tab = SidePanelTab::radio;
  });
  open();
  ASSERT_TRUE(has("tk-garoa"));
  link->sent.clear();
  w->click("tk-garoa");  // the playing row stops the radio
  EXPECT_EQ(count_sent(R"("radio":null)"), 1u);
  w->click("tk-bossa");  // another row switches at once
  EXPECT_EQ(count_sent(R"("track":"bossa")"), 1u);
  auto track = w->bounds_of("vol-music");
  w->click(gui::Point{track.origin.x + track.size.width - 0.01f, track.center().y});
  EXPECT_NEAR(store().prefs.music_volume, 1.f, 0.01f);
  EXPECT_NEAR(store().engine().shared()->music.lock()->music_level, 1.f, 0.01f);
  auto amb = w->bounds_of("vol-amb");
  w->click(gui::Point{amb.origin.x, amb.center().y});
  EXPECT_EQ(store().prefs.ambient_volume, 0.f);
  // The switch negates what it showed: two clicks before a redraw store the same value.
  EXPECT_TRUE(has("duck"));
  bool shown = store().prefs.duck;
  update([&](Store& s) {
    toggle_duck(s, shown);
    toggle_duck(s, shown);
  });
  EXPECT_EQ(store().prefs.duck, !shown);
  EXPECT_EQ(store().engine().shared()->music.lock()->duck, !shown);
}

}  // namespace
}  // namespace zuna::voice
