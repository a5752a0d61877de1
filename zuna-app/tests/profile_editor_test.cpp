// The showcase editor on the settings Profile page over the demo store: what each commit sends
// (intro, links, switches, community chips online and offline), the sync from the server that
// spares a focused field, and the highlight editor's draft, save and remove.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <memory>

#include "zuna-core/src/store/sfx_requests.hpp"
#include "zuna-app/src/modals/profile_page.hpp"
#include "zuna-app/src/modals/settings.hpp"
#include "zuna-app/src/perfil/editor.hpp"
#include "zuna-app/src/perfil/showcase.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/tests/demo_view.hpp"
#include "zuna-core/src/store/perfil_cards.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::perfil {
namespace {

using namespace std::chrono_literals;

struct ProfileEditorTest : testing_support::DemoView {
  ProfileEditorTest() { scroll_body = "st-body"; }
  std::vector<uint8_t> sounds;
  void SetUp() override {
    store::sfx_requests() = [this](uint8_t k) { sounds.push_back(k); };
    own_card_asked_at().reset();
  }
  void TearDown() override {
    store::sfx_requests() = {};
    d.reset();
  }
  void start(bool english = false, bool minor = false) {
    // Tall enough for the whole settings body, so no row is culled out of the frame.
    d = std::make_unique<demo::Demo>(demo::Options{.english = english, .size = {1400, 3200}});
    set_card(base_card());
    const std::string json = std::string(R"({"id":"u-demo","state":"ok","mode":"protegido","minor":)") +
                             (minor ? "true" : "false") +
                             R"(,"age":"adult","verify":{"state":"none"},"settings":{},"locked":[],"profile":{"bio":"","banner":"cover-05"}})";
    d->update([&](Store& s) {
      s.account.session_state = account::SessionState::signed_in;
      s.account.account_value = boost::json::parse(json);
      s.account.account = records::Account::apply(s.account.account_value, std::nullopt);
    });
    d->update_shell([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::Settings{0}, w().window(), cx); });
    d->advance(1500ms);
    // After the opening's own requests have been answered.
    set_card(base_card());
    // A late answer to an earlier request for the own card would replace it: once more.
    d->advance(1500ms);
    d->update([](Store& s) { s.project_lists.erase("mine"); });  // no owned projects
    set_card(base_card());
    w().draw();
    sounds.clear();
  }
  store::ProfileCard base_card() {
    store::ProfileCard c;
    c.id = d->store().me->id;
    c.self = true;
    c.intro = "Faço mapas";
    c.links = {{"instagram", "@luana"}};
    c.google_ok = true;
    for (const char* id : {"k1", "k2"}) {
      store::CommunityCard k;
      k.id = id;
      k.name = std::string("Comunidade ") + id;
      c.communities.push_back(k);
    }
    return c;
  }
  void set_card(const store::ProfileCard& c) {
    d->update([&](Store& s) { s.profile_cards[c.id] = c; });
    w().draw();
  }
  ProfileEditorState& ed() {
    ProfileEditorState* out = nullptr;
    d->update_shell([&](Shell& s, gui::Context<Shell>& cx) { out = &editor_state(s, cx); });
    return *out;
  }
  // Scrolls the settings body down until `id` is drawn (the body culls what lies outside it).
  void click(const std::string& id) {
    for (int i = 0; i < 30 && !shows(id); ++i) {
      if (auto body = w().bounds("st-body")) w().move_to(body->center());
      w().scroll("st-body", {0, 200});
      d->pump();
    }
    DemoView::click(id);
  }
  void focus(const Input& in) { in.read(d->app).focus_handle().focus(w().window()); }
  void blur() {
    sh().focus.focus(w().window());
    d->pump();
  }
  void set_text(const Input& in, std::string text) {
    in.update(d->app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& tc) { t.set_text(std::move(text), tc); });
  }
  std::string text_of(const Input& in) { return in.read(d->app).text(); }
  const Input& link(std::string_view key) {
    for (const auto& [k, in] : ed().links)
      if (k == key) return in;
    throw std::runtime_error("no link input");
  }
  // The showcase frames sent since `from`.
  std::vector<std::string> showcase(size_t from) {
    std::vector<std::string> out;
    for (size_t i = from; i < d->sent().size(); ++i)
      if (d->sent()[i].find(R"("t":"profile:showcase")") != std::string::npos) out.push_back(d->sent()[i]);
    return out;
  }
};

