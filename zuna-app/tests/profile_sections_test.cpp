// The profile modal's showcase sections over the demo store: the featured site and the sites
// grid, the user card's highlights, the pet and its bubble, the projects row and the highlight
// cards with their actions.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "zuna-core/src/store/sfx_requests.hpp"
#include "zuna-app/src/social/highlight_cards.hpp"
#include "zuna-app/src/social/profile_view.hpp"
#include "zuna-app/src/social/sections.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::social {
namespace {

// Puts hand-made records into a demo store, draws the profile modal over them and reads back which
// element ids and texts appear. A typical test calls make() for a fresh demo, then open() for the
// modal, and edits the store after that, so its data replaces what the opening brought in. shows()
// and click() redraw first, so a check sees the latest edit. Two tests call the selection and
// action functions directly and need no demo. Sounds asked for by the app land in a list on the
// fixture, which open() empties.
records::Creation creation(std::string tipo, std::string id, std::string url, std::string title = "") {
  records::Creation c;
  c.tipo = std::move(tipo);
  c.id = std::move(id);
  c.url = std::move(url);
  c.titulo = std::move(title);
  return c;
}

struct ProfileSections : ::testing::Test {
  std::unique_ptr<demo::Demo> d;
  std::vector<uint8_t> sounds;
  void SetUp() override {
    install_profile_modal();
    // The hook captures this fixture, so it has to be removed in TearDown before the fixture goes
    // away.
    store::sfx_requests() = [this](uint8_t k) { sounds.push_back(k); };
  }
  void TearDown() override {
    // Cleared before the last frame below, so nothing drawn there can write to the list through
    // the captured pointer.
    store::sfx_requests() = {};
    // Null in tests that never call make().
    if (d) {
      d->window->draw();
      d->advance(std::chrono::milliseconds(100));
    }
    d.reset();
  }
  void make(bool english = false) {
    // The old demo is destroyed before the next is built; assigning straight from make_unique
    // would have both alive for a moment.
    d.reset();
    d = std::make_unique<demo::Demo>(demo::Options{.english = english, .signed_in = false, .size = {1400, 3000}});
  }
  std::string me() { return d->store().me->id; }
  void open(std::string user) {
    d->update_shell([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::Profile{std::move(user)}, d->window->window(), cx); });
    d->advance(std::chrono::milliseconds(400));
    // Drops the sounds of the opening, so the first entry afterwards belongs to what the test does
    // next.
    sounds.clear();
  }
  // The ranking record of `user`, set after the opening's own requests have been answered.
  void set_record(const std::string& user, std::vector<records::Creation> list, bool privado = false) {
    // The whole slot is replaced and marked Loaded, so nothing of an earlier record or load state
    // for this user remains.
    d->update([&](Store& s) {
      ranking::ProfileSlot slot;
      slot.state.load = ranking::Load::Loaded;
      slot.state.data = ranking::Profile{.sub = user, .privado = privado, .criacoes = std::move(list)};
      s.ranking_state.profiles[user] = slot;
    });
  }
  // An empty optional erases the entry, which is a different state from a stored card with nothing
  // in it.
  void set_card(const std::string& user, std::optional<store::ProfileCard> card) {
    d->update([&](Store& s) {
      if (card) s.profile_cards[user] = *card;
      else s.profile_cards.erase(user);
    });
  }
  // An element counts as shown when the frame just drawn gave it bounds. Without the draw, the
  // answer would describe the layout before the last store edit.
  bool shows(const std::string& id) {
    d->window->draw();
    return d->window->bounds(id).has_value();
  }
  // Draws first so the click lands on the current layout, then pumps to run the work it queued,
  // then draws again so the result can be read.
  void click(const std::string& id) {
    d->window->draw();
    d->window->click(id);
    d->pump();
    d->window->draw();
  }
};

// Ids and titles count from 0 and the links are all https, so none is dropped as insecure and Site
// 0 becomes the featured one.
std::vector<records::Creation> sites(int n) {
  std::vector<records::Creation> out;
  for (int i = 0; i < n; ++i)
    out.push_back(creation("site", "s" + std::to_string(i), "https://s" + std::to_string(i) + ".example",
                           "Site " + std::to_string(i)));
  return out;
}

