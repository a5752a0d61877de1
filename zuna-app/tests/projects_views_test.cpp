// The projects views over the demo store: the list of each scope with its form and trending
// rows, the page's tabs by role and its input fills, the members panel, the editor with its
// publishing section and delete flow, the overview and the workspace, offline included.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <fmt/format.h>

#include <algorithm>
#include <fstream>

#include "zuna-core/src/store/sfx_requests.hpp"
#include "zuna-app/src/modals/layer.hpp"
#include "zuna-app/src/projetos/upload.hpp"
#include "zuna-app/src/projetos/views.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/tests/portal_chooser.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::projetos {
namespace {

namespace fs = std::filesystem;

const std::string kMap = "0000000000000000";      // owner, public, 8 images, community, files, call
const std::string kSeeds = "0000000000000001";    // owner, private, not allowed wider
const std::string kWaves = "0000000000000002";    // editor
const std::string kZine = "0000000000000003";     // viewer
const std::string kGarden = "0000000000000004";   // visitor, 11 members, community not joined

// Runs the views against a demo store and window. d is null until a test calls make(), so the
// helpers below need that call first. A test then opens a modal, clicks elements by id, and checks
// what is drawn, the frames sent, the sounds asked for and the store.
struct ProjectsViews : ::testing::Test {
  std::unique_ptr<demo::Demo> d;
  // Sound codes in the order they were asked for. open() clears them, so a test sees just those of
  // its own clicks.
  std::vector<uint8_t> sounds;
  int picks = 0;
  // Left unset, the chooser takes the request and does not call back, like a dialog that stays
  // open. A result with an empty list stands for a dialog that was closed.
  std::optional<gui::FileChooserResult> answer;
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    install_project_modals();
    // This hook and the chooser below capture the fixture and outlive a single test, so TearDown
    // has to replace both before the fixture goes away.
    store::sfx_requests() = [this](uint8_t k) { sounds.push_back(k); };
    upload_chooser() = [this](const gui::FileChooserOptions&, gui::FileChooserCallback done) {
      ++picks;
      if (answer) done(*answer);
    };
  }
  void TearDown() override {
    store::sfx_requests() = {};
    upload_chooser() = images::default_chooser();
    d.reset();
  }
  // Frame types the session leaves unanswered in the demos `make` starts.
  std::vector<std::string> unanswered;
  demo::Demo& make(bool english = false, bool signed_in = true) {
    // The old demo is destroyed before the new one is built. The assignment alone would build the
    // second while the first still lives.
    d.reset();
    d = std::make_unique<demo::Demo>(demo::Options{.english = english, .unanswered = unanswered, .size = {860, 1600}});
    if (signed_in) sign_in(false);
    return *d;
  }
  // Writes the account straight into the store without any frame. Age, the minor flag and the mode
  // change together so that the record stays consistent, and a later call replaces the account
  // that make() set.
  void sign_in(bool minor) {
    d->update([minor](Store& s) {
      s.account.session_state = account::SessionState::signed_in;
      records::Account a;
      a.id = "acc-demo";
      a.age = minor ? "minor" : "adult";
      a.minor = minor;
      a.mode = minor ? "protegido" : "completo";
      s.account.account = a;
    });
  }
  Shell& sh() { return d->shell_state(); }
  gui::TestWindow& w() { return *d->window; }
  bool shows(const std::string& id) {
    // Drawing first makes the bounds reflect changes made to the store or the shell since the last
    // frame.
    w().draw();
    return w().bounds(id).has_value();
  }
  // Scrolls the page body until `id` sits inside it.
  void reveal(const std::string& id) {
    w().draw();
    auto b = w().bounds(id);
    auto body = w().bounds("pj-body");
    // An id that is not drawn, or a modal without a page body, is left alone; click() reports a
    // missing id itself.
    if (!b || !body) return;
    const float cy = b->origin.y + b->size.height / 2;
    // No scroll when the middle of the element is at least 10 px inside the body. With a body from
    // y 100 to 500, a middle between 110 and 490 is left where it is.
    if (cy > body->origin.y + 10 && cy < body->origin.y + body->size.height - 10) return;
    // At the body's left padding: an input under the pointer would take the wheel itself.
    const gui::Point p{body->origin.x + 10, body->origin.y + 40};
    w().window().dispatch_mouse_move({p, std::nullopt, {}});
    // The scroll is the distance between the two middles: an element centred at 900 in a body
    // centred at 300 gives 600.
    w().window().dispatch_scroll_wheel({p, {0, cy - (body->origin.y + body->size.height / 2)}, true, {}});
    w().draw();
  }
  // A missing id is a fatal failure, but that returns from this helper alone and the test goes on.
  // The pump and the draw afterwards let the next line read the sent frames and the new picture.
  void click(const std::string& id) {
    reveal(id);
    ASSERT_TRUE(w().bounds(id).has_value()) << id;
    w().click(id);
    d->pump();
    w().draw();
  }
  // The clock moves on before the sounds are cleared, so sounds asked for while the modal opens
  // are dropped as well.
  void open(Modal m) {
    d->update_shell([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(std::move(m), w().window(), cx); });
    d->advance(std::chrono::milliseconds(600));
    sounds.clear();
  }
  void open_page(const std::string& id, uint8_t tab = 0) {
    open(Modal::Project{id});
    // The tab is set in the form instead of being clicked. That records no sound and can also
    // force a tab the role does not offer. Tab 0 leaves the choice to the opening.
    if (tab) {
      d->update_shell([tab](Shell& s, gui::Context<Shell>& cx) {
        s.project_form.page_tab = tab;
        cx.notify();
      });
      w().draw();
    }
  }
  // The frames of type `t` sent so far, parsed.
  std::vector<boost::json::value> sent(std::string_view t) {
    std::vector<boost::json::value> out;
    for (const auto& s : d->sent()) {
      auto v = boost::json::parse(s);
      // Each sent frame must be an object with a "t"; one without it throws here and fails the
      // test.
      if (v.as_object().at("t").as_string() == t) out.push_back(std::move(v));
    }
    return out;
  }
  // An empty string when nothing of that type was sent, so a comparison fails with a readable
  // message. Parsing and serializing keep the key order, which means the exact strings in the
  // tests also check the order of the keys.
  std::string last(std::string_view t) {
    auto all = sent(t);
    return all.empty() ? std::string() : boost::json::serialize(all.back());
  }
  void go_offline() {
    d->update([](Store& s) { s.gateway_state = GatewayState::connecting; });
  }
  // The whole queue is searched, so a notice from an earlier step that is still queued counts too.
  bool offline_notice() {
    for (const auto& n : d->store().notices.queue())
      if (n.title == "Sem conexão" || n.title == "Offline") return true;
    return false;
  }
  void set_input(const Input& in, std::string text) {
    // Replaces the whole text through the input's own update. For the page this counts as an edit,
    // as the notes test relies on.
    d->update_shell([&](Shell&, gui::Context<Shell>& cx) {
      in.update(cx.app(), [&](gui::TextInput& t, gui::Context<gui::TextInput>& tc) { t.set_text(text, tc); });
    });
    w().draw();
  }
  std::string text_of(const Input& in) { return in.read(d->app).text(); }
  void update_project(const std::string& id, const std::function<void(boost::json::object&)>& edit) {
    // Re-send the demo's record with a change, as the server's update frame would.
    for (const auto& rule : demo::session().at("on").as_array()) {
      // The demo's project records are looked up in its answers to hello. An id that is not among
      // them changes nothing and gives no error.
      if (rule.at("on").as_string() != "hello") continue;
      for (const auto& f : rule.at("send").as_array()) {
        const auto* pr = f.as_object().if_contains("project");
        if (!pr || pr->at("id").as_string() != id) continue;
        // The edit works on a copy, so changes do not add up: each call starts again from the
        // demo's original record.
        boost::json::object frame = f.as_object();
        edit(frame["project"].as_object());
        d->update([&](Store& s) { s.handle_frame(frame); });
      }
    }
    w().draw();
  }
};

