// The profile modal over the demo store: own and other controls, the actions menu with its
// block confirmation and report, the banner rule and the activity block, in both languages.
#include <gtest/gtest.h>

#include "zuna-core/src/store/sfx_requests.hpp"
#include "zuna-app/src/modals/layer.hpp"
#include "zuna-app/src/social/activity.hpp"
#include "zuna-app/src/social/profile_view.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-base/src/civil_date.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::social {
namespace {

// Thirty-two hex digits in both letter cases. BannerReferences cuts it to 31, adds a 33rd or swaps
// in a "g" to show that a "file:" reference needs this exact length and hex digits of either case.
const std::string kHex = "0123456789abcdef0123456789ABCDEF";

// A test calls make() for a demo, open() to bring up a person's modal, then click() and shows() by
// element id. The sounds asked for since open() gather in `sounds`; everything else is read from
// the demo's store or shell, so nothing here works before make().
struct ProfileViewTest : ::testing::Test {
  std::unique_ptr<demo::Demo> d;
  std::vector<uint8_t> sounds;
  // The zone is pinned so that local dates don't depend on the machine; tzset() makes the C
  // library read the changed variable.
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    install_profile_modal();
    // The hook is global and holds `this`, so it must not outlive the fixture.
    store::sfx_requests() = [this](uint8_t k) { sounds.push_back(k); };
  }
  // The hook is emptied before the demo goes, so a sound asked for during its destruction doesn't
  // land in the fixture.
  void TearDown() override {
    store::sfx_requests() = {};
    d.reset();
  }
  // The demo is started signed out even for a signed-in test; the account is then written into the
  // store by hand, which fixes the values the tests rely on: the handle "luana" and a bio of
  // spaces. The returned reference dies with the next make().
  demo::Demo& make(bool english = false, bool signed_in = true) {
    // The assignment below would build the new demo before destroying the old one, so the old one
    // is dropped first.
    d.reset();  // one app at a time
    d = std::make_unique<demo::Demo>(demo::Options{.english = english, .signed_in = false, .size = {1400, 1800}});
    if (signed_in)
      d->update([](Store& s) {
        s.account.session_state = account::SessionState::signed_in;
        records::Account a;
        a.id = "acc-demo";
        a.username = "luana";
        a.profile.bio = "  ";
        s.account.account = a;
      });
    return *d;
  }
  Shell& sh() { return d->shell_state(); }
  gui::TestWindow& w() { return *d->window; }
  // Draws first, so that a change made just before the call is laid out. True means the id has
  // bounds in that frame, not that its pixels can be seen.
  bool shows(const std::string& id) {
    w().draw();
    return w().bounds(id).has_value();
  }
  // The first draw gives the id its current place, the pump runs what the click queued, and the
  // last draw shows the result.
  void click(const std::string& id) {
    w().draw();
    w().click(id);
    d->pump();
    w().draw();
  }
  // May be called over a modal that is already open. The clock moves 400 ms past the opening, and
  // the sounds are cleared last, so that later checks see just what the test's own clicks caused.
  void open(std::string user) {
    d->update_shell([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::Profile{std::move(user)}, w().window(), cx); });
    d->advance(std::chrono::milliseconds(400));
    sounds.clear();
  }
};

TEST_F(ProfileViewTest, OwnProfileHasEditControlsAndNoActions) {
  make();
  open(d->store().me->id);
  for (const char* id : {"p-settings", "p-avatar", "p-name", "p-username"}) EXPECT_TRUE(shows(id)) << id;
  EXPECT_FALSE(shows("p-actions"));
  EXPECT_FALSE(shows("p-more"));
  EXPECT_FALSE(shows("p-bio"));  // a bio of spaces only
  click("p-avatar");
  EXPECT_TRUE(shows("av-upload"));
  // open() emptied the list, so this is the avatar click's one sound.
  EXPECT_EQ(sounds, std::vector<uint8_t>{3});
  click("p-settings");
  ASSERT_TRUE(sh().modal);
  EXPECT_EQ(sh().modal->kind(), ModalKind::settings);
}