TEST_F(ProfileSections, FourteenSitesGiveTheFeaturedCardAndTwelveTiles) {
  make();
  open("u-001");
  // Site 0 goes to the featured card and leaves 13. The grid stops at twelve tiles, pj-0 to pj-11,
  // holding Site 1 to Site 12, so Site 13 is cut.
  set_record("u-001", sites(14));
  EXPECT_TRUE(shows("p-featured"));
  EXPECT_TRUE(d->shows_text("Em destaque · Site 0"));
  EXPECT_TRUE(d->shows_text("Abrir"));
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(shows("pj-" + std::to_string(i))) << i;
  EXPECT_FALSE(shows("pj-12"));
  EXPECT_TRUE(d->shows_text("Site 1"));
  EXPECT_FALSE(d->shows_text("Site 13"));
}

TEST_F(ProfileSections, WhichCreationsTheGridTakes) {
  ranking::Profile p;
  p.criacoes = {creation("app", "a", "https://a.example"), creation("site", "b", "http://b.example"),
                creation("site", "f", "https://f.example"), creation("app", "c", "https://c.example/x"),
                creation("app", "f", "https://dup.example")};
  // Creation b is the first site in the list, but its link is plain http, so the choice falls to
  // f.
  ASSERT_TRUE(featured_creation(p));
  EXPECT_EQ(featured_creation(p)->id, "f");
  // Insecure links and every creation sharing the featured id are left out.
  std::vector<std::string> ids;
  for (const auto* c : site_items(p)) ids.push_back(c->id);
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "c"}));
  // Only apps: no featured site, every secure app.
  p.criacoes = {creation("app", "a", "https://a.example"), creation("app", "b", "ftp://b"),
                creation("app", "c", "https://c.example")};
  EXPECT_FALSE(featured_creation(p));
  // The two are a and c; the ftp link is dropped just like a plain http one.
  EXPECT_EQ(site_items(p).size(), 2u);
  // The host is what stands between the scheme and the first slash. Text without a scheme gives an
  // empty string instead of being taken for a host.
  EXPECT_EQ(card_host("https://x.example/a/b"), "x.example");
  EXPECT_EQ(card_host("https://x.example"), "x.example");
  EXPECT_EQ(card_host("x.example"), "");
}

TEST_F(ProfileSections, OnlyAppsAreLabelledAndNotFeatured) {
  make(true);
  open("u-001");
  set_record("u-001", {creation("app", "a", "https://a.example", "Alpha"), creation("app", "b", "https://b.example")});
  EXPECT_FALSE(shows("p-featured"));
  EXPECT_TRUE(shows("pj-0"));
  EXPECT_TRUE(shows("pj-1"));
  EXPECT_TRUE(d->shows_text("APP"));
  EXPECT_FALSE(d->shows_text("SITE"));
  EXPECT_TRUE(d->shows_text("b.example"));  // no title: the host
}

TEST_F(ProfileSections, APrivateRecordHidesFromOthersButNotFromItsOwner) {
  make();
  const std::vector<records::Creation> list = sites(3);
  open("u-001");
  set_record("u-001", list, true);
  // The user is put among the known users and removed from presence, so the highlights must be
  // found without a live presence entry.
  d->update([](Store& s) {
    records::LiveUser u;
    u.id = "u-001";
    u.name = "Bia";
    u.highlights = {{"site", "Blog", "https://blog.example/x"}};
    s.frames.known_users["u-001"] = u;
    s.frames.presence.erase("u-001");
  });
  EXPECT_FALSE(shows("p-featured"));
  EXPECT_FALSE(shows("p-sites"));
  EXPECT_FALSE(shows("p-gh-card"));
  EXPECT_TRUE(shows("hl-0"));  // the card highlights take their place
  // The same private list on the viewer's own profile: the grid is drawn, but without a featured
  // card.
  open(me());
  set_record(me(), list, true);
  EXPECT_FALSE(shows("p-featured"));
  EXPECT_TRUE(shows("pj-0"));
  EXPECT_TRUE(shows("pj-1"));
  EXPECT_TRUE(shows("p-gh-connect"));
}

TEST_F(ProfileSections, OwnProfileWithoutSitesShowsTheHint) {
  make(true);
  open(me());
  // The record is not empty, but its one site has an insecure link, so nothing qualifies for the
  // grid and the hint appears.
  set_record(me(), {creation("site", "x", "http://plain.example")});
  EXPECT_TRUE(shows("p-sites-hint"));
  EXPECT_TRUE(d->shows_text("Publish a site on Tavro and it shows up here, with a preview."));
  open("u-001");
  set_record("u-001", {creation("site", "x", "http://plain.example")});
  // The hint speaks to the owner, so the same record on another user's profile gives none.
  EXPECT_FALSE(shows("p-sites-hint"));
}