// ---- ProjectsList ----

TEST_F(ProjectsViews, ProjectsListScopes) {
  // The create area belongs to the user's own scopes, here "mine", the own owner id and the empty
  // scope. Another owner's list and a community scope without a joined community do not get it.
  struct Case {
    std::string scope;
    bool create;
    const char* title;
  } cases[] = {
      {"mine", true, "Projetos"},
      {"owner:u-demo", true, "Projetos: "},
      {"owner:u-001", false, "Projetos: "},
      {"community:", false, "Projetos de "},
      {"", true, "Projetos"},
  };
  make();
  // The demo's first community is one the user has joined, which is what brings the create area
  // back further down.
  const std::string joined = d->store().communities.front().id;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scope);
    open(Modal::Projects{c.scope});
    EXPECT_EQ(shows("pj-new"), c.create);
    EXPECT_TRUE(d->shows_text(c.title));
  }
  open(Modal::Projects{"community:" + joined});
  EXPECT_TRUE(shows("pj-new"));
  // A visitor with an identity only never gets the create area.
  d->update([](Store& s) { s.account.session_state = account::SessionState::identity_only; });
  open(Modal::Projects{"mine"});
  EXPECT_FALSE(shows("pj-new"));
}

TEST_F(ProjectsViews, ProjectsListCardsBadgesAndEmptyTexts) {
  make();
  open(Modal::Projects{"mine"});
  EXPECT_TRUE(shows("pj-card-" + kMap));
  EXPECT_TRUE(d->shows_text("Público"));
  EXPECT_TRUE(d->shows_text("Privado"));
  EXPECT_TRUE(d->shows_text("em Devs do Nordeste"));  // a linked community, not the owner
  const std::string joined = d->store().communities.front().id;
  open(Modal::Projects{"community:" + joined});
  EXPECT_TRUE(shows("pj-card-" + kGarden));
  EXPECT_FALSE(d->shows_text("Privado"));  // no badges outside own and owner lists
  // The empty entry makes the list known before the modal opens. It is set again after the
  // opening, so that anything the opening loaded cannot hide the empty text.
  d->update([](Store& s) { s.project_lists["owner:u-009"] = {}; });
  open(Modal::Projects{"owner:u-009"});
  d->update([](Store& s) { s.project_lists["owner:u-009"] = {}; });
  EXPECT_TRUE(d->shows_text("Nenhum projeto público ainda."));
}

