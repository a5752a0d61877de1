// The store's own duties as the running program does them (the set-up `main` runs, the demo
// session on the loopback backend): what reaches the server, what is written to the data folder
// and what the shell asks of the media poll, driven by clicks or by the store's actions.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <fstream>
#include <thread>

#include "gui/src/text_input.hpp"
#include "zuna-app/tests/program_fixture.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

class ProgramStore : public test::ProgramFixture {
 protected:
  // Tall enough for the whole rail.
  void SetUp() override {
    size = {1400, 1800};
    ProgramFixture::SetUp();
  }
  // Frames the gateway received holding every one of `parts`.
  size_t received_with(std::initializer_list<std::string> parts) const {
    size_t n = 0;
    for (const auto& f : server->frames()) {
      bool all = true;
      for (const auto& p : parts) all = all && f.find(p) != std::string::npos;
      n += all;
    }
    return n;
  }
  void open_community(const std::string& id) {
    win().click("guild-" + id);
    advance(400ms);
  }
};

TEST_F(ProgramStore, ChoosingACommunityAnnouncesItAndAsksAgainForTheHistoryItLeft) {
  // One community that lands on a text channel, and another.
  std::string a, b;
  for (const auto& c : store().communities) {
    if (!c.hosted && a.empty()) a = c.id;
    else if (b.empty()) b = c.id;
  }
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  open_community(a);
  const auto* at = std::get_if<place::Channel>(&store().place);
  ASSERT_TRUE(at);
  ASSERT_EQ(at->community, a);
  const std::string channel = at->channel;
  ASSERT_TRUE(wait_until([&] { return received_with({"\"t\":\"focus\"", "\"community\":\"" + a + "\""}) > 0; }));
  open_community(b);
  ASSERT_TRUE(wait_until([&] { return received_with({"\"t\":\"focus\"", "\"community\":\"" + b + "\""}) > 0; }));
  // The server stopped sending the left community's messages: back there, its history is asked again.
  const size_t asked = received_with({"\"t\":\"history\"", "\"channel\":\"" + channel + "\""});
  open_community(a);
  EXPECT_TRUE(wait_until(
      [&] { return received_with({"\"t\":\"history\"", "\"channel\":\"" + channel + "\""}) > asked; }));
}

TEST_F(ProgramStore, TheSignedInHelloCarriesTheRefreshedToken) {
  // The demo device holds only a refresh token: the hello waited for the refresh.
  ASSERT_TRUE(store().account.access_token);
  EXPECT_GE(received_with({"\"t\":\"hello\"", "\"v\":3", "\"token\":\"" + store().account.access_token->token + "\""}),
            1u);
}

TEST_F(ProgramStore, ANameChangeIsWrittenToTheDataFolderAndSent) {
  update([](Store& s) { s.setup_account("Bia Rocha", s.me->photo, s.me->building); });
  const auto saved = Me::load(dir, nullptr);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->name, "Bia Rocha");
  EXPECT_TRUE(wait_until([&] { return received_with({"\"t\":\"profile\"", "\"name\":\"Bia Rocha\""}) > 0; }));
}

TEST_F(ProgramStore, AProfileCoverAsksTheServerForAnUploadSlot) {
  const auto path = dir / "capa.jpg";
  std::ofstream(path) << std::string(2048, 'z');
  update([&](Store& s) { s.upload_profile_cover("banner", path.string()); });
  // The file is hashed on the blocking pool, then the slot request goes out.
  EXPECT_TRUE(wait_until([&] { return received_with({"\"t\":\"upload\"", "\"name\":\"banner.jpg\""}) > 0; }));
}

// The activity heartbeat asked for every 150 ms in place of every minute, so a test sees
// several; the rest is the program's own.
class ProgramHeartbeat : public ProgramStore {
 protected:
  ProgramHeartbeat() { options.store.activity_period = 150ms; }

  struct Blank {
    gui::AnyElement render(gui::Window&, gui::Context<Blank>&) { return gui::div(); }
  };
  std::optional<gui::TestWindow> other;
  std::string room, community;

