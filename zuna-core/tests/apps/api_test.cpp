// The apps API over the loopback backend: paths and tokens, the directory and its search, my
// apps and sites, publishing, launches and the page probe.
#include "zuna-core/tests/apps/apps_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;
using fake::HttpReply;
using ApiTest = AppsTest;

// Builds a directory reply in which each id also yields a name. With ids {"a"} and next "c2" the
// text is {"apps":[{"id":"a","nome":"Na"}],"proximo":"c2"}; without next the proximo key is
// absent, which marks the last page.
std::string dir_body(std::initializer_list<std::string> ids, std::optional<std::string> next = {}) {
  boost::json::array apps;
  for (const auto& id : ids) apps.push_back(boost::json::object{{"id", id}, {"nome", "N" + id}});
  boost::json::object o{{"apps", std::move(apps)}};
  if (next) o["proximo"] = *next;
  return json::to_compact(o);
}

TEST_F(ApiTest, DirectoryPagesAndSearchOverLoopback) {
  // One route holds three replies, used in request order: page one with cursor c2, the last page
  // without a cursor, then the search result. The calls below must keep that order.
  backend->route("GET", "/api/zuna/apps", {{200, dir_body({"a"}, "c2")}, {200, dir_body({"b"})}, {200, dir_body({"s"})}});
  store->load_app_directory(0);
  settle(1);
  // Empty text with true asks for the next directory page, so the request carries the cursor kept
  // from the first reply.
  store->search_apps("", true);
  settle(2);
  store->search_apps("a b/c", false);
  settle(3);
  const auto t = targets();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0], "GET /api/zuna/apps?busca=&cursor=");
  EXPECT_EQ(t[1], "GET /api/zuna/apps?busca=&cursor=c2");
  // The search text is percent-encoded: the space becomes %20 and the slash %2F, so "a b/c" stays
  // one query value. A new search also starts with an empty cursor, not c2.
  EXPECT_EQ(t[2], "GET /api/zuna/apps?busca=a%20b%2Fc&cursor=");
  // The directory goes without a token.
  EXPECT_TRUE(backend->requests()[0].header("authorization").empty());
  ASSERT_TRUE(store->apps.directory);
  // The second page is appended to the first, giving a then b. Its reply had no proximo, so the
  // stored cursor is cleared.
  ASSERT_EQ(store->apps.directory->size(), 2u);
  EXPECT_EQ((*store->apps.directory)[1].id, "b");
  EXPECT_FALSE(store->apps.next_cursor);
  ASSERT_TRUE(store->apps.search_result);
  EXPECT_EQ(store->apps.search_result->first, "a b/c");
  EXPECT_TRUE(store->apps.in_flight.empty());
}

TEST_F(ApiTest, AStaleSearchReplyIsDroppedAndFailedLoadsRetry) {
  using K = apps::AppsRequest;
  // The user has already typed "new" while a reply for "old" is still to come.
  store->apps.search_text = "new";
  store->apps.in_flight.insert("search");
  store->on_apps_reply({{K::Directory, 0, "old"}, j(dir_body({"x"})), 200});
  EXPECT_FALSE(store->apps.search_result);
  // The dropped reply must leave the in-flight key alone, because that key now belongs to the
  // search for "new".
  EXPECT_TRUE(store->apps.in_flight.contains("search"));
  store->on_apps_reply({{K::Directory, 0, "new"}, j(dir_body({"y"})), 200});
  ASSERT_TRUE(store->apps.search_result);
  EXPECT_EQ(store->apps.search_result->second.at(0).id, "y");

  // A failed first load leaves an empty list and a stamp that turns stale after 10 s.
  store->on_apps_reply({{K::Directory, 0, ""}, nullptr, 503});
  // The failed request had empty text, so it counts as a directory load and not as a search.
  ASSERT_TRUE(store->apps.directory);
  EXPECT_TRUE(store->apps.directory->empty());
  EXPECT_FALSE(store->apps.is_stale("dir", clock->now()));
  clock->advance(10s);
  EXPECT_TRUE(store->apps.is_stale("dir", clock->now()));
  // A failed reload of my apps keeps the list.
  store->apps.mine = std::vector<records::MyApp>(1);
  store->on_apps_reply({{K::Mine}, nullptr, 500});
  EXPECT_EQ(store->apps.mine->size(), 1u);
  // A site without "rodavel" is runnable.
  store->on_apps_reply({{K::Sites}, j("{'sites':[{'titulo':'T'},{'rodavel':false}]}"), 200});
  ASSERT_EQ(store->apps.sites->size(), 2u);
  EXPECT_TRUE((*store->apps.sites)[0].rodavel);
  EXPECT_FALSE((*store->apps.sites)[1].rodavel);
}