TEST_F(ProjectsViews, ProjectsListTrendingShowsFiveRowsAndNoneWhenEmpty) {
  make();
  const std::string joined = d->store().communities.front().id;
  open(Modal::Projects{"community:" + joined});
  // Eight stored rows make the limit of five visible: the ids ending in 00 to 04 are drawn, 05 to
  // 07 are not.
  ASSERT_EQ(d->store().project_rankings.at(joined).size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(shows("pj-rk-00000000000002" + fmt::format("{:02}", i)), i < 5) << i;
  EXPECT_TRUE(d->shows_text("1 pessoa"));
  click("pj-rk-0000000000000200");
  ASSERT_TRUE(sh().modal);
  // A click on a row replaces the list with that project's page.
  EXPECT_EQ(sh().modal->as<Modal::Project>()->project, "0000000000000200");
  d->update([&](Store& s) { s.project_rankings[joined].clear(); });
  open(Modal::Projects{"community:" + joined});
  // Cleared a second time for the same reason as the empty list above: the opening may have filled
  // the ranking again.
  d->update([&](Store& s) { s.project_rankings[joined].clear(); });
  EXPECT_FALSE(shows("pj-trending"));
}

TEST_F(ProjectsViews, ProjectsListCreatesWithTheChosenVisibilityAndCommunity) {
  make();
  const std::string joined = d->store().communities.front().id;
  open(Modal::Projects{"community:" + joined});
  click("pj-new");
  // open() cleared the list, so this one sound comes from the click on the create button.
  EXPECT_EQ(sounds, std::vector<uint8_t>{3});
  ASSERT_TRUE(shows("pj-new-vis-2"));
  set_input(sh().project_form.quick_name_input, "   ");
  click("pj-new-go");
  EXPECT_EQ(d->sent_of("project:create"), 0u);  // a name of spaces only
  set_input(sh().project_form.quick_name_input, "  Rádio  ");
  set_input(sh().project_form.quick_sentence_input, " No ar ");
  // The choices are numbered from private at 0, so 1 is sent as "unlisted".
  click("pj-new-vis-1");
  click("pj-new-go");
  const std::string m = last("project:create");
  // Name and sentence arrive trimmed. The frame is checked in two pieces around the cover, because
  // just the prefix of the chosen cover is fixed.
  EXPECT_NE(m.find(R"("project":{"name":"Rádio","description":"No ar","cover":"cover-)"), std::string::npos) << m;
  // A project made from a community's list is linked to that community at once, with its cta
  // switched on.
  EXPECT_NE(m.find(R"(,"visibility":"unlisted","community":")" + joined + R"(","cta":true}})"), std::string::npos) << m;
  EXPECT_TRUE(shows("pj-new-form"));  // sending keeps the form
  click("pj-new-no");
  EXPECT_TRUE(shows("pj-new"));
}

TEST_F(ProjectsViews, ProjectsListMinorSeesPrivateOnly) {
  make();
  // Replaces the adult account that make() signed in.
  sign_in(true);
  open(Modal::Projects{"mine"});
  click("pj-new");
  EXPECT_TRUE(shows("pj-new-vis-0"));
  EXPECT_FALSE(shows("pj-new-vis-1"));
  EXPECT_TRUE(d->shows_text("Por enquanto, seus projetos ficam privados."));
  sh().project_form.visibility = "public";  // left by an earlier adult account
  set_input(sh().project_form.quick_name_input, "Zine");
  click("pj-new-go");
  // The value sent follows the account and not the form: the leftover "public" is still in the
  // form when the button is clicked.
  EXPECT_NE(last("project:create").find(R"("visibility":"private")"), std::string::npos);
}

TEST_F(ProjectsViews, ProjectsListOpensACreatedProjectOnEdit) {
  make();
  open(Modal::Projects{"mine"});
  d->update([](Store& s) {
    s.handle_frame(boost::json::parse(R"({"t":"project","created":true,"project":{"id":"p-new","name":"Novo","role":"owner"}})"));
  });
  // The frame marks the project as created in the store. A draw and a pump let the list act on
  // that mark, and the second draw shows the page it opened.
  w().draw();
  d->pump();
  w().draw();
  ASSERT_TRUE(sh().modal);
  ASSERT_TRUE(sh().modal->as<Modal::Project>());
  EXPECT_EQ(sh().modal->as<Modal::Project>()->project, "p-new");
  EXPECT_EQ(sh().project_form.page_tab, 3);
  // The mark has to be used up, or a later draw would open the page again.
  EXPECT_FALSE(d->store().created_project);
  EXPECT_TRUE(shows("pj-editor"));
}

// ---- ProjectPage ----

TEST_F(ProjectsViews, ProjectPageTabsByRole) {
  // A visitor gets two tabs, a viewer three, an editor and the owner four. The loop asks for one
  // index more than the largest count, so an extra tab would be noticed.
  struct Case {
    std::string id;
    size_t tabs;
  } cases[] = {{kGarden, 2}, {kMap, 4}, {kWaves, 4}, {kZine, 3}};
  make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    open_page(c.id);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(shows("pj-tabs-" + std::to_string(i)), i < c.tabs) << i;
  }
  // Tab 3 does not exist for a visitor. The page falls back to the overview when it draws, but the
  // stored number stays 3 and is not corrected.
  open_page(kGarden, 3);
  EXPECT_TRUE(shows("pj-overview"));
  EXPECT_EQ(sh().project_form.page_tab, 3);
  click("pj-tabs-1");
  EXPECT_TRUE(shows("pj-members"));
  EXPECT_EQ(sounds, std::vector<uint8_t>{3});
}

TEST_F(ProjectsViews, ProjectPageWaitingMissingAndReopened) {
  make();
  // Two different states: this project is known to be missing and gets the text for that, while
  // the next one has no answer yet and keeps the loading text. Both can be closed.
  open_page("pj-gone");
  EXPECT_TRUE(d->shows_text("Este projeto não está disponível."));
  EXPECT_TRUE(shows("pj-close"));
  open_page("pj-unknown");
  EXPECT_TRUE(d->shows_text("Carregando"));
  click("pj-close");
  EXPECT_FALSE(sh().modal);
}

TEST_F(ProjectsViews, ProjectPageLoadsTheEditInputsOncePerOpening) {
  make();
  open_page(kMap);
  click("pj-tabs-3");
  // A reference into the shell's form. It is read again after the page is reopened, so it follows
  // the inputs' current text.
  const ProjectForm& f = sh().project_form;
  EXPECT_EQ(text_of(f.name_input), "Mapa das feiras livres");
  EXPECT_EQ(text_of(f.tools_input), "Rust, MapLibre, SQLite, Figma");
  EXPECT_EQ(text_of(f.links_input),
            "Site https://feiras.example\nCódigo https://github.com/luana/feiras\nhttps://www.docs.example/feiras/guia?v=2#inicio");
  EXPECT_EQ(text_of(f.sentence_input), "Onde e quando tem feira no Recife.");
  // The inputs are filled per opening and not per tab switch, so the typed name survives the
  // switches below. Opening the page again loads the stored name and drops the unsaved one.
  set_input(f.name_input, "Mapa novo");
  click("pj-tabs-0");
  click("pj-tabs-3");
  EXPECT_EQ(text_of(f.name_input), "Mapa novo");
  open_page(kMap, 3);
  EXPECT_EQ(text_of(f.name_input), "Mapa das feiras livres");
}

// Both updates carry a later notesAt than the text on screen, so the time alone does not decide.
// What differs is whether the input was changed since it was loaded: unchanged text is replaced,
// typed text is kept.
TEST_F(ProjectsViews, ProjectPageKeepsTypedNotesOverANewerServerTime) {
  make();
  open_page(kMap);
  const Input& notes = sh().project_form.notes_input;
  EXPECT_EQ(text_of(notes), "Falta revisar as feiras de Olinda.\nConferir horários de domingo.");
  // Untouched: a newer time brings the server's text.
  update_project(kMap, [](boost::json::object& p) {
    p["space"].as_object()["notes"] = "Versão 2";
    p["space"].as_object()["notesAt"] = 1'766'100'100'000;
  });
  EXPECT_EQ(text_of(notes), "Versão 2");
  // Being edited: the typed text stays.
  set_input(notes, "Minhas notas");
  update_project(kMap, [](boost::json::object& p) {
    p["space"].as_object()["notes"] = "Versão 3";
    p["space"].as_object()["notesAt"] = 1'766'100'200'000;
  });
  EXPECT_EQ(text_of(notes), "Minhas notas");
}

// ---- ProjectMembersPanel ----

TEST_F(ProjectsViews, ProjectMembersPanelOwnerManagesAndAddsFriends) {
  make();
  d->update([](Store& s) {
    // One friend for each rule of the add list: u-001 is already a member, u-006 is accepted and
    // not a member, u-007 is still a request.
    s.frames.friends = {{"u-001", "accepted", std::nullopt}, {"u-006", "accepted", std::nullopt},
                        {"u-007", "incoming", std::nullopt}};
  });
  open_page(kMap, 2);
  // The owner's own row shows the role as text, without role buttons, and the owner cannot leave
  // the project.
  EXPECT_FALSE(shows("pj-role-u-demo"));
  EXPECT_TRUE(d->shows_text("Dono"));
  EXPECT_FALSE(shows("pj-leave"));
  click("pj-role-u-004-0");  // a viewer made editor
  EXPECT_EQ(last("project:member"), R"({"t":"project:member","id":")" + kMap + R"(","user":"u-004","role":"editor"})");
  click("pj-m-rm-u-004");
  // Removing a member uses the same frame as a role change, with an empty role.
  EXPECT_EQ(last("project:member"), R"({"t":"project:member","id":")" + kMap + R"(","user":"u-004","role":""})");
  EXPECT_FALSE(shows("pj-add-u-001"));  // already a member
  EXPECT_FALSE(shows("pj-add-u-007"));  // not a friend yet
  EXPECT_TRUE(shows("pj-add-u-006"));
  click("pj-add-u-006");
  // A friend is added as a viewer and can be raised with the role buttons afterwards.
  EXPECT_EQ(last("project:member"), R"({"t":"project:member","id":")" + kMap + R"(","user":"u-006","role":"viewer"})");
  EXPECT_TRUE(sounds.empty());
}

TEST_F(ProjectsViews, ProjectMembersPanelLeaveClosesAndOfflineChangesNothing) {
  make();
  open_page(kWaves, 2);
  EXPECT_FALSE(shows("pj-add-u-006"));
  go_offline();
  // Offline, the panel must stay open with a notice. Closing it would look as if the user had
  // left.
  click("pj-leave");
  EXPECT_TRUE(sh().modal);
  EXPECT_TRUE(offline_notice());
  d->update([](Store& s) { s.gateway_state = GatewayState::ready; });
  click("pj-leave");
  EXPECT_FALSE(sh().modal);
  EXPECT_EQ(last("project:leave"), R"({"t":"project:leave","id":")" + kWaves + R"("})");
}

// ---- ProjectEditor ----

TEST_F(ProjectsViews, ProjectEditorSavesTheSixFieldsAndMarksIt) {
  make();
  open_page(kWaves, 3);
  const ProjectForm& f = sh().project_form;
  set_input(f.name_input, "  Ondas  ");
  set_input(f.tools_input, "Python, , Telegram ,");
  // The first line loses its trailing dash and the words after the address, the second has no
  // address and is dropped, the third keeps an empty label.
  set_input(f.links_input, "Repo - https://git.example/ondas e mais\nsem link\nhttps://o.example");
  click("pj-save");
  // The patch carries all six fields, including the description that was not touched here and the
  // empty how and video. A save replaces the whole set and does not send a difference.
  EXPECT_EQ(last("project:update"),
            R"({"t":"project:update","id":")" + kWaves +
                R"(","patch":{"name":"Ondas","description":"Aviso de ondas boas no Telegram.","how":"","video":"",)"
                R"("tools":["Python","Telegram"],"links":[{"label":"Repo","url":"https://git.example/ondas"},)"
                R"({"label":"","url":"https://o.example"}]}})");
  EXPECT_EQ(sounds, std::vector<uint8_t>{18});
  EXPECT_TRUE(shows("pj-saved"));
  // The mark is shown for 1600 ms, so 1700 ms is past its end.
  d->advance(std::chrono::milliseconds(1700));
  EXPECT_FALSE(shows("pj-saved"));
  EXPECT_FALSE(shows("pj-publish"));  // an editor gets no publishing settings
  go_offline();
  // Counted before the click, since the save above already sent one frame.
  const size_t before = d->sent_of("project:update");
  click("pj-save");
  EXPECT_EQ(d->sent_of("project:update"), before);
  EXPECT_FALSE(shows("pj-saved"));
  EXPECT_TRUE(offline_notice());
}

TEST_F(ProjectsViews, ProjectEditorCoverImagesAndUploadDimming) {
  make();
  open_page(kMap, 3);
  click("pj-cv-cover-07");
  // Picking a cover is sent at once with the cover as its single key, without the save button and
  // without the text fields.
  EXPECT_EQ(last("project:update"), R"({"t":"project:update","id":")" + kMap + R"(","patch":{"cover":"cover-07"}})");
  EXPECT_EQ(sounds, std::vector<uint8_t>{3});
  EXPECT_FALSE(shows("pj-img-up"));  // 8 images
  click("pj-img-rm-3");
  // Removing one image sends the full list of those that remain. With index 3 gone, the image
  // numbered 0xA004 moves from place 4 to place 3.
  const auto patch = sent("project:update").back().at("patch").at("images").as_array();
  ASSERT_EQ(patch.size(), 7u);
  EXPECT_EQ(patch[3].as_string(), "file:" + fmt::format("{:032x}", 0xA004));
  // With one image left, removing it must send an empty list; leaving the key out would not clear
  // anything.
  update_project(kMap, [](boost::json::object& p) { p["images"].as_array().resize(1); });
  click("pj-img-rm-0");
  EXPECT_EQ(last("project:update"), R"({"t":"project:update","id":")" + kMap + R"(","patch":{"images":[]}})");
  ASSERT_TRUE(shows("pj-img-up"));
  // A file upload of this project dims both picture buttons, labels unchanged.
  d->update([&](Store& s) { s.uploads.pending_project_upload = store::ProjectUpload{kMap, "file"}; });
  click("pj-cv-up");
  click("pj-img-up");
  EXPECT_EQ(picks, 0);
  EXPECT_FALSE(d->shows_text("Enviando"));
  // The button's label changes when the pending upload is a picture, while an upload of kind
  // "file" just blocks the button.
  d->update([&](Store& s) { s.uploads.pending_project_upload = store::ProjectUpload{kMap, "image"}; });
  EXPECT_TRUE(d->shows_text("Enviando"));
  d->update([&](Store& s) { s.uploads.pending_project_upload.reset(); });
  // With the pending upload gone the same click reaches the chooser. The answer is unset, so
  // nothing is uploaded.
  click("pj-cv-up");
  EXPECT_EQ(picks, 1);
}

TEST_F(ProjectsViews, ProjectEditorMadeWithChoices) {
  make();
  d->update([](Store& s) {
    s.apps.sites = std::vector<apps::Site>{{"Feiras ao vivo", "https://feiras.tavro.site"}, {"", "https://www.bare.example/x"},
                                           {"Inseguro", "http://plain.example"}};
  });
  open_page(kMap, 3);
  EXPECT_TRUE(shows("pj-mw-1"));
  EXPECT_FALSE(shows("pj-mw-2"));  // not https
  EXPECT_TRUE(d->shows_text("bare.example"));
  click("pj-mw-1");
  EXPECT_EQ(last("project:update"),
            R"({"t":"project:update","id":")" + kMap + R"(","patch":{"tavro":{"title":"","url":"https://www.bare.example/x"}}})");
  click("pj-mw-none");
  // Taking the choice away sends null, not an object with empty fields.
  EXPECT_EQ(last("project:update"), R"({"t":"project:update","id":")" + kMap + R"(","patch":{"tavro":null}})");
}

TEST_F(ProjectsViews, ProjectEditorPublishingSettings) {
  make();
  // This project may not go wider than private, so it shows one choice and the lock row. The
  // google and cta settings are hidden.
  open_page(kSeeds, 3);
  EXPECT_TRUE(shows("pj-vis-private"));
  EXPECT_FALSE(shows("pj-vis-public"));  // wanted public, but not allowed
  EXPECT_TRUE(shows("pj-lock-row"));
  EXPECT_FALSE(shows("pj-google"));
  EXPECT_FALSE(shows("pj-cta"));
  open_page(kMap, 3);
  EXPECT_TRUE(shows("pj-vis-unlisted"));
  EXPECT_TRUE(shows("pj-google"));
  // From here on each setting is sent on its own as it is clicked, with no other field in the
  // patch.
  click("pj-vis-unlisted");
  EXPECT_EQ(last("project:update"), R"({"t":"project:update","id":")" + kMap + R"(","patch":{"visibility":"unlisted"}})");
  click("pj-google");
  EXPECT_EQ(last("project:update"), R"({"t":"project:update","id":")" + kMap + R"(","patch":{"google":false}})");
  const std::string other = d->store().communities.at(1).id;
  click("pj-com-" + other);
  // Linking another community switches the cta on in the same patch. Unlinking below sends the
  // community alone.
  EXPECT_EQ(last("project:update"),
            R"({"t":"project:update","id":")" + kMap + R"(","patch":{"community":")" + other + R"(","cta":true}})");
  click("pj-com-none");
  EXPECT_EQ(last("project:update"), R"({"t":"project:update","id":")" + kMap + R"(","patch":{"community":""}})");
  click("pj-cta");
  EXPECT_EQ(last("project:update"), R"({"t":"project:update","id":")" + kMap + R"(","patch":{"cta":false}})");
  // A room's id is the community's id, a slash and the channel's name. The community is still read
  // from the store here, after the click that asked to clear it, because the store's record has
  // not changed.
  const std::string room = d->store().projects.at(kMap).community->id + "/trabalho-focado";
  click("pj-call-" + room);
  EXPECT_EQ(last("project:update"), R"({"t":"project:update","id":")" + kMap + R"(","patch":{"call":")" + room + R"("}})");
  click("pj-call-none");
  EXPECT_EQ(last("project:update"), R"({"t":"project:update","id":")" + kMap + R"(","patch":{"call":""}})");
}

TEST_F(ProjectsViews, ProjectEditorDeleteFlow) {
  make();
  open_page(kMap, 3);
  // The first click asks for confirmation and sends nothing; just pj-del-yes deletes.
  click("pj-del");
  EXPECT_TRUE(d->shows_text("Apagar de vez? Os arquivos e as notas saem junto."));
  click("pj-tabs-0");
  click("pj-tabs-3");
  EXPECT_TRUE(shows("pj-del"));  // a tab switch resets the confirmation
  click("pj-del");
  click("pj-del-no");
  EXPECT_TRUE(shows("pj-del"));
  click("pj-del");
  // The confirmation stays open when the delete is refused offline, so the same button works once
  // the connection is back.
  go_offline();
  click("pj-del-yes");
  EXPECT_TRUE(sh().modal);
  EXPECT_TRUE(offline_notice());
  d->update([](Store& s) { s.gateway_state = GatewayState::ready; });
  click("pj-del-yes");
  EXPECT_FALSE(sh().modal);
  EXPECT_EQ(last("project:delete"), R"({"t":"project:delete","id":")" + kMap + R"("})");
  EXPECT_TRUE(std::find(sounds.begin(), sounds.end(), 16) == sounds.end());  // not a close sound
}

// ---- ProjectOverview ----

TEST_F(ProjectsViews, ProjectOverviewButtonsByRoleAndVisibility) {
  // The owner cannot clap for their own project, and a private one shows neither button nor count.
  // Reporting needs an account and a project the user has no role in.
  struct Case {
    std::string id;
    bool signed_in, clap, count, report;
  } cases[] = {
      {kMap, true, false, true, false},     // owner of a public project
      {kWaves, true, true, true, false},    // editor
      {kGarden, true, true, true, true},    // visitor with an account
      {kGarden, false, true, true, false},  // visitor without
      {kSeeds, true, false, false, false},  // private
  };
  make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id + (c.signed_in ? " signed in" : ""));
    d->update([&](Store& s) {
      // Just the session state changes while the account record stays in the store, so the buttons
      // have to follow the state.
      s.account.session_state = c.signed_in ? account::SessionState::signed_in : account::SessionState::identity_only;
    });
    open_page(c.id);
    EXPECT_EQ(shows("pj-clap"), c.clap);
    EXPECT_EQ(d->shows_text("aplausos") || d->shows_text("aplauso"), c.count);
    EXPECT_EQ(shows("pj-report"), c.report);
  }
}

