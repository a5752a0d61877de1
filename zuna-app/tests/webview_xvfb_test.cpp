// The web view program for real, under a private Xvfb: the demo's Shell in a shown xcb window,
// a voice room running an app whose page the loopback backend serves. The page's messages reach
// the store, the store's answer reaches the page through the state pump, the page's pixels show
// in the stage's slot, and the view hides under a modal.
//
// Qt keeps the platform of the first window a process opens, and the other suites use the
// offscreen one, so the app side runs in a child: this binary again with the child's filter.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWindow>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-app/src/webview/slots.hpp"
#include "zuna-app/tests/xserver.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-app/tools/page-shots/demo_voice.hpp"
#include "zuna-core/src/apps/state.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kChildVar = "ZUNA_WEBVIEW_E2E_PROGRAM";

// Red all over, so the slot's pixels tell the page apart from the window under it. It says it is
// ready, and answers the store's "init" with an event the store sends on to the room.
constexpr const char* kPage = R"(<!doctype html><html><head><meta charset="utf-8">
<style>html,body{margin:0;height:100%;background:#ff0000}</style></head><body><script>
const send = (type, data) => parent.postMessage({zuna: 1, type, data}, "*");
addEventListener("message", (e) => {
  const m = e.data || {};
  if (m.type === "init") send("event.send", {name: "saw-init", data: {who: m.data.me.name}});
});
send("ready");
</script></body></html>)";

struct XWindow {
  xcb_window_t id = 0;
  uint8_t map_state = XCB_MAP_STATE_UNMAPPED;
  int16_t x = 0, y = 0;
  uint16_t width = 0, height = 0;
};

// The windows the program reparented into ours (Qt makes none of its own there).
std::vector<XWindow> children_of(xcb_connection_t* c, xcb_window_t parent) {
  std::vector<XWindow> out;
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr);
  if (!tree) return out;
  const xcb_window_t* kids = xcb_query_tree_children(tree);
  for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
    XWindow w{.id = kids[i]};
    if (auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr)) {
      w.map_state = a->map_state;
      std::free(a);
    }
    if (auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, kids[i]), nullptr)) {
      w.x = g->x, w.y = g->y, w.width = g->width, w.height = g->height;
      std::free(g);
    }
    out.push_back(w);
  }
  std::free(tree);
  return out;
}

std::optional<XWindow> shown_child(xcb_connection_t* c, xcb_window_t parent) {
  for (const auto& w : children_of(c, parent))
    if (w.map_state == XCB_MAP_STATE_VIEWABLE) return w;
  return std::nullopt;
}

// The colour at the middle of a window, as 0xRRGGBB (24-bit TrueColor, as Xvfb's default).
std::optional<uint32_t> middle_pixel(xcb_connection_t* c, const XWindow& w) {
  auto* img = xcb_get_image_reply(
      c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w.id, int16_t(w.width / 2), int16_t(w.height / 2), 1, 1, ~0u),
      nullptr);
  if (!img) return std::nullopt;
  std::optional<uint32_t> out;
  if (xcb_get_image_data_length(img) >= 4) {
    const uint8_t* p = xcb_get_image_data(img);
    out = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  std::free(img);
  return out;
}

bool reddish(uint32_t rgb) { return (rgb >> 16 & 0xff) > 200 && (rgb >> 8 & 0xff) < 60 && (rgb & 0xff) < 60; }

