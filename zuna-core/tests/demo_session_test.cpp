// The demo session of `make demo`, applied through the real frame handlers: every group it
// carries reaches the store and no reader skips one of its elements.
#include <boost/json.hpp>

#include <cctype>
#include <fstream>
#include <sstream>

#include <map>

#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-core/src/account/tasks.hpp"
#include "zuna-core/src/tavro.hpp"
#include "zuna-core/src/vault.hpp"
#include "zuna-core/src/frame_parse.hpp"
#include "zuna-core/src/records/community.hpp"
#include "zuna-core/src/records/users.hpp"
#include "zuna-core/tests/store_fixture.hpp"
#include "zuna-core/tests/temp_dir.hpp"

namespace zuna {
namespace {

// The session as the backend plays it, at the moment its times are written against.
boost::json::value demo_session() {
  std::ifstream in(std::string(ZUNA_SOURCE_DIR) + "/tools/fake-backend/demo/session.json");
  std::stringstream s;
  s << in.rdbuf();
  return boost::json::parse(fake::resolve_script_text(s.str(), "http://127.0.0.1:9", 1'766'100'000'000));
}

// Every frame the gateway answers `request` with, parsed.
std::vector<boost::json::value> answers(const boost::json::value& session, std::string_view request) {
  auto rules = fake::SessionRules::from_script(session);
  EXPECT_TRUE(rules);
  std::vector<boost::json::value> out;
  if (rules)
    for (const auto& text : rules->answer(request, 1'766'100'000'000)) out.push_back(boost::json::parse(text));
  return out;
}

// What the session answers a request of type `t` that names nothing else.
boost::json::value reply_to(const boost::json::value& session, std::string_view t) {
  boost::json::array list;
  for (auto& f : answers(session, R"({"t":")" + std::string(t) + R"("})")) list.push_back(std::move(f));
  if (list.empty()) throw std::runtime_error("no rule");
  return list;
}

// The first frame of an answer.
boost::json::value first_of(const boost::json::value& send) { return send.is_array() ? send.as_array().at(0) : send; }

const boost::json::value& route_body(const boost::json::value& session, std::string_view path) {
  for (const auto& r : session.at("http").as_array())
    if (r.at("path").as_string() == path) return r.at("body");
  throw std::runtime_error("no route");
}

class DemoSession : public test::StoreTest {};

TEST_F(DemoSession, TheWelcomeFillsEveryGroupWithNothingSkipped) {
  const auto session = demo_session();
  const auto& welcome = first_of(reply_to(session, "hello"));
  for (const auto& c : welcome.at("communities").as_array()) {
    auto r = records::RelayCommunity::from_value(c);
    EXPECT_TRUE(r) << (r ? "" : r.error().message);
  }
  for (const auto& u : welcome.at("presence").as_array()) {
    auto r = records::LiveUser::from_value(u);
    EXPECT_TRUE(r) << (r ? "" : r.error().message);
  }
  build_ready();
  store->handle_frame(welcome);
  EXPECT_EQ(store->frames.communities.size(), welcome.at("communities").as_array().size());
  EXPECT_EQ(store->frames.presence.size(), welcome.at("presence").as_array().size());
  // The welcome carries the signed-in account, so the friends list (friendships and the requests
  // pending both ways) is kept beside the set of friendships.
  ASSERT_TRUE(store->account.account);
  EXPECT_EQ(store->account.account->username, std::optional<std::string>("luana"));
  EXPECT_EQ(store->account.account->state, "active");
  std::map<std::string, size_t> by_state;
  for (const auto& f : store->frames.friends) {
    ++by_state[f.state];
    EXPECT_TRUE(f.user && !f.user->name.empty()) << f.id;
  }
  EXPECT_EQ(store->frames.friends.size(), welcome.at("friends").as_array().size());
  EXPECT_EQ(by_state, (std::map<std::string, size_t>{{"accepted", 8}, {"incoming", 2}, {"outgoing", 1}}));
  EXPECT_EQ(store->frames.friends_set.size(), 8u);
  EXPECT_EQ(store->known_events.size(), welcome.at("events").as_array().size());
  size_t sent = 0, kept = 0;
  for (const auto& kv : welcome.at("messages").as_object()) {
    sent += kv.value().as_array().size();
    kept += store->messages[std::string(kv.key())].size();
  }
  EXPECT_GT(sent, 300u);
  EXPECT_EQ(kept, sent);
  EXPECT_FALSE(store->frames.voice.empty());
  EXPECT_EQ(store->gateway_state, GatewayState::ready);
}

// The gateway parses a frame this large into a shared arena; the store's long-lived copies of its
// parts are made on the default resource, so the arena goes with the frame.
TEST_F(DemoSession, AnArenaParsedWelcomeKeepsNoPartOnTheArena) {
  const auto session = demo_session();
  auto welcome = first_of(reply_to(session, "hello"));
  welcome.as_object()["account"] = {{"id", "u-demo"}, {"username", "luana"}};
  const std::string text = boost::json::serialize(welcome);
  ASSERT_GE(text.size(), gateway::kArenaFrameBytes);
  auto frame = gateway::parse_frame(text);
  ASSERT_TRUE(frame);
  ASSERT_TRUE(frame->storage().is_shared());
  build_ready();
  store->handle_frame(std::move(*frame));
  ASSERT_TRUE(store->frames.last_account);
  EXPECT_FALSE(store->frames.last_account->storage().is_shared());
  EXPECT_FALSE(store->frames.mod_notices.storage().is_shared());
  EXPECT_FALSE(store->account.account_value.storage().is_shared());
  for (const auto& [id, room] : store->frames.rooms) EXPECT_FALSE(room.storage().is_shared()) << id;
  EXPECT_FALSE(store->frames.communities.empty());
  EXPECT_EQ(store->gateway_state, GatewayState::ready);
}

// `make demo` signs the device in: scripts/demo leaves a refresh token where an earlier
// installation hands one over, the memory vault takes it, and the backend's token route (a real
// loopback server playing the session) renews it with an access token and the account summary.
TEST_F(DemoSession, TheScriptsRefreshTokenSignsInThroughTheTokenRoute) {
  using namespace std::chrono_literals;
  std::ifstream script(std::string(ZUNA_SOURCE_DIR) + "/scripts/demo");
  std::string line, bridge;
  while (std::getline(script, line))
    if (auto at = line.find("ponte.json"); at != std::string::npos && line.find("echo '") != std::string::npos)
      bridge = line.substr(line.find('\'') + 1, line.rfind('\'') - line.find('\'') - 1);
  ASSERT_FALSE(bridge.empty());
  test::TempDir data;
  data.write("ponte.json", bridge);
  auto rt = *Runtime::create({.workers = 1, .blocking_threads = 1, .name = "demo-sign-in"});
  auto vault = std::make_shared<Vault>("demo-test", Vault::Mode::memory, nullptr);
  auto [tx, rx] = store_event_channel();
  rt->spawn(account::vault_check_task(rt, vault, data.path(), tx));
  auto checked = rx.recv_for(10s);
  ASSERT_TRUE(checked);
  EXPECT_EQ(std::get<account::ev::VaultChecked>(std::get<StoreEvent::Account>(checked->kind).event.kind).state,
            account::ev::VaultState::has_account);

  auto backend = std::move(*fake::FakeBackend::start());
  ASSERT_TRUE(fake::apply_script(*backend, demo_session()));
  tavro::ClientSettings settings;
  settings.timeout = 10s;
  auto client = tavro::make_backend(backend->http_url(), rt, settings);
  rt->spawn(account::refresh_access_token(rt, client, vault, 7, tx));
  auto refreshed = rx.recv_for(15s);
  ASSERT_TRUE(refreshed);
  const auto& r = std::get<account::ev::Refreshed>(std::get<StoreEvent::Account>(refreshed->kind).event.kind);
  EXPECT_EQ(r.generation, 7u);
  const auto* ok = std::get_if<account::RefreshResult::Ok>(&r.result.value);
  ASSERT_NE(ok, nullptr);
  EXPECT_FALSE(ok->access_token.empty());
  EXPECT_EQ(ok->conta.at("nome").as_string(), "Luana Pereira");
  EXPECT_EQ(ok->conta.at("precisa_nascimento"), false);  // no birth-date form in the way
  // The account the welcome then carries is the same person.
  EXPECT_EQ(first_of(reply_to(demo_session(), "hello")).at("account").at("display_name"), ok->conta.at("nome"));
  rt->shutdown(5s);
}

// History is answered page by page from the channels' stored messages, not by one fixed frame.
TEST_F(DemoSession, HistoryRequestsGetAPageForTheirChannel) {
  const auto session = demo_session();
  const boost::json::value* pages = nullptr;
  for (const auto& rule : session.at("on").as_array())
    if (rule.at("on").as_string() == "history") pages = rule.as_object().if_contains("pages");
  ASSERT_NE(pages, nullptr);
  EXPECT_GT(pages->at("size").to_number<int64_t>(), 0);
  EXPECT_FALSE(pages->at("channels").as_object().empty());
}

TEST_F(DemoSession, FeedsTheCommunityPetAndRankingStores) {
  const auto session = demo_session();
  dir.write("me.json", R"({"id":"u-demo","name":"Luana Pereira","photo":"avatar:7","tone":"#dbff5a","secret":"s"})");
  build();
  store->on_gateway_opened();
  for (auto& f : answers(session, R"({"t":"hello"})")) store->handle_frame(std::move(f));
  // Officials with their count, the demo user's roles, occupied rooms and unread conversations.
  ASSERT_TRUE(store->official_ids);
  ASSERT_TRUE(store->community("tavro"));
  EXPECT_GT(*store->member_count(*store->community("tavro")), 1000);
  std::set<store::RoleLevel> levels;
  size_t with_unread = 0;
  for (const auto& c : store->communities) {
    levels.insert(c.role_of("u-demo"));
    if (store->community_has_unread(c.id)) ++with_unread;
  }
  EXPECT_EQ(levels, (std::set<store::RoleLevel>{store::RoleLevel::member, store::RoleLevel::moderator,
                                                store::RoleLevel::admin, store::RoleLevel::owner}));
  EXPECT_GE(with_unread, 3u);
  EXPECT_GT(store->unread_of(store::pair_id("dm:", "u-demo", "u-003")), 0u);
  EXPECT_GE(store->frames.voice.size(), 4u);
  // The member list of a community, with its people named: its own members, as many as its
  // header counts.
  for (const std::string& id : {store->communities.back().id, std::string("c-0000000002")}) {
    for (auto& f : answers(session, R"({"t":"members:list","id":")" + id + R"(","q":""})")) store->handle_frame(std::move(f));
    const store::Community* c = store->community(id);
    ASSERT_TRUE(c);
    EXPECT_EQ(store->community_members.at(id).size(), c->members.size()) << id;
    EXPECT_EQ(store->members_total.at(id), c->members.size()) << id;
    EXPECT_EQ(store->member_count(*c), std::optional<int64_t>(static_cast<int64_t>(c->members.size()))) << id;
  }
  // The member panel's roster page: the community's members in the sections' order, the rest of
  // its member count offline, and the count it already had left alone.
  const std::string owned = "c-0000000001";  // the demo user owns it
  const auto count_before = store->member_count(*store->community(owned));
  store->load_members_page(owned, 0, 0);
  ASSERT_FALSE(link->sent.empty());
  ASSERT_EQ(boost::json::parse(link->sent.back()).at("t"), "members:page");
  for (auto& f : answers(session, link->sent.back())) store->handle_frame(std::move(f));
  const auto& roster = store->rosters.at(owned);
  EXPECT_TRUE(roster.loaded);
  EXPECT_EQ(roster.rows.size(), roster.shown);
  EXPECT_EQ(roster.shown, 19u);
  uint64_t in_sections = 0, counted = 0;
  for (const auto& g : roster.sections) in_sections += g.shown, counted += g.n;
  EXPECT_EQ(in_sections, roster.shown);
  EXPECT_EQ(counted, roster.members);
  EXPECT_EQ(store->member_count(*store->community(owned)), count_before);
  EXPECT_TRUE(roster.rows.at(0).online);
  EXPECT_FALSE(roster.rows.at(roster.shown - 1).online);
  // The own pet and its greeting.
  for (auto& f : answers(session, R"({"t":"pet:get"})")) store->handle_frame(std::move(f));
  ASSERT_TRUE(store->pet_homes.contains("u-demo"));
  EXPECT_TRUE(store->pet_homes.at("u-demo").pet);
  // With it come a home to visit and one whose egg is still hatching; every sprite frame the
  // own pet names is a route of the backend's own root.
  ASSERT_TRUE(store->pet_homes.contains("u-005"));
  EXPECT_FALSE(store->pet_homes.at("u-005").self);
  EXPECT_TRUE(store->pet_homes.at("u-005").pet);
  ASSERT_TRUE(store->pet_homes.contains("u-006"));
  EXPECT_FALSE(store->pet_homes.at("u-006").pet);
  EXPECT_TRUE(store->pet_homes.at("u-006").egg_hatch_at);
  EXPECT_EQ(store->pet_homes.at("u-demo").pet->art.size(), 6u);
  const boost::json::value own = first_of(reply_to(session, "pet:get"));
  const std::string base = "http://127.0.0.1:9";  // the backend's own root, as the session names it
  for (const auto& kv : own.at("pet").at("art").as_object()) {
    const std::string url(kv.value().as_string());
    ASSERT_TRUE(url.starts_with(base + "/")) << url;
    bool served = false;
    for (const auto& r : session.at("http").as_array())
      served |= r.at("path").as_string() == url.substr(base.size()) && r.at("content_type").as_string() == "image/png";
    EXPECT_TRUE(served) << kv.key();
  }
  store->greet_pet();
  for (auto& f : answers(session, R"({"t":"pet:hi","lang":"pt"})")) store->handle_frame(std::move(f));
  EXPECT_EQ(store->pet_greeting->text, std::optional<std::string>("Miau! Que bom te ver."));
  // The leaderboards: boards, one ranked list and the preferences.
  const auto& body = route_body(session, "/api/zuna/rankings");
  store->on_ranking_reply(ranking::kind::Boards{}, body, 200);
  EXPECT_EQ(store->ranking_state.selected_tipo, "projetos");
  store->on_ranking_reply(ranking::kind::RankingList{"projetos", ranking::RankingWindow::Semana}, body, 200);
  const auto& slot = store->ranking_state.rankings.at({"projetos", ranking::RankingWindow::Semana});
  ASSERT_EQ(slot.state.load, ranking::Load::Loaded);
  EXPECT_EQ(slot.state.data->entries.size(), 12u);
  store->on_ranking_reply(ranking::kind::PrefsFetch{}, route_body(session, "/api/zuna/perfil/ajustes"), 200);
  ASSERT_TRUE(store->ranking_state.pref);
  EXPECT_TRUE(store->ranking_state.pref->mostrar_criacoes);
}

TEST_F(DemoSession, FeedsTheFeedProfileProjectAndAdStores) {
  const auto session = demo_session();
  dir.write("me.json", R"({"id":"u-demo","name":"Luana Pereira","photo":"avatar:7","tone":"#dbff5a","secret":"s"})");
  build();
  store->on_gateway_opened();
  for (auto& f : answers(session, R"({"t":"hello"})")) store->handle_frame(std::move(f));
  for (const auto* ask : {R"({"t":"feed:get"})", R"({"t":"home:get","watch":true})", R"({"t":"profile:get","id":"u-demo"})",
                          R"({"t":"profile:stats","id":"u-demo"})", R"({"t":"rank:communities","period":"week"})",
                          R"({"t":"project:list","mine":true})", R"({"t":"ad:list"})", R"({"t":"ad:report","id":"cmp-0"})"})
    for (auto& f : answers(session, ask)) store->handle_frame(std::move(f));
  EXPECT_EQ(store->feed.items.size(), 8u);
  EXPECT_EQ(store->feed.home_calls.size(), 3u);
  EXPECT_TRUE(store->feed.highlights.recommended);
  const auto* card = store->profile_of_cached("u-demo");
  ASSERT_TRUE(card);
  EXPECT_EQ(card->links.size(), 2u);
  ASSERT_TRUE(card->highlight);
  EXPECT_EQ(card->highlight->kind, "project");
  ASSERT_TRUE(store->feed.profile_stats["u-demo"]);
  EXPECT_EQ(store->feed.community_rankings.at("week").items.size(), 6u);
  EXPECT_EQ(store->project_lists.at("mine").size(), 3u);
  EXPECT_EQ(store->ad_campaigns.size(), 4u);  // with the editor's pictured boost
  EXPECT_EQ(store->ad_prices.size(), 4u);     // and its Portuguese and English prices
  EXPECT_TRUE(store->ad_reports.contains("cmp-0"));
  // People met only in the feed get their names on cards.
  EXPECT_NE(store->user(store->feed.items[0].user.id).name, "Someone");
}

// The chat's media and the composer's faces: closed conversations, a rules gate, a time-out,
// custom emojis, files served by the backend itself and the assistant route's three answers.
TEST_F(DemoSession, CarriesChatMediaAndComposerFaces) {
  const auto session = demo_session();
  dir.write("me.json", R"({"id":"u-demo","name":"Luana Pereira","photo":"avatar:7","tone":"#dbff5a","secret":"s"})");
  build();
  store->on_gateway_opened();
  for (auto& f : answers(session, R"({"t":"hello"})")) store->handle_frame(std::move(f));
  // The request I received comes later, as a gateway step.
  for (const auto& step : session.at("gateway").at("steps").as_array())
    if (const auto* send = step.as_object().if_contains("send"); send && send->at("t") == "friend") store->handle_frame(*send);
  EXPECT_EQ(store->closed_dms, (std::map<std::string, bool>{{"u-040", true}, {"u-041", true}, {"u-042", true}, {"u-043", false}}));
  std::map<std::string, std::string> states;
  for (const auto& f : store->frames.friends) states[f.id] = f.state;
  EXPECT_EQ(states["u-040"], "outgoing");
  EXPECT_EQ(states["u-041"], "incoming");
  size_t gated = 0, timed_out = 0, with_emojis = 0;
  for (const auto& c : store->communities) {
    gated += c.rulesAccept && c.rulesAccepted < c.rulesAt && c.role_of("u-demo") == store::RoleLevel::member;
    timed_out += c.timeouts.contains("u-demo");
    with_emojis += c.emojis.size() == 2;
  }
  EXPECT_EQ(gated, 1u);
  EXPECT_EQ(timed_out, 1u);
  EXPECT_EQ(with_emojis, 1u);
  // Files name the backend's own root (the script's "{{@base}}", which the backend fills in) and
  // are served by it as real pictures and a PDF.
  const auto& rust = store->messages.at("c-0000000001/rust");
  size_t files = 0;
  for (const auto& m : rust)
    if (m.file) {
      ++files;
      ASSERT_TRUE(m.file->url);
      EXPECT_TRUE(m.file->url->find("/demo/") != std::string::npos) << *m.file->url;
    }
  EXPECT_EQ(files, 3u);
  const boost::json::value hello = first_of(reply_to(session, "hello"));
  const auto& raw = hello.at("messages").at("c-0000000001/rust").as_array();
  std::string first_url;
  for (const auto& m : raw)
    if (m.at("id").as_string() == "m-rust-feira") first_url = m.at("file").at("url").as_string();
  EXPECT_EQ(first_url, "http://127.0.0.1:9/demo/feira-livre.png");
  size_t pictures = 0;
  const boost::json::value* assistant = nullptr;
  for (const auto& r : session.at("http").as_array()) {
    if (r.at("path").as_string() == "/api/zuna/ia/responder") assistant = &r;
    if (const auto* b = r.as_object().if_contains("body_base64"))
      pictures += b->as_string().starts_with("iVBORw0KGgo") || b->as_string().starts_with("JVBERi0");
  }
  EXPECT_EQ(pictures, 12u);  // two photos, a PDF, the assistant's map, two emojis, six pet frames
  ASSERT_NE(assistant, nullptr);
  const auto& replies = assistant->at("replies").as_array();
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_FALSE(replies[0].at("body").at("imagens").as_array().empty());
  EXPECT_EQ(replies[1].at("status").as_int64(), 429);
  EXPECT_EQ(replies[2].at("body").at("post").as_string(), "demo-post-token");
}

// Played on any day, the session reads as recent: its times follow the moment it is applied,
// its welcome carries the server's clock at the answer, and a signed-in hello and a new
// identity's both find their own name on the account (the typed one for a new identity).
TEST(DemoSessionPlayed, TimesFollowTheDayAndANewIdentityKeepsItsName) {
  std::ifstream in(std::string(ZUNA_SOURCE_DIR) + "/tools/fake-backend/demo/session.json");
  std::stringstream text;
  text << in.rdbuf();
  const int64_t day = 86'400'000, then = 1'766'100'000'000, later = then + 400 * day;
  auto welcome_at = [&](int64_t now, std::string_view hello) {
    auto rules = fake::SessionRules::from_script(boost::json::parse(fake::resolve_script_text(text.str(), "http://b", now)));
    EXPECT_TRUE(rules);
    return boost::json::parse(rules->answer(hello, now + 5).at(0)).as_object();
  };
  const auto a = welcome_at(then, R"({"t":"hello","token":"t","user":{"id":"u-demo","name":"Luana Pereira"}})");
  const auto b = welcome_at(later, R"({"t":"hello","user":{"id":"u-new","name":"Joana Digitada"}})");
  EXPECT_EQ(a.at("now").as_int64(), then + 5);
  EXPECT_EQ(b.at("now").as_int64(), later + 5);
  EXPECT_EQ(b.at("events").at(0).at("startAt").as_int64() - a.at("events").at(0).at("startAt").as_int64(), 400 * day);
  EXPECT_EQ(a.at("account").at("display_name"), "Luana Pereira");
  EXPECT_EQ(b.at("account").at("display_name"), "Joana Digitada");
  for (const auto& e : a.at("events").as_array())
    EXPECT_EQ(e.at("endsAt").as_int64() - e.at("startAt").as_int64(), e.at("duration").as_int64() * 60'000) << e.at("id");
  // Every community's count is its member list's.
  for (const auto& c : a.at("communities").as_array())
    if (c.as_object().contains("members")) {
      EXPECT_EQ(c.at("memberCount").as_int64(), static_cast<int64_t>(c.at("members").as_array().size())) << c.at("id");
    }
}

// The demo session answers what a user does as the service would, each answer from the state
// the earlier ones left: a poll comes once per entry into the room with the user's vote (a
// mute does not bring it again, a second vote is not counted), member lists are searched and
// take a request let in, Explore's featured community is in the directory, a new event ends
// when its minutes say, a friend called comes into the call, and the next welcome carries what
// was created, joined, accepted and sent.
TEST(DemoSessionPlayed, AnswersFollowWhatTheUserDid) {
  const int64_t now = 1'766'100'000'000;
  auto rules = fake::SessionRules::from_script(demo_session());
  ASSERT_TRUE(rules) << rules.error();
  auto ask = [&](std::string_view frame) {
    std::vector<boost::json::object> out;
    for (const auto& text : rules->answer(frame, now)) out.push_back(boost::json::parse(text).as_object());
    return out;
  };
  auto of_type = [](const std::vector<boost::json::object>& frames, std::string_view t) {
    size_t n = 0;
    for (const auto& f : frames) {
      const auto* type = f.if_contains("t");
      n += type && type->is_string() && type->get_string() == t;
    }
    return n;
  };
  const std::string room = "c-0000000001/sala-de-estar";
  const std::string voice = R"({"t":"voice","channel":")" + room + R"(","deafened":false,"video":false,"screen":false,"sfu":true,"mute":)";
  ASSERT_EQ(of_type(ask(R"({"t":"hello","user":{"id":"u-demo","name":"Luana Pereira"}})"), "welcome"), 1u);
  auto joined = ask(voice + "false}");
  EXPECT_EQ(of_type(joined, "polls"), 1u);
  EXPECT_EQ(of_type(joined, "vfx"), 2u);
  for (const char* mute : {"true}", "false}"}) {
    const auto again = ask(voice + mute);
    EXPECT_EQ(of_type(again, "polls") + of_type(again, "vfx"), 0u) << mute;
    EXPECT_EQ(of_type(again, "voice"), 1u) << "the user's own state still comes back";
  }
  auto poll = [&](std::string_view frame) {
    for (const auto& f : ask(frame))
      if (f.at("t") == "poll") return f.at("poll").as_object();
    return boost::json::object();
  };
  const auto voted = poll(R"({"t":"poll:vote","id":"poll-1","option":1})");
  EXPECT_EQ(voted.at("total"), 8);
  EXPECT_EQ(voted.at("mine"), 1);
  const auto twice = poll(R"({"t":"poll:vote","id":"poll-1","option":2})");
  EXPECT_EQ(twice.at("total"), 8);
  EXPECT_EQ(twice.at("counts"), boost::json::parse("[4,3,1]"));
  ask(R"({"t":"voice","channel":null})");
  const auto back = ask(voice + "false}");
  ASSERT_EQ(of_type(back, "polls"), 1u);
  EXPECT_EQ(back[0].at("polls").at(0).at("mine"), 1) << "coming back in shows the vote";

  // Member search and a request let in.
  auto members = [&](std::string_view q) {
    const auto f = ask(R"({"t":"members:list","id":"c-0000000001","q":")" + std::string(q) + R"("})").at(0);
    std::vector<std::string> names;
    for (const auto& r : f.at("list").as_array()) names.emplace_back(r.at("name").as_string());
    EXPECT_EQ(f.at("total"), static_cast<int64_t>(names.size())) << q;
    return names;
  };
  const auto everyone = members("");
  ASSERT_GT(everyone.size(), 2u);
  const std::string surname = everyone[1].substr(everyone[1].rfind(' ') + 1);
  std::string typed = surname;
  for (auto& ch : typed) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const auto found = members(typed);
  EXPECT_LT(found.size(), everyone.size());
  EXPECT_FALSE(found.empty());
  for (const auto& n : found) EXPECT_NE(n.find(surname), std::string::npos) << n;
  auto requests = [&] { return ask(R"({"t":"community:requests","id":"c-0000000001"})").at(0); };
  const auto asked = requests();
  const std::string newcomer(asked.at("list").at(0).at("id").as_string());
  const std::string name(asked.at("list").at(0).at("name").as_string());
  ask(R"({"t":"community:request-decide","id":"c-0000000001","user":")" + newcomer + R"(","approve":true})");
  EXPECT_EQ(requests().at("total"), asked.at("total").as_int64() - 1);
  const auto after = members("");
  EXPECT_EQ(after.size(), everyone.size() + 1);
  EXPECT_EQ(after.back(), name);
  EXPECT_EQ(ask(R"({"t":"community:requests","id":"c-0000000005"})").at(0).at("total"), 0);

  // Explore's featured community: found by id, joined, never listed by a search.
  const auto builders = ask(R"({"t":"directory","id":"builders"})").at(0);
  ASSERT_EQ(builders.at("communities").as_array().size(), 1u);
  EXPECT_EQ(builders.at("communities").at(0).at("name"), "Construtores");
  for (const char* q : {"", "constru"}) {
    const auto found = ask(R"({"t":"directory","q":")" + std::string(q) + R"("})");
    ASSERT_FALSE(found.empty());
    for (const auto& c : found[0].at("communities").as_array()) EXPECT_NE(c.at("id"), "builders") << q;
  }
  EXPECT_EQ(of_type(ask(R"({"t":"community:join","id":"builders"})"), "community:joined"), 1u);

  // A new event's end; the other side of a direct call the user takes.
  const auto event = ask(R"({"t":"event:create","id":"c-0000000001","ref":"r1","event":{"title":"Roda","startAt":1766200000000,"duration":90}})");
  EXPECT_EQ(event.at(0).at("event").at("endsAt"), 1'766'200'000'000 + 90 * 60'000);
  const std::string call = R"("room":"call:u-003|u-demo","to":"u-003")";
  EXPECT_TRUE(ask(R"({"t":"call","kind":"ring",)" + call + "}").empty()) << "a call placed keeps ringing";
  const auto taken = ask(R"({"t":"call","kind":"accept",)" + call + "}");
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].at("user"), "u-003");
  EXPECT_EQ(taken[0].at("channel"), "call:u-003|u-demo");
  EXPECT_FALSE(ask(R"({"t":"call","kind":"end",)" + call + "}").at(0).contains("channel")) << "gone from the room";

  // What the next welcome carries.
  ask(R"({"t":"community:create","community":{"name":"Horta Nova","tagline":"Mudas","photo":"","public":true}})");
  ask(R"({"t":"friend.accept","id":"u-046"})");
  ask(R"({"t":"friend.remove","id":"u-001"})");
  ask(R"({"t":"msg","channel":"c-0000000002/geral","msg":{"id":"m-mine","text":"Oi, gente"}})");
  const auto welcome = ask(R"({"t":"hello","user":{"id":"u-demo","name":"Luana Pereira"}})").at(0);
  std::vector<std::string> names;
  for (const auto& c : welcome.at("communities").as_array()) names.emplace_back(c.at("name").as_string());
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names.front(), "Devs do Nordeste");
  EXPECT_EQ(*(names.end() - 2), "Horta Nova");
  EXPECT_EQ(names.back(), "Construtores");
  std::map<std::string, std::string> friends;
  for (const auto& f : welcome.at("friends").as_array())
    friends[std::string(f.at("id").as_string())] = f.at("state").as_string();
  EXPECT_EQ(friends["u-046"], "accepted");
  EXPECT_FALSE(friends.contains("u-001"));
  EXPECT_EQ(welcome.at("messages").at("c-0000000002/geral").as_array().back().at("text"), "Oi, gente");
  for (const auto& c : welcome.at("communities").as_array())
    if (c.at("id") == "c-0000000001") {
      EXPECT_EQ(c.at("memberCount"), static_cast<int64_t>(everyone.size() + 1));
    }
  // A new hello finds the user in no room: joining again brings the poll.
  EXPECT_EQ(of_type(ask(voice + "false}"), "polls"), 1u);
}

// What the demo shows that a year's clock must not age, and pictures it must not lack.
TEST(DemoSessionPlayed, DatesPicturesAndWordsAsTheServiceSendsThem) {
  const int64_t then = 1'766'100'000'000;  // 2025-12-18 23:20 UTC
  std::ifstream in(std::string(ZUNA_SOURCE_DIR) + "/tools/fake-backend/demo/session.json");
  std::stringstream text;
  text << in.rdbuf();
  auto seen = [&](int64_t now) {
    const auto session = boost::json::parse(fake::resolve_script_text(text.str(), "http://b", now));
    return std::string(route_body(session, "/api/zuna/conta").at("aparelhos").at(1).at("visto_em").as_string());
  };
  EXPECT_EQ(seen(then), "2025-12-10");
  EXPECT_EQ(seen(then + 380 * 86'400'000LL), "2026-12-25");
  const auto session = demo_session();
  const auto ads = reply_to(session, "ad:list");
  for (const auto& c : ads.at(0).at("list").as_array())
    for (const auto& cr : c.at("creatives").as_array()) EXPECT_FALSE(cr.at("image").as_string().empty()) << cr.at("id");
  for (const auto& e : session.at("explore").at("communities").as_array()) {
    const auto& welcome = e.at("welcome").as_string();
    if (!welcome.starts_with("   ")) {
      EXPECT_NE(welcome.find(e.at("tagline").as_string()), std::string::npos) << welcome;
    }
  }
  // Someone in the living room shares a screen.
  const auto welcome = first_of(reply_to(session, "hello"));
  size_t sharing = 0;
  for (const auto& [id, who] : welcome.at("voice").at("c-0000000001/sala-de-estar").as_object())
    sharing += who.as_object().contains("screen") && who.at("screen") == true;
  EXPECT_EQ(sharing, 1u);
}

}  // namespace
}  // namespace zuna
