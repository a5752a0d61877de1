// The ranking page through the shell root on the demo store: the tabs and windows, the creators
// board's body states and retry, the podium and the own position card, the entry helpers, and
// the communities board (asked for after the frame, podium, trending projects, rows).
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <set>
#include <thread>

#include "gui/src/window.hpp"
#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-base/tests/hang_guard.hpp"
#include "zuna-core/src/tavro.hpp"
#include "zuna-app/src/pages/rankings.hpp"
#include "zuna-app/src/shell/page_host.hpp"
#include "zuna-app/tests/changes_elsewhere.hpp"
#include "zuna-app/tests/program_fixture.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/ranking/ranking.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/feed.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
using demo::Demo;
using ranking::Entry;

// Draws a pending frame first, so the answer reflects the Store after the latest update and not
// the layout drawn before it.
bool has(Demo& d, const std::string& id) {
  d.window->draw_if_needed();
  return d.window->bounds(id).has_value();
}

// The first draw lays the target out where the Store now puts it, the pump runs the work the click
// queued, and the second draw lets the next check read the result. A test that must look at the
// state between click and reply has to call the window directly, because the pump may deliver that
// reply.
void click(Demo& d, const std::string& id) {
  d.window->draw_if_needed();
  d.window->click(id);
  d.pump();
  d.window->draw_if_needed();
}

Entry entry(uint32_t pos, std::string sub, double valor = 10) {
  Entry e;
  e.posicao = pos;
  e.sub = std::move(sub);
  // Reads e.sub and not the parameter, which was moved from on the line above.
  e.nome = "Pessoa " + e.sub;
  e.valor = valor;
  return e;
}

// A signed-in viewer ("sub-me") whose current board holds `entries`.
void signed_in_board(Store& s, std::vector<Entry> entries) {
  s.account_io.token->set("tok");
  s.account.account_value = boost::json::object{{"sub", "sub-me"}};
  // Must name the same kind as the key below, or the page would look at another slot. The window
  // is left as it is, so the board is the current one while the selected window is Semana.
  s.ranking_state.selected_tipo = "projetos";
  ranking::RankingSlot slot;
  // A slot stamped now counts as fresh, which keeps an unforced fetch from replacing the seeded
  // board.
  slot.fetched_at = s.clock().now();
  // The flag beside the entries marks the list as one the server still offers; false makes the
  // board leave the tabs.
  slot.state = {ranking::Load::Loaded, ranking::RankedList{std::move(entries), true}, ""};
  s.ranking_state.rankings[{"projetos", ranking::RankingWindow::Semana}] = std::move(slot);
}

// Opens the page and moves the demo clock on 600 ms, so the work the page does after its first
// frame is done as well. Tests that need a particular board or sign-in at that first frame seed
// the Store before calling this.
Demo& on_ranking(Demo& d) {
  d.update([](Store& s) { s.open_chat(place::Rankings{}); });
  d.advance(600ms);
  return d;
}

