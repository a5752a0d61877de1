// Checks shared by the tests of kept modals, on the demo store or the program: a red picture
// landing as the photo loader delivers one, a red pixel in the presented frame, and the frame
// against a fresh render of every view.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "gui/src/testing.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/tests/fresh_render.hpp"
#include "zuna-base/tests/hang_guard.hpp"

namespace zuna::test {

// A red picture for `hex` goes into the uploaded pictures. The program's photo loader asked the
// backend for it as soon as a render wanted it: its answer (a failure, the backend has no such
// photo) is awaited first, or it would land over this one. The caller then notifies the Shell,
// as the loader does.
inline void put_red_picture(images::Cache& cache, std::string_view hex, int size, const std::function<void()>& pump) {
  const std::string slot = ui::UploadedImages::slot_key(hex);
  for (test_support::HangGuard guard; guard;) {
    const auto e = cache.get(slot);
    if (!e || !std::holds_alternative<images::Loading>(*e)) break;
    pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  auto pic = std::make_shared<gui::ImageData>();
  pic->image = QImage(size, size, QImage::Format_ARGB32_Premultiplied);
  pic->image.fill(QColor(255, 0, 0));
  ui::UploadedImages::current().put(std::string(hex), pic);
}

// The presented frame is red at (x, y), in logical pixels.
inline bool red_at(gui::Window& w, float x, float y) {
  const float scale = w.scale_factor();
  const QColor c = w.frame_image().pixelColor(int(x * scale), int(y * scale));
  return c.red() > 200 && c.green() < 60;
}

// The presented frame against a fresh render of every view. Two levels: a new renderer's text
// runs and the frosted scrim over the page differ from kept ones by a level or two at a few
// pixels; a modal left stale differs by a hundred or more.
inline void expect_fresh(gui::TestWindow& tw, const char* what, int level = 2) {
  const auto stale = stale_pixels(tw.window(), ui::on_paper, true);
  EXPECT_LE(stale.level, level) << what << ": " << stale.say();
  // That frame kept no view: one frame more with keeping on, so the next step starts kept.
  tw.window().refresh();
  tw.draw();
}

// A change a kept modal shows, made its source's way: it renders the modal (`renders` counts its
// renders), `shown` holds and the frame is a fresh render's.
struct KeptStep {
  const char* what;
  std::function<void()> go;
  std::function<bool()> shown;
};
inline void run_kept_steps(std::span<const KeptStep> steps, gui::TestWindow& tw, const std::function<uint64_t()>& renders) {
  for (const KeptStep& s : steps) {
    SCOPED_TRACE(s.what);
    const uint64_t before = renders();
    s.go();
    EXPECT_GT(renders(), before);
    EXPECT_TRUE(s.shown());
    expect_fresh(tw, s.what);
  }
}

}  // namespace zuna::test