// The editor's inputs belong to one app: the state goes with its shell (nothing holds it in a
// cycle), and the next app makes its own.
TEST_F(ProfileEditorTest, TheEditorGoesWithItsShellAndTheNextAppMakesItsOwn) {
  start();
  set_text(ed().intro, "rascunho");
  std::weak_ptr<ProfileEditorState> first;
  d->update_shell([&](Shell& s, gui::Context<Shell>&) { first = s.profile_editor; });
  ASSERT_FALSE(first.expired());
  d.reset();
  EXPECT_TRUE(first.expired());
  start();
  EXPECT_NE(text_of(ed().intro), "rascunho");
}

TEST_F(ProfileEditorTest, IntroCommitsOnBlurOnlyAndIgnoresOuterWhiteSpace) {
  start();
  EXPECT_TRUE(shows("vc-editor"));
  EXPECT_EQ(text_of(ed().intro), "Faço mapas");
  size_t from = d->sent().size();
  focus(ed().intro);
  set_text(ed().intro, "  Faço mapas\n");
  w().press("enter");
  d->pump();
  blur();
  EXPECT_TRUE(showcase(from).empty());
  focus(ed().intro);
  set_text(ed().intro, " Faço mapas de feiras ");
  w().press("enter");
  d->pump();
  EXPECT_TRUE(showcase(from).empty());  // Enter adds a line, it does not commit
  blur();
  EXPECT_EQ(showcase(from), std::vector<std::string>{R"({"intro":" Faço mapas de feiras ","t":"profile:showcase"})"});
}

// The settings modal is kept between the renders it causes: the "Saved" label goes at its end
// by its own notify, not with the next frame something else asks for.
TEST_F(ProfileEditorTest, TheSavedLabelGoesAtItsEndWhileTheModalIsKept) {
  start();
  d->update([](Store& s) { s.profile_saved_at = s.clock().now(); });
  EXPECT_TRUE(shows("vc-saved"));
  d->advance(modals::kSavedLabelFor - 100ms);
  EXPECT_TRUE(shows("vc-saved"));
  d->advance(200ms);
  EXPECT_FALSE(shows("vc-saved"));
}

TEST_F(ProfileEditorTest, LinksCommitTrimmedOnEnterOrBlur) {
  start();
  EXPECT_EQ(text_of(link("instagram")), "@luana");
  const size_t from = d->sent().size();
  focus(link("tiktok"));
  set_text(link("tiktok"), "   ");
  blur();
  EXPECT_TRUE(showcase(from).empty());  // blank, and nothing was stored
  focus(link("instagram"));
  set_text(link("instagram"), "");
  blur();
  focus(link("youtube"));
  set_text(link("youtube"), "  @canal ");
  w().press("enter");
  d->pump();
  EXPECT_EQ(showcase(from), (std::vector<std::string>{R"({"links":{"instagram":""},"t":"profile:showcase"})",
                                                      R"({"links":{"youtube":"@canal"},"t":"profile:showcase"})"}));
}

TEST_F(ProfileEditorTest, SwitchesSendTheOppositeOfWhatTheyShowWithSound18) {
  start();
  const size_t from = d->sent().size();
  click("vc-google");
  click("vc-google");  // the cached value has not changed yet: the same request again
  click("vc-show");
  EXPECT_EQ(showcase(from), (std::vector<std::string>{R"({"google":true,"t":"profile:showcase"})",
                                                      R"({"google":true,"t":"profile:showcase"})",
                                                      R"({"communities":{"off":true},"t":"profile:showcase"})"}));
  EXPECT_EQ(sounds, (std::vector<uint8_t>{18, 18, 18}));
}

