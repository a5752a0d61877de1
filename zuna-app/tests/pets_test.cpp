// The pets views over the demo store: the page's states and controls, the egg view and its
// reveal, the card, the picture key, the animation clock and the ticker, with pet frames applied
// as the backend sends them and the app's fake clock.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <boost/json.hpp>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <thread>

#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/pets/pets.hpp"
#include "zuna-app/src/shell/overlays.hpp"
#include "zuna-app/src/shell/regions.hpp"
#include "zuna-app/tests/fresh_render.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-base/tests/hang_guard.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::pets {
namespace {

using namespace std::chrono_literals;
namespace json = boost::json;

json::object pet_record(std::string_view mood = "happy", std::string_view state = "alive") {
  return json::object{{"id", "pet-1"},
                      {"species", {{"id", "gato"}, {"name", {{"pt", "Gato-do-mato"}, {"en", "Margay"}}}, {"type", "mata"}}},
                      {"state", state},
                      {"mood", mood},
                      {"nature", "curious"},
                      {"level", 3},
                      {"days", 12},
                      {"needs", {{"hunger", 49.6}, {"happy", 80}, {"energy", 0}, {"bond", 150}}}};
}

struct PetsTest : ::testing::Test {
  std::unique_ptr<demo::Demo> d;
  std::string me;
  void SetUp() override {
    reset_clock();
    vacation_days() = 0;
  }
  void TearDown() override { d.reset(); }
  // `spend_prompt`: the run's one egg prompt is taken first, so homes with eggs stay on the page.
  demo::Demo& make(bool english = false, bool spend_prompt = true) {
    d.reset();
    d = std::make_unique<demo::Demo>(demo::Options{.english = english, .signed_in = false, .size = {640, 1100}});
    me = d->store().me->id;
    // The ticker's redraws wait for a window seen once: tests that want them set it.
    d->update([](Store& s) { s.window_seen = false; });
    if (spend_prompt) {
      home({{"rescue", true}});
      d->advance(100ms);
      w().draw();
      d->pump();
      d->update_shell([](Shell& s, gui::Context<Shell>& cx) { s.close_modal(cx); });
      d->advance(100ms);
    }
    return *d;
  }
  gui::TestWindow& w() { return *d->window; }
  void frame(json::object f) {
    d->update([&](Store& s) { s.handle_frame(json::value(std::move(f))); });
  }
  // A "pet:state" of `owner` (the own home unless told) with `extra` fields over the defaults.
  void home(json::object extra, std::string owner = {}) {
    json::object f{{"t", "pet:state"}, {"owner", owner.empty() ? me : owner}, {"self", owner.empty()},
                   {"food", 3}, {"today", {{"total", 7}, {"cap", 10}}}, {"hiLeft", 3},
                   {"vacation", {{"left", 5}, {"max", 7}}}};
    for (auto& [k, v] : extra) f[k] = v;
    frame(std::move(f));
  }
  void open_page(std::string user = {}) {
    if (user.empty()) user = me;
    d->update_shell([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::Pets{user}, w().window(), cx); });
    d->advance(500ms);
  }
  void open_egg() {
    d->update_shell([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::PetRescue{}, w().window(), cx); });
    d->advance(500ms);
  }
  bool shows(const std::string& id) {
    w().draw();
    return w().bounds(id).has_value();
  }
  void click(const std::string& id) {
    w().draw();
    w().click(id);
    d->pump();
    w().draw();
  }
  // A plain `w` x `h` frame at `url`, ready in the shell's cache for the own pet's genome.
  std::shared_ptr<gui::ImageData> ready_frame(const std::string& url, int w, int h) {
    auto pic = std::make_shared<gui::ImageData>();
    pic->image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    pic->image.fill(QColor(217, 154, 78));
    d->shell_state().root.avatar_cache.cache->insert(picture_key(url, d->store().pet_homes.at(me).pet->genome),
                                                     images::Ready{uint32_t(w), uint32_t(h), pic});
    return pic;
  }
  std::string text_of(const std::string& prefix) {
    for (const auto& t : d->texts())
      if (t.starts_with(prefix)) return t;
    return {};
  }
  size_t sent_like(std::string_view needle) {
    size_t n = 0;
    for (const auto& s : d->sent())
      if (s.find(needle) != std::string::npos) ++n;
    return n;
  }
};

// --- page states ---

