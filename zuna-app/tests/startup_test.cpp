// The set-up run's pure steps (code-share ages, OS label), the developer switch, the update
// tasks with a scripted updater, and the actions' edge cases on a Shell window.
#include <sys/stat.h>
#include <utime.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/json/parse.hpp>

#include "gui/src/keys.hpp"
#include "zuna-app/src/voice/panels.hpp"
#include "zuna-app/src/actions.hpp"
#include "zuna-app/src/main_window.hpp"
#include "zuna-app/src/setup.hpp"
#include "zuna-app/src/startup_tasks.hpp"
#include "zuna-app/tests/app_fixture.hpp"
#include "zuna-core/src/store/conta_marks.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Checks the parts of start-up and of the app's actions that can run without a desktop. Pure
// helpers are called directly with temporary files and strings. The update tests join a scripted
// updater to the status task through a channel, and the results reach the store once the fixture
// pumps. The action tests open a real main window and dispatch actions by name, then read the
// shell, the store or replaced voice hooks.
TEST(Setup, CodeSharesOlderThanThreeDaysGo) {
  // mkdtemp writes the chosen name into this buffer, so it has to be a writable array and not a
  // literal's pointer.
  char tmpl[] = "/tmp/zuna-shares-XXXXXX";
  const fs::path dir = ::mkdtemp(tmpl);
  fs::create_directories(dir / "code-shares" / "folder");
  const auto now = std::chrono::system_clock::now();
  // Sets the file's modification time to `age` before now; a negative age puts it in the future.
  // utime stores whole seconds.
  auto make = [&](const char* name, std::chrono::seconds age) {
    std::ofstream(dir / "code-shares" / name) << "x";
    const auto t = std::chrono::system_clock::to_time_t(now - age);
    struct utimbuf u{t, t};
    ::utime((dir / "code-shares" / name).c_str(), &u);
  };
  // Three days are 3 x 86400 = 259200 seconds. One second more is removed, the exact age stays, so
  // the limit itself is not "older".
  make("old.png", 259201s);
  make("exact.png", 259200s);
  make("future.png", -3600s);
  // The file times above lost their fraction of a second, so the current time is cut to seconds
  // too. Otherwise exact.png would look up to a second older than 259200 and be removed.
  const auto fnow = fs::file_time_type::clock::from_sys(
      std::chrono::time_point_cast<std::chrono::seconds>(now));
  EXPECT_EQ(clean_code_shares(dir, fnow), 1u);
  EXPECT_FALSE(fs::exists(dir / "code-shares" / "old.png"));
  EXPECT_TRUE(fs::exists(dir / "code-shares" / "exact.png"));
  EXPECT_TRUE(fs::exists(dir / "code-shares" / "future.png"));
  EXPECT_TRUE(fs::exists(dir / "code-shares" / "folder"));
  // A missing folder counts as nothing removed, not as an error.
  EXPECT_EQ(clean_code_shares(dir / "missing", fnow), 0u);
  fs::remove_all(dir);
}

TEST(Setup, OsLabel) {
  EXPECT_EQ(os_label(""), "linux");
  EXPECT_EQ(os_label("NAME=\"Debian\"\nID=debian\nVERSION_ID=\"12\"\n"), "linux debian 12");
  // Quotes around a value are dropped and a run of spaces inside it becomes one.
  EXPECT_EQ(os_label("ID=\"my   distro\"\nVERSION_ID=1"), "linux my distro 1");
  // "linux " is 6 characters, the letters add 40, and "çã" brings it to 48, so "o" and the rest
  // are cut. Those 48 characters take 50 bytes: a cut at 48 bytes would lose the "ã".
  const std::string long_id = "ID=" + std::string(40, 'a') + "ção" + std::string(10, 'b');
  const std::string label = os_label(long_id);
  EXPECT_EQ(label, "linux " + std::string(40, 'a') + "çã");  // 48 characters, whole ones
}

TEST(StartupTasks, DevSwitchIsOnOnlyForExactlyOne) {
  struct Case {
    const char* value;
    bool on;
  };
  // The value is compared as text, without trimming or number parsing, and a null pointer stands
  // for an unset variable.
  const Case cases[] = {{"1", true}, {"true", false}, {"01", false}, {" 1", false}, {"", false}, {nullptr, false}};
  for (const auto& c : cases) EXPECT_EQ(dev_switch_value(c.value), c.on) << (c.value ? c.value : "unset");
}

