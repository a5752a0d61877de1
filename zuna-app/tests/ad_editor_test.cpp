// The ads modal's campaign editor on the demo store: opening it new or from a campaign, the
// boost's days clamp, the draft handlers, the destination search, the save and its hold, the
// campaign actions, the creatives with their preview and picture, and the sponsored card.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "gui/src/window.hpp"
#include "zuna-app/src/anuncios/cards.hpp"
#include "zuna-app/src/anuncios/editor.hpp"
#include "zuna-app/src/anuncios/sponsored.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/anuncios.hpp"
#include "zuna-core/src/store/readers.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/store/uploads.hpp"
#include "zuna-core/src/texts/ads.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
using anuncios::AdsCampaignEditor;
using demo::Demo;

std::string text_of(const gui::Entity<gui::TextInput>& in, gui::App& app) { return in.read(app).text(); }

void type_into(Demo& d, const gui::Entity<gui::TextInput>& in, std::string text) {
  in.update(d.app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& c) { t.set_text(std::move(text), c); });
  d.pump();
}

store::AdCampaign stored(std::string id, std::string state, bool paid) {
  store::AdCampaign c;
  c.id = std::move(id);
  c.name = "Sarau " + c.id;
  c.state = std::move(state);
  c.paid = paid;
  c.objective = "visits";
  c.destKind = "community";
  c.dest = "com-9";
  c.destName = "Poesia";
  c.destOk = true;
  c.region = "pt";
  c.days = 5;
  c.creatives.push_back({"cr-1", "cover-05", 1600, 900, "Sarau", "Traga um poema", "join"});
  return c;
}

struct Editor {
  Demo d;
  // Tall enough that the whole editor column is drawn without scrolling.
  explicit Editor(bool staff = true, demo::Options o = {.size = {1400, 4200}}) : d(o) {
    d.update([&](Store& s) {
      s.ads_staff = staff;
      s.ad_campaigns.clear();
      s.ad_prices.clear();
    });
    d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) { sh.open_modal(Modal::Ads{}, d.window->window(), cx); });
    d.advance(1200ms);
    // The demo's list answer came in: the test sets its own campaigns and prices.
    d.update([&](Store& s) {
      s.ads_staff = staff;
      s.ad_campaigns.clear();
      s.ad_prices.clear();
    });
  }
  AdsEditor& e() { return d.shell_state().ads_editor; }
  anuncios::AdDraft& draft() { return e().draft; }
  void open(std::optional<store::AdCampaign> c) {
    d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) { anuncios::open_ad_editor(sh, cx, c); });
    draw();
  }
  void draw() {
    d.pump();
    d.window->draw_if_needed();
  }
  bool has(const std::string& id) {
    draw();
    return d.window->bounds(id).has_value();
  }
  void click(const std::string& id) {
    draw();
    d.window->click(id);
    draw();
  }
  size_t sounds_before = 0;
};

TEST(AdsEditor, OpensNewCampaignForStaffAndForABoost) {
  {
    Editor a(true);
    a.open(std::nullopt);
    EXPECT_EQ(a.e().view, 1);
    EXPECT_FALSE(a.e().campaign_id);
    EXPECT_TRUE(a.d.shows_text("Nova campanha"));
    EXPECT_TRUE(a.d.shows_text("Escolha o destino"));
    EXPECT_FALSE(a.draft().paid);
    EXPECT_EQ(a.draft().placements, std::vector<std::string>{"explore"});
    for (const char* id : {"ads-pl-explore", "ads-pl-feed", "ads-dk-url", "ads-dk-project", "ads-end-p", "ads-budget"})
      EXPECT_TRUE(a.has(id)) << id;
    EXPECT_FALSE(a.has("ads-days-p"));
    EXPECT_TRUE(a.d.shows_text("Enviar para revisão"));
    EXPECT_FALSE(a.has("ads-delete"));  // no campaign, no campaign actions
  }
  Editor b(false);
  b.d.update([](Store& s) { s.ad_prices["pt"] = {1200, 10, 30}; });
  b.open(std::nullopt);
  EXPECT_TRUE(b.draft().paid);
  EXPECT_EQ(b.draft().days, 10);  // 7 raised to the price entry's minimum
  for (const char* id : {"ads-pl-explore", "ads-dk-url", "ads-dk-project", "ads-end-p", "ads-budget"})
    EXPECT_FALSE(b.has(id)) << id;
  EXPECT_TRUE(b.has("ads-days-p"));
  EXPECT_TRUE(b.d.shows_text("10 dias"));
  EXPECT_TRUE(b.d.shows_text("Pagar e enviar para revisão"));
  EXPECT_TRUE(b.d.shows_text(texts::ad_budget_summary(1200, 10, texts::Lang::pt)));
}