TEST(RankingsHelpers, VoiceHoursValueTextAndPodiumRules) {
  // 35'900 s is 9.97 h: below 10, so one decimal is kept, and rounding then gives 10.0. 36'000 s
  // is exactly 10 h and loses the decimal. The form is thus chosen from the value before rounding.
  EXPECT_EQ(pages::voice_hours_text(35'900, false), "10,0");
  EXPECT_EQ(pages::voice_hours_text(35'900, true), "10.0");
  EXPECT_EQ(pages::voice_hours_text(34'200, false), "9,5");
  EXPECT_EQ(pages::voice_hours_text(36'000, true), "10");
  EXPECT_EQ(pages::voice_hours_text(45'000, true), "13") << "12.5 rounds away from zero";

  // 12'300 is shortened to 12.3 thousand, with the decimal mark and the word for thousand
  // following the language. The unit comes after it, and the live part is added for an atual above
  // 0.
  Entry e = entry(1, "a", 12'300);
  e.atual = 3;
  EXPECT_EQ(pages::ranking_value_text(e, "h", true), "12.3k h · now: 3");
  EXPECT_EQ(pages::ranking_value_text(e, "h", false), "12,3 mil h · agora: 3");
  e.atual = 0;
  EXPECT_EQ(pages::ranking_value_text(e, "", true), "12.3k") << "no unit, no trailing space; atual 0 is no live part";

  const std::vector<Entry> three = {entry(1, "a"), entry(2, "b"), entry(3, "c"), entry(4, "d")};
  // The result holds indices into the list, not positions. From 980 wide, index 1 comes first so
  // that the leader stands in the middle; one unit narrower, the list order stays.
  EXPECT_EQ(pages::podium_order(three, 980), (std::vector<size_t>{1, 0, 2}));
  EXPECT_EQ(pages::podium_order(three, 979), (std::vector<size_t>{0, 1, 2}));
  EXPECT_EQ(pages::podium_order({entry(1, "a")}, 1200), (std::vector<size_t>{0}));
  EXPECT_EQ(pages::podium_order({entry(1, "a"), entry(2, "b")}, 1200), (std::vector<size_t>{1, 0}));
  // Two people share position 1 and one has position 0, so five entries fall within 0 to 3 though
  // the podium has three places. The wide layout cuts them to three, the narrow one keeps all
  // five.
  const std::vector<Entry> ties = {entry(1, "a"), entry(1, "b"), entry(2, "c"), entry(3, "d"), entry(0, "e")};
  EXPECT_EQ(pages::podium_order(ties, 1200).size(), 3u) << "the wide podium holds three";
  EXPECT_EQ(pages::podium_order(ties, 700).size(), 5u) << "the narrow one all of positions 0 to 3";
  EXPECT_EQ(pages::podium_height(1, true), 360);
  EXPECT_EQ(pages::podium_height(2, true), 312);
  EXPECT_EQ(pages::podium_height(1, false), 260);

  EXPECT_EQ(pages::find_entry(three, "c")->posicao, 3u);
  // An empty sub finds nobody, so a viewer without an identity gets no entry.
  EXPECT_FALSE(pages::find_entry(three, ""));
  EXPECT_FALSE(pages::find_entry({}, "a"));
}

TEST(RankingsHelpers, OwnStateAndEntryAvatarHostRule) {
  using pages::OwnState;
  // The arguments are tested in order: a true first one gives minor whatever follows, then a false
  // second one gives hidden even with an entry at hand, and the third decides between absent and
  // placed.
  EXPECT_EQ(pages::own_state(true, true, true), OwnState::minor) << "minor wins over a placed entry";
  EXPECT_EQ(pages::own_state(false, false, true), OwnState::hidden);
  EXPECT_EQ(pages::own_state(false, true, false), OwnState::absent);
  EXPECT_EQ(pages::own_state(false, true, true), OwnState::placed);

  // An address is used when the entry's picture was chosen and the address starts with https, this
  // exact host and the slash after it. The slash matters: the fourth row matches up to ".com" and
  // goes on with a dot, so it names another host and is refused.
  const struct {
    bool chosen;
    const char* url;
    bool used;
  } cases[] = {
      {true, "https://avatars.githubusercontent.com/u/1?v=4", true},
      {false, "https://avatars.githubusercontent.com/u/1?v=4", false},
      {true, "https://avatars.githubusercontent.com/", true},  // 38 bytes: longer than 37
      {true, "https://avatars.githubusercontent.com.evil.io/u/1", false},
      {true, "http://avatars.githubusercontent.com/u/1", false},
  };
  for (const auto& c : cases) {
    Entry e = entry(1, "a");
    e.escolhido = c.chosen;
    e.avatar_url = c.url;
    EXPECT_EQ(pages::chosen_github_avatar(e).has_value(), c.used) << c.url;
  }
}

TEST(RankingsHelpers, EntryCardsAndCreationLabels) {
  Demo d;
  Entry chosen = entry(1, "s1");
  chosen.escolhido = true;
  chosen.avatar = "https://example.com/a.png";
  auto card = pages::entry_card(d.store(), chosen);
  EXPECT_EQ(card.name, "Pessoa s1");
  EXPECT_FALSE(card.photo) << "an address is not a photo reference";
  // The same field holds either a web address or a photo reference, and just the reference becomes
  // the card's photo.
  chosen.avatar = "av3";
  EXPECT_EQ(pages::entry_card(d.store(), chosen).photo, std::optional<std::string>("av3"));
  Entry stranger = entry(2, "s2");
  // Without a nome, the card takes whatever name the store gives for that sub, so the expectation
  // asks the store instead of spelling the name out.
  stranger.nome.reset();
  card = pages::entry_card(d.store(), stranger);
  EXPECT_EQ(card.name, d.store().user("s2").name) << "the store's fallback name";
  EXPECT_EQ(card.tone, "#6b6b70");

  // One entry is filled in step by step to show the precedence: nothing gives an empty label, a
  // url gives its host without scheme or path, and a titulo wins over the url that is still set.
  Entry e = entry(1, "a");
  EXPECT_EQ(pages::creation_label(e), "");
  e.url = "https://meu.site.dev/x";
  EXPECT_EQ(pages::creation_label(e), "meu.site.dev");
  e.titulo = "Jogo";
  EXPECT_EQ(pages::creation_label(e), "Jogo");
}

TEST(RankingsPage, TabsWindowsAndTheBodyStates) {
  Demo d;
  on_ranking(d);
  EXPECT_TRUE(has(d, "rk-signed-out")) << "the demo identity has no account";
  EXPECT_TRUE(d.shows_text("Projetos"));
  EXPECT_TRUE(d.shows_text("Publicados"));
  EXPECT_TRUE(d.shows_text("Visitas"));
  EXPECT_TRUE(has(d, "rk-board-3")) << "the communities tab comes last";
  EXPECT_TRUE(has(d, "rk-win-2"));

  // `data` tells whether the slot holds a list at all. A loaded board with an empty list is the
  // empty state, while a failed one has no list and is told apart by its reason; of those, "login"
  // offers no retry.
  struct Case {
    ranking::Load load;
    bool data;
    const char* reason;
    const char* id;
    bool retry;
  };
  const Case cases[] = {
      {ranking::Load::Loading, false, "", "rk-skeleton", false},
      {ranking::Load::Failed, false, "login", "rk-login", false},
      {ranking::Load::Failed, false, "closed", "rk-closed", true},
      {ranking::Load::Failed, false, "failed", "rk-failed", true},
      {ranking::Load::Loaded, true, "", "rk-empty", false},
  };
  for (const auto& c : cases) {
    d.update([&](Store& s) {
      // Seeds the slot afresh for each row, so the reason and the dropped list of the previous row
      // don't carry over.
      signed_in_board(s, {});
      // Takes the first slot in the map as the one just seeded; a second board in the Store could
      // come before it.
      auto& slot = s.ranking_state.rankings.begin()->second;
      slot.state.load = c.load;
      slot.state.reason = c.reason;
      if (!c.data) slot.state.data.reset();
    });
    d.advance(50ms);
    EXPECT_TRUE(has(d, c.id)) << c.id;
    EXPECT_EQ(has(d, "rk-retry"), c.retry) << c.id;
  }
  // Runs after the loop, so it looks at the last row's page, the loaded but empty board.
  EXPECT_TRUE(has(d, "rk-create"));
}

// Over loopback: the fake backend playing the demo session serves the board list, the ranked
// list and the preferences; the page shows the podium the route's body names.
TEST(RankingsPage, TheBoardsComeFromTheBackendsRoutes) {
  Demo d;
  auto backend = std::move(*fake::FakeBackend::start());
  ASSERT_TRUE(fake::apply_script(*backend, demo::session()));
  // The address, the client and the sign-in are set in one update before the page opens, so its
  // first requests already go to the fake backend with a token.
  d.update([&](Store& s) {
    s.http_alt.base = backend->http_url();
    s.http_alt.http = std::make_shared<tavro::HttpClient>(s.runtime(), tavro::ClientSettings{});
    s.account_io.token->set("tok");
    s.account.account_value = boost::json::object{{"sub", "sub-me"}};
  });
  on_ranking(d);
  // The replies come over a real socket, so advancing the demo clock would not bring them. The
  // loop waits in real time and pumps until the podium shows or the guard gives up, and the
  // assertion after it reports the second case.
  for (test_support::HangGuard guard; !has(d, "rk-podium") && guard;) {
    std::this_thread::sleep_for(10ms);
    d.pump();
  }
  ASSERT_TRUE(has(d, "rk-podium"));
  // The expected name is read from the same script the backend plays, so a change to the demo data
  // needs no change here.
  const auto& first = demo::session().at("http").as_array();
  std::string top;
  for (const auto& r : first)
    if (r.at("path").as_string() == "/api/zuna/rankings") top = r.at("body").at("itens").at(0).at("nome").as_string();
  EXPECT_TRUE(d.shows_text(top)) << top;
  std::set<std::string> paths;
  // Drops the query so that paths compare whole. With no '?' find returns npos and substr keeps
  // the entire target.
  for (const auto& r : backend->requests()) paths.insert(r.target.substr(0, r.target.find('?')));
  EXPECT_TRUE(paths.contains("/api/zuna/rankings"));
  EXPECT_TRUE(paths.contains("/api/zuna/perfil/ajustes"));
}

TEST(RankingsPage, RetryIsForcedEvenRightAfterAFailure) {
  Demo d;
  d.update([](Store& s) {
    signed_in_board(s, {});
    auto& slot = s.ranking_state.rankings.begin()->second;
    // The failure keeps the fetched_at of the seeding, about 600 ms old on the demo clock once the
    // page is open, which puts the unforced fetch below inside the 10 s pause.
    slot.state = {ranking::Load::Failed, std::nullopt, "failed"};
  });
  on_ranking(d);
  // Looks the slot up anew on each call, so it sees the state after the latest change.
  auto load = [&] { return d.store().ranking_state.rankings.at({"projetos", ranking::RankingWindow::Semana}).state.load; };
  d.update([](Store& s) { ranking::fetch_rankings(s, false); });
  EXPECT_EQ(load(), ranking::Load::Failed) << "a failure is not asked again within 10 s";
  d.window->draw_if_needed();
  d.window->click("rk-retry");  // read before the pump can bring the request's own reply
  EXPECT_EQ(load(), ranking::Load::Loading) << "the retry is forced";
}

TEST(RankingsPage, AWindowChangeAsksOnlyForStaleBoards) {
  Demo d;
  // Just the week is seeded. The month has no slot, so choosing it must ask, and the slot that
  // appears is the evidence.
  d.update([](Store& s) { signed_in_board(s, {entry(1, "a")}); });
  on_ranking(d);
  click(d, "rk-win-1");
  EXPECT_EQ(d.store().ranking_state.selected_window, ranking::RankingWindow::Mes);
  EXPECT_TRUE(d.store().ranking_state.rankings.contains({"projetos", ranking::RankingWindow::Mes})) << "the month is asked";
  click(d, "rk-win-0");
  // A new request would have put the slot in Loading, as the forced retry does, so Loaded shows
  // that none went out.
  EXPECT_EQ(d.store().ranking_state.rankings.at({"projetos", ranking::RankingWindow::Semana}).state.load, ranking::Load::Loaded)
      << "the fresh week is not asked again";
}

TEST(RankingsPage, ThePodiumRowsAndTheOwnCard) {
  Demo d;
  // This sub equals the signed-in account's, which is how the page finds the viewer's own entry.
  // Position 5 keeps it out of the podium, so it shows both as a row and in the own card.
  Entry mine = entry(5, "sub-me", 7);
  mine.app_id = "app1";
  mine.titulo = "Meu app";
  d.update([&](Store& s) {
    signed_in_board(s, {entry(1, "a", 30), entry(2, "b", 20), entry(3, "c", 10), entry(4, "d", 8), mine});
    s.ranking_state.pref = [] {
      records::Pref p;
      p.aparecer_nos_rankings = true;
      p.pode_mudar = true;
      return p;
    }();
    s.account.account = records::Account{};
    s.account.account->age = "adult";
  });
  on_ranking(d);
  ASSERT_TRUE(has(d, "rk-podium"));
  // Podium ids end in sub and position, while the row ids further down put the position first.
  const float x1 = d.window->bounds_of("rk-pod-a-1").origin.x;
  const float x2 = d.window->bounds_of("rk-pod-b-2").origin.x;
  const float x3 = d.window->bounds_of("rk-pod-c-3").origin.x;
  EXPECT_LT(x2, x1);
  EXPECT_LT(x1, x3) << "2 | 1 | 3";
  EXPECT_GT(d.window->bounds_of("rkp-a-1").size.height, d.window->bounds_of("rkp-b-2").size.height);
  EXPECT_FALSE(has(d, "rkr-3-c")) << "the podium's people have no row";
  EXPECT_TRUE(has(d, "rkr-4-d"));
  EXPECT_TRUE(has(d, "rkr-5-sub-me"));
  EXPECT_TRUE(d.shows_text("Meu app"));
  EXPECT_TRUE(d.shows_text("Você"));
  EXPECT_TRUE(has(d, "rk-me"));
  EXPECT_FALSE(has(d, "rk-show"));
  EXPECT_FALSE(has(d, "rk-create2")) << "placed";

  // The entry stays on the board; turning the preference off is enough to bring up the button for
  // appearing again.
  d.update([](Store& s) { s.ranking_state.pref->aparecer_nos_rankings = false; });
  d.advance(50ms);
  EXPECT_TRUE(has(d, "rk-show"));
  // The preference is still off here, so the missing button and the notice show that being a minor
  // is decided before being hidden, in the order own_state keeps.
  d.update([](Store& s) { s.account.account->minor = true; });
  d.advance(50ms);
  EXPECT_FALSE(has(d, "rk-show"));
  EXPECT_TRUE(d.shows_text("Menores de 18 anos não aparecem em rankings públicos."));
}

TEST(RankingsPage, AStaleBoardKindMovesToTheFirstTabAfterTheFrame) {
  Demo d;
  d.update([](Store& s) {
    s.account_io.token->set("tok");
    // No tab has this kind, so the page has to correct the selection itself.
    s.ranking_state.selected_tipo = "gone";
  });
  on_ranking(d);
  EXPECT_EQ(d.store().ranking_state.selected_tipo, "projetos");
  // The slot is under the corrected kind, so the board is asked for after the move and not for the
  // old selection.
  EXPECT_TRUE(d.store().ranking_state.rankings.contains({"projetos", ranking::RankingWindow::Semana}));
}

TEST(RankingsPage, TheCommunitiesTabAsksOnceAndListsTheBoard) {
  Demo d;
  on_ranking(d);
  // Counts from here instead of from zero, so frames sent while the page opened don't matter.
  const size_t before = d.sent_of("rank:communities");
  click(d, "rk-board-3");
  d.advance(600ms);
  EXPECT_EQ(d.sent_of("rank:communities"), before + 1);
  // The request must be the latest frame sent, since the period is read from the last one.
  EXPECT_NE(d.sent().back().find("\"period\":\"week\""), std::string::npos) << d.sent().back();
  ASSERT_TRUE(d.store().feed.community_rankings.contains("week")) << "the demo session answers the board";
  const auto& items = d.store().feed.community_rankings.at("week").items;
  // More than three items are needed: the first goes to the podium, and items[3] is the first one
  // looked for as a row.
  ASSERT_GT(items.size(), 3u);
  EXPECT_TRUE(has(d, "rk-c-pod-" + items.front().id));
  EXPECT_TRUE(has(d, "rk-c-row-" + items[3].id));
  const size_t after = d.sent_of("rank:communities");
  d.advance(600ms);
  EXPECT_EQ(d.sent_of("rank:communities"), after) << "a held board is not asked again";
  click(d, "rk-cwin-1");
  // The communities board keeps its window as a flag in the shell's page state, apart from the
  // selected_window the creators' boards use.
  EXPECT_TRUE(d.shell_state().pages.ranking_month);
  EXPECT_NE(d.sent().back().find("\"period\":\"month\""), std::string::npos) << d.sent().back();
}

// A board whose list the server withdrew, in any time window, leaves the tabs.
TEST(RankingsPage, ABoardWithdrawnInAnyWindowLeavesTheTabs) {
  Demo d;
  on_ranking(d);
  // Makes sure the tab was there to begin with, or its absence below would prove nothing.
  ASSERT_TRUE(d.shows_text("Publicados"));
  d.update([](Store& s) {
    signed_in_board(s, {});
    ranking::RankingSlot slot;
    slot.fetched_at = s.clock().now();
    slot.state = {ranking::Load::Loaded, ranking::RankedList{{}, false}, ""};
    // The withdrawn list is stored for the month while the week stays selected, so the tab can't
    // vanish by looking at the current window's slot alone.
    s.ranking_state.rankings[{"publicados", ranking::RankingWindow::Mes}] = std::move(slot);
  });
  d.advance(50ms);
  EXPECT_EQ(d.store().ranking_state.selected_window, ranking::RankingWindow::Semana);
  EXPECT_FALSE(d.shows_text("Publicados"));
  EXPECT_TRUE(d.shows_text("Visitas"));
}

TEST(RankingsBoard, PodiumHeightsTrendingAndTheOwnCommunity) {
  Demo d;
  auto item = [](uint32_t pos, std::string id, bool project) {
    records::RankEntry e;
    e.pos = pos;
    e.id = id;
    e.name = "Comunidade " + id;
    e.secs = 7200;
    e.members = 12;
    // An item without a project still ranks but is passed over in the trending list.
    if (project) e.topProject = records::TopProject{"p-" + id, "Projeto " + id, 1};
    return e;
  };
  d.update([&](Store& s) {
    store::CommunityRanking r;
    r.items = {item(1, "a", true), item(1, "b", false)};
    // Gives c0 to c6 the positions 3 to 9, as two items already share position 1. With "b" lacking
    // a project, the trending order is a, c0, c1, c2, c3, c4: six cards, and c5 is the first left
    // out.
    for (int i = 0; i < 7; ++i) r.items.push_back(item(3 + i, "c" + std::to_string(i), true));
    // "zz" is not among the items, so the own card must come from `mine` and not from a row.
    r.mine = store::MyRank{"zz", 0};
    s.feed.community_rankings["week"] = r;
  });
  // Selects the communities tab before the page opens, so its first frame already shows the seeded
  // board.
  d.update_shell([](Shell& sh, gui::Context<Shell>&) { sh.pages.ranking_communities = true; });
  on_ranking(d);
  EXPECT_EQ(d.window->bounds_of("rk-c-pod-a").size.height, 260);
  EXPECT_EQ(d.window->bounds_of("rk-c-pod-b").size.height, 260) << "the height follows pos";
  EXPECT_EQ(d.window->bounds_of("rk-c-pod-c0").size.height, 220);
  EXPECT_TRUE(has(d, "rk-pj-p-a"));
  EXPECT_TRUE(has(d, "rk-pj-p-c4")) << "the sixth with a project";
  EXPECT_FALSE(has(d, "rk-pj-p-c5"));
  EXPECT_TRUE(has(d, "rk-c-mine"));
  EXPECT_TRUE(d.shows_text("SUA COMUNIDADE · #0"));
  EXPECT_TRUE(d.shows_text("1 pessoa"));
  click(d, "rk-pj-p-a");
  ASSERT_TRUE(d.shell_state().modal.has_value());
  EXPECT_NE(d.shell_state().modal->as<Modal::Project>(), nullptr);

  // Clears the items alone. `mine` is still set, so the own card disappears because of the empty
  // list and not for want of data.
  d.update([](Store& s) { s.feed.community_rankings["week"].items.clear(); });
  d.advance(50ms);
  EXPECT_TRUE(has(d, "rk-c-empty"));
  EXPECT_FALSE(has(d, "rk-c-mine")) << "an empty board shows only the empty state";
}

TEST(RankingsBoard, AnUploadCoverShowsAStockPhoto) {
  // The form that counts as an upload is "file:" and exactly 32 hexadecimal digits.
  const std::string upload = "file:" + std::string(32, 'a');
  const std::string art = pages::podium_cover_art("c1", upload);
  EXPECT_NE(art, upload);
  EXPECT_EQ(art, pages::podium_cover_art("c2", upload)) << "chosen by the digits alone";
  // Near misses and a plain art name: a 32nd character that is not hexadecimal, one digit too
  // many, and no prefix. These take the ordinary cover choice, which is given the community's id
  // too.
  for (const std::string& other : {"file:" + std::string(31, 'a') + "g", "file:" + std::string(33, 'a'), std::string("lencois")})
    EXPECT_EQ(pages::podium_cover_art("c1", other), store::cover_art_for("c1", other)) << other;
}

// In the running program the rankings page is a view kept by what it shows of the Store: a
// change elsewhere keeps it, a loading board's pulse repaints the placeholder without rendering
// it, and a change of its board renders it.
class RankingsProgram : public test::ProgramFixture {
 protected:
  // A running total, so tests compare it before and after a change instead of expecting a fixed
  // number.
  uint64_t host_renders() { return shell().page_views->host.peek().renders; }
  // The current board's slot as `state`, signed in as the page needs.
  void board(ranking::LoadState<ranking::RankedList> state) {
    update([&](Store& s) {
      // A session that already has a token keeps it.
      if (!ranking::signed_in(s)) s.account_io.token->set("tok");
      auto& st = s.ranking_state;
      if (st.selected_tipo.empty()) st.selected_tipo = "projetos";
      ranking::RankingSlot slot;
      slot.fetched_at = s.clock().now();
      slot.state = std::move(state);
      // Written under the current selection, so it replaces the very slot the page is showing,
      // whichever kind and window that is.
      st.rankings[{st.selected_tipo, st.selected_window}] = std::move(slot);
    });
  }
};

TEST_F(RankingsProgram, ThePageIsKeptOverChangesElsewhereAndItsPlaceholdersPulse) {
  update([](Store& s) { s.open_chat(place::Rankings{}); });
  // The page's own requests answered first (the backend's routes), so none lands over the
  // boards the test sets.
  ASSERT_TRUE(wait_until([&] {
    // Each try moves the clock one step, as the page needs frames to send its requests and take in
    // the replies. Signed out there is no board to wait for; signed in, the slot must exist and
    // have left Loading.
    advance(33ms);
    const auto& st = store().ranking_state;
    const auto it = st.rankings.find({st.selected_tipo, st.selected_window});
    return shows("rk-creators") &&
           (!ranking::signed_in(store()) || (it != st.rankings.end() && it->second.state.load != ranking::Load::Loading));
  }));
  advance(300ms);
  board({ranking::Load::Loaded, ranking::RankedList{{entry(1, "a", 30), entry(2, "b", 20)}, true}, ""});
  // Lets the new board settle before render counts are taken, so that late work from this change
  // isn't blamed on the unrelated ones.
  advance(700ms);
  ASSERT_TRUE(shows("rk-podium"));

  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case unrelated[] = {
      {"a message in a channel", [&] { update([](Store& s) { test::message_in(s, "elsewhere", "u-001"); }); }},
      {"someone coming online", [&] { update([](Store& s) { test::stranger_online(s); }); }},
  };
  for (const Case& c : unrelated) {
    const uint64_t n = host_renders();
    c.change();
    // Gives the page its chance to render: had the change marked it stale, this draw would raise
    // the count.
    win().draw_if_needed();
    EXPECT_EQ(host_renders(), n) << c.what << " rendered the rankings";
  }

  // A shown change renders it: an entry's name.
  uint64_t n = host_renders();
  // The same two entries as before with a new nome for the second, so a view compared by positions
  // and values alone would wrongly be kept.
  board({ranking::Load::Loaded, ranking::RankedList{{entry(1, "a", 30), [] {
                                                       Entry e = entry(2, "b", 20);
                                                       e.nome = "Nome Novo";
                                                       return e;
                                                     }()},
                                                    true},
         ""});
  win().draw_if_needed();
  EXPECT_GT(host_renders(), n);
  EXPECT_TRUE(shows_text("Nome Novo")) << "the renamed entry is stale";

  // The board loading: its placeholder pulses by paint frames alone.
  board({ranking::Load::Loading, std::nullopt, ""});
  advance(300ms);
  ASSERT_TRUE(shows("rk-skeleton"));
  // The baselines are taken once the placeholder is up, so the render that brought it in isn't
  // counted.
  n = host_renders();
  const uint64_t paints = main->paint_frame_count(), frames = main->frame_count();
  // 45 steps of 33 ms make about 1.5 s of pulsing. At least 20 paint frames must come from it,
  // with up to two built frames allowed for other causes and no render of the page.
  for (int i = 0; i < 45; ++i) {
    app.advance_clock(33ms);
    pump();
    win().draw_if_needed();
  }
  EXPECT_GE(main->paint_frame_count(), paints + 20) << "the placeholder does not pulse";
  EXPECT_LE(main->frame_count(), frames + 2) << "the pulse built frames";
  EXPECT_EQ(host_renders(), n) << "the pulse rendered the page";
  // And loaded, the page shows the board again.
  board({ranking::Load::Loaded, ranking::RankedList{{entry(1, "a", 30)}, true}, ""});
  advance(300ms);
  EXPECT_TRUE(shows("rk-podium"));
  EXPECT_FALSE(shows("rk-skeleton"));
}

}  // namespace
}  // namespace zuna
