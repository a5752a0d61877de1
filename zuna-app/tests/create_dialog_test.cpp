// The create-or-join dialog and its cover picker over the demo store: titles, the age rule of
// the public switch, what the create and join requests carry, refusals, layout by viewport, and
// the picker's tiles and image file with a fake file dialog.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <filesystem>
#include <cmath>
#include <fstream>

#include "zuna-app/src/modals/create_dialog.hpp"
#include "zuna-app/src/modals/layer.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/tests/demo_view.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(CreateDialogRules, WidthsBannersTextsAndShake) {
  struct Size {
    float vw, vh, width;
    bool wide;
    float create_banner, join_banner;
  };
  // The widths fit vw - 64 held between 520 and 980: 1000 gives 936, 500 stops at 520, 1600 at
  // 980. The create banner fits 27 % of the height held between 160 and 290: 899 gives 242.73, 400
  // stops at 160, 1200 at 290. The join banner has two heights, 140 up to 899 and 180 from 1000 in
  // these samples.
  for (const Size& c : {Size{1200, 800, 980, true, 216, 140}, Size{1000, 1000, 936, true, 270, 180},
                        Size{800, 899, 736, false, 242.73f, 140}, Size{500, 400, 520, false, 160, 140},
                        Size{1600, 1200, 980, true, 290, 180}}) {
    EXPECT_FLOAT_EQ(modals::create_frame_width(c.vw), c.width) << c.vw;
    EXPECT_EQ(modals::create_layout_wide(c.vw), c.wide) << c.vw;
    EXPECT_NEAR(modals::create_banner_height(false, c.vh), c.create_banner, 0.01f) << c.vh;
    EXPECT_FLOAT_EQ(modals::create_banner_height(true, c.vh), c.join_banner) << c.vh;
  }
  // Among these reasons "quota" has a sentence of its own, while "limit" and an unknown one share
  // the general text.
  EXPECT_EQ(modals::create_error_text("quota", true), "Couldn't create right now (today's limit reached). Try tomorrow.");
  EXPECT_EQ(modals::create_error_text("limit", true), "Couldn't create right now (limit reached).");
  EXPECT_EQ(modals::create_error_text("whatever", false), "Não deu para criar agora (limite atingido).");
  EXPECT_EQ(modals::join_error_text(std::string("expired"), true), "This invite is no longer valid.");
  // A refusal without a reason is read as a wrong or replaced code.
  EXPECT_EQ(modals::join_error_text(std::nullopt, true), "That code doesn't exist or was replaced.");
  EXPECT_EQ(modals::join_error_text(std::string("banned"), false), "Você não pode entrar nesta comunidade.");
  // Left first, then right, back where it started.
  EXPECT_NEAR(modals::code_shake_offset(0.25f), -5.f, 1e-4);
  EXPECT_NEAR(modals::code_shake_offset(0.75f), 5.f, 1e-4);
  EXPECT_NEAR(modals::code_shake_offset(1.f), 0.f, 1e-4);
  // The layout tests below take "pick-art-games" as the first tile of the grid, so the order
  // matters to them too.
  EXPECT_EQ(modals::cover_illustrations().front(), "art-games");
  EXPECT_EQ(modals::cover_illustrations().back(), "art-party");
}