TEST(AdsEditor, BoostDaysStayInsideThePriceBounds) {
  Editor a(false);
  a.open(std::nullopt);
  EXPECT_TRUE(a.d.shows_text("Carregando o preço"));
  EXPECT_EQ(a.draft().days, 7);
  a.d.update([](Store& s) { s.ad_prices["pt"] = {1500, 3, 30}; });
  a.d.update_shell([](Shell& sh, auto&) { sh.ads_editor.draft.days = 1; });
  a.draw();
  EXPECT_EQ(a.draft().days, 3);  // the render clamps and stores
  a.click("ads-days-m");
  EXPECT_EQ(a.draft().days, 3);  // 2 was stored, the next frame clamped it back
  EXPECT_TRUE(a.d.shows_text("3 dias"));
  // Crossing bounds do not stop the editor: the minimum wins.
  a.d.update([](Store& s) { s.ad_prices["pt"] = {1500, 12, 5}; });
  a.draw();
  EXPECT_EQ(a.draft().days, 12);
}

TEST(AdsEditor, OpensAStoredCampaignWithItsInputs) {
  for (bool en : {false, true}) {
    Editor a(true, demo::Options{.english = en, .size = {1400, 4200}});
    auto c = stored("c1", "rejected", false);
    c.budgetDaily = 2500;
    c.region = "es";
    c.days = 0;
    c.reason = "";
    for (int i = 2; i <= 4; ++i) c.creatives.push_back({"cr-" + std::to_string(i), "", 0, 0, "T" + std::to_string(i), "X", "learn"});
    a.d.update([&](Store& s) { s.ad_campaigns = {c}; });
    a.open(c);
    EXPECT_EQ(a.e().campaign_id, "c1");
    EXPECT_EQ(text_of(a.e().inputs[3], a.d.app), en ? "25.00" : "25,00");
    EXPECT_EQ(text_of(a.e().inputs[1], a.d.app), "");  // a community's id is no address
    EXPECT_EQ(text_of(a.e().first_list[2], a.d.app), "T3");
    EXPECT_EQ(a.draft().region, "pt");
    EXPECT_EQ(a.draft().days, 1);
    ASSERT_EQ(a.draft().creatives.size(), 4u);
    EXPECT_EQ(a.draft().creatives[3].title, "T4");  // past the input slots, kept as stored
    EXPECT_NE(a.draft().creatives[0].key, a.draft().creatives[1].key);
    EXPECT_TRUE(a.d.shows_text(en ? "Another reason, see the team's note." : "Outro motivo, veja a nota da equipe."));
    EXPECT_TRUE(a.d.shows_text("Sarau c1"));
    EXPECT_FALSE(a.has("ads-note"));
    EXPECT_TRUE(a.has("ads-delete"));
  }
}

TEST(AdsEditor, DraftHandlersFollowWhatTheChipShowed) {
  Editor a;
  a.open(std::nullopt);
  a.d.update([](Store& s) { s.ad_error = "name"; });
  a.click("ads-pl-explore");  // the only placement stays
  EXPECT_EQ(a.draft().placements, std::vector<std::string>{"explore"});
  EXPECT_FALSE(a.d.store().ad_error);
  a.click("ads-pl-feed");
  a.click("ads-pl-explore");
  EXPECT_EQ(a.draft().placements, std::vector<std::string>{"feed"});
  // Ten countries at most; a picked one goes.
  const char* codes[] = {"BR", "PT", "AO", "MZ", "CV", "US", "CA", "MX", "AR", "CL", "CO"};
  for (const char* code : codes) a.click(std::string("ads-co-") + code);
  EXPECT_EQ(a.draft().countries.size(), 10u);
  a.click("ads-co-PT");
  EXPECT_EQ(a.draft().countries.size(), 9u);
  EXPECT_EQ(std::ranges::count(a.draft().countries, "PT"), 0);
  a.click("ads-fq-1");
  EXPECT_EQ(a.draft().freqCap, 1u);
  a.click("ads-obj-joins");
  EXPECT_EQ(a.draft().objective, "joins");
}

