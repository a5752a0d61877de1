// The store's own duties as the running program does them (the set-up `main` runs, the demo
// session on the loopback backend): what reaches the server, what is written to the data folder
// and what the shell asks of the media poll, driven by clicks or by the store's actions.
#include <gtest/gtest.h>

#include <fstream>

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
