// The state pump on a real Store and Core: the runtime file, desktop notices and their ids,
// the tray snapshot with its shortcut and keep-awake transitions, and the bus requests.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "gui/src/url_capture.hpp"
#include "zuna-app/src/code_link/runtime_file.hpp"
#include "zuna-app/src/setup.hpp"
#include "zuna-app/src/shell/routes.hpp"
#include "zuna-app/src/state_pump.hpp"
#include "zuna-app/src/system/bus.hpp"
#include "zuna-app/tests/app_fixture.hpp"

namespace zuna {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class StatePump : public test::CoreFixture {
 protected:
  std::optional<std::string> old_home;
  fs::path home = dir / "home";
  fs::path runtime = home / ".tavro" / "runtime";
  std::vector<gui::DesktopNotification> posted;
  Receiver<bool> grabs;
  // The bus slot's receiver for this test: a program test before it in the process took the slot.
  Receiver<system::BusCmd> bus_rx = [] {
    auto [tx, rx] = channel<system::BusCmd>();
    (void)system::install_bus_commands(std::move(tx));
    return std::move(rx);
  }();

  // The program's hooks are installed once a run, on the first use of the routes: the test's
  // own goes and the run's come back (emptied, a later test found no apps step).
  PumpHooks saved_hooks = ((void)shell::routes(), pump_hooks());

  StatePump() {
    if (const char* h = std::getenv("HOME")) old_home = h;
    ::setenv("HOME", home.c_str(), 1);
    pump_hooks().post = [this](gui::App&, const gui::DesktopNotification& n) { posted.push_back(n); };
  }
  ~StatePump() override {
    pump_hooks() = saved_hooks;
    if (old_home) ::setenv("HOME", old_home->c_str(), 1);
    else ::unsetenv("HOME");
  }
  // A Sistema whose shortcut switches land on `grabs`, as the portal's would.
  void with_sistema() {
    auto [tx, rx] = channel<bool>();
    Sistema s;
    s.portal_commands = std::move(tx);
    grabs = std::move(rx);
    app.set_global(std::move(s));
  }
  Sistema& sys() { return app.global<Sistema>(); }
  Receiver<system::BusCmd>& bus() { return bus_rx; }
  void sign_in(std::optional<std::string> sub) {
    update([&](Store& s) {
      s.account.session_state = account::SessionState::signed_in;
      boost::json::object o;
      if (sub) o["sub"] = *sub;
      s.account.account_value = std::move(o);
    });
  }
};

std::string file_for(uint16_t port, std::string_view sub_json) {
  return R"({"v":1,"app":"tavro-zuna","pid":)" + std::to_string(::getpid()) + R"(,"port":)" + std::to_string(port) +
         R"(,"key":"k-123","version":"0.3.20","sub":)" + std::string(sub_json) + R"(,"caps":["activity","share"]})";
}

TEST_F(StatePump, TheRuntimeFileFollowsTheSignedInAccount) {
  app.set_global(Bridge{"k-123", 40123, {}});
  start();
  update([](Store&) {});  // the first pump call
  const fs::path file = runtime / "zuna.json";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(slurp(file), file_for(40123, "null"));
  struct stat st{};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(fs::exists(runtime / "zuna.json.tmp"));

  // The same sub again: nothing is rewritten (a deleted file stays deleted).
  fs::remove(file);
  update([](Store&) {});
  EXPECT_FALSE(fs::exists(file));

  sign_in("sub-ana");
  EXPECT_EQ(slurp(file), file_for(40123, R"("sub-ana")"));
  sign_in("");  // an empty sub reads as no account
  EXPECT_EQ(slurp(file), file_for(40123, "null"));
  sign_in("sub-bia");
  update([](Store& s) { s.account.session_state = account::SessionState::signed_out; });
  EXPECT_EQ(slurp(file), file_for(40123, "null"));
  ASSERT_TRUE(app.global<Bridge>().last_sub);  // written, without a sub
  EXPECT_FALSE(*app.global<Bridge>().last_sub);
}

TEST_F(StatePump, ARuntimeFileThatCannotBeWrittenIsTriedAgain) {
  app.set_global(Bridge{"k-123", 7, {}});
  ::unsetenv("HOME");
  start();
  EXPECT_FALSE(app.global<Bridge>().last_sub);  // no runtime folder: nothing written, no error
  // Tests may run as root, so the blocked folder sits under a regular file.
  fs::create_directories(home / ".tavro");
  std::ofstream(home / ".tavro" / "runtime") << "x";
  ::setenv("HOME", home.c_str(), 1);
  update([](Store&) {});
  EXPECT_FALSE(app.global<Bridge>().last_sub);
  fs::remove(home / ".tavro" / "runtime");
  update([](Store&) {});
  EXPECT_EQ(slurp(runtime / "zuna.json"), file_for(7, "null"));
}

TEST_F(StatePump, NoticesTakeCountedIdsAndTheTargetTableIsBounded) {
  start();
  // Without Sistema the notices wait in the store.
  update([](Store& s) { s.queue_notification("Ana", "oi", store::NoticeAction{"chat", "dm:u-2"}); });
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(store().frames.notifications.size(), 1u);
  with_sistema();
  update([](Store&) {});
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].id, "zuna-1");
  EXPECT_EQ(posted[0].title, "Ana");
  EXPECT_EQ(posted[0].body, "oi");
  EXPECT_EQ(sys().notice_targets.at("zuna-1"), (NoticeTarget{place::Dm{"u-2"}, std::nullopt}));

  for (int i = 2; i <= 65; ++i)
    update([](Store& s) { s.queue_notification("Bia", "", store::NoticeAction{"call", "u-3"}); });
  EXPECT_EQ(sys().notice_targets.size(), 65u);  // the 65th found 64 and kept them
  EXPECT_EQ(sys().notice_targets.at("zuna-65"), (NoticeTarget{place::Dm{"u-3"}, std::nullopt}));
  update([](Store& s) {
    s.queue_notification("Evento", "agora", store::NoticeAction{});
    s.frames.notifications.back().channel = "c-1/voz";
  });
  EXPECT_EQ(sys().notice_targets.size(), 1u);  // the 66th found 65 and emptied the table
  EXPECT_EQ(sys().notice_targets.at("zuna-66"), (NoticeTarget{std::nullopt, "c-1/voz"}));
  EXPECT_EQ(posted.back().id, "zuna-66");
}

