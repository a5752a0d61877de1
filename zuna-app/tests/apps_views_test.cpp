// The apps views on the demo store: the room apps panel (cards, actions, loads on render), the
// stage's state table, the directory's notices and buttons, my apps' cards, and the apps modal
// (tabs, search requests, own matches).
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "gui/src/window.hpp"
#include "zuna-app/src/apps/directory.hpp"
#include "zuna-app/src/apps/elements.hpp"
#include "zuna-app/src/apps/highlights.hpp"
#include "zuna-app/src/apps/room_views.hpp"
#include "zuna-app/src/shell/view_states.hpp"
#include "zuna-app/src/webview/slots.hpp"
#include "zuna-app/tests/apps_view_host.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-base/tests/hang_guard.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
using demo::Demo;

using namespace apps_testing;

// Builds a directory row whose visible texts derive from the id, so tests can address its widgets
// as a prefix plus that id. dir_app("b", 18) gives the name "App b", version "v-b" and an 18+
// limit; with the defaults there is no age limit and room for 8 people.
records::DirApp dir_app(std::string id, uint32_t min_age = 0, uint32_t max = 8) {
  records::DirApp a;
  a.id = id;
  a.nome = "App " + id;
  a.descricao = "Um app de " + id;
  a.autor_nome = "Bia";
  a.idade_minima = min_age;
  a.max_participantes = max;
  a.versao.id = "v-" + id;
  return a;
}

// Builds a running session with fixed ids, name and address; only the opener, the joined flag and
// the age limit vary. Tests that need another state change the returned copy before storing it.
// The address must stay on the apps' own server, or the stage stops at its origin message instead
// of the state under test.
apps::RoomAppSession session(std::string by, bool joined, uint32_t min_age = 0) {
  apps::RoomAppSession r;
  r.session.id = "sess";
  r.session.app = "quiz";
  r.session.ver = "v1";
  r.session.name = "Quiz da sala";
  r.session.by = std::move(by);
  r.session.min_age = min_age;
  r.session.url = "https://apps.tavrofanu.com.br/a/quiz/v1/index.html";
  r.joined = joined;
  return r;
}

// An empty band removes the whole account, not just its age, which stands for a user without
// account data.
void set_band(Store& s, std::optional<std::string> band) {
  if (!band) {
    s.account.account.reset();
    return;
  }
  // Create the account only when it is missing: emplace on an existing one would replace it and
  // drop its other fields.
  if (!s.account.account) s.account.account.emplace();
  s.account.account->age = *band;
}

TEST(AppsElements, SeedHueAndAgeRule) {
  EXPECT_EQ(apps::seed_hue_degrees("abc"), 11);
  EXPECT_EQ(apps::seed_hue_degrees(""), 301);
  struct Age {
    const char* band;
    uint32_t min;
    bool ok;
  };
  // Bands are compared by exact spelling, so "adult" passes 18 while "Adult" does not. The other
  // rows pin where a band stops: "unknown" passes 14 but fails 16, "c" passes 11 but fails 14, and
  // "a16" passes 16 but fails 18.
  for (const Age c : {Age{"a16", 18, false}, Age{"adult", 18, true}, Age{"unknown", 16, false}, Age{"a16", 16, true},
                      Age{"unknown", 14, true}, Age{"c", 14, false}, Age{"c", 11, true}, Age{"Adult", 18, false}})
    EXPECT_EQ(apps::age_allows(c.band, c.min), c.ok) << c.band << " " << c.min;
  // A limit of 0 reads the same as 1, since an app holds at least one person; the second argument
  // switches the text to English.
  EXPECT_EQ(apps::capacity_text(0, false), "só 1 pessoa");
  EXPECT_EQ(apps::capacity_text(1, true), "1 person only");
  EXPECT_EQ(apps::capacity_text(12, false), "até 12 pessoas");
}

