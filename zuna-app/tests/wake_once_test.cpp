// A view woken just past local midnight: its timer runs on the monotonic clock, so when it fires
// it reads the wall clock again (a suspend stops the one and not the other; a zone change or a
// clock set by hand moves the other alone).
#include <gtest/gtest.h>

#include <ctime>
#include <limits>

#include "gui/src/testing.hpp"
#include "zuna-app/src/ui/wake_once.hpp"
#include "zuna-base/tests/env_var.hpp"

namespace zuna::ui {
namespace {

using namespace std::chrono_literals;

struct DayLabel {};

constexpr int64_t kMidnight = 1'773'100'800'000;  // 2026-03-10 00:00 UTC

TEST(MidnightWake, ReadsTheWallClockWhenItFires) {
  test_support::EnvVar tz("TZ", "UTC");
  ::tzset();
  struct Case {
    const char* name;
    std::chrono::milliseconds before;  // the ask, before midnight by the wall clock
    std::chrono::milliseconds jump;    // the wall clock moved alone right after the ask
    std::chrono::milliseconds quiet;   // then both clocks together, with no notify yet
    std::chrono::milliseconds due;     // then this much more, and the notify came
  };
  const Case cases[] = {
      {"on time", 90min, 0ms, 90min + 4ms, 2ms},
      // Set back half an hour (a zone further west): the timer's hour ends at 23:30.
      {"early", 60min, -30min, 60min + 5ms, 30min},
      // Suspended for 8 h past midnight: the monotonic clock stood still; the hourly look
      // finds the new day.
      {"after a suspend", 6h, 8h, 59min, 1min + 1ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gui::TestApp t;
    gui::App& app = t.app();
    auto wall = std::make_shared<FakeClock>();
    wall->set_wall(WallTime(std::chrono::milliseconds(kMidnight) - c.before));
    auto view = app.new_entity<DayLabel>();
    int notified = 0;
    auto sub = app.observe(view, [&](gui::App&) { ++notified; });
    for (int render = 0; render < 2; ++render)  // the second render's ask arms nothing more
      view.update(app, [&](DayLabel&, gui::Context<DayLabel>& cx) { wake_at_local_midnight(cx, "day", wall->wall_ms(), wall); });
    wall->set_wall(wall->wall() + c.jump);
    // Both clocks, a second at a time.
    auto both = [&](std::chrono::milliseconds d) {
      while (d > 0ms) {
        const auto step = std::min<std::chrono::milliseconds>(d, 1s);
        wall->set_wall(wall->wall() + step);
        app.advance_clock(step);
        d -= step;
      }
    };
    both(c.quiet);
    EXPECT_EQ(notified, 0) << "woken before the wall clock's midnight";
    both(c.due);
    EXPECT_EQ(notified, 1);
    both(2h);
    EXPECT_EQ(notified, 1) << "woken again with no new ask";
  }
}

// A wake at a server's far instant (milliseconds whose nanoseconds overflow) neither fires at
// once nor is lost before it: it comes after the longest wait, once.
TEST(WakeOnce, AFarInstantWakesAfterTheLongestWaitOnly) {
  gui::TestApp t;
  gui::App& app = t.app();
  auto view = app.new_entity<DayLabel>();
  int notified = 0;
  auto sub = app.observe(view, [&](gui::App&) { ++notified; });
  const auto far = std::chrono::milliseconds(std::numeric_limits<int64_t>::max());
  view.update(app, [&](DayLabel&, gui::Context<DayLabel>& cx) { wake_once(cx, "far", 1, far); });
  app.advance_clock(1s);
  EXPECT_EQ(notified, 0);
  app.advance_clock(kLongestWake - 2s);
  EXPECT_EQ(notified, 0);
  app.advance_clock(2s);
  EXPECT_EQ(notified, 1);
}

}  // namespace
}  // namespace zuna::ui
