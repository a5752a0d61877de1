// The main window's placement from window.json over faked displays, the file's written form,
// the burst of bounds changes that makes one write, and the close button.
#include <QCoreApplication>
#include <fstream>
#include <sstream>

#include "zuna-app/src/main_window.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/system/sistema.hpp"
#include "zuna-app/tests/app_fixture.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
using Display = gui::App::Display;

// A saved position counts only while enough of the window lies on a display; otherwise the saved
// size is centred on the primary one. For 1200x800 on 1920x1080 that gives x = (1920 - 1200) / 2 =
// 360 and y = (1080 - 800) / 2 = 140.
TEST(MainWindow, InitialBoundsTable) {
  const std::vector<Display> one{{1, 0, 0, 1920, 1080, true}};
  const std::vector<Display> small{{1, 0, 0, 1280, 720, true}};
  const std::vector<Display> two{{1, 0, 0, 1920, 1080, true}, {2, 1920, 0, 1920, 1080, false}};
  struct Case {
    const char* name;
    std::optional<std::string> file;
    std::vector<Display> displays;
    gui::Bounds want;
    // Set only when the saved position was used; a centred window names no display.
    std::optional<uint64_t> display;
  };
  // The default 1400x900 shrinks to a smaller display but not below 1000x660, so on 800x600 the
  // origin turns negative: (800 - 1000) / 2 = -100. One bad member drops the whole file, its size
  // included.
  const Case cases[] = {
      {"no file: centred default", std::nullopt, one, {{260, 90}, {1400, 900}}, std::nullopt},
      {"no file on a small display", std::nullopt, small, {{0, 0}, {1280, 720}}, std::nullopt},
      {"never below the minimum", std::nullopt, {{1, 0, 0, 800, 600, true}}, {{-100, -30}, {1000, 660}}, std::nullopt},
      {"integers accepted", R"({"x":10,"y":20,"w":1200,"h":800})", one, {{10, 20}, {1200, 800}}, 1},
      {"small size raised", R"({"x":10,"y":20,"w":800,"h":500})", one, {{10, 20}, {1000, 660}}, 1},
      {"30 px left accepted", R"({"x":-30,"y":0,"w":1200,"h":800})", one, {{-30, 0}, {1200, 800}}, 1},
      {"50 px left centred", R"({"x":-50,"y":0,"w":1200,"h":800})", one, {{360, 140}, {1200, 800}}, std::nullopt},
      {"right 200 px off every display", R"({"x":3700,"y":0,"w":1200,"h":800})", two,
       {{360, 140}, {1200, 800}}, std::nullopt},
      {"second display", R"({"x":2000,"y":100,"w":1200,"h":800})", two, {{2000, 100}, {1200, 800}}, 2},
      {"lower 100 px off", R"({"x":0,"y":1000,"w":1200,"h":800})", one, {{360, 140}, {1200, 800}}, std::nullopt},
      {"null member", R"({"x":null,"y":0,"w":1200,"h":800})", one, {{260, 90}, {1400, 900}}, std::nullopt},
      {"not an object", "[1,2,3,4]", one, {{260, 90}, {1400, 900}}, std::nullopt},
      {"no primary display", std::nullopt, {}, {{0, 0}, {1400, 900}}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = initial_bounds(c.file, c.displays);
    EXPECT_EQ(got.bounds.origin, c.want.origin) << c.name;
    EXPECT_EQ(got.bounds.size, c.want.size) << c.name;
    EXPECT_EQ(got.display, c.display) << c.name;
  }
}

// Whole numbers keep their ".0", and NaN, which JSON cannot hold, is written as null; the table
// above shows that a null member makes the file be ignored on the next read.
TEST(MainWindow, WrittenFormReadsBackAndKeepsADecimalPoint) {
  const gui::Bounds b{{12.5f, -40}, {1400, 900}};
  EXPECT_EQ(window_state_json(b), R"({"x":12.5,"y":-40.0,"w":1400.0,"h":900.0})");
  auto back = read_window_state(window_state_json(b));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->x, 12.5f);
  EXPECT_EQ(back->h, 900.0f);
  EXPECT_EQ(window_state_json({{NAN, 0}, {300, 200}}), R"({"x":null,"y":0.0,"w":300.0,"h":200.0})");
}

class MainWindowApp : public test::CoreFixture {
 protected:
  // The CoreHandle global is set before the window opens. The window returned is the last in the
  // app's list, and the reference holds only while that window stays open.
  gui::Window& open() {
    app.set_global(CoreHandle{core});
    open_main_window(core, app);
    return *app.windows().back();
  }
  // A missing file reads as an empty string, so a comparison fails without throwing.
  std::string file() {
    std::ifstream in(dir / "window.json");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// Each change restarts the 400 ms wait, and the changes come 100 ms apart, so nothing is written
// during the burst. The one write holds the last position: x = 100 + 19 = 119.
TEST_F(MainWindowApp, ADragBurstWritesOnce400MsAfterItEnds) {
  start();
  gui::Window& w = open();
  EXPECT_TRUE(w.root_is<Shell>());
  pump();
  // Clears whatever opening the window may have written, so the existence checks below see the
  // drag's write alone.
  std::filesystem::remove(dir / "window.json");
  int n = 0;
  auto sub = w.observe_bounds([&](gui::Window&, gui::App&) { ++n; });
  for (int i = 0; i < 20; ++i) {
    // The clock moves before the bounds do, so no time has passed since the last change when the
    // loop ends, and 399 + 1 ms lands exactly on the limit.
    app.advance_clock(100ms);  // two seconds of moving
    w.set_bounds({{float(100 + i), 50}, {1200, 800}});
    QCoreApplication::processEvents();
  }
  EXPECT_GE(n, 20);
  EXPECT_FALSE(std::filesystem::exists(dir / "window.json"));
  app.advance_clock(399ms);
  EXPECT_FALSE(std::filesystem::exists(dir / "window.json"));
  app.advance_clock(1ms);
  EXPECT_EQ(file(), R"({"x":119.0,"y":50.0,"w":1200.0,"h":800.0})");
}

// No clock step separates the move from the close, so the saved file shows that closing writes at
// once and does not wait out the 400 ms.
TEST_F(MainWindowApp, ClosingWithoutATraySavesAndQuitsWithCloseToTrayItStays) {
  start();
  bool quit = false;
  app.on_quit([&](gui::App&) { quit = true; });
  app.on_window_closed([](gui::App& a) {
    if (auto* s = a.try_global<Sistema>(); s && s->keeps_running_in_tray()) return;
    if (a.windows().empty()) a.quit();
  });
  int hints = 0;
  // The callable counts its calls and answers true only on the first; the count of 1 below shows
  // one close asks it once.
  app.set_global(Sistema{true, true, [&] { return ++hints == 1; }});
  gui::Window& w = open();
  w.set_bounds({{30, 40}, {1100, 700}});
  EXPECT_TRUE(w.close());
  pump();
  EXPECT_TRUE(app.windows().empty());
  EXPECT_FALSE(quit);
  EXPECT_EQ(file(), R"({"x":30.0,"y":40.0,"w":1100.0,"h":700.0})");
  EXPECT_EQ(hints, 1);

  // `quit` is still false here, so the true below comes from this second close, with the tray flag
  // off.
  app.set_global(Sistema{true, false, [] { return false; }});
  open().close();
  pump();
  EXPECT_TRUE(quit);
}

}  // namespace
}  // namespace zuna
