// The voice overlay window: its rows and place from a real Store, its life on the offscreen
// platform with the X11 side recorded, and the X11 requests themselves on a private Xvfb.
#include <gtest/gtest.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <QThreadPool>
#include <QWindow>
#include <cstdlib>
#include <algorithm>
#include <mutex>

#include "gui/src/window_hints.hpp"
#include "zuna-app/src/overlay/overlay_window.hpp"
#include "zuna-app/tests/app_fixture.hpp"
#include "zuna-app/tests/compositor_stand_in.hpp"
#include "zuna-app/tests/xserver.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::overlay {
namespace {

using namespace std::chrono_literals;

class Overlay : public test::CoreFixture {
 protected:
  std::mutex mu;
  std::vector<std::string> calls;  // "hide 7", "pass 7", "show 7"
  NativeOps saved = native_ops();
  std::optional<uint64_t> native_id = 7;
  int id_asks = 0;
  bool composited = true;
  int composited_asks = 0;

  Overlay() {
    ::unsetenv("WAYLAND_DISPLAY");
    native_ops() = {[this](gui::Window&) {
                      ++id_asks;
                      return native_id;
                    },
                    record("pass"), record("show"), record("hide"), [this] {
                      ++composited_asks;
                      return composited;
                    }};
    start();
    update([](Store& s) {
      s.me = Me{.id = "eu", .name = "Eu"};
      s.window_focused = s.window_seen = false;
    });
  }
  ~Overlay() override {
    QThreadPool::globalInstance()->waitForDone();
    native_ops() = saved;
  }
  std::function<void(uint32_t)> record(std::string name) {
    return [this, name](uint32_t w) {
      std::lock_guard l(mu);
      calls.push_back(name + " " + std::to_string(w));
    };
  }
  std::vector<std::string> take() {
    QThreadPool::globalInstance()->waitForDone();
    std::lock_guard l(mu);
    std::ranges::sort(calls);  // the tasks run in no set order
    return std::exchange(calls, {});
  }
  // A voice session in "sala" with these people, in this join order.
  void join(const std::vector<std::string>& ids) {
    update([&](Store& s) {
      s.voice_session = store::VoiceSession{"sala"};
      auto& room = s.frames.voice["sala"];
      room.clear();
      for (size_t i = 0; i < ids.size(); ++i) room[ids[i]] = records::VoiceFlags{.at = int64_t(i)};
    });
  }
  // As the media poll calls it: inside an update of Core.
  void poll(const std::vector<audio::PeerLevel>& speakers = {}) {
    core.update(app, [&](Core& k, gui::Context<Core>&) { sync(*k.store, speakers, app); });
    pump();
  }
  static std::vector<std::string> ids(const Rows& r) {
    std::vector<std::string> out;
    for (const auto& row : r.rows) out.push_back(row.user.id + (row.speaking ? "*" : ""));
    return out;
  }
  static audio::PeerLevel talking(std::string id, bool on = true) { return {.user = std::move(id), .talking = on}; }
};

TEST_F(Overlay, RowsPutSpeakersFirstOnlyPastEightAndNeverShowASilencedSpeaker) {
  struct Case {
    const char* name;
    std::vector<std::string> people;
    std::vector<audio::PeerLevel> speakers;
    std::function<void(Store&)> tweak;
    std::vector<std::string> want;
    uint64_t hidden;
  };
  const Case cases[] = {
      {"nine, three speaking",
       {"a", "b", "c", "d", "e", "f", "g", "h", "i"},
       {talking("c"), talking("f"), talking("i")},
       {},
       {"c*", "f*", "i*", "a", "b", "d", "e"},
       2},
      {"eight keep room order", {"a", "b", "c", "d", "e", "f", "g", "h"}, {talking("h")}, {},
       {"a", "b", "c", "d", "e", "f", "g", "h*"}, 0},
      {"speakers only, nobody speaking", {"a", "b"}, {}, [](Store& s) { s.prefs.overlay_speakers_only = true; }, {}, 0},
      {"speakers only keeps the speaker", {"a", "b"}, {talking("b")},
       [](Store& s) { s.prefs.overlay_speakers_only = true; }, {"b*"}, 0},
      {"muted or deafened speakers are silent", {"a", "b"}, {talking("a"), talking("b")},
       [](Store& s) {
         s.frames.voice["sala"]["a"].muted = true;
         s.frames.voice["sala"]["b"].deafened = true;
       },
       {"a", "b"}, 0},
      {"the own row takes the store's flag", {"eu", "a"}, {talking("eu")},
       [](Store& s) {
         s.frames.speaking["eu"] = false;
         s.frames.speaking["a"] = true;
       },
       {"eu", "a*"}, 0},
      {"the list wins over the store for others", {"eu", "a"}, {talking("a", false)},
       [](Store& s) {
         s.frames.speaking["eu"] = true;
         s.frames.speaking["a"] = true;
       },
       {"eu*", "a"}, 0},
  };
  for (const auto& c : cases) {
    join(c.people);
    update([&](Store& s) {
      s.prefs.overlay_speakers_only = false;
      s.frames.speaking.clear();
      if (c.tweak) c.tweak(s);
    });
    const Rows r = overlay_rows(store(), c.speakers);
    EXPECT_EQ(ids(r), c.want) << c.name;
    EXPECT_EQ(r.hidden, c.hidden) << c.name;
  }
}

TEST(OverlayGeometry, CornersOfThePrimaryDisplayOr18Without) {
  const gui::App::Display d{1, 100, 0, 1920, 1080, true};
  struct Case {
    const char* corner;
    std::optional<gui::App::Display> display;
    gui::Point want;
  };
  const Case cases[] = {
      {"tr", d, {100 + 1920 - 258, 18}}, {"tl", d, {118, 18}},           {"br", d, {100 + 1920 - 258, 1080 - 320}},
      {"bl", d, {118, 1080 - 320}},      {"TR", d, {118, 1080 - 320}},   {"", d, {118, 1080 - 320}},
      {"tr", std::nullopt, {18, 18}},
  };
  for (const auto& c : cases) {
    const gui::Bounds b = overlay_geometry(corner_of(c.corner), c.display);
    EXPECT_EQ(b.origin, c.want) << c.corner;
    EXPECT_EQ(b.size, (gui::Size{240, 302})) << c.corner;
  }
}

TEST_F(Overlay, TheWindowFollowsTheCallTheMainWindowAndTheCorner) {
  // Without a call and before any state, nothing is made.
  poll();
  EXPECT_EQ(state(app), nullptr);
  EXPECT_TRUE(app.windows().empty());

  // In a call with the main window active and shown: opened, then unmapped in the same apply.
  update([](Store& s) { s.window_focused = s.window_seen = true; });
  join({"a", "b"});
  poll();
  State* st = state(app);
  ASSERT_NE(st, nullptr);
  ASSERT_NE(st->window, nullptr);
  EXPECT_EQ(app.windows().size(), 1u);
  EXPECT_FALSE(gui::window_resizable(*st->window));
  EXPECT_EQ(take(), (std::vector<std::string>{"hide 7", "pass 7"}));
  EXPECT_FALSE(st->mapped);

  // The main window stops being active: mapped and raised again.
  update([](Store& s) { s.window_focused = false; });
  poll();
  EXPECT_EQ(take(), (std::vector<std::string>{"show 7"}));
  poll();
  EXPECT_EQ(take(), (std::vector<std::string>{"show 7"}));  // the first poll while mapped arms the 2 s raise
  poll();
  EXPECT_TRUE(take().empty());  // nothing changed
  advance(1900ms);
  poll();
  EXPECT_TRUE(take().empty());
  advance(200ms);
  poll();
  EXPECT_EQ(take(), (std::vector<std::string>{"show 7"}));  // the periodic raise

  // A change of speaker reaches the open view.
  poll({talking("b")});
  ASSERT_TRUE(st->view);
  EXPECT_TRUE(st->view->read(app).speakers.at(1).speaking);
  EXPECT_TRUE(take().empty());

  // A new corner: closed and opened again in one apply, placed at the new corner.
  update([](Store& s) { s.prefs.overlay_corner = "tr"; });
  poll({talking("b")});
  ASSERT_NE(st->window, nullptr);
  EXPECT_EQ(app.windows().size(), 1u);
  EXPECT_EQ(st->window_corner, std::optional<uint8_t>(3));
  std::optional<gui::App::Display> primary;
  for (const auto& d : app.displays())
    if (d.primary) primary = d;
  EXPECT_EQ(st->window->bounds(), overlay_geometry(3, primary));
  EXPECT_EQ(take(), (std::vector<std::string>{"pass 7", "show 7"}));
  EXPECT_EQ(composited_asks, 1) << "the compositor is asked once a run, not per window";

  // The call ends: the next poll takes the window down; the state stays, empty.
  update([](Store& s) { s.voice_session.reset(); });
  poll();
  EXPECT_TRUE(app.windows().empty());
  EXPECT_EQ(st->window, nullptr);
  EXPECT_TRUE(st->rows.empty());
  poll();
  EXPECT_TRUE(take().empty());
}

TEST_F(Overlay, SpeakersOnlyWithNobodySpeakingUnmapsAndASpeakerMapsAgain) {
  update([](Store& s) { s.prefs.overlay_speakers_only = true; });
  join({"a", "b"});
  poll({talking("a")});
  EXPECT_EQ(take(), (std::vector<std::string>{"pass 7"}));  // opened mapped: nothing more to do
  poll();
  EXPECT_EQ(take(), (std::vector<std::string>{"hide 7"}));
  EXPECT_EQ(app.windows().size(), 1u);  // still open
  poll({talking("b")});
  EXPECT_EQ(take(), (std::vector<std::string>{"show 7"}));
}

TEST_F(Overlay, AWindowClosedElsewhereIsNoticedAtTheNextRowsAndOpenedAgain) {
  join({"a", "b"});
  poll();
  State* st = state(app);
  ASSERT_TRUE(st && st->window);
  app.close_window(*st->window);  // gone without the overlay closing it
  EXPECT_TRUE(app.windows().empty());
  poll({talking("a")});  // new rows: the view cannot take them
  EXPECT_EQ(st->window, nullptr);
  EXPECT_FALSE(st->mapped);
  poll();  // the next change opens a new one
  ASSERT_NE(st->window, nullptr);
  EXPECT_EQ(app.windows().size(), 1u);
}

// The window manager closes the overlay (a QCloseEvent on its native window): the window goes
// once the handler has returned, and its dead X11 window is not raised again.
TEST_F(Overlay, AWindowManagerCloseIsReleasedAfterItsHandlerAndTheOldWindowIsLeftAlone) {
  join({"a", "b"});
  poll();
  EXPECT_EQ(take(), (std::vector<std::string>{"pass 7"}));
  poll();
  EXPECT_EQ(take(), (std::vector<std::string>{"show 7"}));  // mapped: the 2 s raise is armed
  State* st = state(app);
  ASSERT_TRUE(st && st->window);
  ASSERT_TRUE(st->window->qwindow()->close());
  EXPECT_EQ(app.windows().size(), 1u);
  pump();
  EXPECT_TRUE(app.windows().empty());
  advance(2100ms);
  poll();  // the periodic raise falls due
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(st->window, nullptr);
  poll({talking("a")});  // the next change opens a new one
  ASSERT_NE(st->window, nullptr);
  EXPECT_EQ(app.windows().size(), 1u);
}

TEST_F(Overlay, WithoutANativeX11WindowItIsOffForTheRun) {
  native_id.reset();
  join({"a"});
  poll();
  State* st = state(app);
  ASSERT_NE(st, nullptr);
  EXPECT_TRUE(st->disabled);
  EXPECT_TRUE(app.windows().empty());  // opened, found not X11, closed
  EXPECT_EQ(id_asks, 1);
  // Switching the preference off and on opens nothing again.
  update([](Store& s) { s.prefs.overlay = false; });
  poll();
  update([](Store& s) { s.prefs.overlay = true; });
  poll();
  EXPECT_EQ(id_asks, 1);
  EXPECT_TRUE(app.windows().empty());
  EXPECT_TRUE(take().empty());
}

TEST_F(Overlay, AWaylandDisplayKeepsItClosedButAnEmptyOneCountsAsUnset) {
  join({"a"});
  ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  poll();
  EXPECT_TRUE(app.windows().empty());
  ::setenv("WAYLAND_DISPLAY", "", 1);
  poll();
  EXPECT_EQ(app.windows().size(), 1u);
  ::unsetenv("WAYLAND_DISPLAY");
}

// Without a compositing manager a translucent window's clear pixels are black: the overlay
// stays closed for the run (asked once), and no native request is made.
TEST_F(Overlay, NoCompositingManagerKeepsItClosed) {
  composited = false;
  join({"a"});
  poll();
  EXPECT_TRUE(app.windows().empty());
  poll();
  EXPECT_TRUE(app.windows().empty());
  EXPECT_EQ(composited_asks, 1);
  EXPECT_TRUE(take().empty());
}

// DISPLAY names `display` while it lives, and is put back after.
struct DisplayFor {
  explicit DisplayFor(const std::string& display) {
    if (const char* v = std::getenv("DISPLAY")) old = v;
    ::setenv("DISPLAY", display.c_str(), 1);
  }
  ~DisplayFor() {
    if (old) ::setenv("DISPLAY", old->c_str(), 1);
    else ::unsetenv("DISPLAY");
  }
  std::optional<std::string> old;
};

// The compositing manager is the selection's owner on the real server.
TEST(OverlayX11, ACompositingManagerIsTheOwnerOfItsSelection) {
  if (!test::Xvfb::installed()) GTEST_SKIP() << "Xvfb missing";
  test::Xvfb x;
  ASSERT_TRUE(x.ok());
  const DisplayFor on(x.display());
  EXPECT_FALSE(x11_composited());
  {
    test::CompositorStandIn manager(x.display());
    ASSERT_TRUE(manager.ok());
    EXPECT_TRUE(x11_composited());
  }
  EXPECT_FALSE(x11_composited()) << "the selection outlived its owner";
  ::setenv("DISPLAY", "", 1);
  EXPECT_FALSE(x11_composited()) << "no server";
}

// The three requests against a real server: an empty input region, then mapped and unmapped.
TEST(OverlayX11, PassThroughShowAndHideReachTheServer) {
  if (!test::Xvfb::installed()) GTEST_SKIP() << "Xvfb missing";
  test::Xvfb x;
  ASSERT_TRUE(x.ok());
  const DisplayFor on(x.display());
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t win = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, win, screen->root, 0, 0, 240, 302, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, 0, nullptr);
  xcb_flush(c);
  auto map_state = [&] {
    auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, win), nullptr);
    const uint8_t s = a ? a->map_state : 255;
    std::free(a);
    return s;
  };
  auto input_rects = [&] {
    auto* r = xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, win, XCB_SHAPE_SK_INPUT), nullptr);
    const int n = r ? xcb_shape_get_rectangles_rectangles_length(r) : -1;
    std::free(r);
    return n;
  };
  EXPECT_EQ(input_rects(), 1);  // the whole window takes input at first
  x11_pass_through(win);
  EXPECT_EQ(input_rects(), 0);
  x11_show(win);
  EXPECT_EQ(map_state(), XCB_MAP_STATE_VIEWABLE);
  x11_hide(win);
  EXPECT_EQ(map_state(), XCB_MAP_STATE_UNMAPPED);
  x11_show(0x7fffffff);  // no such window: logged, nothing else
  xcb_disconnect(c);
}

}  // namespace
}  // namespace zuna::overlay
