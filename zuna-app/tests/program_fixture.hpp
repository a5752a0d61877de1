// The program as `make demo` runs it, on the offscreen platform: the loopback fake backend plays
// the demo session, the data directory holds the demo's identity and signed-in device, and the
// set-up `main` runs (`app_run_setup`, then the scripted room media) builds everything up to the
// main window's first frame. Tests then click and type through the real shell.
//
// This is the one fixture for features that cross a seam: every hook, route and slot is filled
// by the program's own set-up, never by the test. A test that must replace a slot to observe a
// call first checks that the set-up had filled it (`ASSERT_TRUE(slot)`), then puts it back.
//
// Decisions:
// - The store reads the app's fake clock (as every view test does), so UI timers and store
//   deadlines move together with `advance`; the sockets, the gateway and the HTTP clients run
//   on real threads, so waiting for a reply pumps and sleeps (`wait_until`).
// - The session's timed gateway steps (a call ringing 8 s after the hello) are left out unless
//   `keep_gateway_steps` is set, so a slow run never sees a ring it did not ask for.
// - No desktop is reachable: DISPLAY and WAYLAND_DISPLAY are unset and the session bus points
//   at a socket that does not exist, so the desktop services start and find nothing.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gui/src/testing.hpp"
#include "gui/src/window.hpp"
#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-app/src/assets/assets.hpp"
#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/novidades.hpp"
#include "zuna-app/src/setup.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/voice/page.hpp"
#include "zuna-app/tools/demo-media/scripted_room.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-base/src/json/write.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::test {

class ProgramFixture : public ::testing::Test {
 protected:
  // What a test may change before `start` (SetUp calls it unless `manual_start`).
  bool manual_start = false;
  bool identity = true;            // the demo's me.json (without it the onboarding shows)
  bool signed_in = true;           // the demo's refresh token in ponte.json (without it the sign-in page shows)
  bool keep_gateway_steps = false; // the session's timed gateway frames (the ringing call)
  gui::Size size{1400, 900};
  // Routes the backend serves besides the demo session's, added before the set-up runs.
  std::function<void(fake::FakeBackend&)> serve;
  std::vector<std::string> args;
  // Whether the set-up must open the main window (a start hidden in the tray opens none).
  bool expect_window = true;
  // The session bus the program's desktop services find; none: a socket that does not exist.
  std::optional<std::string> session_bus;
  // The data folder outlives this run, for a second run on it (a restart); `dir` may be set to
  // one an earlier run left before `start`.
  bool keep_data = false;
  // Called once the set-up has run and the main window is found, before its first frame.
  std::function<void()> before_first_frame;
  // The set-up's test seams (the store's clock and engine, the updater): filled by `start`
  // where left empty.
  SetupOptions options;

  std::filesystem::path dir;
  std::unique_ptr<fake::FakeBackend> server;
  gui::TestApp t;
  gui::App& app = t.app();
  std::shared_ptr<Runtime> runtime;
  gui::Entity<Core> core;
  gui::Window* main = nullptr;
  std::optional<gui::TestWindow> window;

  ProgramFixture() {
    char tmpl[] = "/tmp/zuna-program-XXXXXX";
    dir = ::mkdtemp(tmpl);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
  }
  ~ProgramFixture() override {
    (void)stop(std::chrono::seconds(5));
    server.reset();
    std::error_code ec;
    if (!keep_data) std::filesystem::remove_all(dir, ec);
    // Later tests in this process read the environment afresh (the apps origin, the data folder).
    for (auto it = saved_env_.rbegin(); it != saved_env_.rend(); ++it) {
      if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else ::unsetenv(it->first.c_str());
    }
    // And find the desktop hooks the set-up filled as they were (the overlay's sync, left in,
    // followed a later test's media polls beside its own calls).
    core_hooks() = saved_hooks_;
  }

  void SetUp() override {
    if (!manual_start) start();
  }