TEST_F(ProfileEditorTest, AMinorSeesTheFriendsOnlyLineAndNoPublicPage) {
  start(true, true);
  EXPECT_TRUE(d->shows_text("For people under 18, your showcase only shows to friends."));
  EXPECT_FALSE(shows("vc-google-row"));
}

TEST_F(ProfileEditorTest, CommunityChipsFlipAtOnceButNotOffline) {
  start(true);
  const std::string me = d->store().me->id;
  size_t from = d->sent().size();
  click("vc-k2");
  click("vc-k1");
  EXPECT_EQ(showcase(from), (std::vector<std::string>{R"({"communities":{"hidden":["k2"]},"t":"profile:showcase"})",
                                                      R"({"communities":{"hidden":["k1","k2"]},"t":"profile:showcase"})"}));
  EXPECT_TRUE(d->shows_text("Hidden"));
  from = d->sent().size();
  d->update([](Store& s) { s.gateway_state = GatewayState::offline; });
  click("vc-k1");
  EXPECT_TRUE(d->store().profile_cards.at(me).communities[0].hidden);  // unchanged
  EXPECT_TRUE(showcase(from).empty());
  bool notice = false;
  for (const auto& n : d->store().notices.queue())
    notice = notice || n.body == "This needs a connection. Try again once you are back online.";
  EXPECT_TRUE(notice);
}

TEST_F(ProfileEditorTest, ServerValuesSpareTheFocusedField) {
  start();
  focus(ed().intro);
  set_text(ed().intro, "digitando");
  store::ProfileCard c = base_card();
  c.intro = "De outro aparelho";
  c.links = {{"instagram", "@nova"}};
  set_card(c);
  EXPECT_EQ(text_of(ed().intro), "digitando");
  EXPECT_EQ(text_of(link("instagram")), "@nova");
  blur();
  // Seen once, the new value is not forced in later either.
  set_card(c);
  EXPECT_EQ(text_of(ed().intro), "digitando");
}

TEST_F(ProfileEditorTest, AKindSwitchStartsAFreshDraftThatSavesWhatWasTyped) {
  start(true);
  ASSERT_TRUE(shows("hl-editor"));
  EXPECT_FALSE(shows("hl-save"));  // no kind, no saved highlight: no buttons
  click("hl-kind-1");              // community: its cta starts as "join"
  EXPECT_EQ(ed().highlight.kind, "community");
  EXPECT_EQ(ed().highlight.cta, "join");
  click("hlc-k2");
  set_text(ed().hl_text, "Vem pra roda");
  click("hl-kind-2");  // link: a new draft, the texts emptied
  EXPECT_EQ(ed().highlight, (HighlightEdit{"link", "", "learn", ""}));
  EXPECT_EQ(text_of(ed().hl_text), "");
  set_text(ed().hl_title, " Mapa ");
  set_text(ed().hl_url, "https://feiras.example");
  click("hlv-orbit");
  click("hl-cta-pick-3");  // learn, join, subscribe, buy
  sounds.clear();
  const size_t from = d->sent().size();
  click("hl-save");
  EXPECT_EQ(showcase(from), std::vector<std::string>{
                                R"({"highlight":{"kind":"link","title":" Mapa ","url":"https://feiras.example","text":"",)"
                                R"("cta":"buy","cover":"orbit"},"t":"profile:showcase"})"});
  EXPECT_EQ(sounds, std::vector<uint8_t>{3});
}

TEST_F(ProfileEditorTest, TheDraftFollowsANewSavedHighlightAndRemoveEmptiesIt) {
  start();
  store::ProfileCard c = base_card();
  store::HighlightCard saved;
  saved.kind = "community";
  saved.id = "k1";
  saved.text = "Entre";
  c.highlight = saved;
  set_card(c);
  EXPECT_EQ(ed().highlight, (HighlightEdit{"community", "k1", "learn", ""}));
  EXPECT_EQ(text_of(ed().hl_text), "Entre");
  // An edit survives redraws and an unchanged card.
  click("hlc-k2");
  set_card(c);
  EXPECT_EQ(ed().highlight.ref, "k2");
  // A different saved highlight (from another device) replaces the draft.
  c.highlight->id = "k2";
  c.highlight->cta = "join";
  set_card(c);
  EXPECT_EQ(ed().highlight, (HighlightEdit{"community", "k2", "join", ""}));
  const size_t from = d->sent().size();
  click("hl-remove");
  EXPECT_EQ(showcase(from), std::vector<std::string>{R"({"highlight":null,"t":"profile:showcase"})"});
  EXPECT_EQ(ed().highlight.kind, "");
}

