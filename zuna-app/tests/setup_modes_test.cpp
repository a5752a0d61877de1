// The set-up run's start modes ("--hidden" with and without a tray), the window-closed rule
// with the voice overlay window (also when the window manager closes the windows), and the quit
// handler: the runtime file, and a ready update
// installed at a plain quit without starting the program again.
#include <sodium.h>

#include <QCoreApplication>
#include <QTimer>
#include <QWindow>

#include <fstream>
#include <sstream>
#include <thread>

#include "gui/src/keys.hpp"
#include "gui/src/menu.hpp"
#include "gui/src/window.hpp"
#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-app/src/actions.hpp"
#include "zuna-app/src/atualizar.hpp"
#include "zuna-app/src/main_window.hpp"
#include "zuna-app/src/overlay/overlay_view.hpp"
#include "zuna-app/src/perf.hpp"
#include "zuna-app/src/setup.hpp"
#include "zuna-app/src/system/runtime_dir.hpp"
#include "zuna-app/src/system/sistema.hpp"
#include "zuna-app/tests/app_fixture.hpp"
#include "zuna-base/tests/hang_guard.hpp"
#include "zuna-update/src/update.hpp"

namespace zuna {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class QuietPort final : public UpdaterPort {
 public:
  UpdateState snapshot() const override { return update::Idle{}; }
  boost::asio::awaitable<UpdateState> check(Runtime&) override { co_return update::Idle{}; }
  std::optional<std::string> apply() override { return std::nullopt; }
  void mark_restart(bool) override {}
};

class SetupRun : public test::CoreFixture {
 protected:
  int quits = 0;
  void run(std::vector<std::string> args, std::optional<Sistema> sistema,
           std::shared_ptr<UpdaterPort> port = std::make_shared<QuietPort>()) {
    if (sistema) app.set_global(*sistema);
    app.on_quit([this](gui::App&) { ++quits; });
    auto [tx, rx] = channel<LaunchRequest>();
    entry::RunValues values{runtime, std::nullopt, std::move(rx), tx, std::move(args)};
    SetupOptions o;
    o.store.clock = std::make_shared<test::AppClock>(app);
    o.store.engine.start_thread = [](const std::string&, std::function<void()>) { return std::optional<std::thread>(); };
    o.store.system_prefers_english = [] { return false; };
    o.make_updater = [port] { return port; };
    app_run_setup(app, std::move(values), std::move(o));
    core = app.global<CoreHandle>().core;
    pump();
  }
};

TEST_F(SetupRun, HiddenWithATrayOpensNothingAndSilencesTheApp) {
  write("prefs.json", R"({"push_to_talk":true})");
  run({"--hidden"}, Sistema{true, true});
  EXPECT_TRUE(app.windows().empty());
  EXPECT_EQ(app.activations(), 0u);
  EXPECT_FALSE(store().window_focused);
  EXPECT_FALSE(store().window_seen);
  EXPECT_EQ(store().engine().shared()->ptt_state.load(), 1);  // the microphone stays gated
  EXPECT_FALSE(store().lobby->state->enabled);
  // With no window to draw, the steps after the first frame ran at the loop's first turn.
  EXPECT_TRUE(perf::sampler_runs(app).ticking);
}

TEST_F(SetupRun, HiddenWithoutATrayOpensTheWindowWithoutRaisingIt) {
  run({"--hidden"}, Sistema{true, false});
  EXPECT_EQ(app.windows().size(), 1u);
  EXPECT_EQ(app.activations(), 0u);
}

TEST_F(SetupRun, HiddenWithCloseToTrayOffOpensTheWindow) {
  run({"--hidden"}, Sistema{false, true});
  EXPECT_EQ(app.windows().size(), 1u);
  EXPECT_EQ(app.activations(), 0u);
}

TEST_F(SetupRun, APlainStartOpensAndRaises) {
  run({"--hidden=1"}, Sistema{true, true});
  EXPECT_EQ(app.windows().size(), 1u);
  EXPECT_EQ(app.activations(), 1u);
}

TEST_F(SetupRun, UpdatesSwitchedOffLeaveTheUpdaterFlagOff) {
  update::UpdaterOptions o;  // no feed: off
  o.install = update::InstallKind{update::InstallKind::AppImage{dir / "Tavro.AppImage"}};
  run({}, Sistema{false, false}, std::make_shared<atualizar::LiveUpdater>(update::Updater::create(o)));
  EXPECT_FALSE(store().updater_available);
  EXPECT_TRUE(std::holds_alternative<update::Disabled>(app.global<UpdaterGlobal>().updater->snapshot()));
}

TEST_F(SetupRun, TheVoiceOverlayAloneDoesNotKeepTheAppRunning) {
  run({}, Sistema{false, false});
  // A window whose root is the voice overlay's view, as the overlay opens it.
  auto open_overlay = [&]() -> gui::Window& {
    gui::WindowOptions o;
    o.bounds = gui::Bounds{{0, 0}, {200, 80}};
    return app.open_window(o, [](gui::Window&, gui::App& a) {
      return gui::AnyView(a.new_entity<overlay::OverlayView>(overlay::OverlayView{}));
    });
  };
  // Closing only the overlay while the main window is open changes nothing.
  open_overlay().close();
  pump();
  EXPECT_EQ(quits, 0);
  EXPECT_EQ(app.windows().size(), 1u);
  // Closing the main window with the overlay open quits.
  open_overlay();
  for (const auto& w : app.windows()) {
    if (w->root_is<Shell>()) {
      w->close();
      break;
    }
  }
  pump();
  EXPECT_EQ(quits, 1);
}

struct SecondProbe {
  gui::AnyElement render(gui::Window&, gui::Context<SecondProbe>&) { return gui::div(); }
};

gui::Window* main_window(gui::App& app) {
  for (const auto& w : app.windows())
    if (w->root_is<Shell>()) return w.get();
  return nullptr;
}

// Closes through the platform's own path, as the window manager's close button does: the
// native window gets a QCloseEvent, and the window must still be whole when its handler returns.
bool platform_close(gui::Window& w) { return w.qwindow()->close(); }

// The program's outcome when its windows are closed by the window manager: a second window
// and the voice overlay window go alone, the main window last ends the event loop with status
// 0 after saving its bounds.
TEST_F(SetupRun, WindowManagerClosesEndTheProgramWithStatusZeroAndTheBoundsSaved) {
  run({}, Sistema{false, false});
  gui::Window* main = main_window(app);
  ASSERT_NE(main, nullptr);
  main->set_bounds({{30, 40}, {1100, 700}});
  auto open = [&]<class Root>(Root) -> gui::Window& {
    gui::WindowOptions o;
    o.bounds = gui::Bounds{{0, 0}, {200, 80}};
    return app.open_window(o, [](gui::Window&, gui::App& a) { return gui::AnyView(a.new_entity<Root>()); });
  };
  // A second window, then the overlay window: each one goes alone, the program stays.
  auto closes_alone = [&](gui::Window& w) {
    ASSERT_TRUE(platform_close(w));
    EXPECT_EQ(app.windows().size(), 2u);  // released only once the close handler has returned
    pump();
    EXPECT_EQ(app.windows().size(), 1u);
    EXPECT_EQ(quits, 0);
  };
  closes_alone(open(SecondProbe{}));
  closes_alone(open(overlay::OverlayView{}));
  // The main window with the overlay open, delivered inside the running event loop.
  open(overlay::OverlayView{});
  QTimer::singleShot(0, [main] { platform_close(*main); });
  QTimer never_ends;  // a program that never ends fails here rather than hanging
  never_ends.setSingleShot(true);
  QObject::connect(&never_ends, &QTimer::timeout, [] { QCoreApplication::exit(3); });
  never_ends.start(10'000);
  const int status = QCoreApplication::exec();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(main_window(app), nullptr);
  std::ifstream in(dir / "window.json");
  std::stringstream saved;
  saved << in.rdbuf();
  EXPECT_EQ(saved.str(), R"({"x":30.0,"y":40.0,"w":1100.0,"h":700.0})");
}

TEST_F(SetupRun, AWindowManagerCloseWithCloseToTrayLeavesTheProgramRunning) {
  run({}, Sistema{true, true});
  gui::Window* main = main_window(app);
  ASSERT_NE(main, nullptr);
  main->set_bounds({{50, 60}, {1000, 720}});
  ASSERT_TRUE(platform_close(*main));
  pump();
  EXPECT_TRUE(app.windows().empty());
  EXPECT_EQ(quits, 0);
  std::ifstream in(dir / "window.json");
  std::stringstream saved;
  saved << in.rdbuf();
  EXPECT_EQ(saved.str(), R"({"x":50.0,"y":60.0,"w":1000.0,"h":720.0})");
}

TEST(RuntimeFile, RemovedOnlyWhenItNamesThisProcess) {
  char tmpl[] = "/tmp/zuna-rt-XXXXXX";
  const fs::path dir = ::mkdtemp(tmpl);
  const pid_t me = ::getpid();
  struct Case {
    std::string text;
    bool removed;
  };
  const Case cases[] = {
      {R"({"port":1,"pid":)" + std::to_string(me) + "}", true},
      {R"({"pid":)" + std::to_string(me + 1) + "}", false},
      {R"({"pid":")" + std::to_string(me) + "\"}", false},
      {R"({"pid":)" + std::to_string(me) + ".0}", false},
      {R"({"pid":-1})", false},
      {R"({"port":1})", false},
      {"[" + std::to_string(me) + "]", false},
      {"not json", false},
  };
  for (const auto& c : cases) {
    std::ofstream(dir / "zuna.json") << c.text;
    EXPECT_EQ(sistema::remove_runtime_file(dir, me), c.removed) << c.text;
    EXPECT_EQ(fs::exists(dir / "zuna.json"), !c.removed) << c.text;
  }
  EXPECT_FALSE(sistema::remove_runtime_file(dir / "missing", me));
  fs::remove_all(dir);

  const char* home = std::getenv("HOME");
  const std::string saved = home ? home : "";
  ::setenv("HOME", "relative", 1);
  ::unsetenv("USERPROFILE");
  EXPECT_FALSE(sistema::runtime_dir());
  ::setenv("HOME", "/home/ana", 1);
  EXPECT_EQ(sistema::runtime_dir(), fs::path("/home/ana/.tavro/runtime"));
  ::setenv("HOME", saved.c_str(), 1);
}

// A staged update, then a plain quit from the Quit action: the install holds the new program
// and nothing is started again.
TEST_F(SetupRun, APlainQuitInstallsTheReadyUpdateWithoutARestart) {
  unsigned char pk[32], sk[64];
  ASSERT_GE(sodium_init(), 0);
  crypto_sign_keypair(pk, sk);
  char pk_hex[65];
  sodium_bin2hex(pk_hex, sizeof pk_hex, pk, 32);
  const std::string program = "#!/bin/sh\necho started >> \"" + (dir / "started").string() + "\"\n";
  fake::Options fo;
  fo.feed_root = (dir / "feed").string();
  auto backend = std::move(*fake::FakeBackend::start(fo));
  unsigned char md[32];
  crypto_hash_sha256(md, reinterpret_cast<const unsigned char*>(program.data()), program.size());
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch()).count();
  const std::string manifest =
      "{\"version\":\"0.3.21\",\"issued_at\":" + std::to_string(now - 10) + ",\"expires\":" +
      std::to_string(now + 3600) + ",\"artifacts\":{\"" +
      *update::platform_key({update::InstallKind::AppImage{}}) + "\":{\"url\":\"" + backend->http_url() +
      "/feed/Tavro.AppImage\",\"sha256\":\"" + update::to_hex({reinterpret_cast<char*>(md), 32}) + "\"}}}";
  fs::create_directories(dir / "feed");
  fs::create_directories(dir / "app");
  std::ofstream(dir / "feed/Tavro.AppImage", std::ios::binary) << program;
  std::ofstream(dir / "feed/manifest.json", std::ios::binary) << manifest;
  unsigned char sig[64];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(manifest.data()), manifest.size(), sk);
  char b64[100];
  sodium_bin2base64(b64, sizeof b64, sig, 64, sodium_base64_VARIANT_ORIGINAL);
  std::ofstream(dir / "feed/manifest.json.sig") << b64;
  std::ofstream(dir / "app/Tavro.AppImage") << "old";

  update::UpdaterOptions o;
  o.feed = backend->http_url() + "/feed/manifest.json";
  o.cache_dir = dir / "cache";
  o.install = update::InstallKind{update::InstallKind::AppImage{dir / "app/Tavro.AppImage"}};
  o.public_key = pk_hex;
  o.version = "0.3.20";
  auto live = std::make_shared<atualizar::LiveUpdater>(update::Updater::create(o));
  run({}, Sistema{false, false}, live);
  atualizar::spawn_check(app);
  for (test_support::HangGuard guard; !store().ready_version && guard;) {
    pump();
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(store().ready_version, "0.3.21");
  EXPECT_EQ(gui::menus(app).app_menus[5].items.back().label, "Reiniciar para atualizar");

  app.batch([](gui::App& a) { gui::keymap(a).run_app_handlers(*gui::keymap(a).build(actions::Quit::name), a); });
  pump();
  EXPECT_EQ(quits, 1);
  std::ifstream in(dir / "app/Tavro.AppImage");
  std::stringstream installed;
  installed << in.rdbuf();
  EXPECT_EQ(installed.str(), program);
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(fs::exists(dir / "started"));
}

}  // namespace
}  // namespace zuna