// The app side. Skips unless the parent test started it.
TEST(WebviewXvfbChild, Program) {
  const char* program = std::getenv(kChildVar);
  if (!program) GTEST_SKIP() << "run by WebviewXvfb.TheRealProgramShowsTheRoomsAppAndTalksToTheStore";
  auto backend = std::move(*fake::FakeBackend::start());
  fake::HttpReply page;
  page.body = kPage;
  page.content_type = "text/html; charset=utf-8";
  backend->route("GET", "/a/quiz/v1/index.html", {page});
  // Read whenever a page address is checked, so it holds from the first frame on.
  ::setenv("ZUNA_APPS_ORIGIN", backend->http_url().c_str(), 1);
  // Starting WebKit under a loaded machine can take longer than the app's 5 s.
  webview::reset_host({.program = [p = fs::path(program)] { return std::optional(p); }, .ready_wait = 60s, .clock = {}});

  demo::Demo d({.size = {1200, 760}});
  QWindow* native = d.window->window().qwindow();
  native->resize(1200, 760);
  native->show();
  demo::enter_room_of_six(d);
  const std::string room = demo::voice_room(d);
  const std::string slot = std::string(webview::kRoomSlotPrefix) + room;
  d.update([&](Store& s) {
    apps::RoomAppSession r;
    r.session.id = "sess";
    r.session.app = "quiz";
    r.session.ver = "v1";
    r.session.name = "Quiz da sala";
    r.session.by = "u-001";
    r.session.url = backend->http_url() + "/a/quiz/v1/index.html";
    r.joined = true;
    r.page = apps::PageStatus::ready;
    s.apps.room_apps[room] = r;
  });

  xcb_connection_t* x = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(x));
  const auto parent = d.window->window().native_x11_id();
  ASSERT_TRUE(parent);
  // Frames as the app's event loop would run them: posted work, Qt's events, a frame.
  // The demo's clock is a fake one: it moves only when told, and with it the page's entrance
  // (the stage fades in from nothing, and a slot never painted opens no view).
  auto turn = [&] {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    d.advance(33ms);
  };
  auto until = [&](auto done, std::chrono::seconds limit) {
    return test::eventually([&] { turn(); return done(); }, limit);
  };
  auto page_said = [&] {
    for (const auto& f : d.sent())
      if (f.find(R"("t":"app.event")") != std::string::npos && f.find("saw-init") != std::string::npos) return true;
    return false;
  };

  // Ready went in, init came out through the pump, and the page's answer reached the gateway.
  ASSERT_TRUE(until(page_said, 90s)) << "sent " << d.sent().size() << " frames; slot open "
                                     << webview::slot_registry().slots.contains(slot);
  ASSERT_TRUE(until([&] { return shown_child(x, *parent).has_value(); }, 30s));
  const auto& reg = webview::slot_registry();
  ASSERT_TRUE(reg.slots.contains(slot));
  const gui::Bounds b = reg.slots.at(slot).bounds;
  const float scale = d.window->window().scale_factor();
  XWindow view = *shown_child(x, *parent);
  EXPECT_EQ(view.x, webview::physical(b.origin.x, scale));
  EXPECT_EQ(view.y, webview::physical(b.origin.y, scale));
  EXPECT_EQ(view.width, webview::physical(b.size.width, scale));
  EXPECT_EQ(view.height, webview::physical(b.size.height, scale));
  EXPECT_TRUE(until([&] { return reddish(middle_pixel(x, *shown_child(x, *parent)).value_or(0)); }, 30s))
      << std::hex << middle_pixel(x, view).value_or(0);

  // A modal over the room: the view hides, and comes back once it closes.
  d.update_shell([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::Apps{}, d.window->window(), cx); });
  EXPECT_TRUE(until([&] { return !shown_child(x, *parent); }, 20s));
  d.update_shell([&](Shell& s, gui::Context<Shell>& cx) { s.close_modal(cx); });
  EXPECT_TRUE(until([&] { return shown_child(x, *parent).has_value(); }, 20s));

  xcb_disconnect(x);
  webview::reset_host();
}

TEST(WebviewXvfb, TheRealProgramShowsTheRoomsAppAndTalksToTheStore) {
  if (!test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed";
  const fs::path program = TAVRO_ZUNA_WEBVIEW_BIN;
  if (!fs::exists(program)) GTEST_SKIP() << "the web view program is not built: " << program;
  test::Xvfb server;
  ASSERT_TRUE(server.ok());
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const int code = test::run_tool(
      {self, "--gtest_filter=WebviewXvfbChild.Program"},
      {std::string(kChildVar) + "=" + program.string(), "DISPLAY=" + server.display(), "QT_QPA_PLATFORM=xcb",
       "WAYLAND_DISPLAY=", "ZUNA_RENDERER=raster",
       // Software rendering without compositing, for the program, in the test only (the app
       // never hands the program a switch that turns its sandbox off).
       "LIBGL_ALWAYS_SOFTWARE=1", "WEBKIT_DISABLE_COMPOSITING_MODE=1",
       "NO_AT_BRIDGE=1"});
  EXPECT_EQ(code, 0) << "the child's output is above";
}

}  // namespace
}  // namespace zuna