TEST_F(ProjectsViews, ProjectOverviewSectionsAndActions) {
  make();
  open_page(kGarden);
  EXPECT_TRUE(d->shows_text("31 aplausos"));
  // At most eight members are drawn, numbers 0 to 7, while the text below still counts all eleven.
  EXPECT_TRUE(shows("pj-ov-m-7"));
  EXPECT_FALSE(shows("pj-ov-m-8"));
  EXPECT_TRUE(d->shows_text("11 membros"));
  EXPECT_TRUE(shows("pj-video"));
  EXPECT_TRUE(shows("pj-link-0"));
  // One clap takes the count from 31 to 32 and changes the button's text.
  click("pj-clap");
  EXPECT_TRUE(d->shows_text("Aplaudido"));
  EXPECT_TRUE(d->shows_text("32 aplausos"));
  EXPECT_EQ(sounds, std::vector<uint8_t>{14});
  go_offline();
  click("pj-clap");
  EXPECT_TRUE(d->shows_text("32 aplausos"));  // nothing changes offline
  EXPECT_TRUE(offline_notice());
  d->update([](Store& s) { s.gateway_state = GatewayState::ready; });
  // Joining sends its frame and leaves the page open, unlike the report below, which closes the
  // page and puts its target in the store.
  click("pj-com-join");
  EXPECT_EQ(last("community:join"), R"({"t":"community:join","id":"c-00000000ff"})");
  EXPECT_TRUE(sh().modal);
  click("pj-report");
  EXPECT_FALSE(sh().modal);
  ASSERT_TRUE(d->store().account.report);
  EXPECT_EQ(d->store().account.report->target.kind, "project");
  EXPECT_EQ(d->store().account.report->target.label, "Horta comunitária na laje");
  // The report dialog's scrim takes the pointer: it is closed before the page is used again.
  click("rp-cancel");
  ASSERT_FALSE(d->store().account.report);
  open_page(kMap);
  const auto texts = d->texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "docs.example"), 2);  // a link without a label: its host twice
  click("pj-com-open");
  EXPECT_FALSE(sh().modal);
}