// One demo runs through the whole test and a step often builds on the store left by the one
// before: the ended record is first set for c2, then moved to c1, then given another reason, and
// is still there when the session arrives. Reordering the steps changes what they prove.
TEST(AppsPanel, CardsFollowTheRoomsRecords) {
  Demo d;
  const std::string me = d.store().my_id();
  // The lambda is kept as the view's render function and runs again on later draws, so a store
  // change shows up after redraw without calling show again.
  show(d, [](Shell& s, gui::Window& w, gui::Context<Shell>& cx) { return apps::AppsPanel(s, "c1", w, cx); });
  // Nothing for the room: the body starts with the bring button.
  EXPECT_FALSE(has(d, "ap-running"));
  EXPECT_FALSE(has(d, "ap-ended"));
  EXPECT_TRUE(has(d, "ap-bring"));
  // An ended record of another room is not shown here.
  d.update([](Store& s) {
    s.apps.ended_app = apps::EndedApp{.channel = "c2", .app = "quiz", .name = "Quiz", .reason = "removed"};
  });
  redraw(d);
  EXPECT_FALSE(has(d, "ap-ended"));
  // This room's, reason "removed": the reason line and no "Open again".
  d.update([](Store& s) { s.apps.ended_app->channel = "c1"; });
  redraw(d);
  EXPECT_TRUE(has(d, "ap-ended"));
  EXPECT_TRUE(d.shows_text("O app saiu do diretório."));
  EXPECT_FALSE(has(d, "ap-again"));
  // An unknown reason: the name alone, with the button (blocked outside a voice room).
  d.update([](Store& s) { s.apps.ended_app->reason = "other"; });
  redraw(d);
  EXPECT_FALSE(has(d, "ap-reason"));
  EXPECT_TRUE(has(d, "ap-again"));
  // A session and an ended record: only the running card.
  d.update([&](Store& s) { s.apps.room_apps["c1"] = session("u-other", false); });
  redraw(d);
  EXPECT_TRUE(has(d, "ap-running"));
  EXPECT_FALSE(has(d, "ap-ended"));
  // Accepts the full line with the opener's name or just the head count.
  EXPECT_TRUE(d.shows_text("aberto por Alguém · 1 pessoa no app") || d.shows_text("1 pessoa"));

  // A case without a band means no account at all. The hidden list matters as much as the shown
  // one, because a wrong button appearing is the likelier mistake.
  struct Case {
    const char* what;
    std::string by;
    bool joined;
    uint32_t min_age;
    std::optional<std::string> band;
    std::vector<const char*> shown, hidden;
  };
  // The age limit blocks entering, not staying: an a16 guest of an 18+ app gets no join button,
  // while someone who already joined keeps expand and leave. The host is recognised by the
  // session's opener being the own id, and gets stop in place of leave.
  const Case cases[] = {
      {"guest, allowed", "u-other", false, 0, std::nullopt, {"ap-join"}, {"ap-expand", "ap-leave", "ap-stop"}},
      {"guest 18+ a16", "u-other", false, 18, "a16", {}, {"ap-join", "ap-expand"}},
      {"joined 18+ a16", "u-other", true, 18, "a16", {"ap-expand", "ap-leave"}, {"ap-join", "ap-stop"}},
      {"host", me, true, 0, std::nullopt, {"ap-expand", "ap-stop"}, {"ap-leave", "ap-join"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Session and account are both rewritten for each case, so nothing carries over from the
    // previous one.
    d.update([&](Store& s) {
      s.apps.room_apps["c1"] = session(c.by, c.joined, c.min_age);
      set_band(s, c.band);
    });
    redraw(d);
    for (const char* id : c.shown) EXPECT_TRUE(has(d, id)) << id;
    for (const char* id : c.hidden) EXPECT_FALSE(has(d, id)) << id;
  }
  // The last case was the host without an account, so the blocked guest has to be set up again
  // before its message can be checked.
  d.update([](Store& s) { set_band(s, "a16"); s.apps.room_apps["c1"] = session("u-other", false, 18); });
  redraw(d);
  EXPECT_TRUE(d.shows_text("Este app não está disponível para a sua idade."));
}

TEST(AppsPanel, ExpandTogglesAndCloseKeepsTheSet) {
  Demo d;
  d.update([](Store& s) { s.apps.room_apps["c1"] = session("u-other", true); });
  show(d, [](Shell& s, gui::Window& w, gui::Context<Shell>& cx) { return apps::AppsPanel(s, "c1", w, cx); });
  // show draws the panel directly, whatever this flag says. It is raised here so that the close
  // click further down has something to clear.
  d.update_shell([](Shell& s, gui::Context<Shell>&) { s.apps_ui.panel_open = true; });
  d.window->click("ap-expand");
  redraw(d);
  EXPECT_TRUE(d.shell_state().apps_ui.expanded.contains("c1"));
  EXPECT_TRUE(d.shows_text("Diminuir"));
  d.advance(200ms);
  d.window->click("ap-expand");
  redraw(d);
  EXPECT_FALSE(d.shell_state().apps_ui.expanded.contains("c1"));
  // Expand once more, so that closing is tested with the room in the set; after the second click
  // the set no longer holds it.
  d.window->click("ap-expand");
  redraw(d);
  d.window->click("ap-close");
  redraw(d);
  EXPECT_FALSE(d.shell_state().apps_ui.panel_open);
  EXPECT_TRUE(d.shell_state().apps_ui.expanded.contains("c1"));
}

// The state pump forgets expanded stages of rooms without an app session, also when it runs
// inside an update of the Shell itself (as the Shell's Core callbacks run it).
TEST(AppsStage, ThePumpForgetsExpandedRoomsWithoutASession) {
  Demo d;
  // One room is joined and the other is not, yet both must survive the pump: what counts is that a
  // session exists, not that the user is in it.
  d.update([](Store& s) {
    s.apps.room_apps["c1"] = session("u-other", true);
    s.apps.room_apps["c2"] = session("u-other", false);
  });
  d.update_shell([](Shell& s, gui::Context<Shell>& cx) {
    // c3 has no session and is the one entry expected to go.
    s.apps_ui.expanded = {"c1", "c2", "c3"};
    // This runs while the Shell itself is being updated, so the forgetting need not be visible
    // inside this lambda. The set is read only after the pump below.
    s.core().update(cx.app(), [](Core& k, gui::Context<Core>& kc) { write_runtime_state(k, kc); });
  });
  d.pump();
  EXPECT_EQ(d.shell_state().apps_ui.expanded, (std::set<std::string>{"c1", "c2"}));
  // Removing the session through an ordinary store update must be enough; no explicit state write
  // is made here.
  d.update([](Store& s) { s.apps.room_apps.erase("c2"); });
  d.pump();
  EXPECT_EQ(d.shell_state().apps_ui.expanded, (std::set<std::string>{"c1"}));
}

TEST(AppsPanel, LoadsOnRenderAreGuardedByFlightAndTheTenSecondRule) {
  Demo d;
  // Start with nothing marked in flight, because a leftover "dir" entry would hold back the
  // request the first render should make.
  d.update([](Store& s) { s.apps.in_flight.clear(); });
  show(d, [](Shell& s, gui::Window& w, gui::Context<Shell>& cx) { return apps::AppsPanel(s, "c1", w, cx); });
  // The first render asks for the directory (and my apps when signed in); without a backend
  // its answer may already have come back as a failure.
  EXPECT_TRUE(d.store().apps.in_flight.contains("dir") || d.store().apps.failed_at.contains("dir"));
  // Its answer (a refused port) comes back first, so it cannot stamp a failure later on.
  for (test_support::HangGuard guard; d.store().apps.in_flight.contains("dir") && guard;) {
    // The answer comes back in real time, so the loop really sleeps; d.advance only moves the
    // demo's clock. The guard ends the loop if the answer never arrives.
    std::this_thread::sleep_for(10ms);
    d.pump();
  }
  // The loop can also end through its guard. With the request still open, the checks below would
  // prove nothing.
  ASSERT_FALSE(d.store().apps.in_flight.contains("dir"));
  // A loaded directory is not asked for again; a failed one after 10 s.
  d.update([](Store& s) {
    s.apps.in_flight.clear();
    // An empty list counts as loaded; only an optional without a value means that no answer has
    // come.
    s.apps.directory = std::vector<records::DirApp>{};
    s.apps.mine = std::vector<records::MyApp>{};
  });
  redraw(d);
  EXPECT_FALSE(d.store().apps.in_flight.contains("dir"));
  // The demo has no backend: a request shows as "dir" in flight or as a fresh failure stamp.
  Instant failed{};
  // The chained assignment gives the store and the local variable the same instant, so any later
  // stamp can be told apart from this one.
  d.update([&](Store& s) { s.apps.failed_at["dir"] = failed = s.clock().now(); });
  // In flight is tested first, so at(), which throws on a missing key, is reached only when no
  // request is open. The directory still holds its empty list here, so it is the failure stamp
  // that brings on the retry.
  auto asked = [&] { return d.store().apps.in_flight.contains("dir") || d.store().apps.failed_at.at("dir") != failed; };
  // 9 s after the failure is too early; one more second makes exactly 10 s, which already counts
  // as due.
  d.advance(9s);
  redraw(d);
  EXPECT_FALSE(asked());
  d.advance(1s);
  redraw(d);
  EXPECT_TRUE(asked());
}

TEST(AppsDirectory, NoticesAndTheButtonMatrix) {
  Demo d;
  show(d, [](Shell& s, gui::Window& w, gui::Context<Shell>& cx) { return apps::AppsDirectory(s, false, w, cx); });
  d.update([](Store& s) {
    // No list and no failure reads as loading, even with the in-flight marks cleared.
    s.apps.directory.reset();
    s.apps.in_flight.clear();
  });
  redraw(d);
  EXPECT_TRUE(d.shows_text("Carregando"));
  d.update([](Store& s) {
    // The list is empty as well, so this pins that the failure notice wins over the one for an
    // empty directory.
    s.apps.directory = std::vector<records::DirApp>{};
    s.apps.failed_at["dir"] = s.clock().now();
  });
  redraw(d);
  EXPECT_TRUE(d.shows_text("Não deu certo agora. Confira a internet e tente de novo."));
  d.update([](Store& s) {
    // The same empty list with a request open: loading also comes before the empty notice. Only
    // once the mark is cleared as well does the empty notice appear.
    s.apps.failed_at.clear();
    s.apps.in_flight.insert("dir");
  });
  redraw(d);
  EXPECT_TRUE(d.shows_text("Carregando"));
  d.update([](Store& s) { s.apps.in_flight.clear(); });
  redraw(d);
  EXPECT_TRUE(d.shows_text("Nenhum app publicado no diretório ainda."));
  // A search with an empty answer quotes the answer's own query.
  d.update_shell([](Shell& s, gui::Context<Shell>&) { s.apps_ui.last_search = "forró"; });
  // The result carries the query it answers. It matches the last search set in the Shell just
  // above, so the view can take it as the answer to the current text.
  d.update([](Store& s) { s.apps.search_result = std::pair(std::string("forró"), std::vector<records::DirApp>{}); });
  redraw(d);
  EXPECT_TRUE(d.shows_text("Nada encontrado para “forró”."));
  // Leave the search again, so that the rows stored next are shown from the directory and not
  // hidden behind the empty result.
  d.update_shell([](Shell& s, gui::Context<Shell>&) { s.apps_ui.last_search.clear(); });

  // Outside a room: the hint for allowed apps, a blocked button with the age tooltip otherwise.
  d.update([](Store& s) {
    // With the a16 band, "a" is open to the user and "b" is not, so one draw shows both kinds of
    // row.
    s.apps.directory = std::vector<records::DirApp>{dir_app("a"), dir_app("b", 18)};
    set_band(s, "a16");
    s.voice_session.reset();
  });
  redraw(d);
  EXPECT_TRUE(d.shows_text("Entre numa sala para abrir"));
  EXPECT_FALSE(has(d, "ds-a"));
  EXPECT_TRUE(has(d, "ds-b"));
  EXPECT_TRUE(d.shows_text("18+"));
  EXPECT_TRUE(d.shows_text("Bia · até 8 pessoas"));

  // The grid card clips its cover to its rounded corners: the cover once covered them square.
  const auto card = d.window->bounds("dc-a");
  ASSERT_TRUE(card.has_value());
  const QImage img = d.window->image();
  // Three samples: 1 px in from the corner, which the rounding should leave uncovered, 20 px in,
  // which lies on the cover, and 3 px left of the card, which is the background.
  const QColor corner = img.pixelColor(int(card->origin.x + 1), int(card->origin.y + 1));
  const QColor cover = img.pixelColor(int(card->origin.x + 20), int(card->origin.y + 20));
  const QColor outside = img.pixelColor(int(card->origin.x - 3), int(card->origin.y + 20));
  EXPECT_NE(corner, cover);
  // The corner has to look like the background, but smoothing may tint it a little, so the channel
  // differences are summed and may reach 12. A pixel 4 steps off in red, green and blue gives 12
  // and still passes.
  EXPECT_LE(std::abs(corner.red() - outside.red()) + std::abs(corner.green() - outside.green()) +
                std::abs(corner.blue() - outside.blue()),
            12);
}

TEST(AppsStage, StateTable) {
  Demo d;
  const std::string me = d.store().my_id();
  // The program lookup is made to find nothing, so the "ready" case ends at the install message on
  // any machine, even one that has the program.
  webview::reset_host({.program = [] { return std::optional<std::filesystem::path>(); }});
  show(d, [](Shell& s, gui::Window& w, gui::Context<Shell>& cx) {
    return apps::RoomAppsStage(s, "c1", 700, 500, w, cx);
  });
  EXPECT_FALSE(has(d, "ra-host"));
  // set changes a fresh guest session; text is only the start of the expected message; retry says
  // whether the retry button must be there.
  struct Case {
    const char* what;
    std::function<void(apps::RoomAppSession&)> set;
    const char* text;
    bool retry;
  };
  auto joined = [](apps::RoomAppSession& r) { r.joined = true; };
  // The rows also fix which check comes first: the foreign address is reported although the user
  // has not joined. Failure codes choose the message, with "error" getting the general one, and
  // most failures offer a retry. "gone" does not, as the same link would fail again.
  const Case cases[] = {
      {"outside the origin", [](auto& r) { r.session.url = "https://evil.example/a/quiz/v1/"; },
       "Este app não abre por aqui. O endereço não é do servidor de apps do Tavro Fanu.", false},
      {"not joined", [](auto&) {}, "Rodando agora", false},
      {"paused", [&](auto& r) { joined(r); r.dismissed = true; },
       "O app tentou abrir outra página e foi pausado por segurança.", true},
      {"opening", [&](auto& r) { joined(r); r.page = apps::PageStatus::pending; }, "Abrindo o app…", false},
      {"gone, published", [&](auto& r) { joined(r); r.page = apps::PageStatus::failed; r.failure = "gone"; },
       "Este app não abre mais: saiu do ar ou o link venceu.", false},
      {"offline", [&](auto& r) { joined(r); r.page = apps::PageStatus::failed; r.failure = "offline"; },
       "O app não respondeu. Pode ser a sua internet ou o app fora do ar.", true},
      {"other code", [&](auto& r) { joined(r); r.page = apps::PageStatus::failed; r.failure = "error"; },
       "O servidor dos apps falhou ao abrir este app.", true},
      {"gone, own draft",
       [&](auto& r) {
         joined(r);
         r.page = apps::PageStatus::failed;
         r.failure = "gone";
         // Both fields are needed for this row: a draft opened by the user may be retried after
         // "gone", unlike the published app above, though the message is the same.
         r.session.draft = true;
         r.session.by = me;
       },
       "Este app não abre mais: saiu do ar ou o link venceu.", true},
      {"ready without the program", [&](auto& r) { joined(r); r.page = apps::PageStatus::ready; },
       "Para abrir os Tavro Apps, instale a WebKitGTK 4.1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from a new guest session keeps flags such as dismissed or a failure code from
    // leaking into the next case.
    d.update([&](Store& s) {
      auto r = session("u-other", false);
      c.set(r);
      s.apps.room_apps["c1"] = r;
    });
    redraw(d);
    ASSERT_TRUE(has(d, "ra-host"));
    bool found = false;
    // Compared by prefix because a message may go on after the part given in the table.
    for (const auto& t : d.texts()) found |= t.starts_with(c.text);
    EXPECT_TRUE(found) << c.text;
    // Compares both ways, so a retry button that should not be there fails as well.
    EXPECT_EQ(has(d, "ah-retry"), c.retry);
  }
  // The draft note only when both draft and joined; the chip whenever draft.
  d.update([](Store& s) {
    auto r = session("u-other", false);
    r.session.draft = true;
    s.apps.room_apps["c1"] = r;
  });
  redraw(d);
  EXPECT_TRUE(d.shows_text("Rascunho"));
  EXPECT_FALSE(has(d, "ra-draft"));
  d.update([](Store& s) { s.apps.room_apps["c1"].joined = true; });
  redraw(d);
  EXPECT_TRUE(has(d, "ra-draft"));
  // The host setting is global and outlives this demo; put the default back for later tests.
  webview::reset_host();
}

TEST(AppsStage, ARetryChangesTheAttemptKeyAndTheReportTargetIsSet) {
  Demo d;
  d.update([](Store& s) {
    auto r = session("u-other", true);
    r.page = apps::PageStatus::failed;
    r.failure = "offline";
    s.apps.room_apps["c1"] = r;
  });
  show(d, [](Shell& s, gui::Window& w, gui::Context<Shell>& cx) {
    return apps::RoomAppsStage(s, "c1", 700, 500, w, cx);
  });
  // The counter is what tells one opening attempt from the next, so a retry must raise it by
  // exactly one even though the session stays the same.
  const uint64_t before = d.store().apps.room_apps.at("c1").open_count;
  d.window->click("ah-retry");
  d.pump();
  EXPECT_EQ(d.store().apps.room_apps.at("c1").open_count, before + 1);
  // The pump alone does not draw; the menu click needs a frame that reflects the state after the
  // retry.
  d.window->draw();
  d.window->click("ah-menu");
  d.pump();
  // The pair is the session's app id and its display name, both as set by session().
  EXPECT_EQ(apps::apps_view_state().report_target, (std::pair<std::string, std::string>("quiz", "Quiz da sala")));
  // This view state is reached through a free function and not through the demo, so it would carry
  // the report target into later tests.
  apps::apps_view_state() = {};
}

TEST(AppsModal, SearchSendsOncePerTrimmedTextAndFindsOwnAppsWithAccents) {
  Demo d;
  d.update([](Store& s) {
    records::MyApp m;
    m.id = "mine-1";
    m.nome = "Quiz";
    m.descricao = "Perguntas de SÃO JOÃO";
    s.apps.mine = std::vector<records::MyApp>{m};
    s.apps.directory = std::vector<records::DirApp>{dir_app("a")};
  });
  show(d, [](Shell& s, gui::Window& w, gui::Context<Shell>& cx) { return apps::AppsHome(s, 0, 900, w, cx); }, {1000, 800});
  EXPECT_EQ(d.window->bounds("ah-home")->size.height, 720);
  // Stands in for typing: it sets the text of the first input, the search field, and then emits
  // the change event, in that order so that listeners read the new text.
  auto type = [&](const std::string& text) {
    auto inputs = *d.shell_state().apps_ui.inputs;
    inputs[0].update(d.app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& cx) {
      t.set_text(text, cx);
      cx.emit(gui::TextInputChange{});
    });
    redraw(d);
  };
  type("são");
  EXPECT_EQ(d.shell_state().apps_ui.last_search, "são");
  // The Shell keeps the last text searched for, the store the text of the request; after a real
  // search both agree.
  EXPECT_EQ(d.store().apps.search_text, "são");
  EXPECT_TRUE(d.shows_text("SEUS APPS"));
  // Found through the description, where "SÃO JOÃO" matches the typed "são": case is ignored for
  // accented letters too.
  EXPECT_TRUE(has(d, "mi-mine-1"));
  // A trailing space sends nothing new; spaces only count as empty.
  d.update([](Store& s) { s.apps.search_text = "marker"; });
  type("são ");
  // "são " trims to the text already searched for, so the marker survives; a new request would
  // have overwritten it.
  EXPECT_EQ(d.store().apps.search_text, "marker");
  type("   ");
  EXPECT_EQ(d.shell_state().apps_ui.last_search, "");
  EXPECT_FALSE(has(d, "mi-mine-1"));
  // "Show more" only without a search text and with a cursor.
  d.update([](Store& s) { s.apps.next_cursor = "p2"; });
  redraw(d);
  EXPECT_TRUE(has(d, "ah-more"));
  type("quiz");
  EXPECT_FALSE(has(d, "ah-more"));
  // Matching looks at the description, not just the name "Quiz". An empty text matches nothing
  // rather than everything.
  EXPECT_EQ(apps::own_matches(*d.store().apps.mine, "joão").size(), 1u);
  EXPECT_EQ(apps::own_matches(*d.store().apps.mine, "").size(), 0u);
}

TEST(AppsModal, TabClicksLoadAndMyAppsCards) {
  Demo d;
  d.update([](Store& s) {
    // Four apps for four card shapes: a draft, a rejected version with review flags, a published
    // app with a newer version under review, and an app without versions.
    records::MyApp draft, refused, listed, bare;
    draft.id = "d";
    draft.nome = "Rascunho";
    draft.versoes = {records::MyVersion{.id = "vd", .estado = "rascunho"}};
    refused.id = "r";
    refused.nome = "Recusado";
    // The code "marca" is turned into a readable sentence and the free text is appended after a
    // colon, which gives the line checked below.
    refused.versoes = {records::MyVersion{.id = "vr", .estado = "rejeitada", .motivo_codigo = "marca", .motivo = "Logo"}};
    // The second flag has no note and must still get its own row; rows are numbered from 0 within
    // the app, as fl-r-0 and fl-r-1.
    refused.versoes[0].revisao = records::Review{{records::Flag{"dados", "trecho", "nota"}, records::Flag{"x", "so trecho", {}}}};
    listed.id = "l";
    listed.nome = "Listado";
    // The published id "vl" differs from the listed version "vl2", so the app counts as published
    // although its newest version is still being checked.
    listed.versao_publicada_id = "vl";
    listed.versoes = {records::MyVersion{.id = "vl2", .estado = "revisao_ia"}};
    bare.id = "b";
    bare.nome = "Sem versão";
    s.apps.mine = std::vector<records::MyApp>{draft, refused, listed, bare};
  });
  d.update_shell([](Shell& s, gui::Context<Shell>&) { s.modal = Modal::Apps{1}; });
  show(d, [](Shell& s, gui::Window& w, gui::Context<Shell>& cx) {
    // The tab is read from the modal on each render, which is how the click further down reaches
    // the view; without a modal it falls back to tab 0.
    return apps::AppsHome(s, s.modal ? s.modal->as<Modal::Apps>()->tab : 0, 800, w, cx);
  }, {1000, 800});
  EXPECT_TRUE(has(d, "mi-d"));
  EXPECT_TRUE(d.shows_text("Usa marca ou personagem de terceiros: Logo"));
  EXPECT_TRUE(has(d, "fl-r-0"));
  EXPECT_TRUE(has(d, "fl-r-1"));
  EXPECT_TRUE(has(d, "ml-l"));   // in the directory while under review
  EXPECT_FALSE(has(d, "ms-b"));  // no version: no try button
  EXPECT_TRUE(has(d, "mm-b"));
  EXPECT_TRUE(has(d, "sb-d"));
  EXPECT_TRUE(has(d, "wd-l"));
  // A tab click replaces the modal's tab and loads it.
  d.update([](Store& s) { s.apps.in_flight.clear(); });
  d.window->click("ah-layout-grid");
  redraw(d);
  EXPECT_EQ(d.shell_state().modal, Modal(Modal::Apps{0}));
  EXPECT_EQ(d.store().apps.tab, 0);
}

// The third argument of toggle_pick says whether the entry is picked now: true removes it, false
// appends it. The calls give a, then a b, then b, then b a, so a re-added pick goes to the end.
TEST(AppsHighlights, TogglesHostsAndTheMinorNote) {
  std::vector<std::string> l;
  apps::toggle_pick(l, "a", false);
  apps::toggle_pick(l, "b", false);
  apps::toggle_pick(l, "a", true);
  apps::toggle_pick(l, "a", false);
  EXPECT_EQ(l, (std::vector<std::string>{"b", "a"}));
  // One call removes both copies of x, not just the first.
  l = {"x", "y", "x"};
  apps::toggle_pick(l, "x", true);
  EXPECT_EQ(l, (std::vector<std::string>{"y"}));
  struct Host {
    const char* url;
    const char* host;
  };
  for (const Host c : {Host{"https://feiras.p.tavrofanu.com.br/x/y", "feiras.p.tavrofanu.com.br"},
                       Host{"a://b://c/d", "b"}, Host{"plain/x", "plain"}, Host{"https://h", "h"}})
    EXPECT_EQ(apps::site_host(c.url), c.host) << c.url;

  Demo d;
  d.update([](Store& s) {
    // Both sites carry the id "b1" on purpose, to exercise picks that are shared between rows.
    s.apps.sites = std::vector<apps::Site>{{"Feiras", "https://feiras.p.tavrofanu.com.br/", true, "b1"},
                                           {"Feiras de novo", "https://f2.p.tavrofanu.com.br/", true, "b1"}};
    // Only the first app has a published version id, and that alone decides whether it is offered
    // as a highlight.
    records::MyApp listed, review;
    listed.id = "l";
    listed.nome = "Listado";
    listed.versao_publicada_id = "v";
    review.id = "r";
    review.nome = "Em revisão";
    s.apps.mine = std::vector<records::MyApp>{listed, review};
    s.account.account.emplace();
    s.account.account->minor = true;
  });
  show(d, [](Shell& s, gui::Window& w, gui::Context<Shell>& cx) { return apps::HighlightsPicker(s, w, cx); });
  bool note = false;
  // Searched as a substring, since the note may be part of a longer text.
  for (const auto& t : d.texts()) note |= t.find("os destaques aparecem só para amigos.") != std::string::npos;
  EXPECT_TRUE(note);
  EXPECT_TRUE(has(d, "ha-l"));
  EXPECT_FALSE(has(d, "ha-r"));  // never listed while not published
  d.window->click("hs-b1");
  redraw(d);
  // One entry, although two rows carry the id: the click stores the id and not the row.
  EXPECT_EQ(d.shell_state().apps_ui.picked_sites, (std::vector<std::string>{"b1"}));
  // Both rows of the id show picked; a click on either removes every copy.
  d.window->click("hs-b1");
  redraw(d);
  EXPECT_EQ(d.shell_state().apps_ui.picked_sites, (std::vector<std::string>{}));
  d.window->click("hl-save");
  // Checked directly after the click, without a pump in between, because a returned answer could
  // already have cleared the mark.
  EXPECT_TRUE(d.store().apps.in_flight.contains("highlights"));
}

}  // namespace
}  // namespace zuna
