// The rankings feature: requests against the loopback backend, and the throttles, gates and
// replies under the fake clock.
#include <boost/json.hpp>

#include <algorithm>

#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-core/src/ranking/ranking.hpp"
#include "zuna-core/tests/frames_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;
using ranking::Load;
using ranking::RankingWindow;
namespace kind = ranking::kind;

// Fixture shared by the tests below. It offers two ways to drive the store: real HTTP against a
// loopback backend, applied with settle(), or a reply handed straight in with reply(), which needs
// no network and lets a test pick the exact moment and status.
class RankingTest : public FramesTest {
 protected:
  // Started as a member initializer, so its address already exists when SetUp() points the store
  // at it.
  std::unique_ptr<fake::FakeBackend> backend = std::move(*fake::FakeBackend::start());

  // build_ready() has to run first because the remaining lines write into the store. The token and
  // the adult account come last, so each test begins signed in and with no gate closed; a test
  // that needs another state overrides them.
  void SetUp() override {
    build_ready();
    store->http_alt.base = backend->http_url();
    store->http_alt.http = std::make_shared<tavro::HttpClient>(runtime, tavro::ClientSettings{});
    store->account_io.token->set("tok");
    adult();
  }
  // Replaces the whole account record. The age stays "adult" even when minor is true, so a test
  // that passes true exercises the minor flag alone.
  void adult(bool minor = false) {
    records::Account a;
    a.age = "adult";
    a.minor = minor;
    store->account.account = a;
  }
  auto& st() { return store->ranking_state; }
  // Request targets the backend has seen, in order.
  std::vector<std::string> targets() const {
    std::vector<std::string> out;
    for (const auto& r : backend->requests()) out.push_back(r.method + " " + r.target);
    return out;
  }
  // Applies every reply that arrives within the wait.
  void settle(size_t requests) {
    // The count is the total since the backend started, not the number of new requests: settle(3)
    // followed by settle(4) waits for one more. The loop then ends once 300 ms pass without an
    // event. A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(backend->wait_requests(requests, 5s));
    while (auto e = events.recv_for(300ms)) store->handle_event(std::move(*e));
  }
  // Bodies are written with single quotes to spare the escapes, and every one is turned into a
  // double quote before parsing, so a body can't hold an apostrophe. The status goes to the
  // handler unchanged, including 0, which is no HTTP status.
  void reply(ranking::RankingKind k, std::string body, uint16_t status) {
    for (auto& c : body)
      if (c == '\'') c = '"';
    store->on_ranking_reply(std::move(k), boost::json::parse(body), status);
  }
  // Uses at(), so a missing slot throws and fails the test instead of being created empty by the
  // lookup.
  const ranking::RankingSlot& slot(const std::string& tipo, RankingWindow w = RankingWindow::Semana) {
    return st().rankings.at({tipo, w});
  }
  // Counts down from the first argument, so the reply arrives in reverse rank order and a test can
  // see the sorting. entries(3, 2) gives position 3 with sub s3 and valor 3.5, then position 2
  // with s2 and 2.5. The quotes are single, ready for reply().
  static std::string entries(int from, int to) {
    std::string s;
    for (int i = from; i >= to; --i)
      s += (s.empty() ? "" : ",") + std::string("{'posicao':") + std::to_string(i) + ",'sub':'s" +
           std::to_string(i) + "','valor':" + std::to_string(i) + ".5}";
    return "[" + s + "]";
  }
};