TEST_F(ProjectsViews, ProjectOverviewEnglish) {
  make(true);
  open_page(kGarden);
  EXPECT_TRUE(d->shows_text("Applaud"));
  EXPECT_TRUE(d->shows_text("Join the community"));
  EXPECT_TRUE(d->shows_text("11 members"));
}

// ---- ProjectNotesPanel ----

TEST_F(ProjectsViews, ProjectNotesPanelOwnerFilesAndSave) {
  make();
  open_page(kMap, 1);
  // The demo's files cover the edges of the size label: megabytes with one decimal, the smallest
  // label, and the last value before megabytes.
  EXPECT_TRUE(d->shows_text("2.5 MB"));
  EXPECT_TRUE(d->shows_text("1 KB"));
  EXPECT_TRUE(d->shows_text("1023 KB"));
  EXPECT_TRUE(d->shows_text("Editado por"));
  set_input(sh().project_form.notes_input, "  a\nb  ");
  click("pj-notes-save");
  // Notes are sent exactly as typed, with the outer spaces and the line break, unlike the
  // project's name.
  EXPECT_EQ(last("project:update"), R"({"t":"project:update","id":")" + kMap + R"(","patch":{"notes":"  a\nb  "}})");
  click("pj-f-open-f-1");
  click("pj-f-open-f-1");
  // Each click asks for a new address; the first answer is not kept for the second click.
  EXPECT_EQ(d->sent_of("project:file:url"), 2u);
  click("pj-f-rm-f-2");
  EXPECT_EQ(last("project:file:remove"), R"({"t":"project:file:remove","id":")" + kMap + R"(","file":"f-2"})");
  // On this tab an upload of kind "file" does change the label, and the button no longer opens the
  // chooser.
  d->update([&](Store& s) { s.uploads.pending_project_upload = store::ProjectUpload{kMap, "file"}; });
  EXPECT_TRUE(d->shows_text("Enviando"));
  click("pj-file-up");
  EXPECT_EQ(picks, 0);
  click("pj-call");
  EXPECT_FALSE(sh().modal);
  const std::string community = d->store().projects.at(kMap).community->id;
  // The call button closes the page and moves the user to the voice room, whose id has the same
  // community and slash form as in the editor.
  EXPECT_EQ(d->store().place, (Place{place::Channel{community, community + "/sala-de-estar"}}));
}