// Follows the edit from the click, which fills the input with the stored name, to Enter, which
// ends the editing, stores "  Lua  " as "Lua" and sends a single "profile" message.
TEST_F(ProfileViewTest, TheNameEditSavesATrimmedNewName) {
  make();
  open(d->store().me->id);
  click("p-name");
  EXPECT_TRUE(sh().display_name_editing);
  EXPECT_EQ(sh().name_input.read(d->app).text(), d->store().me->name);
  EXPECT_TRUE(shows("p-name-input"));
  d->update_shell([](Shell& s, gui::Context<Shell>& cx) {
    s.name_input.update(cx.app(), [](gui::TextInput& t, gui::Context<gui::TextInput>& tc) { t.set_text("  Lua  ", tc); });
  });
  w().press("enter");
  d->pump();
  EXPECT_FALSE(sh().display_name_editing);
  EXPECT_EQ(d->store().me->name, "Lua");
  EXPECT_EQ(d->sent_of("profile"), 1u);
}

// The menu needs a signed-in viewer and a person other than "tavro"; the viewer's own id is
// refused in all the cases.
TEST_F(ProfileViewTest, WhoGetsTheMenu) {
  struct Case {
    std::string user;
    bool signed_in;
    bool more;
  } cases[] = {{"u-001", true, true}, {"tavro", true, false}, {"u-001", false, false}};
  make();
  // A copy, not a reference: the signed-out case resets the store's account, and a signed-in case
  // puts this one back.
  const records::Account account = *d->store().account.account;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user + (c.signed_in ? " signed in" : " signed out"));
    d->update([&](Store& s) {
      s.account.session_state = c.signed_in ? account::SessionState::signed_in : account::SessionState::identity_only;
      if (c.signed_in) s.account.account = account;
      else s.account.account.reset();
    });
    open(c.user);
    EXPECT_EQ(shows("p-more"), c.more);
    EXPECT_FALSE(shows("p-settings"));
    EXPECT_FALSE(profile_menu_allowed(d->store(), d->store().me->id));
  }
}

// Someone known only from a leaderboard: the rankings' name instead of "Someone", and no
// actions row.
TEST_F(ProfileViewTest, ARankedPersonShowsTheRankingsName) {
  make();
  const std::string who = "u-ranked-77";
  d->update([&](Store& s) {
    s.ranking_state.entry_names[who] = "Joana Ranqueada";
    s.ranking_state.profile_keys[who] = "sub-77";
  });
  // The name must have no other source: the id was put into the rankings' maps alone.
  ASSERT_FALSE(d->store().is_present(who));
  open(who);
  ASSERT_TRUE(shows("p-name-text"));
  EXPECT_TRUE(d->shows_text("Joana Ranqueada"));
  EXPECT_FALSE(shows("p-actions"));
  EXPECT_FALSE(shows("p-more"));
}

// The "Right now" box carries the person's own line about what they are up to, trimmed; a line
// of spaces shows no box.
TEST_F(ProfileViewTest, TheRightNowBoxShowsTheBuildingLine) {
  struct Case {
    bool english;
    std::string building;
    bool shown;
    std::string label;
  } cases[] = {{false, "  Gravando um podcast ", true, "NO MOMENTO"},
               {true, "Recording a podcast", true, "RIGHT NOW"},
               {false, "   ", false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.building);
    make(c.english);
    d->update([&](Store& s) {
      records::LiveUser u;
      u.id = "u-now";
      u.name = "Bia Agora";
      u.building = c.building;
      s.frames.presence[u.id] = u;
    });
    open("u-now");
    // Proves the modal is up, so that a missing "p-now" below means a missing box and not a
    // missing modal.
    ASSERT_TRUE(shows("p-name-text"));
    EXPECT_EQ(shows("p-now"), c.shown);
    // The case of spaces has no box, so its empty label isn't looked for.
    if (!c.shown) continue;
    EXPECT_TRUE(d->shows_text(c.label));
    EXPECT_TRUE(d->shows_text(std::string(texts::trim_white_space(c.building))));
  }
}

