// The settings App page, the Privacy page's ranking visibility block and the copy feedback
// timer over the demo store, by element id, in both languages.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <filesystem>

#include "zuna-app/src/modals/app_page.hpp"
#include "zuna-app/src/modals/settings.hpp"
#include "zuna-app/src/system/sistema.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/tests/demo_view.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/records/stats.hpp"
#include "zuna-core/src/store/conta_marks.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Kind = texts::UpdateStatus::Kind;

// These rules are plain functions of their arguments, so they are checked with values alone and no
// app is built.
TEST(AppPageRules, ShortcutHintsUpdatesRowAndLegalAddresses) {
  struct Hint {
    bool wayland;
    uint8_t portal;
    bool display;
    int hint;
  };
  // On Wayland only portal state 1 gives hint 7; states 0 and 2 give 8. Off Wayland the display
  // decides: 0 with one, 8 without.
  for (const Hint& c : {Hint{true, 1, true, 7}, Hint{true, 0, true, 8}, Hint{true, 2, false, 8}, Hint{false, 1, true, 0},
                        Hint{false, 0, false, 8}}) {
    // The cast matters for the message: a uint8_t would be streamed as a character, not a number.
    EXPECT_EQ(modals::shortcut_hint(c.wayland, c.portal, c.display), c.hint) << c.wayland << int(c.portal) << c.display;
  }
  // No notice: no row. A notice while the self-updater runs: its own notices handle it.
  EXPECT_EQ(modals::updates_row_text(std::nullopt, false, "", false, true), std::nullopt);
  // The arguments run: updater status, notice present, its version, self-updater on, English.
  // Swapping two of the bools would still compile.
  EXPECT_EQ(modals::updates_row_text(texts::UpdateStatus{Kind::Idle}, true, "0.4.0", true, true), std::nullopt);
  EXPECT_EQ(modals::updates_row_text(std::nullopt, true, "0.4.0", false, true), "Version 0.4.0 is available");
  EXPECT_EQ(modals::updates_row_text(std::nullopt, true, "0.4.0", false, false), "Versão 0.4.0 disponível");
  // A package-managed install shows its instruction even with the self-updater on.
  const auto managed = modals::updates_row_text(texts::UpdateStatus{Kind::PackageManaged, "0.4.0", texts::UpdateStatus::Manager::Deb},
                                                true, "0.4.0", true, true);
  ASSERT_TRUE(managed);
  // Only the difference from the plain notice is checked, so the instruction's wording can change
  // freely.
  EXPECT_NE(*managed, "Version 0.4.0 is available");
  EXPECT_FALSE(managed->empty());

  const std::string site = modals::product_site();
  // English addresses have no language part and Portuguese ones get /pt-br. The site comes from
  // product_site(), so only the paths are fixed here.
  EXPECT_EQ(modals::legal_address(0, true), site + "/fanu/privacy");
  EXPECT_EQ(modals::legal_address(2, false), site + "/pt-br/fanu/community-guidelines");
  EXPECT_EQ(modals::legal_address(3, false), site + "/pt-br/fanu/safety");

  // The label's time ends between 1.5 s, still shown, and exactly 1.6 s, already hidden. A stamp 5
  // s ahead gives a negative age, which is under the limit and counts as shown.
  const Instant t{std::chrono::seconds(50)};
  EXPECT_TRUE(modals::copied_label_shown(t - 1500ms, t));
  EXPECT_FALSE(modals::copied_label_shown(t - 1600ms, t));
  EXPECT_FALSE(modals::copied_label_shown(std::nullopt, t));
  EXPECT_TRUE(modals::copied_label_shown(t + 5s, t)) << "a stamp from a later clock reading";
}