TEST_F(PetsTest, PageStatesFollowTheHome) {
  struct Case {
    std::string name;
    json::object extra;
    bool visit;
    std::string line;  // a text that must show
    bool hatch;
  };
  const std::vector<Case> cases = {
      {"hidden own", {{"hidden", true}, {"pet", pet_record()}}, false, "Ainda sem bichinho.", false},
      {"egg ready own", {{"egg", {{"hatchIn", 0}, {"ready", true}}}}, false, "Seu ovo está pronto", true},
      {"egg ready visit", {{"egg", {{"hatchIn", 0}, {"ready", true}}}}, true, "Seu ovo está pronto", false},
      {"countdown", {{"egg", {{"hatchIn", 5 * 3'600'000 + 60'000}}}}, false, "Um ovo novo choca em 5 h", false},
      {"nothing", {}, false, "Ainda sem bichinho.", false},
  };
  make();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string owner = c.visit ? "u-002" : "";
    home(c.extra, owner);
    open_page(c.visit ? "u-002" : me);
    EXPECT_TRUE(d->shows_text(c.line)) << c.line;
    EXPECT_EQ(shows("pet-hatch"), c.hatch);
    EXPECT_FALSE(shows("pet-feed"));
  }
  // No home at all: only the line, no close button.
  open_page("u-404");
  EXPECT_TRUE(shows("pet-none"));
  EXPECT_FALSE(shows("pet-close"));
}

TEST_F(PetsTest, HatchTimeInThePastShowsTheShortestCountdown) {
  make(true);
  home({{"egg", {{"hatchAt", 1}}}});
  open_page();
  EXPECT_TRUE(d->shows_text("A new egg hatches in under 1 h"));
}

TEST_F(PetsTest, HouseKeys) {
  const std::pair<std::string, std::string> cases[] = {
      {"Sertão", "sertao"}, {"SERTAO", "sertao"}, {"Mata", "mata"}, {"floresta", "mata"}, {"CÉU", "ceu"},
      {"pantanal", "pantanal"}, {"", "mata"}};
  for (const auto& [type, key] : cases) {
    store::Pet p;
    p.species.type = type;
    EXPECT_EQ(house_key(p), key) << type;
  }
  EXPECT_EQ(house_key(std::nullopt), "mata");
}

TEST_F(PetsTest, LivingPetNameChipsStatsAndMemorials) {
  make(true);
  auto pet = pet_record();
  pet["species"].as_object()["name"].as_object()["en"] = "";
  pet["soulbound"] = true;
  auto mem = pet_record("normal", "dead");
  mem["species"].as_object()["extinct"] = false;
  home({{"pet", pet}, {"memorials", json::array{mem}}});
  open_page();
  EXPECT_TRUE(d->shows_text("Gato-do-mato"));  // no English name: the Portuguese one
  EXPECT_TRUE(d->shows_text("Level 3"));
  EXPECT_TRUE(d->shows_text("12 days with you"));
  EXPECT_TRUE(d->shows_text("Yours for good"));
  EXPECT_TRUE(d->shows_text("50"));   // 49.6 rounds up
  EXPECT_TRUE(d->shows_text("100"));  // the record reads needs clamped to 0..100
  EXPECT_TRUE(shows("pet-house-mata"));
  EXPECT_TRUE(shows("pet-mem0"));
  EXPECT_EQ(text_of("12 days, level 3"), "12 days, level 3 · Extinct species");

  // A visit: no days-together chip, no care controls of the owner.
  home({{"pet", pet_record()}}, "u-002");
  open_page("u-002");
  EXPECT_FALSE(d->shows_text("12 days with you"));
  EXPECT_TRUE(shows("pet-care"));
  EXPECT_FALSE(shows("pet-vacation"));
}

TEST(PetStatBar, NumbersFillsAndColours) {
  struct Case {
    float v;
    int32_t shown;
    float fill;
    gui::Hsla colour;
  } cases[] = {
      {49.6f, 50, 0.496f, kOrange},
      {0, 0, 0.02f, kRed},
      {150, 150, 1.f, kLime},
      {20, 20, 0.2f, kOrange},
      {std::numeric_limits<float>::quiet_NaN(), 0, 0.02f, kRed},
      {-1e30f, std::numeric_limits<int32_t>::min(), 0.02f, kRed},
      {std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::max(), 1.f, kLime},
      {-std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::min(), 0.02f, kRed},
      {-2.5f, -3, 0.02f, kRed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(stat_number(c.v), c.shown);
    EXPECT_NEAR(stat_fill(c.v), c.fill, 1e-6);
    EXPECT_EQ(stat_colour(c.v), c.colour);
  }
}

// --- care ---

TEST_F(PetsTest, VacationSelectorCountsAndSends) {
  make();
  home({{"pet", pet_record()}});
  open_page();
  EXPECT_TRUE(d->shows_text("1 dia"));
  click("pet-vac-minus");
  EXPECT_EQ(vacation_days(), 1u);
  EXPECT_TRUE(d->shows_text("1 dia"));
  for (int i = 0; i < 40; ++i) click("pet-vac-plus");
  EXPECT_EQ(vacation_days(), 30u);
  // left 5: the counter at 12 shows and sends 5.
  vacation_days() = 12;
  d->advance(70ms);
  w().draw();
  EXPECT_TRUE(d->shows_text("5 dias"));
  click("pet-vac-on");
  EXPECT_EQ(sent_like(R"("t":"pet:vacation","days":5)"), 1u);
  // left 0: "1 dia", and the button is inert.
  home({{"pet", pet_record()}, {"vacation", {{"left", 0}}}});
  w().draw();
  EXPECT_TRUE(d->shows_text("1 dia"));
  click("pet-vac-on");
  EXPECT_EQ(sent_like("pet:vacation"), 1u);
  // A vacation end time swaps the selector for the hotel row.
  home({{"pet", pet_record("vacation")}, {"vacation", {{"left", 3}, {"untilIn", 2 * 86'400'000}}}});
  w().draw();
  EXPECT_FALSE(shows("pet-vac-on"));
  click("pet-vac-end");
  EXPECT_EQ(sent_like(R"("t":"pet:vacation","days":0)"), 1u);
}

TEST_F(PetsTest, RestingDimsTheCareButtonsAndOnlyFeedReacts) {
  make();
  struct Case {
    std::string name;
    json::object pet;
    int food;
    bool feed_dim, hi_live;
  };
  const std::vector<Case> cases = {
      {"alive", pet_record(), 3, false, true},
      {"no food", pet_record(), 0, true, true},
      {"hibernating", pet_record("normal", "hibernating"), 3, true, false},
      {"vacation", pet_record("vacation"), 3, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    home({{"pet", c.pet}, {"food", c.food}});
    open_page();
    const size_t feeds = sent_like("pet:feed"), his = sent_like("pet:hi");
    click("pet-feed");
    EXPECT_EQ(sent_like("pet:feed"), feeds + 1);  // dimmed or not, Feed sends
    home({{"pet", c.pet}, {"food", c.food}});      // the case's home again over the session's answer
    d->advance(26s);                               // past the pending greeting guard
    click("pet-hi");
    EXPECT_EQ(sent_like("pet:hi"), his + (c.hi_live ? 1 : 0));
  }
}

TEST_F(PetsTest, VisitPatAndHeartLine) {
  make(true);
  home({{"pet", pet_record("normal", "hibernating")}}, "u-002");
  open_page("u-002");
  click("pet-care");
  EXPECT_EQ(sent_like("pet:care"), 0u);  // resting: inert
  home({{"pet", pet_record()}}, "u-002");
  click("pet-care");
  EXPECT_EQ(sent_like(R"("t":"pet:care","id":"u-002")"), 1u);
  auto cared = pet_record();
  cared["cared"] = true;
  home({{"pet", cared}}, "u-002");
  EXPECT_FALSE(shows("pet-care"));
  EXPECT_TRUE(d->shows_text("You left a pat today"));
}

TEST_F(PetsTest, BadgeSendsTheNegationOfWhatWasShown) {
  make();
  home({{"pet", pet_record()}, {"badge", true}});
  open_page();
  click("pet-badge");
  click("pet-badge");  // the store has not changed: the same value again
  EXPECT_EQ(sent_like(R"("t":"pet:badge","on":false)"), 2u);
}

// A stay counted in days is kept between its wakes: each wake must land on the text's next
// change (a day, then the switch to hours), or the count stops at the first hour's wake.
TEST_F(PetsTest, AHotelStayInDaysCountsDownOnAKeptPage) {
  make(true);
  home({{"pet", pet_record("vacation")}, {"vacation", {{"left", 3}, {"untilIn", 4 * 86'400'000 + 3'600'000}}}});
  open_page();
  EXPECT_TRUE(d->shows_text("At the pet hotel for 5 days more"));
  const struct {
    std::chrono::milliseconds by;
    const char* shown;
  } steps[] = {{1h + 10ms, "At the pet hotel for 4 days more"},
               {24h, "At the pet hotel for 3 days more"},
               {24h, "At the pet hotel for 47 h more"},
               {1h, "At the pet hotel for 46 h more"}};
  for (const auto& st : steps) {
    SCOPED_TRACE(st.shown);
    // One jump: only the page's own wake can bring the new text.
    d->app.advance_clock(st.by);
    d->pump();
    w().window().draw_if_needed();
    EXPECT_TRUE(d->shows_text(st.shown));
  }
}

TEST_F(PetsTest, ErrorLineLastsSixSeconds) {
  make(true);
  home({{"pet", pet_record()}});
  open_page();
  frame({{"t", "pet:error"}, {"code", "full"}});
  d->advance(5900ms);
  w().draw();
  EXPECT_TRUE(d->shows_text("Margay is full."));
  d->advance(100ms);
  w().draw();
  EXPECT_FALSE(shows("pet-error"));
}

TEST_F(PetsTest, GreetingBubble) {
  make(true);
  home({{"pet", pet_record()}});
  open_page();
  // The demo answers a hi at once: the reply shows without a pending step.
  click("pet-hi");
  EXPECT_TRUE(d->shows_text("Miau! Que bom te ver."));
  // A greeting still pending shows "..." and a second hi within 25 s sends nothing.
  d->update([](Store& s) { s.pet_greeting = store::PetGreeting{"", std::nullopt, s.clock().now(), 7, false, true}; });
  w().draw();
  EXPECT_TRUE(d->shows_text("..."));
  const size_t his = sent_like("pet:hi");
  click("pet-hi");
  EXPECT_EQ(sent_like("pet:hi"), his);
  d->advance(2s);
  frame({{"t", "pet:hi"}, {"owner", me}, {"mood", "happy"}, {"pending", false}});
  w().draw();
  // No text: the mood's line for the note's number.
  EXPECT_TRUE(d->shows_text(greeting_line(true, "happy", 7)));
  d->advance(13900ms);
  w().draw();
  EXPECT_TRUE(shows("pet-greeting"));
  d->advance(200ms);
  w().draw();
  EXPECT_FALSE(shows("pet-greeting"));
}

// --- egg view ---

TEST_F(PetsTest, EggViewFlags) {
  struct Case {
    std::string name;
    json::object extra;
    std::string title, label;
    bool enabled;
  };
  const std::vector<Case> cases = {
      {"egg not ready", {{"egg", {{"hatchIn", 3600000}}}}, "Your egg is ready", "Hatch", false},
      {"egg ready", {{"egg", {{"hatchIn", 0}, {"ready", true}}}}, "Your egg is ready", "Hatch", true},
      {"rescue wins", {{"egg", {{"hatchIn", 0}}}, {"rescue", true}}, "An egg showed up for you", "Rescue", true},
      {"none free", {{"rescue", true}, {"noneFree", true}}, "An egg showed up for you", "Rescue", false},
  };
  make(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    home(c.extra);
    frame({{"t", "pet:error"}, {"code", "egg_wait"}});
    open_egg();
    EXPECT_TRUE(d->shows_text(c.title));
    EXPECT_TRUE(d->shows_text(c.label));
    if (c.name == "none free") {
      EXPECT_TRUE(d->shows_text("The eggs are on their way. Check back soon."));
      EXPECT_FALSE(d->shows_text("The egg is still warming up."));
    }
    const size_t before = sent_like("pet:rescue");
    click("pet-rescue");
    EXPECT_EQ(sent_like("pet:rescue"), before + (c.enabled ? 1 : 0));
    if (c.enabled) {
      EXPECT_TRUE(d->shows_text("Hatching..."));
      frame({{"t", "pet:error"}, {"code", "egg_wait"}});  // clears the request flag
    }
  }
}

TEST_F(PetsTest, EggErrorLastsEightSeconds) {
  make();
  home({{"rescue", true}});
  open_egg();
  frame({{"t", "pet:error"}, {"code", "egg_wait"}});
  d->advance(7900ms);
  w().draw();
  EXPECT_TRUE(shows("pet-egg-notice"));
  d->advance(100ms);
  w().draw();
  EXPECT_FALSE(shows("pet-egg-notice"));
}

TEST(PetEggMotion, OffsetsAndReveal) {
  EXPECT_EQ(egg_offset(true, true, 1.f), 0.f);
  EXPECT_NEAR(egg_offset(false, true, 0.1f), 6 * std::sin(1.8f), 1e-5);
  EXPECT_NEAR(egg_offset(false, false, 0.5f), 3 * std::sin(1.3f), 1e-5);
  EXPECT_EQ(reveal_progress(false, 0), 0.f);
  EXPECT_NEAR(reveal_progress(false, 0.3f), 0.5f, 1e-6);
  EXPECT_EQ(reveal_progress(false, 0.6f), 1.f);
  EXPECT_EQ(reveal_progress(false, -1.f), 0.f);
  EXPECT_EQ(reveal_progress(true, 0), 1.f);
}

TEST_F(PetsTest, RevealThenSeeHome) {
  make(true);
  home({{"rescue", true}});
  open_egg();
  auto pet = pet_record();
  pet["soulbound"] = true;
  home({{"pet", pet}, {"hatched", true}});
  EXPECT_FALSE(d->store().pet_rescue_pending);
  ASSERT_TRUE(d->store().pet_hatched_at);
  w().draw();
  EXPECT_TRUE(d->shows_text("Meet Margay!"));
  EXPECT_TRUE(d->shows_text("Yours for good"));
  // 0.3 s in: half grown (150 x (0.6 + 0.2) = 120 px card, genome size 1).
  d->advance(300ms);
  w().draw();
  EXPECT_TRUE(shows("pet-reveal-pet"));
  click("pet-see-home");
  EXPECT_FALSE(d->store().pet_hatched_at);
  ASSERT_TRUE(d->shell_state().modal);
  ASSERT_EQ(d->shell_state().modal->kind(), ModalKind::pets);
  EXPECT_EQ(d->shell_state().modal->as<Modal::Pets>()->user, me);
}

TEST_F(PetsTest, RevealEndsAfterTenMinutes) {
  make();
  d->update([](Store& s) { s.prefs.reduce_motion = true; });
  home({{"pet", pet_record()}, {"hatched", true}});
  open_egg();
  EXPECT_TRUE(shows("pet-see-home"));
  d->advance(599s);
  EXPECT_TRUE(shows("pet-see-home"));
  d->advance(1s);
  EXPECT_FALSE(shows("pet-see-home"));
  EXPECT_TRUE(shows("pet-rescue"));
}

TEST_F(PetsTest, RescueOfferOpensTheEggViewOncePerRun) {
  make(false, false);
  home({{"rescue", true}});
  d->advance(100ms);
  w().draw();
  d->pump();
  ASSERT_TRUE(d->shell_state().modal);
  EXPECT_EQ(d->shell_state().modal->kind(), ModalKind::pet_rescue);
  d->update_shell([](Shell& s, gui::Context<Shell>& cx) { s.close_modal(cx); });
  home({{"rescue", true}});
  d->advance(100ms);
  w().draw();
  d->pump();
  EXPECT_FALSE(d->shell_state().modal);
}

// --- card and picture ---

TEST(PetPictureKey, RoundsHuesAndKeepsTwoDecimals) {
  store::PetGenome g;
  g.hue = 12.4f;
  g.sat = 1.234f;
  g.val = 0.8f;
  g.mark = "spots";
  g.markHue = 200.6f;
  g.markSeed = 77;
  EXPECT_EQ(picture_key("https://x/p.webp", g), "pet:https://x/p.webp#12|1.23|0.80|spots|201|77");
  store::PetGenome h = g;
  h.hue = 11.6f;
  h.markHue = 200.7f;
  EXPECT_EQ(picture_key("u", g), picture_key("u", h));
  h.val = 0.81f;
  EXPECT_NE(picture_key("u", g), picture_key("u", h));
}

TEST_F(PetsTest, CardSizesShadowAndStillCards) {
  make();
  auto pet = pet_record("normal");
  pet["genome"] = {{"size", 1.2}};
  home({{"pet", pet}, {"memorials", json::array{pet_record()}}});
  d->update([](Store& s) { s.prefs.reduce_motion = true; });
  open_page();
  auto card = w().bounds("pet-card");
  ASSERT_TRUE(card);
  EXPECT_NEAR(card->size.width, 244.8f, 0.01);
  EXPECT_NEAR(card->size.height, 255.f, 0.01);
  auto frame = w().bounds("pet-card-frame");
  ASSERT_TRUE(frame);
  EXPECT_NEAR(frame->size.width, 204.f, 0.01);
  EXPECT_NEAR(frame->size.height, 204.f, 0.01);
  // Reduced motion keeps the bubble; no art: the placeholder circle.
  EXPECT_TRUE(shows("pet-card-bubble"));
  EXPECT_TRUE(shows("pet-card-placeholder"));
  // The memorial card is still: no bubble.
  EXPECT_TRUE(shows("pet-mem0-card"));
  EXPECT_FALSE(shows("pet-mem0-card-bubble"));
}

TEST_F(PetsTest, PictureLoadsOncePerKeyAndShowsWhenReady) {
  make();
  auto pet = pet_record("happy");
  const std::string idle = "https://tavrofanu.com.br/pets/sprite/idle.webp";
  const std::string blink = "https://tavrofanu.com.br/pets/sprite/blink.webp";
  pet["art"] = {{"idle", idle}, {"blink", blink}};
  pet["genome"] = {{"eye", "sleepy"}};
  home({{"pet", pet}});
  d->update([](Store& s) { s.prefs.reduce_motion = true; });
  open_page();
  auto& cache = *d->shell_state().root.avatar_cache.cache;
  const store::PetGenome g = d->store().pet_homes.at(me).pet->genome;
  const std::string k_idle = picture_key(idle, g), k_blink = picture_key(blink, g);
  // Both frames are loading: one slot each, the placeholder shows.
  EXPECT_EQ(cache.get(k_idle).has_value(), true);
  EXPECT_TRUE(shows("pet-card-placeholder"));
  const size_t slots = cache.size();
  w().draw();
  w().draw();
  EXPECT_EQ(cache.size(), slots);
  // Ready pictures: the mood frame shows, with the sleepy eye's half-closed lids over it.
  auto pic = std::make_shared<gui::ImageData>();
  cache.insert(k_idle, images::Ready{8, 8, pic});
  cache.insert(k_blink, images::Ready{8, 8, pic});
  d->update_shell([](Shell&, gui::Context<Shell>& cx) { cx.notify(); });
  EXPECT_TRUE(shows("pet-card-mood"));
  EXPECT_TRUE(shows("pet-card-lids"));
  EXPECT_FALSE(shows("pet-card-placeholder"));
}

// The demo session's own home, loaded over loopback from the fake backend playing that session:
// the sprite it names is served there, passes the pet picture rule and reaches the card.
TEST_F(PetsTest, TheDemoSessionsSpritesAreServedByTheFakeBackend) {
  make();
  auto backend = std::move(*fake::FakeBackend::start());
  ASSERT_TRUE(fake::apply_script(*backend, demo::session()));
  const auto fs_dir = std::filesystem::temp_directory_path() / ("zuna-pets-" + std::to_string(::getpid()));
  d->shell_state().root.avatar_cache.cache =
      std::make_shared<images::Cache>(d->store().runtime(), system_clock(), fs_dir, backend->http_url());
  open_page();
  // The session's own home (its answer to "pet:get") names its own root, which the demo reads
  // as a refused port.
  std::string text = json::serialize(demo::session().at("state").at("pets").at("u-demo"));
  const std::string demo_root = "http://127.0.0.1:9";
  for (size_t at = text.find(demo_root); at != std::string::npos; at = text.find(demo_root, at))
    text.replace(at, demo_root.size(), backend->http_url());
  auto own = json::parse(text).as_object();
  own["owner"] = me;
  frame(own);
  for (test_support::HangGuard guard; !shows("pet-card-mood") && guard;) {
    std::this_thread::sleep_for(10ms);
    d->pump();
  }
  EXPECT_TRUE(shows("pet-card-mood"));
  EXPECT_FALSE(shows("pet-card-placeholder"));
  std::set<std::string> fetched;
  for (const auto& r : backend->requests()) fetched.insert(r.target);
  EXPECT_TRUE(fetched.contains("/pets/sprite/happy.png")) << "the frame of the mood \"happy\"";
  std::filesystem::remove_all(fs_dir);
}

// A frame the backend fails to serve leaves the placeholder; the cache's pause over, the next
// render asks once more and the frame shows. One request per key while it loads or is ready.
TEST_F(PetsTest, AFailedFrameIsAskedAgainAfterTheCachesPause) {
  make();
  auto backend = std::move(*fake::FakeBackend::start());
  QImage frame_png(16, 16, QImage::Format_ARGB32);
  frame_png.fill(QColor(217, 154, 78, 200));
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  frame_png.save(&buf, "PNG");
  fake::HttpReply broken;
  broken.status = 503;
  broken.body = "busy";
  broken.content_type = "text/plain";
  fake::HttpReply ok;
  ok.body = bytes.toStdString();
  ok.content_type = "image/png";
  backend->route("GET", "/pets/sprite/idle.png", {broken, ok});
  const auto clock = std::make_shared<FakeClock>();
  const auto fs_dir = std::filesystem::temp_directory_path() / ("zuna-pets-retry-" + std::to_string(::getpid()));
  std::filesystem::remove_all(fs_dir);
  d->shell_state().root.avatar_cache.cache =
      std::make_shared<images::Cache>(d->store().runtime(), clock, fs_dir, backend->http_url());
  auto pet = pet_record("feliz");
  pet["art"] = {{"idle", backend->http_url() + "/pets/sprite/idle.png"}};
  home({{"pet", pet}});
  d->update([](Store& s) { s.prefs.reduce_motion = true; });
  open_page();
  auto idle_requests = [&] {
    size_t n = 0;
    for (const auto& r : backend->requests()) n += r.target == "/pets/sprite/idle.png";
    return n;
  };
  auto& cache = *d->shell_state().root.avatar_cache.cache;
  const std::string key = picture_key(backend->http_url() + "/pets/sprite/idle.png", d->store().pet_homes.at(me).pet->genome);
  auto failed = [&] {
    const auto e = cache.get(key);
    return e && std::holds_alternative<images::Failed>(*e);
  };
  for (test_support::HangGuard guard; !failed() && guard;) {
    std::this_thread::sleep_for(10ms);
    d->pump();
  }
  ASSERT_TRUE(failed());
  w().draw();
  EXPECT_EQ(idle_requests(), 1u);
  EXPECT_TRUE(shows("pet-card-placeholder")) << "the failure keeps the placeholder";
  clock->advance(16s);
  d->update_shell([](Shell&, gui::Context<Shell>& cx) { cx.notify(); });
  for (test_support::HangGuard guard; !shows("pet-card-mood") && guard;) {
    std::this_thread::sleep_for(10ms);
    d->pump();
  }
  EXPECT_TRUE(shows("pet-card-mood"));
  w().draw();
  w().draw();
  EXPECT_EQ(idle_requests(), 2u) << "asked once more, then kept";
  std::filesystem::remove_all(fs_dir);
}

TEST(PetCardRules, MoodFramesAndEyes) {
  const std::pair<std::string, std::string> frames[] = {{"sad", "sad"},         {"happy", "happy"},
                                                        {"sick", "sick"},       {"vacation", "sleeping"},
                                                        {"hibernating", "sleeping"}, {"normal", "idle"},
                                                        {"odd", "idle"}};
  for (const auto& [mood, frame] : frames) EXPECT_EQ(mood_frame(mood), frame) << mood;
  EXPECT_EQ(eye_softness("soft"), 0.22f);
  EXPECT_EQ(eye_softness("sleepy"), 0.42f);
  EXPECT_EQ(eye_softness("round"), 0.f);
  EXPECT_TRUE(resting_mood("vacation"));
  EXPECT_FALSE(resting_mood("happy"));
}

// --- clock and ticker ---

TEST(PetClock, FirstSampleBlinksHopsAndBubbles) {
  Clock c;
  const gui::Instant t0{};
  auto at = [&](double s) { return t0 + std::chrono::duration_cast<gui::Duration>(std::chrono::duration<double>(s)); };
  Sample s0 = c.sample(false, t0);
  EXPECT_EQ(s0.t, 0.f);
  EXPECT_EQ(s0.hop, 0.f);
  EXPECT_EQ(s0.pop, 0.f);
  EXPECT_FALSE(s0.blinking);
  EXPECT_EQ(c.random, 2654435769u);  // nothing drawn

  // Exactly at next_blink: scheduled.
  Sample s1 = c.sample(false, at(1.5));
  EXPECT_TRUE(s1.blinking);
  EXPECT_GE(c.next_blink, 3.5f);

  // A blink scheduled at 10.0 blinks at 10.1 and not at 10.2 (unless a double blink).
  c.next_blink = 10.f;
  c.blinks.clear();
  c.sample(false, at(10.0));
  EXPECT_TRUE(c.sample(false, at(10.1)).blinking);
  EXPECT_FALSE(c.sample(false, at(10.2)).blinking);
}

TEST(PetClock, RestingNeverHopsWhileBubblesGoOn) {
  Clock c;
  const gui::Instant t0{};
  c.sample(true, t0);
  float hop = 0;
  for (int i = 1; i <= 400; ++i) hop = std::max(hop, c.sample(true, t0 + i * 66ms).hop);
  EXPECT_EQ(hop, 0.f);
  EXPECT_EQ(c.next_hop, 4.f);
  EXPECT_GT(c.last_pop, 0.f);
  EXPECT_GT(c.next_blink, 1.5f);
}

TEST(PetClock, DrawOrderFollowsTheSteps) {
  // At t = 5 a blink, a hop and a pop are all due: three or four draws in that order.
  Clock a, b;
  const gui::Instant t0{};
  a.sample(false, t0);
  a.sample(false, t0 + 5s);
  b.sample(false, t0);
  Clock ref = b;
  const bool twice = ref.draw() < 0.3f;
  const float next_blink = 5.f + 2.f + 4.f * ref.draw();
  const float hop = 5.f + 5.f + 6.f * ref.draw();
  const float pop = 5.f + 7.f + 5.f * ref.draw();
  EXPECT_FLOAT_EQ(a.next_blink, next_blink);
  EXPECT_FLOAT_EQ(a.next_hop, hop);
  EXPECT_FLOAT_EQ(a.next_pop, pop);
  EXPECT_EQ(a.random, ref.random);
  EXPECT_EQ(a.blinks.size(), twice ? 2u : 1u);
  // Hop lasts 0.55 s and peaks in its middle.
  EXPECT_NEAR(a.sample(false, t0 + 5s + 275ms).hop, 1.f, 1e-3);
}

TEST_F(PetsTest, TickerRedrawsOnlyWhileAPetModalIsOpen) {
  make(false, false);
  home({{"rescue", true}});
  d->update([](Store& s) { s.window_seen = true; });
  d->advance(200ms);
  ASSERT_TRUE(d->shell_state().modal);  // the prompt opened the egg view
  EXPECT_TRUE(clock().running());
  // Redraws every 66 ms: a frame is due after each tick.
  w().draw();
  d->app.advance_clock(66ms);
  d->pump();
  EXPECT_TRUE(w().draw_if_needed());
  // Closing stops it within a tick; reopening within that tick keeps the time line.
  d->update_shell([](Shell& s, gui::Context<Shell>& cx) { s.close_modal(cx); });
  const auto start = clock().start;
  d->app.advance_clock(20ms);
  open_egg();
  EXPECT_TRUE(clock().running());
  EXPECT_EQ(clock().start, start);
  d->update_shell([](Shell& s, gui::Context<Shell>& cx) { s.close_modal(cx); });
  d->advance(70ms);
  EXPECT_FALSE(clock().running());
  // A fresh opening restarts the time line.
  open_egg();
  EXPECT_TRUE(clock().running());
  EXPECT_NE(clock().start, start);
  EXPECT_EQ(clock().next_pop >= 1.5f, true);
}

// The pictures drawn for the sprite `pic` in the window's last frame.
std::vector<gui::Bounds> drawn(gui::TestWindow& tw, const gui::ImageData& pic) {
  std::vector<gui::Bounds> out;
  for (const auto& prim : tw.window().scene().primitives())
    if (const auto* i = std::get_if<gui::ImagePrim>(&prim); i && i->image.get() == &pic.image) out.push_back(i->bounds);
  return out;
}

// On the pets page a tick repaints only the moving card; the page renders again when one of
// its timed lines changes, and motion turned off stops the repaints.
TEST_F(PetsTest, OnThePetsPageTicksRepaintTheCardAlone) {
  make();
  auto pet = pet_record("happy");
  const std::string idle = "https://tavrofanu.com.br/pets/sprite/idle.webp";
  pet["art"] = {{"idle", idle}};
  home({{"pet", pet}});
  auto pic = ready_frame(idle, 400, 400);
  d->update([](Store& s) { s.window_seen = true; });
  open_page();
  ASSERT_TRUE(clock().card_paints);
  auto& win = w().window();
  auto tick = [&] {
    d->app.advance_clock(kTick);
    d->pump();
    w().draw_if_needed();
  };
  tick();
  const uint64_t renders = win.frame_count(), paints = win.paint_frame_count();
  std::vector<gui::Bounds> seen;
  for (int i = 0; i < 12; ++i) {
    tick();
    auto at = drawn(w(), *pic);
    ASSERT_EQ(at.size(), 1u);
    seen.push_back(at[0]);
  }
  EXPECT_LT(win.frame_count() - renders, 3u) << "ticks render the shell";
  EXPECT_GE(win.paint_frame_count() - paints, 11u);
  EXPECT_NE(seen.front().size.height, seen.back().size.height) << "the card breathes between renders";
  for (const auto& b : seen) {
    EXPECT_FLOAT_EQ(b.origin.x, std::round(b.origin.x)) << "the picture sits on whole pixels";
    EXPECT_FLOAT_EQ(b.origin.y, std::round(b.origin.y));
  }
  // The error line goes after 6 s although only the card moves meanwhile.
  frame({{"t", "pet:error"}, {"code", "full"}});
  tick();
  EXPECT_TRUE(w().bounds("pet-error"));
  for (int i = 0; i < 92; ++i) tick();
  EXPECT_FALSE(w().bounds("pet-error"));
  // Motion off: a still card, no more repaints.
  d->update([](Store& s) { s.prefs.reduce_motion = true; });
  tick();
  tick();
  const uint64_t still = win.paint_frame_count();
  for (int i = 0; i < 5; ++i) tick();
  EXPECT_EQ(win.paint_frame_count(), still);
  EXPECT_FALSE(clock().card_paints);
}

// The self-painted card and the laid-out one put the picture in the same place for a sample:
// scaled down to fit the frame box (204 px at rest), never enlarged.
TEST_F(PetsTest, TheRepaintingCardMatchesTheLaidOutOne) {
  struct Case {
    int w, h;
    bool fits;  // drawn at its own size
  } cases[] = {{320, 240, false}, {60, 40, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    reset_clock();
    make();
    auto pet = pet_record("normal");
    const std::string idle = "https://tavrofanu.com.br/pets/sprite/idle.webp";
    pet["art"] = {{"idle", idle}};
    pet["genome"] = {{"size", 1.2}};
    home({{"pet", pet}});
    auto pic = ready_frame(idle, c.w, c.h);
    open_page();
    // Hold the clock mid-hop and mid-breath, then draw the card both ways at that instant.
    clock().last_hop = 0.f;
    clock().next_hop = 100.f;
    clock().start = d->app.now() - 200ms;
    clock().card_paints = false;
    w().draw();
    const auto laid = drawn(w(), *pic);
    clock().card_paints = true;
    w().draw();
    const auto painted = drawn(w(), *pic);
    ASSERT_EQ(laid.size(), 1u);
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_NEAR(painted[0].origin.x, laid[0].origin.x, 0.51);
    EXPECT_NEAR(painted[0].origin.y, laid[0].origin.y, 0.51);
    EXPECT_NEAR(painted[0].size.width, laid[0].size.width, 0.51);
    EXPECT_NEAR(painted[0].size.height, laid[0].size.height, 0.51);
    if (c.fits) {
      EXPECT_FLOAT_EQ(laid[0].size.width, float(c.w));
      EXPECT_FLOAT_EQ(laid[0].size.height, float(c.h));
    } else {
      EXPECT_LT(laid[0].size.width, float(c.w));
      EXPECT_NEAR(laid[0].size.width / laid[0].size.height, float(c.w) / float(c.h), 0.01);
    }
  }
}

// The egg's rock and the reveal move in a view of their own: each tick renders that band alone,
// never the modal around it, the band moves from tick to tick, and the frame is a fresh
// render's of that instant.
TEST_F(PetsTest, TheEggViewMovesInItsOwnBandAndTheModalIsKept) {
  struct Case {
    const char* name;
    std::function<void(PetsTest&)> start;
    std::string moving;  // an element whose box moves
  } cases[] = {
      {"the rocking egg", [](PetsTest& t) { t.home({{"rescue", true}}); }, "pet-egg-rock"},
      {"the reveal",
       [](PetsTest& t) {
         t.home({{"rescue", true}});
         t.home({{"pet", pet_record()}, {"hatched", true}});
       },
       "pet-card-frame"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset_clock();
    make();
    d->update([](Store& s) { s.window_seen = true; });
    c.start(*this);
    open_egg();
    auto& win = w().window();
    const auto& modal = d->shell_state().regions->overlays->modal;
    const uint64_t modal_before = modal.peek().renders, band_before = motion_renders("egg-band");
    std::set<std::pair<float, float>> places;
    for (int i = 0; i < 12; ++i) {
      d->app.advance_clock(kTick);
      d->pump();
      EXPECT_TRUE(win.draw_if_needed()) << "tick " << i;
      const gui::Bounds b = w().bounds_of(c.moving);
      places.insert({b.origin.x, b.size.height});
    }
    EXPECT_EQ(modal.peek().renders, modal_before) << "a tick renders the modal";
    EXPECT_GE(motion_renders("egg-band") - band_before, 12u);
    EXPECT_GE(places.size(), 3u) << "the band stands still";
    const auto stale = test::stale_pixels(win, std::nullopt, true);
    EXPECT_LE(stale.level, 2) << stale.say();
  }
}

TEST_F(PetsTest, TickerAsksForNoRedrawUnderReducedMotionOrBeforeTheWindowWasSeen) {
  struct Case {
    bool seen, reduce;
  } cases[] = {{false, false}, {true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.seen) + std::to_string(c.reduce));
    reset_clock();
    make();
    d->update([&](Store& s) {
      s.window_seen = c.seen;
      s.prefs.reduce_motion = c.reduce;
    });
    open_egg();
    w().draw();
    d->app.advance_clock(66ms);
    d->pump();
    EXPECT_TRUE(clock().running());
    EXPECT_FALSE(w().draw_if_needed());
  }
}

}  // namespace
}  // namespace zuna::pets