// The handle under the name is the store's lookup: a present person's own card decides, a
// friend entry fills in for someone not cached, and the own profile shows the account's.
TEST_F(ProfileViewTest, TheHandleComesFromTheCardOrTheFriendsList) {
  make();
  d->update([](Store& s) {
    records::LiveUser u;
    u.id = "u-here";
    u.name = "Nina Presente";
    u.username = "nina";
    s.frames.presence[u.id] = u;
    // The same record is stored again under a second id, now without a handle: present, but bare.
    u.id = "u-bare";
    u.username.reset();
    s.frames.presence[u.id] = u;
    // The id is copied into the user before it is moved into the entry.
    auto friend_of = [](std::string id, std::string handle) {
      records::FriendUser f;
      f.id = id;
      f.name = "Amiga";
      f.username = std::move(handle);
      return store::FriendEntry{std::move(id), "accepted", std::move(f)};
    };
    s.frames.friends = {friend_of("u-here", "antigo"), friend_of("u-bare", "preenchido"),
                        friend_of("u-far", "fran")};
  });
  // "u-bare" expects no handle although the friends list has one for it: being present is enough
  // to shut the list out. The empty user stands for the own id, which is read from the demo in the
  // loop.
  const struct {
    std::string user;
    std::optional<std::string> shown;
  } cases[] = {{"u-here", "@nina"}, {"u-bare", std::nullopt}, {"u-far", "@fran"}, {"", "@luana"}};
  for (const auto& c : cases) {
    const std::string user = c.user.empty() ? d->store().me->id : c.user;
    SCOPED_TRACE(user);
    open(user);
    EXPECT_EQ(shows("p-username"), c.shown.has_value());
    if (c.shown) { EXPECT_TRUE(d->shows_text(*c.shown)); }
    // Both handles belong to friend entries of present people, so they must not appear for anyone
    // in the table.
    EXPECT_FALSE(d->shows_text("@antigo"));
    EXPECT_FALSE(d->shows_text("@preenchido"));
  }
}

// No state means no entry in the list. An unknown state such as "weird" loses the friendship row
// but keeps block and report; a blocked person also has no friendship row, and gets the unblock
// row in place of the block one.
TEST_F(ProfileViewTest, FriendshipRowFollowsTheList) {
  struct Case {
    std::optional<std::string> state;
    bool blocked;
    std::vector<std::string> rows;
    const char* label;
  } cases[] = {
      {std::nullopt, false, {"ps-fr-add", "ps-bk", "ps-rp"}, "Adicionar amigo"},
      {"incoming", false, {"ps-fr-ok", "ps-bk", "ps-rp"}, "Aceitar"},
      {"outgoing", false, {"ps-fr-rm", "ps-bk", "ps-rp"}, "Cancelar pedido"},
      {"accepted", false, {"ps-fr-rm", "ps-bk", "ps-rp"}, "Desfazer amizade"},
      {"weird", false, {"ps-bk", "ps-rp"}, "Bloquear"},
      {std::nullopt, true, {"ps-bk-un", "ps-rp"}, "Desbloquear"},
  };
  make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // One demo serves all the cases, so what the last case wrote is cleared first. The blocked ids
    // are kept in a list and a set, which are changed together.
    d->update([&](Store& s) {
      s.frames.friends.clear();
      s.frames.blocked.clear();
      s.frames.blocked_set.clear();
      if (c.state) s.frames.friends.push_back({"u-001", *c.state, std::nullopt});
      if (c.blocked) {
        s.frames.blocked.push_back("u-001");
        s.frames.blocked_set.insert("u-001");
      }
    });
    open("u-001");
    // The last case left the menu open. This click opens it again because opening a profile starts
    // with the menu closed; otherwise it would close it.
    click("p-more");
    // Goes through the whole set of row ids, so a row that shouldn't be there fails as well as a
    // missing one.
    for (const char* id : {"ps-fr-add", "ps-fr-ok", "ps-fr-rm", "ps-bk", "ps-bk-un", "ps-rp"}) {
      const bool want = std::ranges::find(c.rows, std::string(id)) != c.rows.end();
      EXPECT_EQ(shows(id), want) << id;
    }
    EXPECT_TRUE(d->shows_text(c.label));
  }
}

TEST_F(ProfileViewTest, BlockNeedsTheConfirmation) {
  make();
  open("u-001");
  click("p-more");
  EXPECT_TRUE(sh().profile_view_state.profile_menu_open);
  click("ps-bk");
  EXPECT_TRUE(shows("p-block-confirm"));
  // The confirmation takes the place of the rows.
  EXPECT_FALSE(shows("ps-rp"));
  EXPECT_EQ(d->sent_of("block"), 0u);
  click("bk-no");
  EXPECT_TRUE(shows("ps-rp"));  // back to the rows, menu still open
  click("ps-bk");
  click("p-more");  // closes both
  EXPECT_FALSE(shows("p-block-confirm"));
  EXPECT_FALSE(shows("p-menu"));
  click("p-more");
  click("ps-bk");
  click("bk-yes");
  EXPECT_EQ(d->sent_of("block"), 1u);
  EXPECT_FALSE(shows("p-menu"));
  EXPECT_FALSE(sh().profile_view_state.profile_block_confirm);
}