TEST_F(ProjectsViews, ProjectNotesPanelViewerAndVisitor) {
  make();
  open_page(kZine, 1);
  // A viewer can open files and read the notes, but gets no button that saves, uploads or removes.
  EXPECT_FALSE(shows("pj-notes-save"));
  EXPECT_FALSE(shows("pj-file-up"));
  EXPECT_FALSE(shows("pj-f-rm-f-1"));
  EXPECT_TRUE(shows("pj-f-open-f-1"));
  EXPECT_TRUE(d->shows_text("Tema do próximo número: chuva."));
  EXPECT_TRUE(d->shows_text("Ligue uma sala de voz da comunidade em Editar."));
  // A call in a community the user has not joined only asks to join it.
  update_project(kZine, [](boost::json::object& p) {
    p["space"].as_object()["call"] = boost::json::parse(R"({"channel":"c-x/sala","name":"Sala","community":"c-x","inside":false})");
  });
  // The number of voice frames is taken before the click, so the check holds whatever was sent
  // earlier.
  const size_t voice_before = d->sent_of("voice");
  click("pj-call");
  EXPECT_FALSE(sh().modal);
  EXPECT_EQ(last("community:join"), R"({"t":"community:join","id":"c-x"})");
  EXPECT_EQ(d->sent_of("voice"), voice_before);
}