TEST_F(StatePump, ShortcutsFollowVoiceAndKeepAwakeFollowsCameraOrScreen) {
  with_sistema();
  start();
  update([](Store&) {});
  ASSERT_TRUE(sys().last_tray_state);  // the first step always sends a state
  EXPECT_FALSE(grabs.try_recv());       // out of voice: nothing grabbed
  EXPECT_FALSE(sys().shortcuts_active);

  update([](Store& s) { s.voice_session = store::VoiceSession{.channel = "c-1/voz"}; });
  EXPECT_EQ(grabs.drain(), std::vector<bool>{true});
  EXPECT_TRUE(bus().drain().empty());  // no camera, no screen: no keep-awake
  update([](Store& s) { s.voice_session->muted = true; });
  EXPECT_TRUE(sys().last_tray_state->muted);
  EXPECT_TRUE(grabs.drain().empty());  // still in voice: no second grab
  update([](Store& s) { s.voice_session->video = true; });
  EXPECT_EQ(bus().drain(), std::vector<system::BusCmd>{{system::BusCmd::Inhibit{true}}});
  update([](Store& s) { s.voice_session->screen = true; });
  EXPECT_TRUE(bus().drain().empty());
  update([](Store& s) { s.voice_session.reset(); });
  EXPECT_EQ(grabs.drain(), std::vector<bool>{false});
  EXPECT_EQ(bus().drain(), std::vector<system::BusCmd>{{system::BusCmd::Inhibit{false}}});

  // A call this client placed counts as voice; one it received does not until answered here.
  update([](Store& s) { s.call = store::CallRecord{.peer = "u-2", .outgoing = false}; });
  EXPECT_TRUE(grabs.drain().empty());
  update([](Store& s) { s.call->outgoing = true; });
  EXPECT_EQ(grabs.drain(), std::vector<bool>{true});
  update([](Store& s) { s.call.reset(); });
  EXPECT_EQ(grabs.drain(), std::vector<bool>{false});
}

TEST_F(StatePump, DesktopRequestsGoToTheBusAndOnlyWebUrlsOpen) {
  with_sistema();
  start();
  (void)bus().drain();
  update([](Store& s) {
    s.desktop_requests.push_back(DesktopRequest{1, "12"});
    s.desktop_requests.push_back(DesktopRequest{2, {}});
  });
  EXPECT_EQ(bus().drain(), (std::vector<system::BusCmd>{{system::BusCmd::Badge{12}}, {system::BusCmd::Urgent{}}}));
  EXPECT_TRUE(store().desktop_requests.empty());

  // Pages for the browser, from the desktop requests and from the account flows' own queue:
  // only web pages reach the desktop's opener.
  gui::UrlCapture opened({"https", "http", "file", "tavrozuna"});
  update([](Store& s) {
    s.desktop_requests.push_back(DesktopRequest{3, "https://pay.example/checkout"});
    s.desktop_requests.push_back(DesktopRequest{3, "file:///etc/passwd"});
    s.account_io.open_urls.push_back("https://login.example/device?code=AB");
    s.account_io.open_urls.push_back("tavrozuna://c/x");
    s.account_io.open_urls.push_back("http://127.0.0.1:9/build");
  });
  EXPECT_EQ(opened.urls(), (std::vector<std::string>{"https://pay.example/checkout", "https://login.example/device?code=AB",
                                              "http://127.0.0.1:9/build"}));
  EXPECT_TRUE(store().account_io.open_urls.empty());

  // The tray snapshot counts community and direct-message unreads.
  EXPECT_EQ(tray_state_of(store()).unread, store().total_community_unread());
}

TEST_F(StatePump, TeardownReleasesWhatIsHeld) {
  with_sistema();
  start();
  update([](Store& s) { s.voice_session = store::VoiceSession{.channel = "c-1/voz", .video = true}; });
  EXPECT_EQ(grabs.drain(), std::vector<bool>{true});
  (void)bus().drain();
  Receiver<bool> held = std::move(grabs);
  app.set_global(Sistema{});  // the old global goes
  EXPECT_EQ(held.drain(), std::vector<bool>{false});
  EXPECT_EQ(bus().drain(), std::vector<system::BusCmd>{{system::BusCmd::Inhibit{false}}});
}

// A second start in one process (each program test makes one) gets the commands, and the task
// reading the first channel sees it end.
TEST(BusSlot, ALaterStartTakesTheSlotAndEndsTheFirstChannel) {
  auto [first_tx, first] = channel<system::BusCmd>();
  auto [second_tx, second] = channel<system::BusCmd>();
  (void)system::install_bus_commands(std::move(first_tx));
  EXPECT_TRUE(system::install_bus_commands(std::move(second_tx)));
  EXPECT_TRUE(system::send_bus({system::BusCmd::Badge{3}}));
  EXPECT_EQ(second.drain(), std::vector<system::BusCmd>{{system::BusCmd::Badge{3}}});
  EXPECT_TRUE(first.drain().empty());
  EXPECT_TRUE(first.is_finished());
}

}  // namespace
}  // namespace zuna