TEST_F(ProfileViewTest, ReportClosesTheModalFirst) {
  make(true);
  open("u-001");
  click("p-more");
  EXPECT_TRUE(d->shows_text("Report"));
  // Read before the click, to compare with the label the report carries.
  const std::string name = d->store().user("u-001").name;
  click("ps-rp");
  // Holds when no modal is open or when another kind has taken its place; just the profile has to
  // be gone.
  EXPECT_FALSE(sh().modal && sh().modal->kind() == ModalKind::profile);
  ASSERT_TRUE(d->store().account.report);
  EXPECT_EQ(d->store().account.report->target.kind, "user");
  EXPECT_EQ(d->store().account.report->target.id, "u-001");
  EXPECT_EQ(d->store().account.report->target.label, name);
  EXPECT_FALSE(sh().profile_view_state.profile_menu_open);
}

TEST_F(ProfileViewTest, FriendRequestClosesTheMenuAndSends) {
  make();
  open("u-001");
  click("p-more");
  click("ps-fr-add");
  EXPECT_EQ(d->sent_of("friend.request"), 1u);
  EXPECT_FALSE(shows("p-menu"));
}

TEST_F(ProfileViewTest, MessageAndCallButtons) {
  make(true);
  open("u-001");
  if (!d->store().can_dm("u-001")) GTEST_SKIP() << "the demo user takes no messages";
  EXPECT_TRUE(d->shows_text("Send message"));
  // The call button is there exactly when the person is online.
  EXPECT_EQ(shows("p-cal"), d->store().user("u-001").online);
  click("p-dm");
  EXPECT_FALSE(sh().modal);
}

TEST_F(ProfileViewTest, ReopeningResetsTheFlags) {
  make();
  open("u-001");
  click("p-more");
  click("ps-bk");
  // Opened straight over the first profile, with its menu and confirmation still up.
  open("u-002");
  EXPECT_FALSE(sh().profile_view_state.profile_menu_open);
  EXPECT_FALSE(sh().profile_view_state.profile_block_confirm);
}

TEST_F(ProfileViewTest, BannerReferences) {
  make();
  // Taken while "u-x" has no card. The same id gives the same cover again, so the loop can compare
  // the refused banners with it.
  const std::string fallback = banner_reference(d->store(), "u-x", false);
  EXPECT_EQ(fallback, banner_reference(d->store(), "u-x", false));
  EXPECT_TRUE(fallback.starts_with("cover-"));
  struct Case {
    std::string banner;
    bool hidden;
    bool used;
  } cases[] = {
      {"file:" + kHex, false, true},
      {"file:" + kHex.substr(0, 31), false, false},
      {"file:" + kHex + "a", false, false},
      {"file:" + kHex.substr(0, 31) + "g", false, false},
      {"cover-03", false, true},
      {"file:" + kHex, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.banner);
    d->update([&](Store& s) {
      store::ProfileCard card;
      card.id = "u-x";
      card.banner = c.banner;
      card.hidden = c.hidden;
      s.profile_cards["u-x"] = card;
    });
    // A well-formed banner is still passed over when its card is hidden.
    EXPECT_EQ(banner_reference(d->store(), "u-x", false), c.used ? c.banner : fallback);
  }
}

TEST_F(ProfileViewTest, ActivityBlockInBothLanguages) {
  for (bool en : {false, true}) {
    SCOPED_TRACE(en);
    make(en);
    open("u-001");
    EXPECT_TRUE(shows("p-activity"));
    EXPECT_TRUE(d->shows_text(en ? "HOURS THIS WEEK" : "HORAS NA SEMANA"));
    EXPECT_TRUE(d->shows_text(en ? "7.3" : "7,3"));
    EXPECT_TRUE(d->shows_text(en ? "VOICE, LAST 13 WEEKS" : "VOZ NAS ÚLTIMAS 13 SEMANAS"));
    // Only today's cell is drawn with the border; every day of the list has its cell.
    const int64_t today = d->store().feed.profile_stats.at("u-001")->today;
    // A cell's id ends in its day number, so tomorrow's must be missing.
    EXPECT_TRUE(shows("dg-" + std::to_string(today)));
    EXPECT_FALSE(shows("dg-" + std::to_string(today + 1)));
    EXPECT_FALSE(shows("p-common"));  // the activity block replaces the plain figure
  }
}