  // Waits until the main window's activation, as the platform tells it, reached the store.
  void settle(bool active) {
    for (int i = 0; i < 200 && (main->is_active() != active || store().window_focused != active); ++i) {
      QCoreApplication::processEvents();
      pump();
      std::this_thread::sleep_for(2ms);
    }
    ASSERT_EQ(main->is_active(), active);
    ASSERT_EQ(store().window_focused, active);
  }
  // The user turns to another window of the desktop.
  void look_away() {
    if (!other) {
      auto blank = app.new_entity<Blank>();
      other.emplace(t.open_window({200, 200}, [blank](gui::Window&, gui::App&) { return gui::AnyView(blank); }));
      other->window().show();
    }
    other->window().activate();
    settle(false);
  }
  // The user comes back: the window manager activates the window under the press.
  void come_back() {
    main->activate();
    settle(true);
  }
  // Heartbeats the server received over `span` of real time, counted after a beat already on
  // its way when the window changed has had time to land.
  size_t beats_within(std::chrono::milliseconds span) {
    const auto wait = [&](std::chrono::milliseconds d) {
      const auto end = std::chrono::steady_clock::now() + d;
      while (std::chrono::steady_clock::now() < end) {
        pump();
        std::this_thread::sleep_for(5ms);
      }
    };
    wait(300ms);
    const size_t before = received_of("active");
    wait(span);
    return received_of("active") - before;
  }
};

// "active" goes out while the user uses the window, out of a room and in a voice room, and in a
// room also with the window behind another; out of a room with the window behind, none.
TEST_F(ProgramHeartbeat, TheActivityHeartbeatGoesOutWhileTheWindowIsInUseInARoomOrNot) {
  ASSERT_TRUE(store().account_io.ticker && store().account_io.ticker->running()) << "the set-up's session starts the ticker";
  look_away();
  EXPECT_EQ(beats_within(900ms), 0u) << "out of a room, the window behind another";

  come_back();
  win().click("rail-dms");
  advance(200ms);
  EXPECT_GE(beats_within(900ms), 2u) << "out of a room, the window in use";
  for (const auto& f : server->frames())
    if (f.find(R"("t":"active")") != std::string::npos) { EXPECT_EQ(f, R"({"t":"active","on":true})"); }

  join_fullest_room(room, community);
  EXPECT_GE(beats_within(900ms), 2u) << "in a voice room, the window in use";
  look_away();
  EXPECT_GE(beats_within(900ms), 2u) << "in a voice room, the window behind another";

  ASSERT_TRUE(shows("vr-leave"));
  win().click("vr-leave");
  advance(300ms);
  ASSERT_FALSE(store().voice_session);
  EXPECT_EQ(beats_within(900ms), 0u) << "the room left, the window behind another";
}

// No identity yet: the onboarding's microphone step needs the live level.
class FirstRun : public ProgramStore {
 protected:
  void SetUp() override {
    identity = false;
    ProgramStore::SetUp();
  }
  uint32_t watchers() { return core.read(app).media_watchers; }
};

TEST_F(FirstRun, TheMicrophoneStepWatchesTheLevelUntilBack) {
  ASSERT_TRUE(shows("ob-name"));
  const uint32_t before = watchers();
  update_shell([](Shell& sh, gui::Context<Shell>& cx) {
    sh.onboarding_name_input.update(cx.app(), [](gui::TextInput& in, gui::Context<gui::TextInput>& c) {
      in.set_text("Ana", c);
    });
  });
  advance(100ms);
  win().click("ob-next");
  advance(1300ms);  // the step's staggered entrance
  ASSERT_EQ(shell().onboarding_step, 2);
  EXPECT_EQ(watchers(), before + 1);
  win().click("ob-back");
  advance(300ms);
  EXPECT_EQ(shell().onboarding_step, 1);
  EXPECT_EQ(watchers(), before);
}

}  // namespace
}  // namespace zuna