TEST_F(RankingTest, RefreshAllLoadsBoardsThenTheSelectedListAndPrefsOverLoopback) {
  // One body serves the board list and every ranked list (the routes ignore the query).
  backend->route("GET", "/api/zuna/rankings",
                 {fake::HttpReply::json(200, boost::json::parse(R"({"rankings":[{"tipo":""},{"tipo":"sites","titulo":"Sites"}],
                   "eu":{"aparece":true,"pode_mudar":false},
                   "itens":[{"posicao":2,"sub":"b","zuna_id":"u-b","nome":"Bia"},
                   {"posicao":1,"sub":"a","nome":"Ari"},{"posicao":3,"sub":"","zuna_id":"u-x"}]})"))});
  // The preferences fail on purpose: the busy flag checked at the end must be cleared by a failed
  // reply too.
  backend->route("GET", "/api/zuna/perfil/ajustes", {fake::HttpReply::json(503, {{"erro", "x"}})});
  store->open_chat(place::Rankings{});
  // The first three requests go out without waiting for each other: boards, preferences, and a
  // list with an empty tipo, since no board is selected yet. The fourth can only be sent once the
  // board reply has been applied here.
  settle(3);
  // The list of the selected board follows the board reply (the empty tipo dropped, "sites" first).
  settle(4);
  EXPECT_EQ(st().selected_tipo, "sites");
  ASSERT_EQ(st().boards.size(), 1u);
  auto t = targets();
  // The parallel requests may reach the backend in any order, so the targets are compared sorted.
  std::sort(t.begin(), t.end());
  EXPECT_EQ(t, (std::vector<std::string>{"GET /api/zuna/perfil/ajustes?idioma=en", "GET /api/zuna/rankings?idioma=en",
                                         "GET /api/zuna/rankings?tipo=&janela=semana&idioma=en",
                                         "GET /api/zuna/rankings?tipo=sites&janela=semana&idioma=en"}));
  for (const auto& r : backend->requests()) EXPECT_EQ(r.header("authorization"), std::vector<std::string>{"Bearer tok"});
  const auto& list = slot("sites");
  ASSERT_EQ(list.state.load, Load::Loaded);
  // Three entries were sent; the one with an empty sub is dropped although it has a zuna_id. The
  // other two are ordered by posicao, which puts "a" ahead of "b".
  ASSERT_EQ(list.state.data->entries.size(), 2u);
  EXPECT_EQ(list.state.data->entries[0].sub, "a");
  // Maps the id shown to the user to the sub that the profile route needs. An entry without a
  // zuna_id maps its sub to itself.
  EXPECT_EQ(st().profile_keys, (std::map<std::string, std::string>{{"a", "a"}, {"u-b", "b"}}));
  EXPECT_EQ(st().entry_names.at("u-b"), "Bia");
  // The name lookup reads the entries' ids (the zuna id, else the sub); an entry with no name gives none.
  EXPECT_EQ(store->ranking_name_of("u-b"), "Bia");
  EXPECT_EQ(store->ranking_name_of("a"), "Ari");
  // "b" is the sub of an entry that has a zuna_id, so only "u-b" finds the name.
  EXPECT_FALSE(store->ranking_name_of("b"));
  EXPECT_FALSE(store->ranking_name_of("u-x"));
  EXPECT_FALSE(st().prefs_busy);
}

TEST_F(RankingTest, ProfileStatusesOverLoopback) {
  backend->route("GET", "/api/zuna/perfil/eu", {fake::HttpReply::json(200, boost::json::parse(R"({"sub":"me","propria":true})"))});
  backend->route("GET", "/api/zuna/github", {fake::HttpReply::json(401, {{"erro", "sem_conta"}})});
  backend->route("GET", "/api/zuna/perfil/x%20y", {fake::HttpReply::empty(204)});
  // A profile is requested by sub, not by id, so the mapping has to exist first. The space in the
  // sub checks the escaping: the route above expects x%20y.
  st().profile_keys["u-x"] = "x y";
  // With no card held, loading the user's own profile asks for the GitHub card as well. That makes
  // three requests: the own profile, the card and "x y". The last three ids below add none.
  store->ranking_state.github.reset();
  ranking::fetch_profile(*store, "u-me");
  ranking::fetch_profile(*store, "u-x");
  ranking::fetch_profile(*store, "tavro");
  ranking::fetch_profile(*store, "");
  ranking::fetch_profile(*store, "unknown");
  settle(3);
  EXPECT_EQ(backend->requests().size(), 3u);
  EXPECT_EQ(st().profiles.at("u-me").state.load, Load::Loaded);
  EXPECT_TRUE(st().profiles.at("u-me").state.data->propria);
  EXPECT_EQ(st().profiles.at("u-x").state.load, Load::Failed);
  // A 204 counts as success in HTTP but carries no profile, so it's stored as a failure.
  EXPECT_EQ(st().profiles.at("u-x").state.reason, "failed");
  EXPECT_FALSE(st().github_busy);
  // An id without a mapping leaves no slot behind, not even a loading one.
  EXPECT_FALSE(st().profiles.contains("unknown"));
}

TEST_F(RankingTest, SignedOutSendsNothing) {
  store->account_io.token->set(std::nullopt);
  ranking::refresh_all(*store);
  ranking::fetch_profile(*store, "u-me");
  ranking::fetch_github(*store);
  ranking::set_pref(*store, "mostrar_criacoes", false);
  // Only the preference change tells the user something; the three fetches before it stay silent.
  EXPECT_EQ(notice_titles(), std::vector<std::string>{"Show me on leaderboards"});
  EXPECT_FALSE(backend->wait_requests(1, 300ms));
  // No slot may be left in the loading state here, since no reply would ever come to end it.
  EXPECT_TRUE(st().rankings.empty());
}

TEST_F(RankingTest, BoardListIsAskedEvery600sAndAFailureRetriesAfter10s) {
  ranking::refresh_all(*store);
  // A copy, so the later comparison shows whether the stamp moved.
  const auto first = st().boards_fetched_at;
  clock->advance(599s);
  ranking::refresh_all(*store);
  EXPECT_EQ(st().boards_fetched_at, first);
  reply(kind::Boards{}, "{}", 503);
  // The failure sets no retry timer; it moves the stamp back to 590 s ago. The ordinary 600 s rule
  // then opens after 10 s more: 9 s later the age is 599 s and nothing is sent, and at 600 s the
  // request goes out.
  EXPECT_EQ(st().boards_fetched_at, clock->now() - 590s);
  clock->advance(9s);
  ranking::refresh_all(*store);
  EXPECT_EQ(st().boards_fetched_at, clock->now() - 599s);
  clock->advance(1s);
  ranking::refresh_all(*store);
  EXPECT_EQ(st().boards_fetched_at, clock->now());
}

TEST_F(RankingTest, BoardRepliesKeepOrMoveTheSelection) {
  st().selected_tipo = "b";
  reply(kind::Boards{}, "{'rankings':[{'tipo':'a'},{'tipo':'b'}]}", 200);
  // "b" is second in the reply and stays selected, so presence matters and not position. The next
  // reply lacks it, and the selection moves to the first board, "c".
  EXPECT_EQ(st().selected_tipo, "b");
  reply(kind::Boards{}, "{'rankings':[{'tipo':'c'},{'tipo':'d'}]}", 200);
  EXPECT_EQ(st().selected_tipo, "c");
  reply(kind::Boards{}, "{'rankings':[]}", 200);
  reply(kind::Boards{}, "{'rankings':[{'tipo':'z','titulo':3}]}", 200);  // unfit: empty
  // Neither an empty list nor one that doesn't parse replaces the boards: the two left are "c" and
  // "d". The numeric titulo is what makes the second reply unfit.
  EXPECT_EQ(st().boards.size(), 2u);
  // The standing is ignored while a preference request is in flight, else it makes the prefs.
  st().prefs_busy = true;
  reply(kind::Boards{}, "{'eu':{'aparece':true,'pode_mudar':false}}", 200);
  // Applying the standing now could overwrite a change the user has just made and the server
  // hasn't confirmed.
  EXPECT_FALSE(st().pref);
  st().prefs_busy = false;
  reply(kind::Boards{}, "{'eu':{'aparece':true,'pode_mudar':false}}", 200);
  ASSERT_TRUE(st().pref);
  EXPECT_TRUE(st().pref->aparecer_nos_rankings);
  EXPECT_FALSE(st().pref->pode_mudar);
  // The standing says nothing about this field, so it starts out false.
  EXPECT_FALSE(st().pref->mostrar_criacoes);
}

TEST_F(RankingTest, ListSlotsFollowThe59And9SecondRules) {
  st().selected_tipo = "t";
  ranking::fetch_rankings(*store, false);
  ranking::fetch_rankings(*store, true);  // loading: never twice
  reply(kind::RankingList{"t", RankingWindow::Semana}, "{'itens':" + entries(80, 1) + "}", 200);
  const auto& list = *slot("t").state.data;
  // The sort must come before the cut. The reply runs from 80 down to 1, so cutting first would
  // keep positions 80 to 31 instead of 1 to 50.
  ASSERT_EQ(list.entries.size(), 50u);
  EXPECT_EQ(list.entries.front().posicao, 1u);
  EXPECT_EQ(list.entries.back().posicao, 50u);
  EXPECT_DOUBLE_EQ(list.entries.back().valor, 50.5);
  clock->advance(59s);
  ranking::fetch_rankings(*store, false);
  EXPECT_EQ(slot("t").state.load, Load::Loaded);
  // An unchanged stamp shows that no request started at 59 s. The load state can't show it,
  // because a loaded slot stays Loaded during a refresh.
  EXPECT_EQ(slot("t").fetched_at, clock->now() - 59s);
  clock->advance(1s);
  ranking::fetch_rankings(*store, false);
  // A loaded slot keeps its list while the new request runs...
  EXPECT_EQ(slot("t").state.load, Load::Loaded);
  // ...and through a 503, which allows a new request about 10 s later.
  reply(kind::RankingList{"t", RankingWindow::Semana}, "{}", 503);
  EXPECT_EQ(slot("t").state.data->entries.size(), 50u);
  // Same method as for the boards: the stamp is set 50 s back, so the 60 s rule opens again after
  // 10 s.
  EXPECT_EQ(slot("t").fetched_at, clock->now() - 50s);
  // Without data a failure is stored with its reason.
  struct Case {
    uint16_t status;
    std::string reason;
  };
  // The sum is 400, a status with no reason of its own, which falls to "failed". The slot never
  // holds data during the loop, so each failure overwrites the reason of the one before.
  for (const auto& c : std::vector<Case>{{0, "closed"}, {204 + 196, "failed"}, {401, "login"}, {404, "closed"}, {503, "closed"}}) {
    reply(kind::RankingList{"u", RankingWindow::Mes}, "{}", c.status);
    EXPECT_EQ(slot("u", RankingWindow::Mes).state.reason, c.reason) << c.status;
  }
  reply(kind::RankingList{"u", RankingWindow::Mes}, "{'itens':'no'}", 200);
  // A 200 whose itens isn't an array still counts as loaded, with an empty list, and it clears the
  // reason left by the last failure.
  EXPECT_EQ(slot("u", RankingWindow::Mes).state, (ranking::LoadState<ranking::RankedList>{Load::Loaded, ranking::RankedList{}, ""}));
  // A failed slot is tried again after 10 s, not 9.
  st().selected_tipo = "f";
  ranking::fetch_rankings(*store, false);
  reply(kind::RankingList{"f", RankingWindow::Semana}, "{}", 0);
  clock->advance(9s);
  ranking::fetch_rankings(*store, false);
  EXPECT_EQ(slot("f").state.load, Load::Failed);
  clock->advance(1s);
  ranking::fetch_rankings(*store, false);
  EXPECT_EQ(slot("f").state.load, Load::Loading);
}

TEST_F(RankingTest, EqualPositionsKeepTheReplyOrder) {
  reply(kind::RankingList{"t", RankingWindow::Tudo},
        "{'itens':[{'posicao':2,'sub':'x'},{'posicao':1,'sub':'y'},{'posicao':2,'sub':'z'}],'disponivel':false}", 200);
  const auto& l = *slot("t", RankingWindow::Tudo).state.data;
  std::vector<std::string> subs;
  for (const auto& e : l.entries) subs.push_back(e.sub);
  // "x" and "z" share position 2 and must keep their order, so the sort has to be stable; "y"
  // moves ahead of both.
  EXPECT_EQ(subs, (std::vector<std::string>{"y", "x", "z"}));
  EXPECT_FALSE(l.disponivel);
}

TEST_F(RankingTest, ProfileCacheStatusesAndTheBoundOf64) {
  // The mapping is set first because fetch_profile ignores an id it can't turn into a sub. The
  // body "[]" isn't an object and yields a default profile, still stored as loaded.
  auto loaded = [&](const std::string& id) {
    st().profile_keys[id] = id;
    ranking::fetch_profile(*store, id);
    reply(kind::ProfileOf{id}, "[]", 200);
  };
  loaded("p");
  EXPECT_EQ(st().profiles.at("p").state.data, ranking::Profile{});
  clock->advance(60s);
  ranking::fetch_profile(*store, "p");
  reply(kind::ProfileOf{"p"}, "{}", 503);
  // A 503 is taken as temporary and keeps the profile on hand, while the 404 that follows is final
  // and replaces it.
  EXPECT_EQ(st().profiles.at("p").state.load, Load::Loaded);
  reply(kind::ProfileOf{"p"}, "{}", 404);
  EXPECT_EQ(st().profiles.at("p").state.load, Load::NotFound);
  reply(kind::ProfileOf{"q"}, "{}", 204);
  EXPECT_EQ(st().profiles.at("q").state.reason, "failed");

  st().profiles.clear();
  for (int i = 0; i < 64; ++i) {
    // One second between loads gives each slot its own age, so the oldest is unambiguous. With 64
    // held, the 65th pushes out "id0".
    clock->advance(1s);
    loaded("id" + std::to_string(i));
  }
  clock->advance(1s);
  loaded("new");
  EXPECT_EQ(st().profiles.size(), 64u);
  EXPECT_FALSE(st().profiles.contains("id0"));
  EXPECT_TRUE(st().profiles.contains("new"));
}

TEST_F(RankingTest, VisibilityGateAndOptimisticPrefs) {
  adult(true);
  ranking::set_pref(*store, "mostrar_github", true);
  // A refused change leaves the preferences unset: nothing is shown optimistically and then taken
  // back.
  EXPECT_FALSE(st().pref);
  ranking::set_visibility(*store, "nome_no_ranking", "inicial");
  EXPECT_FALSE(st().pref);
  ranking::set_pref(*store, "mostrar_github", false);  // turning off is never gated
  ASSERT_TRUE(st().pref);
  EXPECT_EQ(st().pref->mostrar_github, false);
  // An unknown key is dropped without a request, so it's absent from the bodies compared below.
  ranking::set_pref(*store, "outra", false);
  adult();
  // Cleared so that the next change has to build its preferences from nothing, this time for an
  // adult, who gets pode_mudar true.
  st().pref.reset();
  ranking::set_pref(*store, "mostrar_criacoes", true);
  EXPECT_TRUE(st().pref->pode_mudar);
  EXPECT_TRUE(st().pref->mostrar_criacoes);
  EXPECT_TRUE(st().prefs_busy);
  ASSERT_TRUE(backend->wait_requests(2, 5s));
  std::set<std::string> sent;
  // No reply is applied in this test, so the values checked above are the optimistic ones. Each
  // body carries just the changed key, and a set is used because the two requests may arrive in
  // either order.
  for (const auto& r : backend->requests()) sent.insert(r.method + " " + r.target + " " + r.body);
  EXPECT_EQ(sent, (std::set<std::string>{R"(PUT /api/zuna/perfil/ajustes?idioma=en {"mostrar_github":false})",
                                         R"(PUT /api/zuna/perfil/ajustes?idioma=en {"mostrar_criacoes":true})"}));
}

TEST_F(RankingTest, AFailedChangeRestoresOnlyItsKeyWithTheStatusNotice) {
  store->set_language(false);
  clock->advance(5s);
  st().pref = records::Pref{false, false, std::nullopt, std::nullopt, std::nullopt, true};
  // Taken before either change, this is the snapshot that the failing reply carries back.
  // Restoring all of it would undo the other change, which the server has already confirmed.
  const auto before = st().pref;
  ranking::set_pref(*store, "aparecer_nos_rankings", true);
  ranking::set_pref(*store, "mostrar_criacoes", true);
  // The newer change is confirmed first, then the older one fails.
  reply(kind::PrefChange{records::Pref{false, false, std::nullopt, std::nullopt, std::nullopt, true}, "mostrar_criacoes"},
        "{'aparecer_nos_rankings':true,'mostrar_criacoes':true,'pode_mudar':true}", 200);
  // An empty mensagem counts as none, so the notice body comes from the built-in text for status
  // 403. The 500 below has a message, and that text is shown instead.
  reply(kind::PrefChange{before, "aparecer_nos_rankings"}, "{'mensagem':''}", 403);
  EXPECT_FALSE(st().pref->aparecer_nos_rankings);
  EXPECT_TRUE(st().pref->mostrar_criacoes);
  EXPECT_EQ(played, std::vector<uint8_t>{17});
  EXPECT_EQ(notice_titles(), std::vector<std::string>{"Aparecer nos rankings"});
  EXPECT_EQ(notice_bodies(),
            std::vector<std::string>{"Fica desligado para menores de 18 anos, para proteger quem é mais novo."});
  // Emptied so that the next checks see only the notice of the second failure.
  store->notices = {};
  reply(kind::PrefChange{before, "foto_no_ranking"}, "{'mensagem':'Foto recusada'}", 500);
  EXPECT_EQ(notice_titles(), std::vector<std::string>{"Como você aparece no ranking"});
  EXPECT_EQ(notice_bodies(), std::vector<std::string>{"Foto recusada"});
}

TEST_F(RankingTest, ASuccessfulChangeEmptiesTheListsOnlyForLeaderboardKeys) {
  st().rankings[{"t", RankingWindow::Semana}] = {};
  st().profiles["u-me"] = {};
  reply(kind::PrefChange{std::nullopt, "mostrar_criacoes"}, "{}", 200);
  EXPECT_EQ(st().rankings.size(), 1u);
  // The user's own cached profile is dropped after either kind of change, since it may show the
  // old setting.
  EXPECT_FALSE(st().profiles.contains("u-me"));
  // Set only now: with the rankings open, emptying the lists leads to a new request for the
  // selected one.
  store->place = place::Rankings{};
  reply(kind::PrefChange{std::nullopt, "nome_no_ranking"}, "{}", 200);
  // Emptied, then the selected list asked for again at once.
  ASSERT_EQ(st().rankings.size(), 1u);
  EXPECT_EQ(st().rankings.begin()->second.state.load, Load::Loading);
}

TEST_F(RankingTest, GithubCardHighlightsAndConnect) {
  reply(kind::GithubCard{}, "{'limite':null,'conectar_url':'https://elsewhere.example/x',"
                            "'repos':[{'nome':'Alpha','url':'u'},{'nome':'b'},{'nome':'c'},{'nome':'d'},{'nome':'e'},"
                            "{'nome':'f'},{'nome':'g'}],'destaques':[]}", 200);
  ASSERT_TRUE(st().github);
  // A null limite becomes 0, which doesn't mean that no highlights are allowed: six are accepted
  // below and the seventh is refused.
  EXPECT_EQ(st().github->limite, 0u);
  ranking::toggle_highlighted_repo(*store, "alpha");
  ranking::toggle_highlighted_repo(*store, "gone");
  ASSERT_EQ(st().github->destaques.size(), 1u);
  // Names match without regard to case, and the highlight takes the spelling of the card, not that
  // of the caller.
  EXPECT_EQ(st().github->destaques[0].nome, "Alpha");
  ranking::toggle_highlighted_repo(*store, "ALPHA");
  EXPECT_TRUE(st().github->destaques.empty());
  for (auto n : {"alpha", "b", "c", "d", "e", "f"}) ranking::toggle_highlighted_repo(*store, n);
  EXPECT_EQ(st().github->destaques.size(), 6u);
  played.clear();
  clock->advance(5s);
  ranking::toggle_highlighted_repo(*store, "g");
  EXPECT_EQ(played, std::vector<uint8_t>{17});
  EXPECT_EQ(st().github->destaques.size(), 6u);
  // Three toggles of alpha, gone and ALPHA plus the six in the loop make nine requests. The
  // refused "g" sends none.
  ASSERT_TRUE(backend->wait_requests(9, 5s));
  std::set<std::string> bodies;
  for (const auto& r : backend->requests()) bodies.insert(r.body);
  // A name without a repository is sent but not shown.
  EXPECT_TRUE(bodies.contains(R"({"repos":["Alpha","gone"]})"));

  clock->advance(5s);
  reply(kind::GithubHighlights{}, "{}", 500);
  EXPECT_EQ(notice_titles(), std::vector<std::string>{"GitHub"});
  EXPECT_EQ(notice_bodies(), std::vector<std::string>{"Could not save right now. Try again."});
  // The highlights were changed before the server agreed, so after a failure the card can't be
  // relied on. It's dropped and loaded afresh instead of being rolled back.
  EXPECT_FALSE(st().github);
  EXPECT_TRUE(st().github_busy);  // the card is asked for again

  st().github = ranking::MyGithub{};
  st().github->conectar_url = "https://elsewhere.example/x";
  ranking::open_github_connect(*store);
  // The address is built from the store's base URL and the language, even though the card carries
  // a conectar_url on another host.
  EXPECT_EQ(store->account_io.open_urls.back(), backend->http_url() + "/zuna/github?lang=en");
  EXPECT_FALSE(st().github);
}


TEST_F(RankingTest, BoardLookupsHideWithdrawnBoardsAndFallBackToTheFirst) {
  using ranking::Board;
  using ranking::RankingWindow;
  auto tipos = [](const std::vector<Board>& bs) {
    std::vector<std::string> out;
    for (const auto& b : bs) out.push_back(b.tipo);
    return out;
  };
  // No boards from the server: the three built-in ones, in the language asked for.
  auto defaults = store->ranking_boards(true);
  EXPECT_EQ(tipos(defaults), (std::vector<std::string>{"projetos", "publicados", "visitas"}));
  EXPECT_EQ(defaults[0].titulo, "Most live projects");
  // The argument picks the language: true gives English, false Portuguese.
  EXPECT_EQ(store->ranking_boards(false)[2].unidade, "pessoas");

  // The last field has three states: only an explicit false withdraws a board, so "b" is hidden
  // while "a", with no value, stays listed.
  st().boards = {Board{"a", "A", "u", std::nullopt}, Board{"b", "B", "u", false}, Board{"c", "C", "u", true},
                 Board{"d", "D", "u", std::nullopt}};
  // A list of "d" from any window that says it is not available hides "d" too.
  ranking::RankingSlot gone;
  gone.state.load = ranking::Load::Loaded;
  gone.state.data = ranking::RankedList{{}, false};
  // Stored under Tudo, a window that isn't selected at any point in this test.
  st().rankings[{"d", RankingWindow::Tudo}] = gone;
  ranking::RankingSlot shown;
  shown.state.load = ranking::Load::Loaded;
  ranking::Entry first;
  first.posicao = 1;
  first.sub = "s1";
  shown.state.data = ranking::RankedList{{first}, true};
  st().rankings[{"c", RankingWindow::Mes}] = shown;
  EXPECT_EQ(tipos(store->ranking_boards(false)), (std::vector<std::string>{"a", "c"}));

  st().selected_tipo = "c";
  st().selected_window = RankingWindow::Mes;
  EXPECT_EQ(store->current_ranking_board(false)->tipo, "c");
  ASSERT_TRUE(store->current_ranking_result());
  EXPECT_EQ(store->current_ranking_result()->size(), 1u);
  st().selected_window = RankingWindow::Semana;  // nothing cached for this window
  // The cache is keyed by board and window together, so the list held for Mes doesn't stand in for
  // Semana.
  EXPECT_FALSE(store->current_ranking_result());
  st().selected_tipo = "b";  // not listed: the first listed board
  EXPECT_EQ(store->current_ranking_board(false)->tipo, "a");
  st().boards = {Board{"b", "B", "u", false}};
  // The built-in boards replace an empty server list only. Here the server did send a board, but a
  // withdrawn one, so there's no current board at all.
  EXPECT_FALSE(store->current_ranking_board(false));

  EXPECT_FALSE(store->ranking_user_text("u1"));
  EXPECT_EQ(store->ranking_user_card("u1"), nullptr);
  st().profile_keys["u1"] = "sub-1";
  // An empty slot is enough for a card, so callers must expect one whose profile hasn't loaded.
  st().profiles["u1"] = ranking::ProfileSlot{};
  EXPECT_EQ(store->ranking_user_text("u1"), "sub-1");
  EXPECT_NE(store->ranking_user_card("u1"), nullptr);
  // "u" is a prefix of the known "u1"; ids have to match in full.
  EXPECT_FALSE(store->ranking_user_text("u"));
}

}  // namespace
}  // namespace zuna::test