TEST_F(ApiTest, RequestLookupsReadTheKeysAndTheWholeSecondsOfAFailure) {
  auto& st = store->apps;
  st.in_flight.insert("dir");
  EXPECT_TRUE(apps::request_in_flight(st, "dir"));
  EXPECT_FALSE(apps::request_in_flight(st, "sites"));
  EXPECT_FALSE(apps::is_stale(st, "dir", clock->now()));  // no failure stamp
  st.failed_at["sites"] = clock->now();
  struct Case {
    // Elapsed time since the failure, with the edge at ten whole seconds: 9'999 ms still counts as
    // 9 and is not stale, while 10'000 ms is.
    std::chrono::milliseconds after;
    bool stale;
  } cases[] = {{0ms, false}, {9'000ms, false}, {9'999ms, false}, {10'000ms, true}, {60'000ms, true}};
  const Instant failed = clock->now();
  for (const auto& c : cases) {
    EXPECT_EQ(apps::is_stale(st, "sites", failed + c.after), c.stale) << c.after.count();
    // The free function and the state's own method must agree for each elapsed time.
    EXPECT_EQ(apps::is_stale(st, "sites", failed + c.after), st.is_stale("sites", failed + c.after));
  }
  // Here the elapsed time is negative, which counts as not yet stale.
  EXPECT_FALSE(apps::is_stale(st, "sites", failed - 1s));  // a clock that went back
  // A sites load already running is not asked for again (nor my apps behind it).
  store->account_io.token->set("tok");
  st.in_flight.insert("sites");
  // With no list of my apps held, a load of them would have a reason to start; the missing "mine"
  // key below shows that none did.
  st.mine.reset();
  store->fetch_sites();
  EXPECT_FALSE(apps::request_in_flight(st, "mine"));
}

TEST_F(ApiTest, BadIdsNeverReachTheBackend) {
  backend->route("DELETE", "/api/zuna/apps/x", {HttpReply::json(200, {})});
  // These ids would change the request path instead of naming an app: "../x" after /api/zuna/apps/
  // resolves to /api/zuna/x.
  for (std::string id : {"", ".", "..", "../x"}) {
    store->remove_from_directory(id);
    store->delete_app_image(id, "icone");
  }
  store->start_app_in_room("", std::nullopt);
  store->remove_from_directory("x");
  settle(1);
  // Removed: my apps are reloaded.
  settle(2);
  // The exact list covers the nine calls with bad ids as well: four removals, four image deletions
  // and one start left no request behind.
  EXPECT_EQ(targets(), (std::vector<std::string>{"DELETE /api/zuna/apps/x", "GET /api/zuna/apps/minhas"}));
  EXPECT_EQ(notice_bodies().back(), "The app left the directory.");
}

TEST_F(ApiTest, ErrorTextTable) {
  struct Case {
    uint16_t status;
    std::string reply;
    std::string text;
  };
  // Status 0 is not an HTTP status; it comes with the error "rede" and gives the same text as 404.
  // A status without a text of its own, such as 429, gets the general one.
  const std::vector<Case> cases = {
      {401, "{}", "Sign in with your Tavro account to use AI and apps in Tavro Fanu."},
      {404, "{}", "Tavro AI is not open in Tavro Fanu yet. Try again later."},
      {0, "{'erro':'rede'}", "Tavro AI is not open in Tavro Fanu yet. Try again later."},
      {403, "{}", "This app is not available for your age."},
      {429, "{}", "That did not work. Check your connection and try again."},
  };
  in_room();
  for (const auto& c : cases) {
    // Notices are emptied for each case, so the comparison below also proves that one reply raises
    // exactly one notice.
    store->notices = {};
    store->on_apps_reply({{apps::AppsRequest::Start, 0, "r1", "app1"}, j(c.reply), c.status});
    EXPECT_EQ(notice_bodies(), std::vector<std::string>{c.text}) << c.status;
  }
}