// ---- upload task ----

struct ProjectUploads : ProjectsViews {
  // The uploads' slot requests stay unanswered: a pick is seen while it holds the slot.
  ProjectUploads() { unanswered = {"upload"}; }
  // The picture goes into the demo's data directory, so make() must come first. Its name must not
  // begin with "project-", or prepared() would count it.
  fs::path picture(const char* name, int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    fs::path p = d->store().data_dir / name;
    EXPECT_TRUE(img.save(QString::fromStdString(p.string()), "PNG"));
    return p;
  }
  // Runs the demo's queue and Qt's events in turn until the condition holds or the budget is
  // spent. Running out of time is not a failure here, so callers assert the condition again
  // afterwards. The last pump runs what was queued at the very end.
  void wait_for(const std::function<bool()>& done, int budget_ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < budget_ms && !done()) {
      d->pump();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    d->pump();
  }
  // Prepared files are told from the user's own by their "project-" prefix, the one thing that
  // sets them apart in the shared directory.
  std::vector<fs::path> prepared() {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(d->store().data_dir))
      if (e.path().filename().string().starts_with("project-")) out.push_back(e.path());
    return out;
  }
  void start(const std::string& slot) {
    start_image_upload(d->shell.downgrade(), kMap, slot, d->app);  // as a click does, outside any update
  }
};

TEST_F(ProjectUploads, APictureIsPreparedAsA1600By900Jpeg) {
  make();
  // The source is a square, so the size checked below shows that the result has fixed dimensions
  // whatever the shape of the picture.
  answer = gui::FileChooserResult(std::vector<std::string>{picture("square.png", 100, 100).string()});
  start("image");
  wait_for([&] { return d->store().uploads.pending_project_upload.has_value(); });
  ASSERT_TRUE(d->store().uploads.pending_project_upload);
  EXPECT_EQ(d->store().uploads.pending_project_upload->kind, "image");
  const auto files = prepared();
  ASSERT_EQ(files.size(), 1u);
  QImage out(QString::fromStdString(files[0].string()));
  EXPECT_EQ(out.width(), 1600);
  EXPECT_EQ(out.height(), 900);
  // A second pick while the first upload runs is ignored and leaves no file behind.
  answer = gui::FileChooserResult(std::vector<std::string>{picture("other.png", 300, 200).string()});
  // The other slot is used on purpose: a running image upload also holds back a cover.
  start("cover");
  wait_for([] { return false; }, 3000);  // the second job's end
  // The chooser did open for the second pick, so that pick is dropped after the choice and not
  // before it.
  EXPECT_EQ(picks, 2);
  EXPECT_EQ(prepared().size(), 1u);
  // The upload's end removes its prepared file.
  d->update([](Store& s) { s.notify_project_upload_failed("offline"); });
  EXPECT_TRUE(prepared().empty());
}

