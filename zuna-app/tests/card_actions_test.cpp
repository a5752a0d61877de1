/*
 * Drives a Shell's avatar, channel-creation and ranking actions on the fixture's store, then
 * checks the messages left in link->sent, the open modal and the recorded sfx requests. A second
 * group draws small element trees against a fake slot host and compares its call log, since the
 * order of open, report and sync matters as much as the bounds. The sfx hook, the channel form
 * state and the slot host live outside the fixtures, so the tests that set them put them back at
 * the end.
 */
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "gui/src/overlay.hpp"
#include "support.hpp"
#include "zuna-core/src/store/sfx_requests.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/card_actions.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/webview_slots.hpp"
#include "zuna-base/src/json/write.hpp"

namespace zuna {
namespace {

struct CardActions : test::CoreFixture {
  gui::Entity<Shell> shell;
  std::vector<uint8_t> asked;
  void SetUp() override {
    start();
    // The photo is the value the avatar test compares against; the building text is there to show
    // that a photo change leaves it alone.
    update([](Store& s) { s.me = Me{.id = "me1", .name = "Lia", .photo = "avatar:3", .building = "um jogo"}; });
    shell = app.new_entity<Shell>(core);
    // Captures this, so TearDown has to empty the hook before the fixture is gone.
    store::sfx_requests() = [this](uint8_t k) { asked.push_back(k); };
  }
  void TearDown() override {
    store::sfx_requests() = {};
  }
  // Takes an action with or without the Context; if constexpr keeps the call that does not fit
  // from being compiled. The pump comes after the update has ended, so the checks that follow see
  // a settled shell.
  template <class F>
  void with_shell(F f) {
    shell.update(app, [&](Shell& s, gui::Context<Shell>& cx) {
      if constexpr (std::is_invocable_v<F, Shell&, gui::Context<Shell>&>) {
        f(s, cx);
      } else {
        f(s);
      }
    });
    pump();
  }
};

TEST_F(CardActions, AvatarChoiceIsKeptAndSentOnlyWhenItChanges) {
  link->sent.clear();
  // Same photo as in SetUp: the shell keeps the choice, but nothing is sent and no sfx is asked
  // for.
  with_shell([&](Shell& s) { perfil::apply_avatar_choice(s, app, "avatar:3"); });
  EXPECT_EQ(shell.read(app).avatar_choice, "avatar:3");
  EXPECT_TRUE(link->sent.empty());
  EXPECT_TRUE(asked.empty());

  // A new value must reach three places: the shell's choice, the store's identity and the link.
  with_shell([&](Shell& s) { perfil::apply_avatar_choice(s, app, "char:07"); });
  EXPECT_EQ(shell.read(app).avatar_choice, "char:07");
  EXPECT_EQ(store().me->photo, "char:07");
  EXPECT_EQ(store().me->building, "um jogo");
  ASSERT_FALSE(link->sent.empty());
  EXPECT_NE(link->sent.back().find("char:07"), std::string::npos) << link->sent.back();
  // Compares the whole list, so it also proves that the two calls together asked just once.
  EXPECT_EQ(asked, std::vector<uint8_t>{18});

  // No identity: only the choice is kept.
  update([](Store& s) { s.me.reset(); });
  link->sent.clear();
  with_shell([&](Shell& s) { perfil::apply_avatar_choice(s, app, "avatar:9"); });
  EXPECT_EQ(shell.read(app).avatar_choice, "avatar:9");
  EXPECT_TRUE(link->sent.empty());
}

TEST_F(CardActions, NewChannelFromTheSettingsModal) {
  // Filters by message type, so that other traffic on the link cannot disturb the counts.
  auto made = [&] {
    std::vector<std::string> out;
    for (const auto& m : link->sent)
      if (m.find(R"("t":"channel:create")") != std::string::npos) out.push_back(m);
    return out;
  };
  link->sent.clear();
  // Replaces the shell from SetUp with one created for this window. with_shell reads the member,
  // so later actions go to the new shell, and the input must be fetched after this point.
  auto w = t.open_window({400, 300}, [&](gui::Window& win, gui::App& a) {
    shell = Shell::create(core, win, a);
    return gui::AnyView(shell);
  });
  auto input = shell.read(app).new_channel_name_input;
  int changes = 0;
  auto sub = app.subscribe<gui::TextInputChange, gui::TextInput>(
      input, [&](gui::App&, const gui::TextInputChange&) { ++changes; });
  auto set = [&](std::string t) {
    input.update(app, [&](gui::TextInput& i, gui::Context<gui::TextInput>& cx) { i.set_text(t, cx); });
  };
  with_shell([&](Shell& s) {
    s.new_channel_voice = true;
  });
  // The limit is held in the form state, not in the shell, which is why it needs its own reset at
  // the end.
  comunidade::ChannelFormState::current().limit = 8;

  set("  sala  ");
  with_shell([&](Shell& s) { comunidade::create_channel_from_modal(s, app); });  // no modal open
  EXPECT_TRUE(made().empty());

  // The id in the modal is the one the created channel is sent with; the earlier call had none to
  // use.
  with_shell([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::ManageCommunity{"c9"}, w.window(), cx); });
  set("   ");
  with_shell([&](Shell& s) { comunidade::create_channel_from_modal(s, app); });
  EXPECT_TRUE(made().empty());
  // A name of only spaces is refused and the field stays as typed; it is not cleared as after a
  // success.
  EXPECT_EQ(input.read(app).text(), "   ");