TEST_F(ApiTest, StartForwardsTheLaunchTokenOnlyInTheSameRoom) {
  // {"estado":"rascunho","url":...} as the token's claims.
  const std::string claims = apps::base64(R"({"estado":"rascunho"})");
  std::string b64url = claims;
  // Turns plain base64 into the URL-safe alphabet of a JWT part: + becomes -, / becomes _, and the
  // = padding is then dropped.
  for (auto& c : b64url) c = c == '+' ? '-' : c == '/' ? '_' : c;
  while (!b64url.empty() && b64url.back() == '=') b64url.pop_back();
  const std::string token = "h." + b64url + ".sig";
  // Two replies suffice for three starts, since the last start is made without a voice room and
  // sends no request.
  backend->route("POST", "/api/zuna/apps/app1/abrir",
                 {HttpReply::json(200, {{"token", token}}), HttpReply::json(200, {{"token", token}})});
  in_room();
  store->start_app_in_room("app1", std::nullopt);
  EXPECT_TRUE(store->apps.in_flight.contains("start:app1"));
  settle(1);
  // A start without a version sends versao_id as an explicit null; the key is not left out.
  EXPECT_EQ(backend->requests()[0].body, R"({"versao_id":null})");
  EXPECT_EQ(backend->requests()[0].header("authorization"), std::vector<std::string>{"Bearer tok"});
  EXPECT_EQ(sent_of("app.start"), std::vector<std::string>{R"({"t":"app.start","channel":"r1","launch":")" + token + "\"}"});
  // The entry is keyed by room and is true for this token, whose claims carry estado rascunho.
  EXPECT_EQ(store->apps.pending_starts.at("r1"), true);
  // The user moved on before the answer: nothing is sent.
  link->sent.clear();
  store->start_app_in_room("app1", "v2");
  // The room changes after the request is made but before settle lets the reply be handled, so the
  // reply belongs to r1 while the user is in r2.
  in_room("r2");
  settle(2);
  EXPECT_TRUE(sent_of("app.start").empty());
  // No voice room: a notice, no request.
  store->voice_session.reset();
  store->start_app_in_room("app1", std::nullopt);
  EXPECT_EQ(notice_titles().back(), "Apps");
}

TEST_F(ApiTest, ProbeStatusesAndStaleTags) {
  struct Case {
    unsigned status;
    apps::PageStatus page;
    std::string failure;
  };
  // A redirect counts as ready: /elsewhere has no route in this test and the page still opens. 404
  // and 410 both mean gone, while 500 is a plain error.
  const std::vector<Case> cases = {{200, apps::PageStatus::ready, ""},
                                   {302, apps::PageStatus::ready, ""},
                                   {404, apps::PageStatus::failed, "gone"},
                                   {410, apps::PageStatus::failed, "gone"},
                                   {500, apps::PageStatus::failed, "error"}};
  size_t seen = 0;
  for (const auto& c : cases) {
    HttpReply reply = HttpReply::empty(c.status);
    if (c.status == 302) reply.headers.push_back({"location", "/elsewhere"});
    backend->route("HEAD", "/a/app1/v1/", {reply});
    auto& r = session("r1", "u-b");
    store->open_app_page("r1");
    EXPECT_EQ(r.page, apps::PageStatus::pending);
    // Requests add up over the loop, so the awaited count has to grow with each case.
    settle(++seen);
    EXPECT_EQ(r.page, c.page) << c.status;
    EXPECT_EQ(r.failure, c.failure) << c.status;
  }
  const auto probe = backend->requests().back();  // a copy: requests() returns a fresh list
  // The probe announces itself as an iframe load and, like the page itself, goes without the
  // account token.
  EXPECT_EQ(probe.header("sec-fetch-dest"), std::vector<std::string>{"iframe"});
  EXPECT_TRUE(probe.header("authorization").empty());
  // A reply for an older open count changes nothing.
  auto& r = session("r1", "u-b");
  r.open_count = 3;
  // The tag ends in open count 2 while the session is at 3, so even a 200 must not turn the page
  // ready.
  store->on_apps_reply({{apps::AppsRequest::Probe, 0, "r1", "s1:2"}, nullptr, 200});
  EXPECT_EQ(r.page, apps::PageStatus::pending);
}