// Fixture for the dialog on a demo app. It swaps the process-wide file chooser for a fake and
// keeps pictures and prepared covers in one folder. A test calls make_sized first, then open, then
// acts by element id.
struct CreateDialog : testing_support::DemoView {
  CreateDialog() { scroll_body = "create-body"; }
  // Serves both as the source of test pictures and as the store's data folder, which is why
  // prepared covers can be counted here.
  fs::path dir;
  // What the fake chooser replies. It must be set before a click on "create-up", because the fake
  // dereferences it unchecked.
  std::optional<gui::FileChooserResult> answer;
  // Copied when the fixture is constructed, before SetUp replaces the chooser, so TearDown can put
  // it back.
  images::Chooser found_chooser = modals::create_chooser();
  size_t dialogs = 0;

  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir = fs::path(::testing::TempDir()) / ("create-dialog-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The fake answers inside the call itself, so no dialog has to be waited for; the work on the
    // chosen file still takes time afterwards. It also checks that one file, not several or a
    // folder, is asked for.
    modals::create_chooser() = [this](const gui::FileChooserOptions& o, gui::FileChooserCallback done) {
      ++dialogs;
      EXPECT_FALSE(o.multiple);
      EXPECT_FALSE(o.directory);
      done(*answer);
    };
  }
  void TearDown() override {
    // The fake captures this fixture, so it must not outlast it in the process-wide slot.
    modals::create_chooser() = found_chooser;
    DemoView::TearDown();
    // With an error_code, a failed removal does not throw out of the teardown.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  demo::Demo& make_sized(gui::Size size, bool english = true) {
    d.reset();  // one app at a time
    // The dialog's own states while a request is in flight: the session's answer would end the
    // creation at the next turn.
    d = std::make_unique<demo::Demo>(demo::Options{.english = english, .unanswered = {"community:create"}, .size = size});
    // Prepared covers are written below data_dir, so they land in the folder that TearDown
    // removes.
    d->update([&](Store& s) { s.data_dir = dir; });
    return *d;
  }
  // Opens on the create tab, or on the join tab when join is true, and lets 400 ms pass before the
  // draw that later bounds and clicks rely on.
  void open(bool join = false) {
    d->update_shell([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::JoinOrCreate{join}, w().window(), cx); });
    d->advance(400ms);
    w().draw();
  }
  // Sets the raw value and the record parsed from it together, so readers of either see the same
  // account. The two flags are independent, which allows a minor who is also overdue.
  void account(bool minor, bool overdue) {
    const std::string json = std::string(R"({"id":"u-demo","state":"active","mode":"protegido","minor":)") +
                             (minor ? "true" : "false") + R"(,"age":")" + (minor ? "minor" : "adult") +
                             R"(","verify":{"state":"requested","overdue":)" + (overdue ? "true" : "false") +
                             R"(},"settings":{},"locked":[]})";
    d->update([&](Store& s) {
      s.account.account_value = boost::json::parse(json);
      s.account.account = records::Account::apply(s.account.account_value, std::nullopt);
    });
  }
  // Types through the window's focus, so the text is added to what the field holds: "abc" and then
  // "d" gives "abcd".
  void type_into(const Input& in, std::string_view text) {
    in.read(d->app).focus_handle().focus(w().window());
    w().type(text);
    d->pump();
    w().draw();
  }
  bool has_text(std::string_view text) {
    w().draw();
    return d->shows_text(text);
  }
  // Searches from the newest frame back, so after several requests of one type the latest is
  // returned. Frames without a string "t" are skipped, and nullopt means that none matched.
  std::optional<boost::json::object> last_sent(std::string_view t) {
    for (auto it = d->sent().rbegin(); it != d->sent().rend(); ++it) {
      auto v = boost::json::parse(*it);
      if (v.is_object() && v.as_object().contains("t") && v.as_object().at("t").is_string() && v.as_object().at("t").as_string() == t) return v.as_object();
    }
    return std::nullopt;
  }
  // Hands the store a server frame directly, which lets a test give the answer that the demo
  // session withholds.
  void frame(std::string_view json) {
    d->update([&](Store& s) { s.handle_frame(boost::json::parse(json)); });
    w().draw();
  }
  fs::path picture(const std::string& name, int wpx, int hpx) {
    QImage img(wpx, hpx, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    const fs::path p = dir / name;
    img.save(QString::fromStdString(p.string()));
    return p;
  }
  // Returns when the condition holds or when the time is up, without telling which, so callers
  // check the condition again. Both the app's queue and Qt's events are served on each turn, as
  // the background job's result has to come back to this thread.
  void wait_for(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    // The picture job runs on the background pool; the bound only stops a hang.
    while (t.elapsed() < 120000 && !done()) {
      d->pump();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // One more pump and a draw put whatever the finished job queued on screen before the caller
    // looks.
    d->pump();
    w().draw();
  }
  size_t prepared_files() {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().starts_with("community-create-");
    return n;
  }
};

TEST_F(CreateDialog, TitleFollowsTheTrimmedNameAndTheRequestCarriesIt) {
  make_sized({1200, 800});
  open();
  EXPECT_TRUE(has_text("Create community"));
  ASSERT_TRUE(sh().modal);
  // A cover is already chosen when the dialog opens, so a request can be sent without touching the
  // picker.
  EXPECT_FALSE(sh().picked_picture.empty());
  // Disabled with an empty name: the click sends nothing.
  const size_t before = d->sent_of("community:create");
  click("create-go");
  EXPECT_EQ(d->sent_of("community:create"), before);

  // The outer spaces are typed on purpose: title and request must both carry the trimmed name.
  type_into(sh().name_input, "  Clube do Mate  ");
  EXPECT_TRUE(has_text("Clube do Mate"));
  EXPECT_FALSE(has_text("Create community"));
  type_into(sh().community_about_input, " chá e prosa ");
  click("create-go");
  ASSERT_EQ(d->sent_of("community:create"), before + 1);
  auto m = last_sent("community:create");
  ASSERT_TRUE(m);
  const auto& c = m->at("community").as_object();
  EXPECT_EQ(std::string(c.at("name").as_string()), "Clube do Mate");
  // The "about" field travels under the key "tagline", trimmed like the name.
  EXPECT_EQ(std::string(c.at("tagline").as_string()), "chá e prosa");
  EXPECT_EQ(std::string(c.at("photo").as_string()), sh().picked_picture);
  EXPECT_TRUE(c.at("public").as_bool());
  // Holds because make_sized leaves community:create unanswered; an answer would end this state
  // before the second click.
  EXPECT_TRUE(st().frames.creating);
  // While it is in flight a second click sends nothing more.
  click("create-go");
  EXPECT_EQ(d->sent_of("community:create"), before + 1);

  // A refusal brings the error line and the button back.
  frame(R"({"t":"community:create-failed","reason":"quota"})");
  EXPECT_TRUE(has_text("Couldn't create right now (today's limit reached). Try tomorrow."));
  // A refusal without a reason replaces the previous error line with the general text.
  frame(R"({"t":"community:create-failed"})");
  EXPECT_TRUE(has_text("Couldn't create right now (limit reached)."));
  EXPECT_FALSE(has_text("Couldn't create right now (today's limit reached). Try tomorrow."));
  // The refusal ended the pending state, so the same form can be sent again without an edit.
  click("create-go");
  EXPECT_EQ(d->sent_of("community:create"), before + 2);
}

TEST_F(CreateDialog, AgeRuleOfThePublicSwitch) {
  struct Case {
    bool account, minor, overdue;
    std::string notice;  // empty: the usual description
    bool sent_public;
  };
  // Five cases: the demo's own account, then the four pairs of the two flags. With both set, the
  // age notice wins over the verification notice.
  for (const Case& c : {Case{false, false, false, "", true},
                        Case{true, false, false, "", true},
                        Case{true, true, false, "Fixed for accounts under 18.", false},
                        Case{true, false, true, "Public communities come back after age verification.", false},
                        Case{true, true, true, "Fixed for accounts under 18.", false}}) {
    make_sized({1200, 800});
    // The first case leaves the demo's account untouched and expects the usual, public behaviour.
    if (c.account) account(c.minor, c.overdue);
    open();
    const std::string row = c.notice.empty() ? "Anyone browsing Explore can join with one click. Off, only people with the code get in."
                                             : c.notice;
    EXPECT_TRUE(d->shows_text(row)) << c.minor << c.overdue;
    // The switch was left on; a notice forces the request private.
    type_into(sh().name_input, "Nova");
    click("create-go");
    auto m = last_sent("community:create");
    ASSERT_TRUE(m);
    // The request is what counts: the switch is never touched here, yet the value sent has to
    // follow the rule.
    EXPECT_EQ(m->at("community").as_object().at("public").as_bool(), c.sent_public) << c.minor << c.overdue;
  }
}

TEST_F(CreateDialog, OfflineNeitherCreatesNorJoins) {
  make_sized({1200, 800});
  open();
  type_into(sh().name_input, "Nova");
  // Goes offline only after the name is typed, so the missing connection is what stops the request
  // and not an empty form.
  d->update([](Store& s) { s.gateway_state = GatewayState::offline; });
  const size_t creates = d->sent_of("community:create");
  click("create-go");
  EXPECT_EQ(d->sent_of("community:create"), creates);
  EXPECT_FALSE(st().frames.creating);

  click("create-tab-1");
  // The tab changes the open modal in place instead of opening another one.
  ASSERT_TRUE(sh().modal->as<Modal::JoinOrCreate>()->join);
  type_into(sh().invite_code_input, "ABCD");
  const size_t joins = d->sent_of("community:join");
  click("join-go");
  // Enter is a second way to join beside the button, so both are tried while offline.
  w().press("enter");
  d->pump();
  EXPECT_EQ(d->sent_of("community:join"), joins);
  // The code typed while offline is still in the field, so one click is enough once the gateway is
  // ready.
  d->update([](Store& s) { s.gateway_state = GatewayState::ready; });
  w().draw();
  click("join-go");
  EXPECT_EQ(d->sent_of("community:join"), joins + 1);
}

TEST_F(CreateDialog, JoinNeedsFourCharactersAndARefusalShowsUntilTheNextEdit) {
  make_sized({1200, 800});
  open(true);
  EXPECT_TRUE(has_text("Join with invite"));
  const size_t joins = d->sent_of("community:join");
  // Three characters are one short of the minimum; neither the button nor Enter may send them.
  type_into(sh().invite_code_input, "abc");
  click("join-go");
  // Focus goes back to the field so that Enter reaches it after the click on the button.
  sh().invite_code_input.read(d->app).focus_handle().focus(w().window());
  w().press("enter");
  d->pump();
  EXPECT_EQ(d->sent_of("community:join"), joins);
  type_into(sh().invite_code_input, "d");
  w().press("enter");
  d->pump();
  ASSERT_EQ(d->sent_of("community:join"), joins + 1);
  EXPECT_EQ(std::string(last_sent("community:join")->at("invite").as_string()), "abcd");  // as typed

  frame(R"({"t":"community:join-failed","reason":"expired"})");
  EXPECT_TRUE(has_text("This invite is no longer valid."));
  EXPECT_TRUE(shows("code-box"));
  // Without a reason the text changes to the one for an unknown code, replacing the line about the
  // expired invite.
  frame(R"({"t":"community:join-failed"})");
  EXPECT_TRUE(has_text("That code doesn't exist or was replaced."));
  type_into(sh().invite_code_input, "E");
  // The edit clears the refusal in the store itself, so the error line does not come back with a
  // later redraw.
  EXPECT_FALSE(st().frames.join_failed);
  EXPECT_FALSE(shows("join-error"));
}

TEST_F(CreateDialog, CoverBlockBesideOrBelowTheFormAndGridColumns) {
  // 1200 and 1000 get the wide layout with four columns, 800 the stacked one with three.
  for (auto [vw, beside, cols] : {std::tuple{1200.f, true, 4}, std::tuple{1000.f, true, 4}, std::tuple{800.f, false, 3}}) {
    make_sized({vw, 800});
    open();
    const auto name = w().bounds("pick-art-games");
    ASSERT_TRUE(name) << vw;
    // The first row holds as many tiles as there are columns.
    int in_first_row = 0;
    for (std::string_view art : modals::cover_illustrations()) {
      const auto b = w().bounds("pick-" + std::string(art));
      ASSERT_TRUE(b) << art;
      // Tiles whose top is within half a pixel of the first tile's count as the same row, which
      // allows for rounding in the layout.
      in_first_row += std::abs(b->origin.y - name->origin.y) < 0.5f;
    }
    EXPECT_EQ(in_first_row, cols) << vw;
    EXPECT_NEAR(name->size.width / name->size.height, 1.6f, 0.02f) << vw;
    const auto field = w().bounds("create-form");
    ASSERT_TRUE(field);
    const auto banner = w().bounds("create-banner");
    ASSERT_TRUE(banner);
    // At a height of 800 the rule gives 216.
    EXPECT_NEAR(banner->size.height, modals::create_banner_height(false, 800), 0.5f);
    // Beside: the grid starts right of the 300 px form column.
    EXPECT_EQ(name->origin.x > field->origin.x + 300, beside) << vw;
  }
}

TEST_F(CreateDialog, TilesTabsAndTheUploadedCover) {
  make_sized({1200, 800});
  open();
  click("pick-art-city");
  EXPECT_EQ(sh().picked_picture, "art-city");
  // Tab ids and section numbers run in opposite order: "cover-fam-1" selects section 0, and the
  // illustrations are section 1.
  click("cover-fam-1");
  EXPECT_EQ(sh().cover_picker_section, 0);
  EXPECT_TRUE(shows("pick-cristo"));
  EXPECT_FALSE(shows("pick-art-city"));
  EXPECT_EQ(sh().picked_picture, "art-city");  // the choice outlives the tab switch

  // Cancelled dialog: nothing.
  answer = gui::FileChooserResult(std::vector<std::string>{});
  click("create-up");
  EXPECT_EQ(dialogs, 1u);
  EXPECT_FALSE(sh().create_upload);
  EXPECT_EQ(st().notices.queue().size(), 0u);

  // Not a picture: the notice, no card.
  const fs::path text = dir / "notes.txt";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // picker reads it.
  std::ofstream(text) << "not a picture";
  answer = gui::FileChooserResult(std::vector<std::string>{text.string()});
  // Counted before the click, as wait_for below looks for growth and not for a fixed number.
  const size_t notices = st().notices.queue().size();
  click("create-up");
  wait_for([&] { return st().notices.queue().size() > notices; });
  ASSERT_GT(st().notices.queue().size(), notices);
  EXPECT_EQ(st().notices.queue().back().title, "The photo didn't go through.");
  EXPECT_FALSE(sh().create_upload);

  // A tall picture: cut to 16:9, 1600 x 900, the card shows and the button says Change.
  answer = gui::FileChooserResult(std::vector<std::string>{picture("tall.png", 1000, 4000).string()});
  // At 1000 px wide a 16:9 cut is about 562 px high, so reaching 1600 x 900 also means scaling up.
  click("create-up");
  wait_for([&] { return sh().create_upload.has_value(); });
  ASSERT_TRUE(sh().create_upload);
  // Copied, because the next upload overwrites create_upload and the old path is needed to check
  // its file.
  const std::string first = *sh().create_upload;
  EXPECT_TRUE(fs::path(first).filename().string().starts_with("community-create-"));
  QImage prepared(QString::fromStdString(first));
  EXPECT_EQ(prepared.width(), 1600);
  EXPECT_EQ(prepared.height(), 900);
  EXPECT_TRUE(shows("create-own"));
  EXPECT_TRUE(has_text("Change image"));
  // The chosen art stays stored beneath the upload, so removing the upload can return to it.
  EXPECT_EQ(sh().picked_picture, "art-city");

  // A second file replaces the first, whose file goes.
  d->advance(5ms);
  answer = gui::FileChooserResult(std::vector<std::string>{picture("wide.png", 4000, 1000).string()});
  click("create-up");
  // create_upload is already set from the first file, so the wait has to be for a different path.
  wait_for([&] { return sh().create_upload && *sh().create_upload != first; });
  ASSERT_TRUE(sh().create_upload);
  EXPECT_FALSE(fs::exists(first));
  EXPECT_EQ(prepared_files(), 1u);

  // The create request names no art while an upload is pending and hands the path to the store.
  type_into(sh().name_input, "Com capa");
  click("create-go");
  auto m = last_sent("community:create");
  ASSERT_TRUE(m);
  // An empty photo keeps the hidden art choice out of the request; the cover's path waits in the
  // store instead.
  EXPECT_EQ(std::string(m->at("community").as_object().at("photo").as_string()), "");
  EXPECT_EQ(st().frames.cover_waiting, sh().create_upload);
  const std::string held = *sh().create_upload;

  // Remove brings the earlier art back; the file the create request holds stays.
  click("create-up-x");
  EXPECT_FALSE(sh().create_upload);
  EXPECT_FALSE(shows("create-own"));
  // The store still needs this file for the request in flight, so removing the card must not
  // delete it.
  EXPECT_TRUE(fs::exists(held));
}

TEST_F(CreateDialog, RemoveAndATileClickDeleteTheFileTheyDrop) {
  // Two ways to drop an upload: its remove button, and choosing an art tile. No request holds the
  // file here, so both must delete it, unlike the removal in the test above.
  for (const std::string how : {"create-up-x", "pick-art-night"}) {
    make_sized({1200, 800});
    open();
    answer = gui::FileChooserResult(std::vector<std::string>{picture("p.png", 800, 800).string()});
    click("create-up");
    wait_for([&] { return sh().create_upload.has_value(); });
    ASSERT_TRUE(sh().create_upload) << how;
    const std::string path = *sh().create_upload;
    click(how);
    EXPECT_FALSE(sh().create_upload) << how;
    EXPECT_FALSE(fs::exists(path)) << how;
  }
}

TEST_F(CreateDialog, CommunitySettingsPickerChangesTheCoverAtOnce) {
  // The tab is process-wide state; 1 is the illustrations' section.
  modals::settings_cover_tab() = 1;  // each settings opening sets it from the cover it shows
  make_sized({1200, 800});
  // Copied, since the view below keeps it by value and must not depend on the store's list.
  std::optional<std::string> community = st().communities.front().id;
  d->update_shell([&](Shell& s, gui::Context<Shell>& cx) {
    s.modal.reset();
    cx.notify();
  });
  // Drawn on its own in the community settings' modal, whose digest follows the picker's tab.
  modals::ContentView& slot = modals::kind_table()[static_cast<size_t>(ModalKind::manage_community)];
  // Scope guard: the table entry is shared by the process, so the real view has to come back even
  // when an ASSERT leaves the test early. It holds a reference to the slot and a copy of the view
  // made before the replacement.
  struct Restore {
    modals::ContentView& slot;
    modals::ContentView settings;
    ~Restore() { slot = settings; }
  } restore{slot, slot};
  slot = [community](Shell& s, const Modal&, gui::Window&, gui::Context<Shell>& cx, float) {
    return gui::AnyElement(modals::CoverPicker(s, modals::settings_cover_tab(), "orbit", community, false, false, cx));
  };
  d->update_shell([&](Shell& s, gui::Context<Shell>& cx) {
    s.modal = Modal::ManageCommunity{*community};
    cx.notify();
  });
  d->advance(400ms);
  w().draw();
  // This use of the picker offers no upload.
  EXPECT_FALSE(shows("create-up"));
  const auto a = w().bounds("pick-art-games");
  ASSERT_TRUE(a);
  int in_first_row = 0;
  for (std::string_view art : modals::cover_illustrations()) {
    const auto b = w().bounds("pick-" + std::string(art));
    ASSERT_TRUE(b) << art;
    in_first_row += std::abs(b->origin.y - a->origin.y) < 0.5f;
  }
  EXPECT_EQ(in_first_row, 4);  // four columns even when narrow
  click("cover-fam-1");
  // The picker writes the tab it was given, and the create dialog's own section stays at 1.
  EXPECT_EQ(modals::settings_cover_tab(), 0);
  EXPECT_EQ(sh().cover_picker_section, 1);
  const size_t updates = d->sent_of("community:update");
  // Here a tile sends the update itself; there is no form to submit.
  click("pick-lencois");
  EXPECT_EQ(d->sent_of("community:update"), updates + 1);
  // The create dialog's choice is separate state and must not follow the settings picker.
  EXPECT_NE(sh().picked_picture, "lencois");
  // Puts the shared tab back to the value this test began with, for the tests that run after it.
  modals::settings_cover_tab() = 1;
}

}  // namespace
}  // namespace zuna