TEST_F(ProjectUploads, UnreadablePicturesGiveTheNoticeAndFilesGoUpUnchanged) {
  make();
  const fs::path text = d->store().data_dir / "notes.txt";
  // Text that cannot be read as a picture must end with the notice alone: no upload slot taken, no
  // sound and no prepared file left.
  std::ofstream(text) << "not a picture";
  answer = gui::FileChooserResult(std::vector<std::string>{text.string()});
  start("cover");
  wait_for([&] { return !d->store().notices.queue().empty(); });
  ASSERT_FALSE(d->store().notices.queue().empty());
  EXPECT_EQ(d->store().notices.queue().back().title, "Não deu para enviar");
  EXPECT_EQ(d->store().notices.queue().back().body, "Confira os campos e tente de novo.");
  EXPECT_FALSE(d->store().uploads.pending_project_upload);
  EXPECT_TRUE(sounds.empty());
  EXPECT_TRUE(prepared().empty());
  const fs::path pdf = d->store().data_dir / "plano.pdf";
  // The "file" slot does not decode its input, so a few bytes with a PDF start are enough.
  std::ofstream(pdf) << "%PDF-1.4 plan";
  answer = gui::FileChooserResult(std::vector<std::string>{pdf.string()});
  start("file");
  wait_for([&] { return d->store().uploads.pending_project_upload.has_value(); });
  ASSERT_TRUE(d->store().uploads.pending_project_upload);
  EXPECT_EQ(d->store().uploads.pending_project_upload->kind, "file");
  d->update([](Store& s) { s.notify_project_upload_failed("offline"); });
  EXPECT_TRUE(fs::exists(pdf));  // the user's own file is never removed
  // Closing the dialog does nothing.
  answer = gui::FileChooserResult(std::vector<std::string>{});
  // The notice from the unreadable picture is still queued, so the count is compared and not
  // emptiness.
  const size_t notices = d->store().notices.queue().size();
  start("image");
  d->pump();
  EXPECT_EQ(d->store().notices.queue().size(), notices);
}

// ---- the pickers through the file chooser portal ----

// The editor's and the notes panel's buttons ask the fake portal on a private bus, as they ask
// the desktop's: one file, no folders.
struct ProjectPortalPicks : ProjectUploads {
  test_support::PortalChooser chooser;
  // Puts the real chooser back over the counting one from SetUp, so picks stays 0 in these tests.
  // A failed or skipped start returns from this helper alone, which is why each test checks for
  // that right after the call.
  void make_with_portal(bool serve = true) {
    make();
    upload_chooser() = images::default_chooser();
    // start() gives the reason as text, and an empty string means success. A missing program leads
    // to a skip; any other reason fails the test.
    if (auto why = chooser.start(); !why.empty()) {
      if (why.find("not installed") != std::string::npos) ZUNA_SKIP_OR_FAIL_IN_CI(why);
      FAIL() << why;
    }
    if (serve) { ASSERT_TRUE(chooser.serve()); }
  }
  // Members of a derived class are destroyed before those of its base, so the chooser would go
  // before the demo. The demo is dropped here first; the second reset in the base finds null and
  // does nothing.
  void TearDown() override {
    d.reset();
    ProjectUploads::TearDown();
  }
  // Clicks `id` and waits until the portal has been asked once more.
  void pick_by(const std::string& id) {
    // Read before the click, because the request may reach the portal while click() is still
    // pumping.
    const int before = chooser.requests();
    click(id);
    ASSERT_TRUE(chooser.wait_for_requests(*d, before + 1)) << id << ": the portal was never asked";
  }
};

TEST_F(ProjectPortalPicks, TheCoverButtonPreparesTheChosenPictureAndShowsItUploading) {
  make_with_portal();
  if (HasFatalFailure() || IsSkipped()) return;
  open_page(kMap, 3);
  // The answer is set before the click, since the portal replies as soon as it is asked.
  chooser.answer({picture("capa.png", 100, 100)});
  pick_by("pj-cv-up");
  // An option that was not sent reads as false as well, so leaving it out passes like sending
  // false.
  EXPECT_FALSE(chooser.portal.options.value("multiple").toBool());
  EXPECT_FALSE(chooser.portal.options.value("directory").toBool());
  wait_for([&] { return d->store().uploads.pending_project_upload.has_value(); });
  ASSERT_TRUE(d->store().uploads.pending_project_upload);
  EXPECT_EQ(d->store().uploads.pending_project_upload->kind, "cover");
  const auto files = prepared();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(QImage(QString::fromStdString(files[0].string())).size(), QSize(1600, 900));
  EXPECT_TRUE(d->shows_text("Enviando"));
}

TEST_F(ProjectPortalPicks, TheNotesFileButtonSendsTheChosenFileAndAClosedDialogNothing) {
  make_with_portal();
  if (HasFatalFailure() || IsSkipped()) return;
  open_page(kMap, 1);
  // Closed without a choice: no upload, no notice.
  chooser.portal.code = 1;
  pick_by("pj-file-up");
  // Nothing is expected to happen, so there is no condition to wait for and the full 200 ms pass.
  wait_for([] { return false; }, 200);
  EXPECT_FALSE(d->store().uploads.pending_project_upload);
  EXPECT_TRUE(d->store().notices.queue().empty());
  const fs::path pdf = d->store().data_dir / "roteiro.pdf";
  std::ofstream(pdf) << "%PDF-1.4 roteiro";
  chooser.answer({pdf});
  pick_by("pj-file-up");
  wait_for([&] { return d->store().uploads.pending_project_upload.has_value(); });
  ASSERT_TRUE(d->store().uploads.pending_project_upload);
  EXPECT_EQ(d->store().uploads.pending_project_upload->kind, "file");
  EXPECT_TRUE(prepared().empty());  // sent as it is, under its own name
  EXPECT_TRUE(fs::exists(pdf));
}

TEST_F(ProjectPortalPicks, WithoutAPortalThePictureButtonGivesTheUploadNotice) {
  make_with_portal(false);
  if (HasFatalFailure() || IsSkipped()) return;
  open_page(kMap, 3);
  // A plain click instead of pick_by: without a portal no request would be counted and the wait
  // would fail.
  click("pj-cv-up");
  wait_for([&] { return !d->store().notices.queue().empty(); });
  ASSERT_FALSE(d->store().notices.queue().empty());
  // The user sees the same title as for an unreadable picture, and the upload slot stays free.
  EXPECT_EQ(d->store().notices.queue().back().title, "Não deu para enviar");
  EXPECT_FALSE(d->store().uploads.pending_project_upload);
}

}  // namespace
}  // namespace zuna::projetos