TEST_F(ApiTest, AGoneDraftIsRelaunchedOnceForItsHostAndAnUrlOutsideThePrefixOpensNothing) {
  // Makes a token whose claims hold only the given url, encoded in the same URL-safe form as in
  // the launch test.
  auto claims_token = [](std::string url) {
    std::string c = apps::base64("{\"url\":\"" + url + "\"}");
    for (auto& ch : c) ch = ch == '+' ? '-' : ch == '/' ? '_' : ch;
    while (!c.empty() && c.back() == '=') c.pop_back();
    return "h." + c + ".s";
  };
  backend->route("HEAD", "/a/app1/v1/", {HttpReply::empty(404)});
  // The relaunch succeeds, but its url has the expected path on another host, so the page must not
  // move there.
  backend->route("POST", "/api/zuna/apps/app1/abrir",
                 {HttpReply::json(200, {{"token", claims_token("http://evil.example/a/app1/v1/")}})});
  auto& r = session();
  r.draft = true;
  store->open_app_page("r1");
  settle(1);  // the probe, then the relaunch it asks for
  settle(2);
  EXPECT_EQ(targets().back(), "POST /api/zuna/apps/app1/abrir");
  // The relaunch asks for the version the session already runs, not for the newest one.
  EXPECT_EQ(backend->requests().back().body, R"({"versao_id":"v1"})");
  EXPECT_EQ(r.page, apps::PageStatus::failed);
  EXPECT_EQ(r.failure, "gone");
  // The refused url leaves the old page address in place, and the failure from the first probe
  // stands.
  EXPECT_EQ(r.page_url, page_url());
  // One probe and one relaunch: the 404 is not followed by a second relaunch, nor is the refused
  // url probed.
  EXPECT_EQ(backend->requests().size(), 2u);

  // Inside the prefix the new page opens: open count moves on and the page is probed again.
  backend->route("POST", "/api/zuna/apps/app1/abrir", {HttpReply::json(200, {{"token", claims_token(page_url("next/"))}})});
  backend->route("HEAD", "/a/app1/v1/next/", {HttpReply::empty(200)});
  // An explicit refresh may launch again after the automatic relaunch has been used. Request 3 is
  // that launch and request 4 the probe of the new page.
  store->refresh_app_launch("r1");
  settle(3);
  settle(4);
  EXPECT_EQ(r.page_url, page_url("next/"));
  // A count of 1 shows that only the accepted url moved it; the first open and the refused url did
  // not.
  EXPECT_EQ(r.open_count, 1u);
  EXPECT_EQ(r.page, apps::PageStatus::ready);
}

TEST_F(ApiTest, PublishingBodiesAndGates) {
  // The first save returns both the app and version ids; the second returns 204 with no ids to
  // keep.
  backend->route("POST", "/api/zuna/apps",
                 {HttpReply::json(201, {{"app", {{"id", "A"}}}, {"versao", {{"id", "V"}}}}), HttpReply::json(204, {})});
  backend->route("GET", "/api/zuna/apps/minhas", {HttpReply::json(200, {{"apps", boost::json::array{}}})});
  store->save_app_draft("Quiz", "d", "b1", 12, 0);
  settle(1);
  // A successful save also reloads my apps, which makes request 2. The second save is therefore
  // found at index 2 below.
  settle(2);
  // The participant limit is held between 1 and 25: the 0 passed above is sent as 1, and the 40 in
  // the next save as 25.
  EXPECT_EQ(backend->requests()[0].body,
            R"({"nome":"Quiz","descricao":"d","build_id":"b1","idade_minima":12,"max_participantes":1,"autor_nome":"Ana"})");
  EXPECT_EQ(store->apps.last_draft, (std::pair<std::string, std::string>{"A", "V"}));
  EXPECT_EQ(played.back(), 24);
  store->save_app_draft("Quiz", "d", "b1", 12, 40);
  settle(3);
  EXPECT_NE(backend->requests()[2].body.find("\"max_participantes\":25"), std::string::npos);
  EXPECT_EQ(notice_titles().back(), "Save as app");  // 204 is no success

  // Submission gates, in order.
  store->submit_app("A", "V");
  // Without account data the sign-in gate answers first.
  EXPECT_EQ(notice_bodies().back(), "Sign in with your Tavro account to use AI and apps in Tavro Fanu.");
  // Age alone is not enough: an adult in mode parcial is still told to verify. The next frame has
  // mode completo but age a16, and so reaches the last gate.
  feed("{'t':'account','age':'adult','mode':'parcial'}");
  store->submit_app("A", "V");
  EXPECT_EQ(notice_bodies().back(), "To send to the directory, verify your age in Settings, under Privacy.");
  feed("{'t':'account','age':'a16','mode':'completo'}");
  store->submit_app("A", "V");
  EXPECT_EQ(notice_bodies().back(), "Sending apps to the directory opens at 18.");
  // Refused submissions must stop before the network, so no request path may contain /enviar.
  for (const auto& t : targets()) EXPECT_EQ(t.find("/enviar"), std::string::npos) << t;
}