  // Starts the backend with the demo session, writes the demo's data directory, runs the
  // program's set-up and waits until the gateway's welcome is in and the first frame drawn.
  void start() {
    // As scripts/demo runs it: the ids go on from the last run's on this data folder.
    auto started = fake::FakeBackend::start({.ids_file = (dir / "demo-backend-ids").string()});
    ASSERT_TRUE(started) << started.error();
    server = std::move(*started);
    boost::json::value script = demo::session();
    auto& o = script.as_object();
    if (!keep_gateway_steps) o["gateway"].as_object().erase("steps");
    // The demo store's stand-in root becomes this backend's own.
    std::string text = json::to_compact(script);
    for (size_t at = text.find("http://127.0.0.1:9"); at != std::string::npos;
         at = text.find("http://127.0.0.1:9", at))
      text.replace(at, 18, server->http_url());
    // The session's answers read the demo's clock, as the program does.
    server->set_rule_clock([] { return demo::kSessionNowMs; });
    auto applied = fake::apply_script(*server, boost::json::parse(text));
    ASSERT_TRUE(applied) << applied.error();
    if (serve) serve(*server);

    write_demo_data();
    const std::string http = server->http_url();
    set_env("ZUNA_DATA_DIR", dir.string());
    set_env("ZUNA_VAULT", "memory");
    set_env("TAVRO_ZUNA_RELAY", server->gateway_url());
    set_env("TAVRO_ZUNA_TAVRO_URL", http);
    set_env("ZUNA_MEDIA_BASE", http + "/media");
    set_env("ZUNA_APPS_ORIGIN", http);
    set_env("ZUNA_UPDATE_FEED", "off");
    set_env("DBUS_SESSION_BUS_ADDRESS", session_bus.value_or("unix:path=" + (dir / "no-bus").string()));
    set_env("DISPLAY", std::nullopt);
    set_env("WAYLAND_DISPLAY", std::nullopt);

    // A program starts with no what's-new answer; the one before in this process may have kept its own.
    novidades::forget_answer();
    app.set_asset_source(assets::source());
    runtime = *Runtime::create({.workers = 2, .blocking_threads = 2, .name = "prog"});
    auto [tx, rx] = channel<LaunchRequest>();
    entry::RunValues values{runtime, std::nullopt, std::move(rx), tx, args};
    if (!options.store.clock) options.store.clock = std::make_shared<demo::SessionClock>(app);
    if (!options.store.random) options.store.random = std::make_shared<SeededRandom>(7);
    if (!options.store.system_prefers_english) options.store.system_prefers_english = [] { return false; };
    // As `main` does under ZUNA_SCRIPTED_MEDIA=1.
    options.store.engine = demo_media::engine_options();
    app_run_setup(app, std::move(values), std::move(options));
    demo_media::start(app);
    core = app.global<CoreHandle>().core;
    for (const auto& w : app.windows())
      if (w->root_is<Shell>()) main = w.get();
    if (!main && !expect_window) return;
    ASSERT_NE(main, nullptr) << "the set-up opened no main window";
    main->set_bounds({{0, 0}, size});
    window.emplace(*main);
    if (before_first_frame) before_first_frame();
    if (identity && signed_in) {
      ASSERT_TRUE(wait_until([&] { return !store().communities.empty() && store().gateway_state == GatewayState::ready; }))
          << "the demo session's welcome never arrived";
    }
    advance(std::chrono::milliseconds(400));
  }

  // The program's stop once its window has gone: what the set-up made is let go, then the
  // runtime stops within `bound`. False when a thread outlived the bound (its tasks are then
  // never finished). Later calls give the first answer.
  bool stop(std::chrono::milliseconds bound) {
    if (!stopped_) {
      stopped_ = true;
      demo_media::stop();
      window.reset();
      main = nullptr;
      core = {};
      // The room page's view, an app global, holds Core: kept past the runtime's end, the store's
      // last tasks would post into a dead io_context.
      voice::drop_room_page(app);
      // What was posted still runs with the program's handle in place (an update check that
      // answered late reaches the store through it); an emptied handle is never dereferenced.
      app.drain_posted();
      if (app.try_global<CoreHandle>()) app.set_global<CoreHandle>(CoreHandle{});
    }
    return !runtime || runtime->shutdown(bound);
  }

  Store& store() { return *core.read(app).store; }
  gui::Entity<Shell> shell_entity() { return *main->root().entity_as<Shell>(); }
  Shell& shell() { return const_cast<Shell&>(shell_entity().read(app)); }
  gui::TestWindow& win() { return *window; }

