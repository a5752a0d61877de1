// The community settings' General tab (framing, pickers, icon choices, the one-key patches and
// the image uploads, each pick in a file of its own), the Privacy tab's joining panel and the
// Welcome tab's arrival message, on the demo store, by element ids and the frames sent.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "zuna-app/src/comunidade/general_tab.hpp"
#include "zuna-app/src/comunidade/privacy_panel.hpp"
#include "zuna-app/src/comunidade/settings.hpp"
#include "zuna-app/src/comunidade/welcome_tab.hpp"
#include "zuna-app/src/enquadrar/enquadrar.hpp"
#include "zuna-app/src/explorar/country_picker.hpp"
#include "zuna-app/src/modals/create_dialog.hpp"
#include "zuna-app/tests/demo_view.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
using demo::Demo;
using testing_support::community::has;

// The settings body's click (scrolls first); the fixtures' own `click` would hide it.
void tap(Demo& d, const std::string& id) { testing_support::community::click(d, id); }
namespace cs = comunidade;
namespace fs = std::filesystem;

constexpr const char* kOwned = "c-0000000001";
constexpr const char* kAdmin = "c-0000000002";

void open(Demo& d, const std::string& id, uint8_t tab) {
  d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) {
    sh.controls.settings_tab = tab;
    sh.open_modal(Modal::ManageCommunity{id}, d.window->window(), cx);
  });
  d.advance(500ms);
}

void close(Demo& d) {
  d.update_shell([](Shell& sh, gui::Context<Shell>& cx) { sh.close_modal(cx); });
  d.advance(50ms);
}

void edit(Demo& d, const std::string& id, const std::function<void(store::Community&)>& f) {
  d.update([&](Store& s) {
    for (auto& c : s.communities)
      if (c.id == id) f(c);
  });
  d.advance(50ms);
}

std::vector<std::string> patches_since(Demo& d, size_t from) {
  std::vector<std::string> out;
  for (size_t i = from; i < d.sent().size(); ++i) {
    const auto& f = d.sent()[i];
    if (f.find(R"("t":"community:update")") == std::string::npos) continue;
    const auto at = f.find(R"("patch":)");
    out.push_back(at == std::string::npos ? f : f.substr(at + 8, f.size() - at - 9));
  }
  return out;
}

struct TempDir {
  fs::path path;
  TempDir() {
    char tmpl[] = "/tmp/cs-general-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::vector<fs::path> files(std::string_view prefix) const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(path))
      if (e.path().filename().string().starts_with(prefix)) out.push_back(e.path());
    return out;
  }
};

class CommunityGeneral : public testing_support::DemoView {
 protected:
  void TearDown() override {
    enquadrar::clear_for_tests();
    cs::general_tab_state() = {};
    modals::settings_cover_tab() = 1;
    cs::image_chooser() = images::default_chooser();
    DemoView::TearDown();
  }
  // Runs the UI thread until `done` holds; the bound only stops a hang (a loaded debug run
  // takes its time over a picture job on the background pool).
  void wait_for(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 120000 && !done()) {
      d->pump();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    d->advance(20ms);
  }
};