TEST(AdsEditor, DestinationsListKindsAndSearch) {
  Editor a;
  a.open(std::nullopt);
  a.draw();
  EXPECT_NE(std::ranges::find(a.d.sent(), R"({"t":"ad:targets","kind":"community","q":""})"), a.d.sent().end());
  a.d.update_shell([](Shell& sh, auto& cx) { AdsCampaignEditor::target_action(sh, cx, "t3", "Alvo 3"); });
  EXPECT_EQ(a.draft().dest, "t3");
  EXPECT_EQ(a.draft().destName, "Alvo 3");
  a.click("ads-dk-community");  // the same kind keeps the pick
  EXPECT_EQ(a.draft().dest, "t3");
  type_into(a.d, a.e().inputs[2], "  forró ");
  a.draw();
  EXPECT_EQ(a.d.sent().back(), R"({"t":"ad:targets","kind":"community","q":"forró"})");
  a.click("ads-dk-url");
  EXPECT_EQ(a.draft().dest, "");
  EXPECT_TRUE(a.has("ads-url"));
  for (const char* id : {"ads-search", "ads-targets", "ads-dest"}) EXPECT_FALSE(a.has(id)) << id;
  EXPECT_EQ(a.d.sent_of("ad:targets"), 2u);  // no search for an address
  // A destination the server no longer accepts is flagged while the draft points at it.
  auto c = stored("c2", "draft", false);
  c.destOk = false;
  a.d.update([&](Store& s) { s.ad_campaigns = {c}; });
  a.open(c);
  EXPECT_TRUE(a.has("ads-dest-bad"));
  a.d.update_shell([](Shell& sh, auto& cx) { AdsCampaignEditor::target_action(sh, cx, "com-1", "Outra"); });
  EXPECT_FALSE(a.has("ads-dest-bad"));
}

TEST(AdsEditor, DestinationListShowsAtMostThirtyRows) {
  Editor a;
  a.open(std::nullopt);
  a.draw();
  // Set after the demo's own "ad:targets" answer came in.
  a.d.update([](Store& s) {
    s.ad_targets.clear();
    for (int i = 0; i < 35; ++i) s.ad_targets.push_back({"t" + std::to_string(i), "Alvo " + std::to_string(i), 0});
  });
  a.draw();
  EXPECT_TRUE(a.has("ads-t-t0"));
  EXPECT_TRUE(a.has("ads-t-t29"));
  EXPECT_FALSE(a.has("ads-t-t30"));
  EXPECT_FALSE(a.has("ads-t-t34"));
  a.click("ads-t-t1");
  EXPECT_EQ(a.draft().dest, "t1");
  EXPECT_EQ(a.draft().destName, "Alvo 1");
}

TEST(AdsEditor, ALanguageSwitchKeepsTheDraftAndTheTypedTexts) {
  Editor a;
  a.open(std::nullopt);
  type_into(a.d, a.e().inputs[0], "Feira de trocas");
  a.d.update_shell([](Shell& sh, auto& cx) { AdsCampaignEditor::target_action(sh, cx, "t3", "Alvo 3"); });
  a.draw();
  EXPECT_TRUE(a.d.shows_text("Nome da campanha"));
  EXPECT_EQ(a.e().inputs[2].read(a.d.app).placeholder(), "Buscar pelo nome");
  a.d.update([](Store& s) { s.english = true; });
  a.draw();
  EXPECT_EQ(a.e().view, 1) << "the editor stays open";
  EXPECT_TRUE(a.d.shows_text("Campaign name"));
  EXPECT_FALSE(a.d.shows_text("Nome da campanha"));
  EXPECT_EQ(a.e().inputs[0].read(a.d.app).placeholder(), "Only you and the team see this");
  EXPECT_EQ(a.e().inputs[2].read(a.d.app).placeholder(), "Search by name");
  EXPECT_EQ(text_of(a.e().inputs[0], a.d.app), "Feira de trocas");
  EXPECT_EQ(a.draft().dest, "t3");
  EXPECT_TRUE(a.d.shows_text("Alvo 3"));
}