TEST_F(ProfileEditorTest, AnUploadedCoverIsTakenOnceSoAStockTileAfterItStays) {
  start();
  click("hl-kind-2");
  const std::string uploaded = "file:0123456789abcdef0123456789abcdef";
  d->update([&](Store& s) { s.uploads.profile_result = uploaded; });
  w().draw();
  EXPECT_EQ(ed().highlight.cover, uploaded);
  EXPECT_TRUE(shows("hl-cover-preview"));
  click("hlv-lencois");
  w().draw();
  d->pump();
  w().draw();
  EXPECT_EQ(ed().highlight.cover, "lencois");
  EXPECT_FALSE(shows("hl-cover-preview"));
}

TEST_F(ProfileEditorTest, WhileACoverUploadRunsTheUploadButtonSaysSoAndTakesNoClick) {
  start(true);
  size_t dialogs = 0;
  const images::Chooser found = modals::profile_chooser();
  modals::profile_chooser() = [&](const gui::FileChooserOptions&, gui::FileChooserCallback done) {
    ++dialogs;
    done(gui::FileChooserResult(std::vector<std::string>{}));
  };
  click("hl-kind-2");
  click("pcu-hlcover");
  EXPECT_EQ(dialogs, 1u);  // idle: the dialog opens (and is dismissed)
  d->update([](Store& s) { s.uploads.profile_kind = "banner"; });
  w().draw();
  EXPECT_TRUE(d->shows_text("Uploading..."));
  click("pcu-hlcover");
  EXPECT_EQ(dialogs, 1u);
  modals::profile_chooser() = found;
  d->update([](Store& s) { s.uploads.profile_kind.reset(); });
  w().draw();
}

TEST(HighlightRules, OptionsCtasAndSaving) {
  HighlightEdit h;
  EXPECT_EQ(kind_options(false, h), (std::vector<std::string>{"", "community", "link"}));
  h.kind = "project";
  EXPECT_EQ(kind_options(false, h), (std::vector<std::string>{"", "community", "project", "link"}));
  EXPECT_EQ(cta_options(false, h).size(), 4u);
  EXPECT_EQ(cta_options(true, h), (std::vector<std::string>{"learn", "join"}));
  h.kind = "community";
  EXPECT_EQ(cta_options(false, h), (std::vector<std::string>{"learn", "join"}));
  EXPECT_EQ(effective_cta(h), "learn");
  EXPECT_FALSE(can_save_highlight(h, "", ""));
  h.ref = "k1";
  EXPECT_TRUE(can_save_highlight(h, "", ""));
  h = {"link", "", "", ""};
  EXPECT_FALSE(can_save_highlight(h, "   ", "https://x"));
  EXPECT_TRUE(can_save_highlight(h, " a ", "https://x"));
  EXPECT_FALSE(can_save_highlight(HighlightEdit{}, "a", "b"));
  EXPECT_EQ(boost::json::serialize(highlight_message({"project", "p1", "", "moon"}, "t", "u", "x")),
            R"({"highlight":{"kind":"project","id":"p1","text":"x","cta":"learn"}})");
  EXPECT_EQ(boost::json::serialize(highlight_message({"link", "", "buy", "moon"}, " T ", "https://x", "")),
            R"({"highlight":{"kind":"link","title":" T ","url":"https://x","text":"","cta":"buy","cover":"moon"}})");
  EXPECT_TRUE(is_uploaded_cover("file:0123456789abcdefABCDEF0123456789"));
  EXPECT_FALSE(is_uploaded_cover("file:0123456789abcdefABCDEF012345678"));
  EXPECT_FALSE(is_uploaded_cover("file:0123456789abcdefABCDEF012345678g"));
}

}  // namespace
}  // namespace zuna::perfil