TEST_F(ProfileSections, CardHighlightsKeepTheirListPositions) {
  make(true);
  open("u-001");
  set_record("u-001", {});
  set_card("u-001", std::nullopt);  // keep the column short enough to show the section
  d->update([](Store& s) {
    records::LiveUser u;
    u.id = "u-001";
    u.name = "Bia";
    // The number in an hl- id is the position in this full list, counted before insecure links are
    // dropped: Plain is 0 and gets no card, Tool stays 1 and Home stays 2.
    u.highlights = {{"app", "Plain", "http://plain.example"}, {"app", "Tool", "https://tool.example/app"},
                    {"site", "Home", "https://home.example"}};
    s.frames.presence["u-001"] = u;
  });
  EXPECT_TRUE(shows("p-highlights"));
  EXPECT_FALSE(shows("hl-0"));
  EXPECT_TRUE(shows("hl-1"));
  EXPECT_TRUE(shows("hl-2"));
  EXPECT_TRUE(d->shows_text("tool.example"));
  d->update([](Store& s) { s.frames.presence["u-001"].highlights = {{"app", "Plain", "http://plain.example"}}; });
  EXPECT_TRUE(shows("p-highlights"));  // the label stays over no card
  EXPECT_FALSE(shows("hl-0"));
  // A record with public creations takes the place of the card highlights.
  set_record("u-001", sites(1));
  EXPECT_FALSE(shows("p-highlights"));
}

store::PetHome pet_home(bool self) {
  store::PetHome h;
  h.owner = "u-001";
  h.self = self;
  return h;
}

// Carries both names; the Portuguese demo below is expected to show Capivara.
store::Pet live_pet() {
  store::Pet p;
  p.id = "p1";
  p.species.name_pt = "Capivara";
  p.species.name_en = "Capybara";
  p.level = 4;
  p.mood = "happy";
  p.art["idle"] = "https://pets.example/idle.webp";
  return p;
}

TEST_F(ProfileSections, PetSectionCases) {
  // Each edit starts from a fresh empty home belonging to another user, so a case sets just the
  // fields it is about.
  struct Case {
    const char* name;
    std::function<void(store::PetHome&)> edit;
    std::vector<std::string> shown;
    std::vector<std::string> absent;
    std::vector<std::string> texts;
  } cases[] = {
      {"hidden with a badge",
       [](store::PetHome& h) {
         // Hidden wins over both the badge and the live pet, either of which could otherwise give
         // the section something to show.
         h.hidden = true;
         h.badge = true;
         h.pet = live_pet();
       },
       {},
       {"p-pet", "pet-bubble"},
       {}},
      {"live pet with memorials",
       [](store::PetHome& h) {
         h.badge = true;
         h.pet = live_pet();
         // Two default entries are enough, since the text checked is their count.
         h.memorials.resize(2);
       },
       {"p-pet", "pet-open", "pet-bubble"},
       {"pet-rescue-open"},
       {"Capivara", "Nível 4", "Memorial · 2", "Visitar"}},
      {"another user's egg",
       [](store::PetHome& h) {
         // The viewer does not own this home, so the egg is kept from them. The section still
         // appears, with a memorial count of 0, unlike the untouched home in the last case.
         h.egg_hatch_at = 1'800'000'000'000;
         h.egg_ready = true;
       },
       {"pet-memorial", "pet-open"},
       {"pet-egg", "pet-bubble"},
       {"Memorial · 0", "Visitar"}},
      {"nothing to show", [](store::PetHome&) {}, {}, {"p-pet"}, {}},
  };
  make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The home is stored before open(), and assigned whole, so one demo can serve all the cases
    // without fields leaking from one to the next.
    d->update([&](Store& s) {
      store::PetHome h = pet_home(false);
      c.edit(h);
      s.pet_homes["u-001"] = h;
    });
    open("u-001");
    for (const auto& id : c.shown) EXPECT_TRUE(shows(id)) << id;
    for (const auto& id : c.absent) EXPECT_FALSE(shows(id)) << id;
    for (const auto& t : c.texts) EXPECT_TRUE(d->shows_text(t)) << t;
  }
  // The live pet's button opens the pet home of that user.
  d->update([&](Store& s) {
    // The last case left an empty home behind, so a live pet is put back; the profile modal is
    // still open from the loop.
    store::PetHome h = pet_home(false);
    h.pet = live_pet();
    s.pet_homes["u-001"] = h;
  });
  click("pet-open");
  ASSERT_TRUE(d->shell_state().modal);
  EXPECT_EQ(d->shell_state().modal->as<Modal::Pets>()->user, "u-001");
}