TEST(AdsEditor, NewCampaignSubmitIsHeldUntilTheIdArrives) {
  Editor a;
  a.open(std::nullopt);
  // Two presses before any answer: one save; the demo answers it with an id, then one review.
  a.draw();
  a.d.window->click("ads-submit");
  a.d.window->click("ads-submit");
  a.draw();
  a.draw();
  EXPECT_EQ(a.d.sent_of("ad:save"), 1u);
  ASSERT_EQ(a.d.sent_of("ad:submit"), 1u);
  EXPECT_EQ(a.d.sent().back(), R"({"t":"ad:submit","id":"cmp-new"})");
  EXPECT_EQ(a.e().view, 0);
  // A plain save of a new campaign moves the editor onto the saved id, with no review.
  a.open(std::nullopt);
  a.click("ads-save");
  a.draw();
  EXPECT_EQ(a.e().campaign_id, "cmp-new");
  EXPECT_EQ(a.e().view, 1);
  EXPECT_EQ(a.d.sent_of("ad:submit"), 1u);
  // The next save updates that campaign; a review of it goes back to the list at once.
  a.click("ads-submit");
  EXPECT_NE(a.d.sent()[a.d.sent().size() - 2].find(R"("id":"cmp-new")"), std::string::npos);
  EXPECT_EQ(a.d.sent().back(), R"({"t":"ad:submit","id":"cmp-new"})");
  EXPECT_EQ(a.e().view, 0);
}

TEST(AdsEditor, UnreadableBudgetAndOfflineSendNothing) {
  Editor a;
  a.open(std::nullopt);
  type_into(a.d, a.e().inputs[3], "5,x");
  a.click("ads-save");
  EXPECT_EQ(a.d.sent_of("ad:save"), 0u);
  EXPECT_EQ(a.d.store().ad_error, "invalid");
  EXPECT_TRUE(a.d.shows_text("Algum campo não está certo."));
  a.click("ads-fq-2");  // any draft change clears the error
  EXPECT_FALSE(a.has("ads-error"));
  type_into(a.d, a.e().inputs[3], "50");
  a.d.update([](Store& s) { s.on_gateway_closed(); });
  a.click("ads-submit");
  EXPECT_EQ(a.d.sent_of("ad:save"), 0u);
  EXPECT_FALSE(a.e().markers.submit_pending);
  EXPECT_FALSE(a.e().markers.save_waiting);
  EXPECT_FALSE(a.d.store().notices.queue().empty());
  a.d.update([](Store& s) { s.gateway_state = GatewayState::ready; });
  a.click("ads-save");  // not held by the refused attempt
  EXPECT_EQ(a.d.sent_of("ad:save"), 1u);
}

TEST(AdsEditor, CampaignActionsByPaidStateAndImpressions) {
  struct Row {
    bool paid;
    const char* state;
    bool impressions;
    std::vector<std::string> shown;
  } rows[] = {
      {false, "paused", false, {"ads-resume", "ads-end"}},
      {false, "running", false, {"ads-pause", "ads-end"}},
      {true, "running", true, {"ads-end"}},
      {false, "ended", false, {}},
      {false, "draft", true, {"ads-end"}},
      {false, "draft", false, {"ads-delete"}},
      {true, "payment", false, {"ads-delete"}},
      {false, "payment", false, {"ads-end"}},
  };
  const std::vector<std::string> all{"ads-resume", "ads-pause", "ads-end", "ads-delete"};
  Editor a;
  for (const auto& r : rows) {
    auto c = stored("k1", r.state, r.paid);
    if (r.impressions) c.impressions = 10;
    a.d.update([&](Store& s) { s.ad_campaigns = {c}; });
    a.open(c);
    for (const auto& id : all) {
      EXPECT_EQ(a.has(id), std::ranges::find(r.shown, id) != r.shown.end()) << r.state << " " << r.paid << " " << id;
    }
  }
  // Pausing stays in the editor; ending goes back to the list.
  auto c = stored("k2", "running", false);
  a.d.update([&](Store& s) { s.ad_campaigns = {c}; });
  a.open(c);
  a.click("ads-pause");
  EXPECT_EQ(a.d.sent().back(), R"({"t":"ad:pause","id":"k2"})");
  EXPECT_EQ(a.e().view, 1);
  a.click("ads-end");
  EXPECT_EQ(a.d.sent().back(), R"({"t":"ad:end","id":"k2"})");
  EXPECT_EQ(a.e().view, 0);
  // A campaign gone from the list: no actions, yet the save still names it.
  a.open(c);
  a.d.update([](Store& s) { s.ad_campaigns.clear(); });
  EXPECT_FALSE(a.has("ads-end"));
  EXPECT_TRUE(a.d.shows_text("Nova campanha"));
  a.click("ads-save");
  EXPECT_NE(a.d.sent().back().find(R"("id":"k2")"), std::string::npos);
}