  set("  sala  ");
  // Zeroed after set(), whose own edit may count, so that the final count covers just the action's
  // clearing of the field.
  changes = 0;
  with_shell([&](Shell& s) { comunidade::create_channel_from_modal(s, app); });
  ASSERT_EQ(made().size(), 1u);
  // Each part has its own source: id from the modal, name trimmed from "  sala  ", kind from
  // new_channel_voice, limit from the form state.
  EXPECT_EQ(made()[0], R"({"t":"channel:create","id":"c9","name":"sala","kind":"voice","limit":8})");
  EXPECT_EQ(input.read(app).text(), "");
  EXPECT_EQ(changes, 1);
  // Creating a channel leaves the modal open.
  EXPECT_TRUE(shell.read(app).modal);
  comunidade::ChannelFormState::current() = {};
}

TEST_F(CardActions, RankingEntriesOpenTheRightProfile) {
  auto w = t.open_window({400, 300}, [&](gui::Window&, gui::App&) { return gui::AnyView(shell); });
  // The account id differs from the identity's "me1", so the first case can tell which of the two
  // is returned.
  update([](Store& s) {
    s.account.account = records::Account{};
    s.account.account->id = "acc7";
  });
  // The key stays optional because an empty one and an absent one are separate cases; both fall
  // back to sub.
  auto entry = [](std::string sub, std::optional<std::string> key) {
    ranking::Entry e;
    e.sub = std::move(sub);
    e.zuna_id = std::move(key);
    return e;
  };
  struct Case {
    ranking::Entry e;
    std::optional<std::string> key;
  } cases[] = {
      {entry("acc7", "outra"), "me1"},  // my own entry: my identity, whatever its second key
      {entry("u2", "k2"), "k2"},
      {entry("u2", ""), "u2"},
      {entry("u2", std::nullopt), "u2"},
      {entry("", std::nullopt), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ranking::profile_key(c.e, store()), c.key) << c.e.sub;
    with_shell([&](Shell& s, gui::Context<Shell>& cx) {
      // Without this, the modal from the previous row would still be open and the last row, which
      // expects none, would fail.
      s.close_modal(cx);
      s.open_person_profile(c.e, w.window(), cx);
    });
    EXPECT_EQ(shell.read(app).modal.has_value(), c.key.has_value());
    if (c.key) {
      EXPECT_EQ(shell.read(app).modal->as<Modal::Profile>()->user, *c.key);
    }
  }
  // Without an identity, one's own entry gives no key at all: it falls back neither to "x" nor to
  // "acc7".
  update([](Store& s) { s.me.reset(); });
  EXPECT_EQ(ranking::profile_key(entry("acc7", "x"), store()), std::nullopt);
}

// Slots, titles and texts pair up by index. The skipped s1 still uses up its place, so s2 gets
// "T2" and "x2", not "T1" and "x1"; the texts are trimmed too.
TEST(CreativeCards, SlotsWithoutAPictureAreSkipped) {
  std::vector<anuncios::CreativeSlot> slots = {{"s0", "file:a", "ver"}, {"s1", "", "ver"}, {"s2", "onca", "comprar"}};
  auto cards = anuncios::creative_cards(slots, {" T0 ", "T1", "T2"}, {"x0 ", "x1", " x2"});
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(json::to_compact(cards[0]), R"({"id":"s0","image":"file:a","title":"T0","text":"x0","cta":"ver"})");
  EXPECT_EQ(json::to_compact(cards[1]), R"({"id":"s2","image":"onca","title":"T2","text":"x2","cta":"comprar"})");
}

// Keeps one log across all calls, so their relative order can be checked, and the slot bounds
// apart for exact comparison. answer is what the host replies when asked to open a view.
struct FakeHost final : webview::SlotHost {
  bool answer = true;
  std::vector<std::pair<std::string, gui::Bounds>> reports;
  std::vector<std::string> log;
  bool open_app_webview(gui::Window&, const webview::SlotDesc& d) override {
    log.push_back("open " + d.slot);
    return answer;
  }
  void report_slot_bounds(std::string_view slot, gui::Bounds r) override {
    reports.emplace_back(std::string(slot), r);
    log.push_back("report " + std::string(slot));
  }
  void report_occluder(gui::Bounds r) override {
    log.push_back("occluder " + std::to_string(int(r.origin.x)) + "," + std::to_string(int(r.origin.y)) + " " +
                  std::to_string(int(r.size.width)) + "x" + std::to_string(int(r.size.height)));
  }
  void sync_slots() override { log.push_back("sync"); }
};

TEST(WebviewSlots, ClippedReportsThenOneSync) {
  auto host = std::make_shared<FakeHost>();
  webview::slot_host() = host;
  ui::test::Fixture fx;
  // Captured by reference and read at each draw, so changing it before w.draw() moves the slot.
  float offset = 20;
  auto w = fx.open({300, 300}, [&](gui::Window& win, gui::Context<ui::test::Probe>&) {
    webview::sync_after_frame(win);  // queued first, still runs after the frame's reports
    return gui::div().size_full().child(
        gui::div().size(gui::px(100)).overflow_hidden().relative()
            .child(gui::div().absolute().top(gui::px(offset)).left(gui::px(10)).size(gui::px(60), gui::px(200))
                       .child(webview::slot_element({webview::AppPageTarget{"https://a.dev", "/"}, "app-1", "k", 3})))
            .child(gui::div().absolute().top(gui::px(0)).left(gui::px(0)).size(gui::px(30))
                       .child(webview::preview_slot_element())));
  });
  // Drops what opening the window may have recorded; the checks cover one explicit draw.
  host->reports.clear();
  host->log.clear();
  w.draw();
  ASSERT_EQ(host->reports.size(), 2u);
  // The preview slot reports without an "open" before it, which is why it still reports when the
  // host answers false below.
  EXPECT_EQ(host->log, (std::vector<std::string>{"open app-1", "report app-1", "report preview", "sync"}));
  EXPECT_EQ(host->reports[0].first, "app-1");
  // The slot is 60x200 at top 20 inside a box 100 high that clips: 100 - 20 leaves 80.
  EXPECT_EQ(host->reports[0].second, (gui::Bounds{{10, 20}, {60, 80}}));  // cut at the clip
  EXPECT_EQ(host->reports[1].first, "preview");
  EXPECT_EQ(host->log.back(), "sync");

  // Scrolled away: a zero-height report, received like any other.
  host->reports.clear();
  // Top 150 lies beyond the 100 high clip, so no height is left while the width stays 60.
  offset = 150;
  w.draw();
  ASSERT_EQ(host->reports.size(), 2u);
  EXPECT_EQ(host->reports[0].second.size.height, 0);
  EXPECT_EQ(host->reports[0].second.size.width, 60);

  // The host says the view is not there: that slot reports nothing.
  host->reports.clear();
  host->answer = false;
  w.draw();
  ASSERT_EQ(host->reports.size(), 1u);
  EXPECT_EQ(host->reports[0].first, "preview");
  webview::slot_host().reset();
}

// Floating boxes report their own box once painted: one drawn later in the tree, and one
// written before the slot but deferred, so painted after it; both come after the slot's report.
TEST(WebviewSlots, FloatingBoxesReportOccludersInPaintOrder) {
  auto host = std::make_shared<FakeHost>();
  webview::slot_host() = host;
  ui::test::Fixture fx;
  auto w = fx.open({300, 300}, [&](gui::Window& win, gui::Context<ui::test::Probe>&) {
    webview::sync_after_frame(win);
    return gui::div().size_full().relative()
        .child(gui::div().absolute().top(gui::px(0)).left(gui::px(0)).size(gui::px(10))
                   .child(gui::deferred(webview::occluding(gui::AnyElement(
                       gui::div().absolute().top(gui::px(30)).left(gui::px(40)).size(gui::px(50), gui::px(20)))))))
        .child(gui::div().absolute().top(gui::px(10)).left(gui::px(10)).size(gui::px(120))
                   .child(webview::slot_element({webview::AppPageTarget{"https://a.dev", "/"}, "app-1", "k", 3})))
        .child(webview::occluding(gui::AnyElement(
            gui::div().absolute().top(gui::px(100)).left(gui::px(100)).size(gui::px(60), gui::px(40)))));
  });
  host->log.clear();
  w.draw();
  // The deferred box keeps its full 50x20 although its parent is 10x10, and comes after the box
  // written last.
  EXPECT_EQ(host->log, (std::vector<std::string>{"open app-1", "report app-1", "occluder 100,100 60x40",
                                                 "occluder 40,30 50x20", "sync"}));
  webview::slot_host().reset();
}

}  // namespace
}  // namespace zuna