TEST_F(ApiTest, ImageUploadLimitsAndReports) {
  backend->route("PUT", "/api/zuna/apps/A/imagem/icone", {HttpReply::json(500, {{"mensagem", "nope"}})});
  // The limit is 4 MiB inclusive: 4'194'304 bytes pass and one byte more is refused.
  dir.write("big.png", std::string(4'194'305, 'x'));
  dir.write("ok.png", std::string(4'194'304, 'x'));
  store->upload_app_media("A", "capa", dir.path() / "big.png");
  EXPECT_EQ(notice_titles().back(), "Cover");
  // The oversized file is turned down at once, with a notice titled after the image kind and
  // nothing left pending.
  EXPECT_FALSE(store->apps.pending_image);
  store->upload_app_media("A", "icone", dir.path() / "ok.png");
  EXPECT_TRUE(store->apps.pending_image);
  settle_until([&] { return !store->apps.pending_image; });
  EXPECT_FALSE(store->apps.pending_image);
  // On failure the server's own mensagem is shown as the notice text.
  EXPECT_EQ(notice_bodies().back(), "nope");
  // The image travels as base64 inside JSON. 4'194'304 / 3 gives 1'398'101 full groups, or
  // 5'592'404 characters; the one byte left over adds a padded group of 4, and the empty wrapper
  // 12, for 5'592'420 in total. Being request 0, it also shows that the big file was never sent.
  EXPECT_EQ(backend->requests()[0].body.size(), std::string(R"({"dados":""})").size() + 4'194'304 / 3 * 4 + 4);

  // Framing changes the local record before (and without) a request.
  store->apps.mine = std::vector<records::MyApp>(1);
  (*store->apps.mine)[0].id = "A";
  store->update_app_media("A", "capa", json::Framing{}, false);
  EXPECT_TRUE((*store->apps.mine)[0].media.quadros.as_object().contains("capa"));

  // Reports: a fresh reference, details trimmed and dropped when blank.
  store->report_app("A", "spam", "   ");
  store->report_app("A", "spam", "  why  ");
  const auto sent = sent_of("report");
  ASSERT_EQ(sent.size(), 2u);
  // Three spaces trim to nothing, so the details key is left out and not sent as an empty string.
  EXPECT_EQ(j(sent[0]).as_object().contains("details"), false);
  EXPECT_EQ(j(sent[1]).at("details"), "why");
  EXPECT_EQ(json::to_compact(j(sent[1]).at("target")), R"({"kind":"app","id":"A"})");
  // The answer to a report of an app is shown once, under its reference.
  const std::string ref(j(sent[1]).at("ref").as_string());
  feed("{'t':'report:ok','ref':'" + ref + "','id':'P-9'}");
  EXPECT_EQ(notice_titles().back(), "Report app");
  // The reference is removed once answered, which is what keeps a repeated answer from showing a
  // second notice.
  EXPECT_FALSE(store->apps.report_refs.contains(ref));
}

}  // namespace
}  // namespace zuna::test