TEST(AdsEditor, CreativesAddRemoveAndPreview) {
  Editor a;
  a.open(std::nullopt);
  EXPECT_FALSE(a.has("ads-rm-0"));
  EXPECT_FALSE(a.has("ads-preview"));
  a.click("ads-add-cr");
  a.click("ads-add-cr");
  EXPECT_EQ(a.draft().creatives.size(), 3u);
  EXPECT_FALSE(a.has("ads-add-cr"));
  EXPECT_TRUE(a.has("ads-rm-2"));
  for (size_t i = 0; i < 3; ++i) {
    type_into(a.d, a.e().first_list[i], "Título " + std::to_string(i));
    type_into(a.d, a.e().second_list[i], "Texto " + std::to_string(i));
  }
  a.d.update_shell([](Shell& sh, auto& cx) {
    sh.ads_editor.draft.creatives[1].image = "cover-05";
    sh.ads_editor.draft.creatives[2].image = "cover-08";
    cx.notify();
  });
  EXPECT_TRUE(a.has("ads-preview"));
  EXPECT_TRUE(a.has("mad-preview"));
  // The first creative with a picture: its texts twice (input and preview), creative 0's once.
  const auto drawn = a.d.texts();
  EXPECT_EQ(std::ranges::count(drawn, std::string("Título 1")), 2);
  EXPECT_EQ(std::ranges::count(drawn, std::string("Título 0")), 1);
  EXPECT_TRUE(a.d.shows_text("Como aparece"));
  // Removing the first creative moves the later texts up and empties the last slot.
  a.click("ads-rm-0");
  EXPECT_EQ(a.draft().creatives.size(), 2u);
  EXPECT_EQ(text_of(a.e().first_list[0], a.d.app), "Título 1");
  EXPECT_EQ(text_of(a.e().second_list[1], a.d.app), "Texto 2");
  EXPECT_EQ(text_of(a.e().first_list[2], a.d.app), "");
  EXPECT_EQ(a.draft().creatives[0].image, "cover-05");
  a.click("ads-cta-1-signup");
  EXPECT_EQ(a.draft().creatives[1].cta, "signup");
}

TEST(AdsEditor, PreviewHostOfAnAddress) {
  struct Case {
    const char* url;
    const char* host;
  } cases[] = {{"https://fanu.example/p/1", "fanu.example"},
               {"fanu.example/p/1", "fanu.example"},
               {"https://fanu.example", "fanu.example"},
               {"http://fanu.example/x", "http:"}};
  for (const auto& c : cases) EXPECT_EQ(anuncios::preview_host(c.url), c.host) << c.url;
}

// The picture: picked, converted, uploaded, placed on the creative it was picked for.
struct Picture : Editor {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("ad-pic-" + std::to_string(::getpid()));
  std::optional<gui::FileChooserResult> answer;
  images::Chooser found_chooser = anuncios::ad_image_chooser();
  // The upload's slot request stays unanswered, so the picture is seen while it goes up.
  Picture() : Editor(true, {.unanswered = {"upload"}, .size = {1400, 4200}}) {
    std::filesystem::create_directories(dir);
    anuncios::ad_image_chooser() = [this](const gui::FileChooserOptions& o, gui::FileChooserCallback done) {
      EXPECT_FALSE(o.multiple);
      EXPECT_FALSE(o.directory);
      done(*answer);
    };
  }
  ~Picture() {
    anuncios::ad_image_chooser() = found_chooser;
    std::filesystem::remove_all(dir);
  }
  void wait(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 120000 && !done()) {  // the bound only stops a hang
      d.pump();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    draw();
  }
};