TEST_F(ProfileSections, OwnEggReadyAndToRescueShowsTheRescue) {
  make(true);
  const std::string id = me();
  d->update([&](Store& s) {
    store::PetHome h = pet_home(true);
    // pet_home() fills in u-001 as owner, which has to match the viewer here.
    h.owner = id;
    // Both flags are set at once to show that the rescue takes precedence over a ready egg.
    h.egg_ready = true;
    h.rescue = true;
    s.pet_homes[id] = h;
  });
  open(id);
  EXPECT_TRUE(d->shows_text("An egg showed up for you"));
  EXPECT_TRUE(d->shows_text("Rescue"));
  click("pet-rescue-open");
  ASSERT_TRUE(d->shell_state().modal);
  EXPECT_EQ(d->shell_state().modal->kind(), ModalKind::pet_rescue);
}

store::ProjectSummary project(std::string id) {
  store::ProjectSummary p;
  p.id = id;
  p.name = "Projeto " + id;
  p.visibility = "public";
  p.role = "owner";
  return p;
}

TEST_F(ProfileSections, ProjectsRow) {
  make();
  open("u-001");
  d->update([](Store& s) {
    // Another user's projects are stored under "owner:" plus the id. The row shows the first four
    // of the five, and the button below opens the full list with this same key as its scope.
    auto& list = s.project_lists["owner:u-001"];
    list.clear();
    for (const char* id : {"a", "b", "c", "d", "e"}) list.push_back(project(id));
  });
  for (const char* id : {"a", "b", "c", "d"}) EXPECT_TRUE(shows(std::string("pj-card-") + id)) << id;
  EXPECT_FALSE(shows("pj-card-e"));
  click("pf-pj-all");
  ASSERT_TRUE(d->shell_state().modal);
  EXPECT_EQ(d->shell_state().modal->as<Modal::Projects>()->scope, "owner:u-001");
  // Someone with no list: no row; the own profile with none: the hint.
  open("u-002");
  d->update([](Store& s) { s.project_lists.erase("owner:u-002"); });
  EXPECT_FALSE(shows("p-projects"));
  open(me());
  // The viewer's own projects are under "mine", not under an "owner:" key, so this is the entry to
  // erase.
  d->update([](Store& s) { s.project_lists.erase("mine"); });
  set_card(me(), std::nullopt);
  EXPECT_TRUE(shows("p-projects"));
  EXPECT_TRUE(d->shows_text("Novo projeto"));
  EXPECT_TRUE(d->shows_text("Comece um projeto para trabalhar com amigos ou mostrar o que você fez."));
}

store::ProfileCard card_with(std::optional<store::HighlightCard> h, bool self = false) {
  store::ProfileCard c;
  c.id = "u-001";
  c.self = self;
  c.highlight = std::move(h);
  return c;
}

store::HighlightCard highlight(std::string kind, std::string id, std::optional<std::string> url, std::string cta) {
  store::HighlightCard h;
  h.kind = std::move(kind);
  h.id = std::move(id);
  h.url = std::move(url);
  h.cta = std::move(cta);
  h.title = "Coisa boa";
  return h;
}

