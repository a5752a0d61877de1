// A picture whose load failed is asked for again when its pause ends, by the kept view that drew
// the failure, with no other notify: the running program with the loopback backend failing the
// first load of a picture and serving it after.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <chrono>
#include <string>
#include <thread>

#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/shell/overlays.hpp"
#include "zuna-app/src/shell/regions.hpp"
#include "zuna-app/src/shell/view_states.hpp"
#include "zuna-app/tests/program_fixture.hpp"
#include "zuna-base/tests/hang_guard.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

constexpr const char* kHex = "0123456789abcdef0123456789abcdef";

std::string red_png(int size) {
  QImage img(size, size, QImage::Format_ARGB32);
  img.fill(QColor(255, 0, 0));
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes.toStdString();
}

// The demo's project I own.
constexpr const char* kProject = "0000000000000000";

class PictureRetryProgram : public test::ProgramFixture {
 protected:
  PictureRetryProgram() {
    size = {1400, 2400};  // the project's page unscrolled
    // The cover's first load fails; every later one is served.
    serve = [](fake::FakeBackend& b) {
      b.route("GET", "/capa.png",
              {fake::HttpReply::empty(404), fake::HttpReply{.status = 200, .body = red_png(96), .content_type = "image/png"}});
    };
  }

  images::Cache& pictures() { return *shell().root.avatar_cache.cache; }
  // Waits (the sockets are real) until the cover's slot holds something other than a load.
  std::optional<images::Entry> settled_slot(const std::string& key) {
    for (test_support::HangGuard guard(std::chrono::seconds(20)); guard;) {
      pump();
      const auto e = pictures().get(key);
      if (e && !std::holds_alternative<images::Loading>(*e)) return e;
      std::this_thread::sleep_for(2ms);
    }
    return std::nullopt;
  }
  bool red_at(const char* id, float dx, float dy) {
    win().draw();
    const gui::Bounds b = win().bounds_of(id);
    const float scale = main->scale_factor();
    const QColor c = main->frame_image().pixelColor(int((b.origin.x + dx) * scale), int((b.origin.y + dy) * scale));
    return c.red() > 200 && c.green() < 60;
  }
  uint64_t modal_renders() { return shell().regions->overlays->modal.peek().renders; }
};

// The project's page, kept while nothing it shows moves, drew its cover's failure; the pause's
// end alone renders it, it asks again and shows the cover.
TEST_F(PictureRetryProgram, AKeptProjectPageShowsACoverThatFailedOnceItsPauseEnds) {
  ASSERT_TRUE(store().projects.contains(kProject));
  const std::string url = server->http_url() + "/capa.png";
  update([&](Store& s) { s.projects.at(kProject).cover = store::ImageLink{std::string("file:") + kHex, url}; });
  update_shell([this](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::Project{kProject}, *main, cx); });
  advance(600ms);
  const std::string key = std::string("proj:") + kHex;
  const auto failed = settled_slot(key);
  ASSERT_TRUE(failed && std::holds_alternative<images::Failed>(*failed)) << "the cover's first load did not fail";
  advance(300ms);
  ASSERT_TRUE(win().bounds("pj-page").has_value());
  ASSERT_FALSE(red_at("pj-page", 60, 75));

  // From here on nothing notifies Core: only the pause's end may bring the cover.
  uint64_t core_notifies = 0;
  const gui::Subscription watch = app.observe(core, [&](gui::App&) { ++core_notifies; });
  const uint64_t kept = modal_renders();
  advance(images::kFirstRetry - 2s);
  EXPECT_EQ(modal_renders(), kept) << "the kept page rendered while the pause ran";
  advance(3s);
  const auto landed = settled_slot(key);
  ASSERT_TRUE(landed) << "nobody asked for the cover again after its pause";
  EXPECT_TRUE(std::holds_alternative<images::Ready>(*landed)) << "the cover was not asked for again";
  advance(300ms);
  EXPECT_GT(modal_renders(), kept);
  EXPECT_TRUE(red_at("pj-page", 60, 75)) << "the kept page still shows the failure";
  EXPECT_EQ(core_notifies, 0u) << "Core was notified: the cover may have come by that, not by the pause";
}

}  // namespace
}  // namespace zuna