TEST(AdsEditor, PictureIsConvertedUploadedAndPlacedByKey) {
  Picture a;
  a.open(std::nullopt);
  a.click("ads-add-cr");
  // A text file named like a picture: the notice, no upload.
  const auto fake = a.dir / "nota.jpg";
  std::ofstream(fake) << "not a picture";
  a.answer = gui::FileChooserResult(std::vector<std::string>{fake.string()});
  a.click("ads-up-1");
  a.wait([&] { return !a.d.store().notices.queue().empty(); });
  ASSERT_FALSE(a.d.store().notices.queue().empty());
  EXPECT_EQ(a.d.store().notices.queue().back().title, "Imagem do anúncio");
  EXPECT_EQ(a.d.store().notices.queue().back().body, "Não deu para abrir essa imagem. Tente um JPEG ou PNG.");
  EXPECT_FALSE(a.d.store().uploads.ad_image_uploading);
  // A real picture goes up; every image button is inert meanwhile.
  QImage img(400, 300, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  const auto png = a.dir / "foto.png";
  ASSERT_TRUE(img.save(QString::fromStdString(png.string()), "PNG"));
  a.answer = gui::FileChooserResult(std::vector<std::string>{png.string()});
  a.click("ads-up-1");
  a.wait([&] { return a.d.store().uploads.ad_image_uploading; });
  ASSERT_TRUE(a.d.store().uploads.ad_image_uploading);
  ASSERT_TRUE(a.e().upload_file);
  EXPECT_TRUE(a.d.shows_text("Enviando"));
  const auto picked_for = a.e().upload_key;
  a.click("ads-up-0");  // inert: the marker stays with creative 1
  EXPECT_EQ(a.e().upload_key, picked_for);
  // Creative 0 goes before the upload ends: the picture still lands on the one picked.
  a.click("ads-rm-0");
  const auto file = *a.e().upload_file;
  a.d.update([](Store& s) {
    s.uploads.ad_image_uploading = false;
    s.uploads.ad_image_ref = "file:k-77";
  });
  a.draw();
  ASSERT_EQ(a.draft().creatives.size(), 1u);
  EXPECT_EQ(a.draft().creatives[0].image, "file:k-77");
  EXPECT_EQ(a.draft().creatives[0].w, 1600);
  EXPECT_EQ(a.draft().creatives[0].h, 900);
  EXPECT_FALSE(a.e().upload_key);
  EXPECT_FALSE(std::filesystem::exists(file));  // its upload ended
  EXPECT_TRUE(a.d.shows_text("Trocar imagem"));
  // A cancelled pick changes nothing.
  a.answer = gui::FileChooserResult(std::vector<std::string>{});
  a.click("ads-up-0");
  a.draw();
  EXPECT_EQ(a.draft().creatives[0].image, "file:k-77");
}

TEST(SponsoredCard, BannerAndCardFormsAndTheClick) {
  Demo d;
  store::SponsoredItem item;
  item.token = "tok-1";
  item.campaign = "cp-9";
  item.title = std::string(300, 'a');
  item.cta = "signup";
  item.destName = "Fotografia";
  struct Host {
    store::SponsoredItem item;
    bool framed;
    gui::WeakEntity<Core> core;
    gui::AnyElement render(gui::Window&, gui::Context<Host>&) {
      return gui::div().w(gui::px(640)).child(anuncios::SponsoredCard(item, false, framed, core));
    }
  };
  for (bool framed : {false, true}) {
    auto host = d.app.new_entity<Host>(Host{item, framed, d.core.downgrade()});
    d.window = d.t.open_window({800, 600}, [host](gui::Window&, gui::App&) { return gui::AnyView(host); });
    auto& w = *d.window;
    w.draw_if_needed();
    ASSERT_TRUE(w.bounds("mad-cp-9"));
    if (!framed) { EXPECT_EQ(w.bounds("mad-cp-9")->size.height, 196.f); }
    const auto title = w.bounds("mad-t-cp-9");
    ASSERT_TRUE(title);
    EXPECT_LE(title->size.width, 420.f);
    EXPECT_LE(title->size.height, 2 * 27.f + 0.5f);
    EXPECT_TRUE(d.shows_text("Inscrever-se"));
    EXPECT_EQ(d.shows_text("Patrocinado"), true);
    const size_t before = d.sent_of("ad:click");
    w.click("mad-b-cp-9");
    d.pump();
    EXPECT_EQ(d.sent_of("ad:click"), before + 1);
  }
  EXPECT_EQ(d.sent().back(), R"({"t":"ad:click","token":"tok-1"})");
}

}  // namespace
}  // namespace zuna