// Answers update checks from a fixed list and does nothing on apply or restart.
class ScriptedUpdater final : public UpdaterPort {
 public:
  std::vector<UpdateState> script;
  size_t checks = 0;
  UpdateState snapshot() const override { return update::Idle{}; }
  // Once the script runs out, its last entry repeats. The script must hold at least one entry,
  // since size() - 1 wraps around on an empty one.
  boost::asio::awaitable<UpdateState> check(Runtime&) override { co_return script[std::min(checks++, script.size() - 1)]; }
  std::optional<std::string> apply() override { return std::nullopt; }
  void mark_restart(bool) override {}
};

class Tasks : public test::CoreFixture {};

TEST_F(Tasks, UpdateChecksAtTenSecondsThenHourlyAndAPackageManagedVersionIsToldOnce) {
  start();
  auto updater = std::make_shared<ScriptedUpdater>();
  updater->script = {update::UpToDate{}, update::PackageManaged{"0.3.21"}, update::PackageManaged{"0.3.21"}};
  app.set_global(UpdaterGlobal{updater});
  // Starts as true so that the false checked below has to come from the states sent by the check
  // task.
  update([](Store& s) { s.updater_available = true; });
  auto [tx, rx] = channel<UpdateState>();
  std::vector<std::chrono::seconds> waits;
  // Records each wait and yields for a millisecond instead.
  auto sleep = [&waits](std::chrono::seconds d) -> boost::asio::awaitable<void> {
    waits.push_back(d);
    // The real wait hands control back to the io_context; without a suspension here the endless
    // check loop would never let run_for return.
    boost::asio::steady_timer t(co_await boost::asio::this_coro::executor, 1ms);
    co_await t.async_wait(boost::asio::use_awaitable);
  };
  run_update_status(app, std::move(rx), core.downgrade());
  // The check task with a recording sleep: three checks, then it would wait an hour again.
  auto ctx = std::make_shared<boost::asio::io_context>();
  boost::asio::co_spawn(*ctx, run_update_check(runtime, updater, tx, sleep), boost::asio::detached);
  // At about a millisecond per wait, 20 ms may fit more checks than the script has entries. The
  // extra ones repeat the same package-managed version, so the count of notices below still has to
  // be one.
  ctx->run_for(20ms);
  ctx->stop();
  // Stops the test here if too few waits were recorded, before the indexing below.
  ASSERT_GE(waits.size(), 3u);
  EXPECT_EQ(waits[0], 10s);
  EXPECT_EQ(waits[1], 3600s);
  pump();
  EXPECT_FALSE(store().updater_available);
  size_t told = 0;
  for (const auto& n : store().notices.queue()) told += n.title.find("0.3.21") != std::string::npos;
  EXPECT_EQ(told, 1u);
}