TEST_F(CommunityGeneral, FramingButtonsSwitchTheEditorAndClosePickers) {
  Demo& demo = make();
  open(demo, kOwned, cs::kGeneral);
  const std::string cover_key = std::string("capa-") + kOwned, icon_key = std::string("icone-") + kOwned;
  tap(demo, "cs-icon");
  EXPECT_TRUE(has(demo, "ic-grid"));
  tap(demo, "cs-cover");  // the cover picker closes the icon's
  EXPECT_TRUE(has(demo, "cover-picker"));
  EXPECT_FALSE(has(demo, "ic-grid"));
  tap(demo, "cs-icon-frame");
  EXPECT_EQ(enquadrar::active_target_key(), icon_key);
  EXPECT_TRUE(has(demo, "fr-" + icon_key));
  tap(demo, "cs-cover-frame");  // the icon's editor gives way to the cover's, and its picker closes
  EXPECT_EQ(enquadrar::active_target_key(), cover_key);
  EXPECT_FALSE(has(demo, "fr-" + icon_key));
  EXPECT_TRUE(has(demo, "fr-" + cover_key));
  EXPECT_FALSE(has(demo, "cover-picker"));
  EXPECT_TRUE(demo.shows_text("Pronto"));
  tap(demo, "cs-cover-frame");
  EXPECT_EQ(enquadrar::active_target_key(), std::nullopt);
  // Framing is the thread's, not the modal's: it is still open after reopening.
  tap(demo, "cs-cover-frame");
  close(demo);
  open(demo, kOwned, cs::kGeneral);
  EXPECT_TRUE(has(demo, "fr-" + cover_key));
  EXPECT_TRUE(patches_since(demo, 0).empty());
}

TEST_F(CommunityGeneral, IconGridsByFamilyAndChoicesSendTheIcon) {
  Demo& demo = make(true);
  open(demo, kOwned, cs::kGeneral);
  tap(demo, "cs-icon");
  struct Case {
    const char* segment;
    uint8_t family;
    size_t tiles;
    size_t columns;
  };
  for (const Case& k : {Case{"ic-fam-1", 0, 28, 7}, Case{"ic-fam-0", 1, 29, 8}}) {
    tap(demo, k.segment);
    EXPECT_EQ(cs::general_tab_state().icon_family, k.family);
    const auto choices = cs::icon_choices(k.family);
    ASSERT_EQ(choices.size(), k.tiles);
    size_t shown = 0;
    for (const auto& v : choices) shown += has(demo, "ic-" + v);
    EXPECT_EQ(shown, k.tiles) << k.segment;
    // "ic-cover" leads the grid: the tile one row below it is choice number `columns`.
    const auto first = w().bounds("ic-cover"), below = w().bounds("ic-" + choices[k.columns - 1]);
    ASSERT_TRUE(first && below);
    EXPECT_FLOAT_EQ(below->origin.x, first->origin.x) << k.segment;
    EXPECT_GT(below->origin.y, first->origin.y);
  }
  for (const char* missing : {"ic-char:01", "ic-char:18", "ic-char:28"}) EXPECT_FALSE(has(demo, missing));

  const size_t from = demo.sent().size();
  tap(demo, "ic-cover");
  tap(demo, "ic-cover");  // sent again although the icon is already the cover
  tap(demo, "ic-char:05");
  EXPECT_EQ(patches_since(demo, from),
            (std::vector<std::string>{R"({"icon":""})", R"({"icon":""})", R"({"icon":"char:05"})"}));
  EXPECT_TRUE(has(demo, "cs-saved"));

  // The family outlives the modal.
  tap(demo, "ic-fam-1");
  close(demo);
  open(demo, kAdmin, cs::kGeneral);
  EXPECT_FALSE(has(demo, "ic-grid"));
  tap(demo, "cs-icon");
  EXPECT_TRUE(has(demo, "ic-amazonia"));
}

TEST_F(CommunityGeneral, OneKeyPatchesFollowTheShownValues) {
  Demo& demo = make();
  edit(demo, kOwned, [](store::Community& c) {
    c.accent = "sky";
    c.sidebar = "cover";
    c.notify = "none";
    c.ai = false;
    c.banner = true;
  });
  open(demo, kOwned, cs::kGeneral);
  const size_t from = demo.sent().size();
  for (const char* id : {"acc-sky", "acc-coral", "cs-notify-0", "cs-notify-1", "cs-ai", "cs-ai", "psb-cover", "psb-mint",
                         "psb-banner"}) {
    tap(demo, id);
  }
  // The selected accent and alert still send; "cs-ai" negates the shown value each time; the
  // selected tint sends nothing.
  EXPECT_EQ(patches_since(demo, from),
            (std::vector<std::string>{R"({"accent":"sky"})", R"({"accent":"coral"})", R"({"notify":"all"})",
                                      R"({"notify":"mentions"})", R"({"ai":true})", R"({"ai":true})",
                                      R"({"sidebar":"mint"})", R"({"banner":false})"}));
}