// 5400 s is 1.5 h and keeps one decimal, with a comma in Portuguese. From ten hours the figure is
// whole and a half rounds up: 37800 s is 10.5 h and reads "11". A single second reads "0,0".
TEST(ProfileActivity, HoursFigures) {
  struct Case {
    int64_t secs;
    const char* pt;
    const char* en;
  } cases[] = {{5400, "1,5", "1.5"}, {36000, "10", "10"}, {37800, "11", "11"}, {1, "0,0", "0.0"},
               {43200, "12", "12"}};
  for (const Case& c : cases) {
    EXPECT_EQ(hours_figure(c.secs, false), c.pt) << c.secs;
    EXPECT_EQ(hours_figure(c.secs, true), c.en) << c.secs;
  }
}

// The steps lie at one, two and four hours, and the exact hour belongs to the higher step: 3599 s
// gives 0.14, 3600 s gives 0.30. Zero has a shade of its own, and a negative count is drawn like a
// short stay.
TEST(ProfileActivity, CellThresholds) {
  struct Case {
    int64_t secs;
    float opacity;
  } cases[] = {{0, 0.06f}, {-5, 0.14f}, {1, 0.14f}, {3599, 0.14f}, {3600, 0.30f},
               {7199, 0.30f}, {7200, 0.52f}, {14399, 0.52f}, {14400, 0.85f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(cell_opacity(c.secs), c.opacity) << c.secs;
}

TEST(ProfileActivity, ChartGeometry) {
  const int64_t sunday = days_from_civil(2026, 12, 20);
  // Weekdays count from Monday as 0, so Sunday is 6.
  ASSERT_EQ(weekday_of(sunday), 6u);
  std::vector<int64_t> days(91, 60);
  auto g = chart_grid(days, sunday);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->columns, 13u);
  // The 91 days ending on a Sunday begin 90 days earlier, on a Monday, so they fill 13 whole
  // weeks.
  EXPECT_EQ(g->monday, sunday - 90);
  EXPECT_EQ(g->first, sunday - 90);
  // One day later the list begins on a Tuesday and ends on a Monday, and so touches 14 weeks.
  auto m = chart_grid(days, sunday + 1);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->columns, 14u);
  // The first column names the first day's month even when its Monday falls in the month before.
  const int64_t first_of_month = days_from_civil(2026, 10, 1);  // a Thursday
  std::vector<int64_t> short_list(10, 0);
  // Ten days ending on 10 October begin on the 1st; the Monday of that week is 28 September.
  auto s = chart_grid(short_list, first_of_month + 9);
  ASSERT_TRUE(s);
  // The grid counts months from 0, the civil date from 1, hence 9 here and 10 below.
  EXPECT_EQ(s->months[0], 9u);  // October
  EXPECT_EQ(civil_from_days(first_of_month).month, 10u);
  // An empty list still gives a grid, of one column.
  EXPECT_EQ(chart_grid({}, sunday)->columns, 1u);
}

TEST(ProfileActivity, ChartRefusesDaysOffTheCalendarAndCapsTheList) {
  std::vector<int64_t> days(91, 0);
  EXPECT_FALSE(chart_grid(days, -1));
  EXPECT_FALSE(chart_grid(days, 50));  // the first day would fall before 1970
  // The largest value must be refused without overflowing the date arithmetic.
  EXPECT_FALSE(chart_grid(days, INT64_MAX));
  EXPECT_FALSE(chart_grid(days, days_from_civil(10000, 1, 1)));
  // The cap drops days from the front: the marked last entry, the newest day, has to survive.
  std::vector<int64_t> huge(1'000'000, 7);
  huge.back() = 99;
  auto g = chart_grid(huge, days_from_civil(2026, 12, 20));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->secs.size(), kChartMaxDays);
  EXPECT_EQ(g->secs.back(), 99);
  EXPECT_LE(g->columns, 54u);
}

}  // namespace
}  // namespace zuna::social