struct AppPage : testing_support::DemoView {
  AppPage() { scroll_body = "st-body"; }
  // The environment as it was before the test; empty means the variable was not set.
  std::optional<std::string> home, config;
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // These functions return references to state that outlives a test, so without this a credits
    // block left open by one test would start open in the next.
    modals::developer_switch_override() = false;
    modals::credits_open() = false;
    modals::portal_shortcuts_state() = 0;
    if (const char* h = std::getenv("HOME")) home = h;
    if (const char* c = std::getenv("XDG_CONFIG_HOME")) config = c;
  }
  // Removes the switch override altogether rather than setting it to a value, and destroys the app
  // before the old environment returns. A variable that was unset needs no restoring, because the
  // test that changes HOME and XDG_CONFIG_HOME ends with both unset.
  void TearDown() override {
    modals::developer_switch_override().reset();
    modals::credits_open() = false;
    d.reset();
    if (home) ::setenv("HOME", home->c_str(), 1);
    if (config) ::setenv("XDG_CONFIG_HOME", config->c_str(), 1);
  }
  // The page is the settings modal's own number: 5 is Privacy and 6 is App. It draws at the end
  // because the checks read the last frame.
  void open(uint8_t page) {
    d->update_shell([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::Settings{page}, w().window(), cx); });
    d->advance(400ms);
    w().draw();
  }
  void close() {
    d->update_shell([](Shell& s, gui::Context<Shell>& cx) { s.close_modal(cx); });
    d->advance(400ms);
  }
  // The minor flag and the age band are written together, so the record never contradicts itself:
  // true with "minor", false with "adult".
  void sign_in(bool minor = false) {
    const std::string json = std::string(R"({"id":"u-demo","state":"ok","mode":"protegido","minor":)") +
                             (minor ? "true" : "false") + R"(,"age":")" + (minor ? "minor" : "adult") +
                             R"(","verify":{"state":"none"},"settings":{},"locked":[]})";
    // The session state, the raw account value and the record parsed from it are set in one
    // update, so no frame sees only some of them.
    d->update([&](Store& s) {
      s.account.session_state = account::SessionState::signed_in;
      s.account.account_value = boost::json::parse(json);
      s.account.account = records::Account::apply(s.account.account_value, std::nullopt);
    });
  }
};