TEST_F(CommunityGeneral, NameAndDescriptionRefillWhenTheTabComesBack) {
  Demo& demo = make();
  open(demo, kOwned, cs::kGeneral);
  const Input name = sh().name_input, about = sh().community_about_input;
  auto text = [&](const Input& in) { return in.read(demo.app).text(); };
  EXPECT_EQ(text(name), st().community(kOwned)->name);
  EXPECT_EQ(text(about), st().community(kOwned)->tagline);
  name.update(demo.app, [](gui::TextInput& t, gui::Context<gui::TextInput>& tc) { t.set_text("Outro nome", tc); });
  demo.advance(50ms);
  tap(demo, "cs-ai");  // the tab renders again: typing stays
  EXPECT_EQ(text(name), "Outro nome");
  tap(demo, "cs-users");
  tap(demo, "cs-settings-2");
  EXPECT_EQ(text(name), st().community(kOwned)->name);
  close(demo);
  open(demo, kAdmin, cs::kGeneral);
  EXPECT_EQ(text(name), st().community(kAdmin)->name);
  EXPECT_EQ(text(about), st().community(kAdmin)->tagline);
}

TEST_F(CommunityGeneral, CoverPickerSendsThePhotoWithoutTheSavedMark) {
  Demo& demo = make(true);
  edit(demo, kOwned, [](store::Community& c) { c.cover_art = "art-city"; });
  open(demo, kOwned, cs::kGeneral);
  tap(demo, "cs-cover");
  EXPECT_TRUE(has(demo, "pick-art-games"));  // an illustrated cover opens on the illustrations
  tap(demo, "cover-fam-1");
  EXPECT_EQ(modals::settings_cover_tab(), 0);  // the shared picker's settings tab, not the create dialog's
  ASSERT_TRUE(has(demo, "pick-cristo"));
  EXPECT_FALSE(has(demo, "create-up"));  // no upload of its own: the tab's button is below it
  const size_t from = demo.sent().size();
  tap(demo, "pick-cristo");
  EXPECT_EQ(patches_since(demo, from), (std::vector<std::string>{R"({"photo":"cristo"})"}));
  EXPECT_FALSE(has(demo, "cs-saved"));
  // Every opening closes the pickers and shows the cover's own family.
  edit(demo, kOwned, [](store::Community& c) { c.cover_art = "arara"; });
  close(demo);
  open(demo, kOwned, cs::kGeneral);
  EXPECT_FALSE(has(demo, "cover-picker"));
  tap(demo, "cs-cover");
  EXPECT_TRUE(has(demo, "pick-arara"));
  // Offline the choice is not dropped silently: nothing is sent and the notice says why.
  demo.update([](Store& s) { s.on_gateway_closed(); });
  const size_t notices = st().notices.queue().size();
  tap(demo, "pick-onca");
  EXPECT_EQ(patches_since(demo, from).size(), 1u);
  ASSERT_EQ(st().notices.queue().size(), notices + 1);
  EXPECT_EQ(st().notices.queue().back().title, "Offline");
}