TEST_F(Tasks, ANoticeWithoutAUsableAddressLinksTheOneBuiltInPageFromTheFrameAndTheTask) {
  start();
  // The server's frame: no address at all, or one not over https.
  for (const char* frame : {R"({"t":"app","native":{"latest":"0.4.0"}})",
                            R"({"t":"app","latest":"0.4.1","url":"http://tavro.example/baixar"})"}) {
    update([&](Store& s) { s.handle_frame(boost::json::parse(frame)); });
    ASSERT_TRUE(store().version_notice) << frame;
    EXPECT_EQ(store().version_notice->address, store::download_page()) << frame;
  }
  // The update task, with no server notice to take the address from.
  update([](Store& s) { s.version_notice.reset(); });
  auto [tx, rx] = channel<UpdateState>();
  run_update_status(app, std::move(rx), core.downgrade());
  ASSERT_TRUE(tx.send(update::Manual{"0.4.2"}));
  pump();
  size_t told = 0;
  for (const auto& n : store().notices.queue())
    if (n.title.find("0.4.2") != std::string::npos) {
      ++told;
      // The queue entry gives the id, and the link is read from the notice found under it.
      EXPECT_EQ(store().notices.find(n.id)->link, store::download_page());
    }
  EXPECT_EQ(told, 1u);
}

class AppActions : public test::CoreFixture {
 protected:
  gui::Window* window = nullptr;
  // Needs start() first, because it hands `core` to the app. The pointer it keeps is borrowed: the
  // app owns the window.
  void open() {
    app.set_global(CoreHandle{core});
    bind_keys_and_actions(app);
    open_main_window(core, app);
    window = app.windows().back().get();
  }
  Shell& shell() {
    return const_cast<Shell&>(window->root().entity_as<Shell>()->read(app));
  }
  // Pumps after the action so that queued effects have landed before the test looks at the state.
  // It needs open() to have set `window`.
  void dispatch(std::string_view name) {
    window->dispatch_action(name);
    pump();
  }
};

TEST_F(AppActions, SettingsNeedsAnIdentityAboutDoesNot) {
  start();
  open();
  // No me.json was written before start(), so there is no identity and the action must leave the
  // modal empty.
  dispatch("zuna::Settings");
  EXPECT_FALSE(shell().modal);
  dispatch("zuna::About");
  ASSERT_TRUE(shell().modal);
  EXPECT_EQ(*shell().modal, Modal(Modal::Settings{kSettingsAppPage}));
}

TEST_F(AppActions, SwitcherTogglesAndVoiceActionsReachTheirHooks) {
  write("me.json", R"({"id":"u-1","name":"Ana","secret":"s"})");
  start();
  open();
  dispatch("zuna::Switcher");
  EXPECT_TRUE(shell().switcher_open);
  dispatch("zuna::Switcher");
  EXPECT_FALSE(shell().switcher_open);

  int mutes = 0, hang_ups = 0, leaves = 0, stops = 0;
  // The hooks are shared beyond this test and the lambdas below capture its locals by reference,
  // so the saved set must go back before those locals end.
  const auto saved = voice_hooks();
  auto& hooks = voice_hooks();
  hooks.toggle_mute = [&](Store&) { ++mutes; };
  hooks.hang_up = [&](Store&) { ++hang_ups; };
  hooks.leave_voice = [&](Store&, bool) { ++leaves; };
  hooks.stop_screen_share = [&](Store&) { ++stops; };
  // Cleared so that the count covers just the next dispatch.
  notifies = 0;
  dispatch("zuna::ToggleMute");  // no room: nothing, but Core is notified
  EXPECT_EQ(mutes, 0);
  EXPECT_GE(notifies, 1);
  update([](Store& s) { s.voice_session = store::VoiceSession{"c-1/voz"}; });
  dispatch("zuna::ToggleMute");
  EXPECT_EQ(mutes, 1);
  dispatch("zuna::StopShare");  // a room without a share
  EXPECT_EQ(stops, 0);
  // The voice session is still set here. With a call present as well, leaving goes through the
  // call's hang-up and not through leave_voice.
  update([](Store& s) { s.call = store::CallRecord{"u-2", "Bia", "call:u-1|u-2"}; });
  dispatch("zuna::LeaveVoice");
  EXPECT_EQ(hang_ups, 1);
  EXPECT_EQ(leaves, 0);
  hooks = saved;
}

TEST_F(AppActions, RoomChatSwitchesToTheRoomThenFlipsThePanel) {
  write("me.json", R"({"id":"u-1","name":"Ana","secret":"s"})");
  start();
  open();
  update([](Store& s) {
    store::Community c;
    c.id = "c-1";
    c.name = "Roda";
    c.categories.push_back({.id = "k-1", .channels = {{.id = "c-1/voz", .name = "Voz", .voice = true}}});
    s.communities.push_back(std::move(c));
    s.voice_session = store::VoiceSession{"c-1/voz"};
  });
  // The room is not the current place yet, so this toggle both moves there and opens the panel.
  // The second one is already in the room and just closes it.
  dispatch("zuna::ToggleRoomChat");
  EXPECT_EQ(store().place, Place(place::Channel{"c-1", "c-1/voz"}));
  EXPECT_TRUE(voice::room_chat_open());  // the panel the voice page reads
  dispatch("zuna::ToggleRoomChat");
  EXPECT_FALSE(voice::room_chat_open());
}

TEST_F(AppActions, HideRunsTheHiddenStepOnlyWhenAWindowWasHidden) {
  start();
  app.set_global(CoreHandle{core});
  bind_keys_and_actions(app);
  update([](Store& s) {
    s.window_focused = true;
    s.window_seen = true;
  });
  // No window is open in this test, so the action is built from the keymap and run through the
  // app-level handlers; dispatch() would need a window.
  gui::keymap(app).run_app_handlers(*gui::keymap(app).build("zuna::Hide"), app);
  pump();
  EXPECT_TRUE(store().window_seen);  // nothing was visible, so nothing was cleared
}

}  // namespace
}  // namespace zuna