TEST_F(ProfileSections, HighlightActionRules) {
  // An empty label means the card offers no action.
  struct Case {
    const char* name;
    store::HighlightCard h;
    bool self;
    std::optional<std::string> label;
  };
  store::HighlightCard joined = highlight("community", "c1", std::nullopt, "subscribe");
  // Membership decides before anything else: this card is the viewer's own and asks for
  // "subscribe", yet it gives the open label.
  joined.community.id = "c1";
  joined.community.joined = true;
  store::HighlightCard not_joined = highlight("community", "c1", std::nullopt, "join");
  not_joined.community.id = "c1";
  const Case cases[] = {
      {"own community not joined", not_joined, true, std::nullopt},
      {"other's community", not_joined, false, "Participar"},
      {"joined whatever the cta", joined, true, "Abrir"},
      {"project without id", highlight("project", "", std::nullopt, "buy"), false, std::nullopt},
      {"project", highlight("project", "p1", std::nullopt, "buy"), false, "Comprar"},
      {"link without url", highlight("link", "", std::nullopt, "learn"), false, std::nullopt},
      {"link", highlight("link", "", "https://x.example", "subscribe"), false, "Assinar"},
      {"other kind", highlight("poll", "x", "https://x.example", "learn"), false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With false as the last argument the labels come out in Portuguese. A project needs an id and
    // a link needs a url; without them the cta text alone yields no label.
    EXPECT_EQ(highlight_action(c.h, c.self, false), c.label);
  }
  // A highlight without a cover falls back to a stock one, while a named cover is returned
  // unchanged.
  EXPECT_EQ(highlight_cover_ref(highlight("link", "", std::nullopt, "learn")), "cover-02");
  store::HighlightCard stock = highlight("link", "", "https://x", "learn");
  stock.cover = "moon";
  EXPECT_EQ(highlight_cover_ref(stock), "moon");
}

TEST_F(ProfileSections, HighlightCardsBlockAndActions) {
  make(true);
  open("u-001");
  // No card, a hidden card, or one with nothing to show: no block.
  set_card("u-001", std::nullopt);
  EXPECT_FALSE(shows("p-cards"));
  // The highlight itself is complete, so it is the hidden flag alone that removes the block.
  store::ProfileCard hidden = card_with(highlight("link", "", "https://x.example", "learn"));
  hidden.hidden = true;
  set_card("u-001", hidden);
  EXPECT_FALSE(shows("p-cards"));
  set_card("u-001", card_with(std::nullopt));
  EXPECT_FALSE(shows("p-cards"));

  // A missing highlight: the notice, no action.
  store::HighlightCard missing = highlight("poll", "x", std::nullopt, "learn");
  missing.missing = true;
  set_card("u-001", card_with(missing));
  EXPECT_TRUE(shows("hl-notice"));
  EXPECT_TRUE(d->shows_text("This highlight is not showing to others right now."));
  EXPECT_FALSE(shows("hl-cta"));

  // Another user's community highlight: join with sound 3, the modal slot emptied.
  store::HighlightCard com = highlight("community", "c-new", std::nullopt, "join");
  com.community.id = "c-new";
  // One member, to check the singular form of the text.
  com.community.members = 1;
  store::ProfileCard card = card_with(com);
  // Seven communities against a limit of six: k0 to k5 are drawn and k6 is cut. k0 is hidden but
  // still takes a place, because this card is not marked as the viewer's own.
  for (int i = 0; i < 7; ++i) {
    store::CommunityCard c;
    c.id = "k" + std::to_string(i);
    c.name = "Comm " + std::to_string(i);
    c.hidden = i == 0;
    card.communities.push_back(c);
  }
  card.earned = {"nope"};
  set_card("u-001", card);
  EXPECT_TRUE(d->shows_text("1 member"));
  EXPECT_TRUE(d->shows_text("Join"));
  EXPECT_TRUE(shows("p-badges"));
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(shows("pc-k" + std::to_string(i))) << i;  // hidden ones too
  EXPECT_FALSE(shows("pc-k6"));
  // Counted before the click, so requests already sent by the demo do not matter and exactly one
  // more is expected.
  const size_t joins = d->sent_of("community:join");
  click("hl-cta");
  EXPECT_FALSE(d->shell_state().modal);
  // Stops the test here if no sound came, since front() on an empty vector is undefined.
  ASSERT_FALSE(sounds.empty());
  EXPECT_EQ(sounds.front(), 3);
  EXPECT_EQ(d->sent_of("community:join"), joins + 1);
}

TEST_F(ProfileSections, OwnCardHidesCommunitiesWhenOff) {
  make();
  open("u-001");
  // Marked as the viewer's own card and without a highlight, so the communities are what keeps the
  // block up. Here a hidden community is left out, the opposite of the rule for another user's
  // card.
  store::ProfileCard card = card_with(std::nullopt, true);
  for (int i = 0; i < 3; ++i) {
    store::CommunityCard c;
    c.id = "k" + std::to_string(i);
    c.hidden = i == 1;
    card.communities.push_back(c);
  }
  set_card("u-001", card);
  EXPECT_TRUE(shows("pc-k0"));
  EXPECT_FALSE(shows("pc-k1"));
  // With the communities switched off nothing is left to show, so the whole block goes, not just
  // the community tiles.
  card.communities_off = true;
  set_card("u-001", card);
  EXPECT_FALSE(shows("p-cards"));
}

TEST_F(ProfileSections, AProjectHighlightOpensTheProject) {
  make();
  open("u-001");
  // The highlight's id travels through the click into the modal that replaces the profile,
  // whatever the cta wording is.
  set_card("u-001", card_with(highlight("project", "p-9", std::nullopt, "learn")));
  click("hl-cta");
  ASSERT_TRUE(d->shell_state().modal);
  EXPECT_EQ(d->shell_state().modal->as<Modal::Project>()->project, "p-9");
}

}  // namespace
}  // namespace zuna::social