TEST_F(CommunityGeneral, UploadPreparesAFileOfItsOwnAndBusiesBothButtons) {
  // The upload's slot request stays unanswered, so the buttons are seen while it runs.
  d = std::make_unique<Demo>(demo::Options{.english = true, .unanswered = {"upload"}});
  Demo& demo = *d;
  TempDir dir;
  demo.update([&](Store& s) { s.data_dir = dir.path; });
  const fs::path wide = dir.path / "wide.png";
  {
    QImage img(4000, 1000, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    ASSERT_TRUE(img.save(QString::fromStdString(wide.string()), "PNG"));
  }
  int asked = 0;
  cs::image_chooser() = [&](const gui::FileChooserOptions& o, gui::FileChooserCallback done) {
    EXPECT_FALSE(o.multiple);
    EXPECT_FALSE(o.directory);
    ++asked;
    done(std::vector<std::string>{wide.string()});
  };
  open(demo, kOwned, cs::kGeneral);
  tap(demo, "cs-cover");
  EXPECT_TRUE(demo.shows_text("Upload photo"));
  tap(demo, "cs-up-cover");
  wait_for([&] { return st().uploads.community_upload.has_value() || !st().notices.queue().empty(); });
  ASSERT_TRUE(st().uploads.community_upload.has_value());
  EXPECT_EQ(st().uploads.community_upload->community, kOwned);
  EXPECT_EQ(st().uploads.community_upload->field, "cover");
  const auto prepared = dir.files("community-cover-");
  ASSERT_EQ(prepared.size(), 1u);
  const QImage out(QString::fromStdString(prepared[0].string()));
  EXPECT_EQ(out.size(), QSize(1600, 900));
  EXPECT_TRUE(demo.shows_text("Uploading…"));

  // While it runs, the icon's button is inert and keeps its label.
  tap(demo, "cs-icon");
  tap(demo, "cs-up-icon");
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(demo.shows_text("Upload photo"));
}

TEST_F(CommunityGeneral, PickFinishingWhileTheSlotIsTakenIsRefusedAndItsFileRemoved) {
  Demo& demo = make();
  TempDir dir;
  const fs::path square = dir.path / "square.png";
  {
    QImage img(300, 200, QImage::Format_RGB32);
    img.fill(Qt::darkRed);
    ASSERT_TRUE(img.save(QString::fromStdString(square.string()), "PNG"));
  }
  const store::CommunityEdit running{kAdmin, "cover"};
  demo.update([&](Store& s) { s.uploads.community_upload = running; });
  bool answered = false;
  cs::image_chooser() = [&](const gui::FileChooserOptions&, gui::FileChooserCallback done) {
    answered = true;
    done(std::vector<std::string>{square.string()});
  };
  cs::pick_community_image(demo.app, demo.shell.downgrade(), dir.path, kOwned, "icon");
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 3000) {  // the job's end has no mark of its own: give it time
    demo.pump();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  EXPECT_TRUE(answered);
  ASSERT_TRUE(st().uploads.community_upload.has_value());
  EXPECT_EQ(st().uploads.community_upload->community, kAdmin);
  EXPECT_EQ(st().uploads.community_upload->field, "cover");
  EXPECT_TRUE(dir.files("community-icon-").empty());
}

TEST_F(CommunityGeneral, UnreadablePictureGivesTheNoticeAndCancelGivesNothing) {
  Demo& demo = make();
  TempDir dir;
  demo.update([&](Store& s) { s.data_dir = dir.path; });
  const fs::path text = dir.path / "nota.png";
  std::ofstream(text) << "isto não é uma imagem";
  std::optional<gui::FileChooserResult> answer;
  cs::image_chooser() = [&](const gui::FileChooserOptions&, gui::FileChooserCallback done) { done(*answer); };
  open(demo, kOwned, cs::kGeneral);
  tap(demo, "cs-cover");
  const size_t notices = st().notices.queue().size();
  answer = std::vector<std::string>{};  // closed without a choice
  tap(demo, "cs-up-cover");
  demo.advance(200ms);
  EXPECT_EQ(st().notices.queue().size(), notices);
  answer = std::vector<std::string>{text.string()};
  tap(demo, "cs-up-cover");
  wait_for([&] { return st().notices.queue().size() > notices; });
  ASSERT_EQ(st().notices.queue().size(), notices + 1);
  EXPECT_EQ(st().notices.queue().back().title, "A foto não foi.");
  EXPECT_EQ(st().notices.queue().back().body, "Não deu para abrir essa imagem. Use JPG, PNG ou WebP.");
  EXPECT_FALSE(st().uploads.community_upload.has_value());
}

// --- Privacy: how people join ---------------------------------------------------------------

class CommunityJoining : public testing_support::DemoView {
 protected:
  void market(bool payouts) {
    d->update([&](Store& s) {
      s.account_io.market.on = true;
      s.account_io.market.creator.on = true;
      s.account_io.market.creator.payouts = payouts;
    });
  }
};

TEST_F(CommunityJoining, PaidCardNeedsPayoutsAndCarriesThePrice) {
  Demo& demo = make();
  market(false);
  edit(demo, kOwned, [](store::Community& c) { c.access = ""; });
  open(demo, kOwned, cs::kPrivacy);
  for (const char* card : {"cs-acc-open", "cs-acc-request", "cs-acc-invite", "cs-acc-paid"}) EXPECT_TRUE(has(demo, card)) << card;
  EXPECT_TRUE(demo.shows_text("Para cobrar, ligue o Modo Criador e configure os recebimentos no painel do criador."));
  size_t from = demo.sent().size();
  tap(demo, "cs-acc-paid");  // faded and inert
  tap(demo, "cs-acc-open");  // already the mode (no access: open)
  EXPECT_TRUE(patches_since(demo, from).empty());

  market(true);
  demo.advance(50ms);
  tap(demo, "cs-acc-paid");
  EXPECT_EQ(patches_since(demo, from), (std::vector<std::string>{R"({"access":"paid","price_cents":2000})"}));
  edit(demo, kOwned, [](store::Community& c) { c.priceCents = 3000; });
  from = demo.sent().size();
  tap(demo, "cs-acc-paid");
  EXPECT_EQ(patches_since(demo, from), (std::vector<std::string>{R"({"access":"paid","price_cents":3000})"}));

  // A paid community: the price row; a price the list does not offer shows selected and inert.
  edit(demo, kOwned, [](store::Community& c) {
    c.access = "paid";
    c.priceCents = 1500;
  });
  EXPECT_TRUE(demo.shows_text("Membros sem assinatura continuam na comunidade, mas sem acesso aos canais e salas."));
  for (const char* chip : {"cs-price-1000", "cs-price-20000", "cs-price-1500"}) EXPECT_TRUE(has(demo, chip)) << chip;
  from = demo.sent().size();
  tap(demo, "cs-price-1500");
  tap(demo, "cs-price-5000");
  EXPECT_EQ(patches_since(demo, from), (std::vector<std::string>{R"({"price_cents":5000})"}));
}

TEST_F(CommunityJoining, AdminSeesThreeCardsAndTopicsSendOnlyChanges) {
  Demo& demo = make(true);
  market(true);
  edit(demo, kAdmin, [](store::Community& c) {
    c.access = "paid";
    c.topic = "games";
  });
  open(demo, kAdmin, cs::kPrivacy);
  EXPECT_FALSE(has(demo, "cs-acc-paid"));
  EXPECT_FALSE(has(demo, "cs-price-2000"));
  EXPECT_FALSE(has(demo, "cs-paid-note"));
  const size_t from = demo.sent().size();
  tap(demo, "cs-acc-open");
  tap(demo, "cs-top-games");  // selected: nothing
  tap(demo, "cs-top-none");
  // The country chip flips the shared picker's settings mode; the list has no all-countries row.
  tap(demo, "cs-country");
  EXPECT_EQ(sh().pages.country_picker, 2);
  ASSERT_TRUE(has(demo, "csc-picker"));
  EXPECT_FALSE(has(demo, "csc-all"));
  tap(demo, "cs-country");
  EXPECT_FALSE(has(demo, "csc-picker"));
  tap(demo, "cs-country");
  const auto chip = w().bounds("cs-country"), picker = w().bounds("csc-picker");
  ASSERT_TRUE(chip && picker);
  EXPECT_LT(picker->top(), chip->top());  // it opens above the chip, right edges aligned
  EXPECT_NEAR(picker->right(), chip->right(), 0.5);
  tap(demo, "csc-PT");
  EXPECT_EQ(sh().pages.country_picker, 0);
  EXPECT_EQ(patches_since(demo, from), (std::vector<std::string>{R"({"access":"open"})", R"({"topic":""})",
                                                                   R"({"country":"PT"})"}));
  tap(demo, "cs-country");
  tap(demo, "cs-country");
  EXPECT_FALSE(has(demo, "csc-list")) << "the chip closes its own picker";
  // The search-engine row only for a public community that is not for adults.
  EXPECT_TRUE(has(demo, "cs-google"));
  edit(demo, kAdmin, [](store::Community& c) { c.adult = true; });
  EXPECT_FALSE(has(demo, "cs-google"));
}

// --- Welcome: the arrival message -----------------------------------------------------------

TEST(CommunityArrival, PreviewTextCounterAndSavedText) {
  EXPECT_EQ(cs::join_preview_text("Oi {nome}, {nome}! ({name})", "Bia", false), "Oi Bia, Bia! (Bia)");
  EXPECT_EQ(cs::join_preview_text("   ", "Bia", false), "Bia chegou. Boas-vindas!");
  EXPECT_EQ(cs::join_preview_text("", "Bia", true), "Bia just joined. Welcome!");
  EXPECT_EQ(cs::join_preview_text("{x} {nom}", "Bia", false), "{x} {nom}");
  struct Case {
    size_t chars;
    size_t left;
  };
  for (const Case& k : {Case{449, 51}, {450, 50}, {481, 19}, {500, 0}, {620, 0}}) {
    std::string text;
    for (size_t i = 0; i < k.chars; ++i) text += "ç";  // two bytes, one character
    EXPECT_EQ(cs::welcome_remaining(text), k.left) << k.chars;
  }
  EXPECT_EQ(cs::join_text_to_save("  Oi {nome}  "), "Oi {nome}");
  EXPECT_EQ(cs::join_text_to_save(std::string(250, 'a')), std::string(200, 'a'));
}

TEST_F(CommunityGeneral, ArrivalMessageSwitchInputAndSaveOnClose) {
  Demo& demo = make();
  edit(demo, kOwned, [](store::Community& c) {
    c.joinMsg = false;
    c.joinText = "";
  });
  open(demo, kOwned, cs::kWelcome);
  ASSERT_TRUE(sh().join_text_input.has_value());
  EXPECT_FALSE(has(demo, "pj-text"));
  size_t from = demo.sent().size();
  tap(demo, "pj-on");
  EXPECT_EQ(patches_since(demo, from), (std::vector<std::string>{R"({"joinMsg":true})"}));
  edit(demo, kOwned, [](store::Community& c) { c.joinMsg = true; });
  ASSERT_TRUE(has(demo, "pj-text"));

  // Typed under the delay, then closed: saved once, trimmed.
  const Input in = *sh().join_text_input;
  in.update(demo.app, [](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
    t.set_text("  Chegou {nome}!  ", tc);
    tc.emit(gui::TextInputChange{});
  });
  demo.advance(100ms);
  std::string drawn;
  for (const auto& t : demo.texts()) drawn += t;
  EXPECT_NE(drawn.find("Chegou Bia!"), std::string::npos);  // the name is a run of its own
  from = demo.sent().size();
  close(demo);
  EXPECT_EQ(patches_since(demo, from), (std::vector<std::string>{R"({"joinText":"Chegou {nome}!"})"}));
  demo.advance(1500ms);
  EXPECT_EQ(patches_since(demo, from).size(), 1u);
}

}  // namespace
}  // namespace zuna