  // Runs what other threads and notifies posted to the UI thread.
  void pump() {
    for (int i = 0; i < 20; ++i) app.drain_posted();
  }
  // Moves the fake clock in 33 ms steps, pumping and drawing as the program would.
  void advance(std::chrono::milliseconds d) {
    const auto step = std::chrono::milliseconds(33);
    for (auto left = d; left.count() > 0; left -= step) {
      app.advance_clock(std::min(left, step));
      pump();
      window->draw_if_needed();
    }
    pump();
    window->draw();
  }
  // Pumps (real time passing) until `done`; false after `limit`.
  bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      pump();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pump();
    return done();
  }
  // Changes the store or the shell inside an update that notifies, then pumps. Unlike the demo's
  // `update`, no view revision moves: a field written by hand here is seen only by digests that
  // read the field itself, and a view keyed by a revision keeps its frame. So a check that a
  // change renders nothing goes through the Store's own writers (`s.handle_frame(...)`), or it
  // passes for a view that would render for the real change.
  void update(const std::function<void(Store&)>& f) {
    core.update(app, [&](Core& k, gui::Context<Core>& cx) {
      f(*k.store);
      cx.notify();
    });
    pump();
  }
  void update_shell(const std::function<void(Shell&, gui::Context<Shell>&)>& f) {
    shell_entity().update(app, [&](Shell& s, gui::Context<Shell>& cx) {
      f(s, cx);
      cx.notify();
    });
    pump();
  }
  // The demo's fullest voice room, joined with its page's own button; its ids land in `room`
  // and `community`.
  void join_fullest_room(std::string& room, std::string& community) {
    size_t most = 0;
    for (const auto& [id, people] : store().frames.voice)
      if (people.size() > most) most = people.size(), room = id;
    ASSERT_FALSE(room.empty());
    auto found = store().find_channel(room);
    ASSERT_TRUE(found);
    community = found->first->id;
    update([&](Store& s) { s.place = place::Channel{community, room}; });
    advance(std::chrono::milliseconds(300));
    win().click("st-join");
    advance(std::chrono::milliseconds(600));
    ASSERT_TRUE(store().voice_session);
  }
  // Opens the first community that lands on a text channel; that channel, or none.
  std::string open_text_channel() {
    for (const auto& c : store().communities) {
      if (c.hosted) continue;
      win().click("guild-" + c.id);
      advance(std::chrono::milliseconds(400));
      if (const auto* at = std::get_if<place::Channel>(&store().place); at && shell().chat.read(app).key == at->channel)
        return at->channel;
    }
    return {};
  }
  // Opens a community's feed as its channel list's Feed row does (the place, then the wall's
  // first page asked for); whether that page came with posts.
  bool open_feed(const std::string& wall) {
    update([&](Store& s) {
      s.place = place::Channel{wall, wall + "/~feed"};
      s.list_posts(wall, "", false);
    });
    return wait_until([&] {
      auto it = store().mural.walls.find(wall);
      return it != store().mural.walls.end() && it->second.loaded && !it->second.posts.empty();
    });
  }
  // Every text drawn in the current frame.
  std::vector<std::string> texts() {
    window->draw_if_needed();
    std::vector<std::string> out;
    for (const auto& p : main->scene().primitives()) {
      const auto* t = std::get_if<gui::TextPrim>(&p);
      if (t && t->text && t->text->layout) out.push_back(t->text->layout->text().toStdString());
    }
    return out;
  }
  bool shows_text(std::string_view s) {
    for (const auto& t : texts())
      if (t.find(s) != std::string::npos) return true;
    return false;
  }
  bool shows(const std::string& id) {
    window->draw_if_needed();
    return window->bounds(id).has_value();
  }
  // Frames of type `t` the backend's gateway received so far.
  size_t received_of(std::string_view type) const {
    size_t n = 0;
    const std::string needle = "\"t\":\"" + std::string(type) + "\"";
    for (const auto& f : server->frames()) n += f.find(needle) != std::string::npos;
    return n;
  }

 private:
  bool stopped_ = false;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
  CoreHooks saved_hooks_ = core_hooks();

  void set_env(const char* name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name);
    saved_env_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  void write_demo_data() {
    auto put = [&](const char* name, std::string_view text) {
      std::ofstream(dir / name) << text;
      std::filesystem::permissions(dir / name, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    };
    // As scripts/demo does: a folder that already holds an identity (an earlier run's, a sign-up
    // too) keeps it and its preferences, and was signed in.
    const bool kept = std::filesystem::exists(dir / "me.json");
    if (identity && !kept)
      put("me.json", R"({"id":"u-demo","name":"Luana Pereira","photo":"avatar:7","tone":"#dbff5a",)"
                     R"("building":"Recife","secret":"5f1c9a7e3b2d4c6a8e0f1a2b3c4d5e6f7a8b9c0d1e2f3a4b"})");
    if (signed_in && (identity || kept)) put("ponte.json", R"({"v":1,"conta":{"refresh_token":"demo-refresh"}})");
    if (!kept) put("prefs.json", "{}");
  }
};

}  // namespace zuna::test