TEST_F(AppPage, LanguageMotionCreditsAndLegalLinks) {
  make();
  open(6);
  ASSERT_TRUE(shows("pg-app"));
  EXPECT_TRUE(d->shows_text("Português"));
  EXPECT_TRUE(d->shows_text("English"));
  EXPECT_TRUE(d->shows_text("0.3.20"));
  EXPECT_TRUE(d->shows_text("Ctrl+Shift+M"));
  EXPECT_TRUE(d->shows_text("Privacidade"));
  EXPECT_FALSE(shows("sw-autostart"));  // no desktop services here
  EXPECT_FALSE(shows("update-cta"));

  // Two clicks prove a toggle: one alone would also pass if the switch could only turn on.
  click("sw-reduce-motion");
  EXPECT_TRUE(st().prefs.reduce_motion);
  click("sw-reduce-motion");
  EXPECT_FALSE(st().prefs.reduce_motion);

  // Credits stay open across a close and reopen.
  EXPECT_FALSE(shows("credits-text"));
  click("credits-row");
  EXPECT_TRUE(shows("credits-text"));
  close();
  open(6);
  EXPECT_TRUE(shows("credits-text"));

  // The change takes effect in the open page without reopening it. "Português" still shows because
  // the chips carry each language's own name.
  click("lang-1");
  EXPECT_TRUE(st().english);
  EXPECT_TRUE(d->shows_text("Reduce motion"));
  EXPECT_TRUE(d->shows_text("Privacy"));
  EXPECT_TRUE(d->shows_text("Português"));

  // The Updates row with the self-updater off, from the server's "app" frame: the version text
  // and the Download button.
  d->update([](Store& s) {
    // Goes through the frame handler instead of setting the notice directly, so the reading of
    // "latest" and "url" is covered as well.
    s.handle_frame(boost::json::parse(R"({"t":"app","native":{"latest":"0.9.1","url":"https://tavrofanu.com.br/fanu"}})"));
  });
  EXPECT_EQ(st().version_notice, (VersionNotice{"0.9.1", "https://tavrofanu.com.br/fanu"}));
  ASSERT_TRUE(shows("update-cta"));
  EXPECT_TRUE(d->shows_text("Version 0.9.1 is available"));
}

TEST_F(AppPage, DesktopRowsFollowSistemaAndAutostartFallsBackToTheDisk) {
  make(true);
  // The desktop rows need this global; the test above runs without it and expects no autostart
  // switch.
  d->app.set_global(Sistema{});
  open(6);
  ASSERT_TRUE(shows("sw-autostart"));
  EXPECT_FALSE(shows("sw-tray"));  // no tray host, even with close_to_tray set
  d->app.global<Sistema>().tray_present = true;
  // Changes nothing in the store; the tray flag was written on the global, and this update brings
  // the page to a new frame that reads it.
  d->update([](Store&) {});
  EXPECT_TRUE(shows("sw-tray"));
  click("sw-tray");
  EXPECT_FALSE(d->app.global<Sistema>().close_to_tray);

  // The process id in the name keeps test processes running at the same time out of each other's
  // home.
  const fs::path tmp = fs::path(::testing::TempDir()) / ("app-home-" + std::to_string(::getpid()));
  fs::create_directories(tmp);
  ::setenv("HOME", tmp.c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
  // With XDG_CONFIG_HOME unset the entry goes under HOME's .config, so the real user's autostart
  // folder is not touched.
  click("sw-autostart");
  EXPECT_EQ(d->app.global<Sistema>().autostart, true);
  EXPECT_TRUE(fs::exists(tmp / ".config/autostart/tavro-zuna.desktop"));
  click("sw-autostart");
  EXPECT_EQ(d->app.global<Sistema>().autostart, false);
  // Without a home the entry cannot be written: the switch shows what the disk says.
  ::unsetenv("HOME");
  click("sw-autostart");
  // Accepts both false and no value: what matters is that the failed write is not shown as on.
  EXPECT_NE(d->app.global<Sistema>().autostart, true);
  fs::remove_all(tmp);
}

TEST_F(AppPage, RankingVisibilityDefaultsLocksAndBusy) {
  make();
  sign_in();
  open(5);
  // Nothing loaded: all three on, the defaults selected.
  ASSERT_TRUE(shows("pv-rank"));
  EXPECT_TRUE(shows("pv-creations"));
  EXPECT_TRUE(shows("pv-github"));
  EXPECT_TRUE(shows("pv-name-0"));
  EXPECT_TRUE(d->shows_text("COMO VOCÊ APARECE NO RANKING"));
  EXPECT_TRUE(d->shows_text("Primeiro nome"));

  // Off: the appearance group goes.
  d->update([](Store& s) {
    // Permission to change stays on, so the group disappears because of the visibility switch and
    // not because of a lock.
    records::Pref p;
    p.aparecer_nos_rankings = false;
    p.pode_mudar = true;
    s.ranking_state.pref = p;
  });
  EXPECT_FALSE(shows("pv-name-0"));

  // Busy: the switches and the choices take no click.
  d->update([](Store& s) {
    // Visibility goes back on so that the choices are drawn again; otherwise the clicks below
    // would miss for lack of a target instead of being refused.
    s.ranking_state.pref->aparecer_nos_rankings = true;
    s.ranking_state.prefs_busy = true;
  });
  ASSERT_TRUE(shows("pv-photo-2"));
  // A copy, not a reference, or the comparison after the clicks would compare the record with
  // itself.
  const auto before = *st().ranking_state.pref;
  click("pv-photo-2");
  click("pv-creations");
  EXPECT_EQ(*st().ranking_state.pref, before);

  // Under 18, or the server's word: titles with the lock note only.
  sign_in(true);
  // The saved preference still says visible, so these checks show that the account's age overrides
  // it: the switch goes and its title row stays.
  w().draw();
  EXPECT_FALSE(shows("pv-rank"));
  EXPECT_TRUE(shows("pv-rank-row"));
  EXPECT_FALSE(shows("pv-name-0"));
  EXPECT_TRUE(d->shows_text("Desligado"));
}

}  // namespace
}  // namespace zuna
