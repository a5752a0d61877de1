// The loopback backend's own behaviour that other tests lean on: scripts, uploads and media.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <filesystem>
#include <unistd.h>
#include <fstream>

#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-core/tests/loopback_support.hpp"
#include "zuna-base/src/runtime.hpp"
#include "zuna-core/src/gateway.hpp"
#include "zuna-core/src/tavro_api.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
namespace json = boost::json;

// Gives each test a runtime of its own, shared by its gateway links and API contexts. gtest calls
// TearDown after the test body returns, so backends and links held as locals are gone before the
// runtime shuts down.
class FakeBackendTest : public ::testing::Test {
 protected:
  void SetUp() override { rt_ = *Runtime::create({.workers = 2, .blocking_threads = 2, .name = "fake-test"}); }
  void TearDown() override { rt_->shutdown(5s); }
  // Lets a plain test body use the coroutine API: the caller gets the finished T, not an
  // awaitable.
  template <typename T>
  T run(boost::asio::awaitable<T> task) {
    return testing::run_task(*rt_, std::move(task));
  }
  // The backend must already be started, since its URL is read here to aim the client.
  tavro_api::ApiContext api(const fake::FakeBackend& f) {
    return tavro::make_api_context(f.http_url(), rt_, tavro::ClientSettings{});
  }
  std::shared_ptr<Runtime> rt_;
};

TEST(FakeReplyRules, AnswerByTheFramesTypeWithItsFieldsFilledIn) {
  auto rules = fake::parse_reply_rules(json::parse(R"([
    {"on": "history", "send": {"t": "history", "channel": "{{channel}}", "msgs": []}},
    {"on": "ping", "send": [{"t": "pong"}, "{\"t\":\"pong2\"}"]}
  ])"));
  ASSERT_TRUE(rules);
  // The channel holds a quote, which has to be escaped again when it is filled in; pasted raw it
  // would end the JSON string early.
  EXPECT_EQ(fake::replies_for(*rules, R"({"t":"history","channel":"c-1/geral\"x"})"),
            (std::vector<std::string>{R"({"t":"history","channel":"c-1/geral\"x","msgs":[]})"}));
  // An array under "send" gives several frames in order. An item that is a string is taken as the
  // frame's own text, so it comes out without outer quotes.
  EXPECT_EQ(fake::replies_for(*rules, R"({"t":"ping"})"),
            (std::vector<std::string>{R"({"t":"pong"})", R"({"t":"pong2"})"}));
  EXPECT_TRUE(fake::replies_for(*rules, R"({"t":"other"})").empty());
  // Text that is not JSON gets no reply, just like an unknown type. A malformed rule, by contrast,
  // is refused when the script is parsed.
  EXPECT_TRUE(fake::replies_for(*rules, "not json").empty());
  EXPECT_FALSE(fake::parse_reply_rules(json::parse(R"([{"on": 3, "send": {}}])")));
}

// A paged list: the first request (no cursor) and the request for the older page get different
// answers, and a cursor nobody wrote a page for gets none.
TEST(FakeReplyRules, WhenPicksTheRuleByTheFramesFields) {
  auto rules = fake::parse_reply_rules(json::parse(R"([
    {"on": "comments:list", "when": {"before": null}, "send": {"t": "first", "post": "{{post}}"}},
    {"on": "comments:list", "when": {"before": 100, "post": "p-1"}, "send": {"t": "older"}}
  ])"));
  ASSERT_TRUE(rules);
  struct Case {
    const char* frame;
    std::vector<std::string> replies;
  };
  // A null in "when" matches a field that is missing as well as one sent as null. Every listed
  // field must match, so p-2 with 100 gets nothing, and the type counts too: the string "100" is
  // not the number 100.
  const Case cases[] = {
      {R"({"t":"comments:list","post":"p-1"})", {R"({"t":"first","post":"p-1"})"}},
      {R"({"t":"comments:list","post":"p-1","before":100})", {R"({"t":"older"})"}},
      {R"({"t":"comments:list","post":"p-2","before":100})", {}},
      {R"({"t":"comments:list","post":"p-1","before":99})", {}},
      {R"({"t":"comments:list","post":"p-1","before":"100"})", {}},
      {R"({"t":"comments:list","post":"p-3","before":null})", {R"({"t":"first","post":"p-3"})"}},
  };
  for (const auto& c : cases) EXPECT_EQ(fake::replies_for(*rules, c.frame), c.replies) << c.frame;
  EXPECT_FALSE(fake::parse_reply_rules(json::parse(R"([{"on": "x", "when": 1, "send": {}}])")));
}

// Answers built from what the client sent and what the session remembers: a poll's totals move
// with each vote, a created thing gets one id in all of its replies, values keep their JSON
// type, and a rule whose condition names nothing stays quiet.
TEST(FakeReplyRules, StateChangesFollowTheClientsFrames) {
  // A ":name" part of a path is replaced by that field of the frame, so "polls.:id" with id p1 is
  // polls.p1. "{{x}}" fills in text, while "{{=x}}" puts in the JSON value with its type. The "do"
  // steps run before "send" is built, which is why a vote's reply shows the new totals.
  auto rules = fake::SessionRules::from_script(json::parse(R"({
    "state": {"polls": {"p1": {"id": "p1", "counts": [4, 2], "total": 6}}, "invites": {"ABC": "c1"},
              "dir": {"c1": {"name": "Roda"}}},
    "on": [
      {"on": "poll:vote", "if": "$polls.:id", "do": [{"add": "polls.:id.counts.:option"}, {"add": "polls.:id.total"}],
       "send": [{"t": "poll:voted", "id": "{{id}}", "option": "{{=option}}"}, {"t": "poll", "poll": "{{=$polls.:id}}"}]},
      {"on": "poll:vote", "unless": "$polls.:id", "send": {"t": "poll:error"}},
      {"on": "make", "do": [{"push": "made", "value": {"id": "n{{@id}}", "name": "{{thing.name}}", "open": "{{=thing.open}}"}}],
       "send": [{"t": "made", "id": "n{{@id}}", "at": "{{=@now}}"}, {"t": "list", "items": "{{=$made}}"}]},
      {"on": "unmake", "do": [{"remove": "made", "id": "{{id}}"}], "send": "{{=$made}}"},
      {"on": "join", "send": {"t": "joined", "name": "{{$dir.:$invites/:invite.name}}", "deep": "{{=$dir.:pick/key}}"}}
    ]})"));
  ASSERT_TRUE(rules) << rules.error();
  struct Case {
    const char* frame;
    std::vector<std::string> replies;
  };
  // Rows share one session, so their order matters. The first vote turns counts [4,2] into [4,3]
  // and total 6 into 7, and the second starts from there. The ids follow the frame's place in the
  // session: the first "make" is the fourth frame and gets n4 in both replies, the next gets n5.
  // For the join, invite ABC leads to c1, and dir.c1.name is "Roda"; with XYZ the text form gives
  // "" and the value form null.
  const Case cases[] = {
      {R"({"t":"poll:vote","id":"p1","option":1})",
       {R"({"t":"poll:voted","id":"p1","option":1})", R"({"t":"poll","poll":{"id":"p1","counts":[4,3],"total":7}})"}},
      {R"({"t":"poll:vote","id":"p1","option":0})",
       {R"({"t":"poll:voted","id":"p1","option":0})", R"({"t":"poll","poll":{"id":"p1","counts":[5,3],"total":8}})"}},
      {R"({"t":"poll:vote","id":"nope","option":0})", {R"({"t":"poll:error"})"}},
      {R"({"t":"make","thing":{"name":"Roda \"nova\"","open":true}})",
       {R"({"t":"made","id":"n4","at":42})", R"({"t":"list","items":[{"id":"n4","name":"Roda \"nova\"","open":true}]})"}},
      {R"({"t":"make","thing":{"name":"Outra"}})",
       {R"({"t":"made","id":"n5","at":42})",
        R"({"t":"list","items":[{"id":"n4","name":"Roda \"nova\"","open":true},{"id":"n5","name":"Outra","open":null}]})"}},
      {R"({"t":"join","invite":"ABC","pick":{"key":"c1"}})", {R"({"t":"joined","name":"Roda","deep":{"name":"Roda"}})"}},
      {R"({"t":"join","invite":"XYZ"})", {R"({"t":"joined","name":"","deep":null})"}},
      {R"({"t":"unmake","id":"n4"})", {R"([{"id":"n5","name":"Outra","open":null}])"}},
  };
  // The second argument is the time that "{{=@now}}" yields; a fixed 42 keeps the replies
  // comparable as text.
  for (const auto& c : cases) EXPECT_EQ(rules->answer(c.frame, 42), c.replies) << c.frame;
  EXPECT_FALSE(fake::parse_reply_rules(json::parse(R"([{"on": "x", "do": [{"grow": "a"}]}])")));
  EXPECT_FALSE(fake::parse_reply_rules(json::parse(R"([{"on": "x", "if": 3, "send": {}}])")));
}

// Bounds, lists built from the state and a directory search: a sum stays within its bounds (a
// bound may be a path), a rule answers only while a number is under or over its bound, a pick
// reads its ids from the state, and a filter keeps the records that match what the frame sent.
TEST(FakeReplyRules, BoundsFiltersAndListsFromTheState) {
  auto rules = fake::SessionRules::from_script(json::parse(R"({
    "state": {"home": {"food": 1, "max": 5, "needs": {"hunger": 90, "joy": 97.5}},
              "people": {"u1": {"id": "u1", "name": "Ana"}, "u2": {"id": "u2", "name": "Bia"}},
              "club": {"members": ["u2", "u9", "u1"]},
              "dir": {"a": {"id": "a", "name": "Roda de Choro", "topic": "music", "country": "BR"},
                      "b": {"id": "b", "name": "Inglês na Prática", "topic": "languages", "country": "US"},
                      "c": {"id": "c", "name": "Choro Lisboa", "topic": "music", "country": "PT"}}},
    "on": [
      {"on": "feed", "reached": {"$home.food": 1}, "below": {"$home.needs.hunger": 100},
       "do": [{"add": "home.food", "by": -1, "min": 0}, {"add": "home.needs.hunger", "by": 15, "max": 100},
              {"add": "home.needs.joy", "by": 5, "max": 100}, {"add": "home.food", "by": 9, "max": "$home.max"}],
       "send": "{{=$home}}"},
      {"on": "feed", "below": {"$home.food": 1}, "send": {"t": "error", "code": "no_food"}},
      {"on": "members", "do": [{"pick": "rows", "ids": "$club.members", "from": "people"}], "send": "{{=$rows}}"},
      {"on": "directory", "do": [{"filter": "found", "from": "dir", "where": {"topic": "topic", "country": "country"},
                                  "search": "q", "in": ["name"]}],
       "send": {"q": "{{q}}", "ids": "{{=$found}}"}}
    ]})"));
  ASSERT_TRUE(rules) << rules.error();
  // Steps run in order, each on the last one's result: food goes 1 to 0, then 0 + 9 is capped at
  // home.max, 5. Hunger 90 + 15 and joy 97.5 + 5 both stop at 100. Joy is a floating-point number
  // and is written as 1E2, while hunger stays an integer.
  EXPECT_EQ(rules->answer(R"({"t":"feed"})", 0),
            (std::vector<std::string>{R"({"food":5,"max":5,"needs":{"hunger":100,"joy":1E2}})"}));
  // Food is now 5, so the first rule's "reached" holds, but hunger at 100 is not below 100. The
  // second rule needs food under 1. "below" is strict, whereas "reached" accepts the bound itself,
  // as food 1 did in the first feed.
  EXPECT_EQ(rules->answer(R"({"t":"feed"})", 0), std::vector<std::string>{}) << "full: neither rule answers";
  // The rows come in the order of the id list, not of the table, and u9 is dropped because
  // "people" has no such record.
  EXPECT_EQ(rules->answer(R"({"t":"members"})", 0),
            (std::vector<std::string>{R"([{"id":"u2","name":"Bia"},{"id":"u1","name":"Ana"}])"}));
  // Reduces a directory reply to its record ids, in order. The list is empty when there is not
  // exactly one reply.
  auto ids = [&](const char* frame) {
    std::vector<std::string> out;
    const auto answer = rules->answer(frame, 0);
    if (answer.size() != 1) return out;
    const json::value reply = json::parse(answer[0]);
    for (const auto& r : reply.at("ids").as_array()) out.emplace_back(r.at("id").as_string());
    return out;
  };
  // A field the frame leaves out sets no condition, so a bare request lists the whole table.
  EXPECT_EQ(ids(R"({"t":"directory"})"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(ids(R"({"t":"directory","topic":"music"})"), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(ids(R"({"t":"directory","topic":"music","country":"PT"})"), (std::vector<std::string>{"c"}));
  EXPECT_EQ(ids(R"({"t":"directory","q":"choro"})"), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(ids(R"({"t":"directory","q":"inglês"})"), (std::vector<std::string>{"b"})) << "accented capitals fold";
  // Search and field conditions must hold together: "choro" finds a and c, but only b is in the
  // US.
  EXPECT_EQ(ids(R"({"t":"directory","q":"choro","country":"US"})"), std::vector<std::string>{});
  EXPECT_FALSE(fake::parse_reply_rules(json::parse(R"([{"on": "x", "below": [1], "send": {}}])")));
  EXPECT_FALSE(fake::parse_reply_rules(json::parse(R"([{"on": "x", "do": [{"add": "a", "max": {}}]}])")));
}

// Lists gathered from several tables by a fixed field, counted, and a sum stepped by a number
// the frame sends (an event's end from its start and its minutes).
TEST(FakeReplyRules, TablesGatheredCountedAndSteppedByTheFrame) {
  auto rules = fake::SessionRules::from_script(json::parse(R"({
    "state": {"home": {"a": {"id": "a", "joined": true}, "b": {"id": "b", "joined": false}},
              "made": {"n1": {"id": "n1", "joined": true}},
              "found": [{"id": "d", "joined": true, "name": "Roda"}, {"id": "e", "name": "Roda"}]},
    "on": [
      {"on": "mine", "do": [{"filter": "mine", "from": ["home", "made", "found", "nowhere"], "is": {"joined": true}},
                            {"count": "n", "of": "mine"}, {"count": "tables", "of": "home"}],
       "send": {"ids": "{{=$mine}}", "n": "{{=$n}}", "tables": "{{=$tables}}"}},
      {"on": "event", "do": [{"set": "end", "to": "{{=startAt}}"}, {"add": "end", "by": "duration", "times": 60000}],
       "send": {"endsAt": "{{=$end}}"}}
    ]})"));
  ASSERT_TRUE(rules) << rules.error();
  // The filter fills "mine" before the next step counts it, so the order inside "do" matters.
  const auto mine = json::parse(rules->answer(R"({"t":"mine"})", 0).at(0));
  std::vector<std::string> ids;
  for (const auto& r : mine.at("ids").as_array()) ids.emplace_back(r.at("id").as_string());
  // Records keep the order of the tables named in "from", which may be objects or arrays;
  // "nowhere" does not exist and adds nothing. b has joined false and e has no such field, so both
  // stay out. The counts are 3 for the filtered list and 2 for the entries of the object "home".
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "n1", "d"}));
  EXPECT_EQ(mine.at("n"), 3);
  EXPECT_EQ(mine.at("tables"), 2);
  struct Case {
    const char* frame;
    const char* reply;
  };
  // 90 minutes times 60000 is 5400000, added to 1000 gives 5401000. A missing or non-numeric
  // duration leaves the sum as it was. So does 1e300: the start is only 807 below the largest
  // 64-bit integer, and the step could not fit.
  for (const auto& c : {Case{R"({"t":"event","startAt":1000,"duration":90})", R"({"endsAt":5401000})"},
                        Case{R"({"t":"event","startAt":1000})", R"({"endsAt":1000})"},
                        Case{R"({"t":"event","startAt":1000,"duration":"x"})", R"({"endsAt":1000})"},
                        Case{R"({"t":"event","startAt":9223372036854775000,"duration":1e300})",
                             R"({"endsAt":9223372036854775000})"}})
    EXPECT_EQ(rules->answer(c.frame, 0), std::vector<std::string>{c.reply}) << c.frame;
  EXPECT_FALSE(fake::parse_reply_rules(json::parse(R"([{"on": "x", "do": [{"filter": "a", "from": [1]}]}])")));
  EXPECT_FALSE(fake::parse_reply_rules(json::parse(R"([{"on": "x", "do": [{"filter": "a", "from": "t", "is": 1}]}])")));
}

// A session written once reads as recent whenever it is played: its times are offsets from the
// moment the script is applied, and its own root is the backend's.
TEST(FakeReplyRules, ScriptTimesAreOffsetsFromNow) {
  // The last field, "{{=@now}}", must come through untouched here, because that form is filled in
  // when a rule answers. A malformed offset such as "{{@now-x}}" is left as text too.
  const std::string text =
      R"({"a":"{{@now}}","b":["{{@now-3600000}}","{{@now+5}}"],"c":"{{@now-x}}","d":"{{@base}}/f","e":"{{@day}}","f":"{{=@now}}"})";
  // The time is three days and 10 ms, or 259200010; an hour less is 255600010 and "{{@day}}" is 3.
  // A string made up of just a time placeholder loses its quotes and becomes a number, while
  // "{{@base}}" is replaced inside its string.
  EXPECT_EQ(fake::resolve_script_text(text, "http://h:1", 86'400'000 * 3 + 10),
            R"({"a":259200010,"b":[255600010,259200015],"c":"{{@now-x}}","d":"http://h:1/f","e":3,"f":"{{=@now}}"})");
  // Calendar dates, across a month, a leap day and a year.
  const int64_t dec19 = 1'766'102'400'000;  // 2025-12-19 00:00 UTC
  // The clock is set to 01:00, so the time of day must be dropped before days are counted. Going
  // back 659 days is 365 to 2024-12-19 and 294 more to 2024-02-29.
  EXPECT_EQ(fake::resolve_script_text(R"(["{{@date}}","{{@date-9}}","{{@date+13}}","{{@date-659}}","{{@date-y}}"])",
                                      "", dec19 + 3'600'000),
            R"(["2025-12-19","2025-12-10","2026-01-01","2024-02-29","{{@date-y}}"])");
}

TEST_F(FakeBackendTest, ReplyRulesAnswerOnTheGateway) {
  auto backend = std::move(*fake::FakeBackend::start());
  ASSERT_TRUE(fake::apply_script(*backend, json::parse(R"({"on": [{"on": "hello", "send": {"t": "welcome"}}]})")));
  auto [tx, rx] = store_event_channel();
  auto link = GatewayLink::start(rt_->executor(), backend->gateway_url(), forward_gateway_event(tx));
  // The first event comes from the connection itself, before anything is sent. It is taken off the
  // channel here so that the next one read is the reply.
  auto e = rx.recv_for(10s);
  ASSERT_TRUE(e);
  link.send(json::parse(R"({"t":"hello"})"));
  auto w = rx.recv_for(10s);
  ASSERT_TRUE(w);
  auto ev = std::get<StoreEvent::Gateway>(w->kind).event;
  ASSERT_TRUE(ev.frame());
  EXPECT_EQ(ev.frame()->at("t"), "welcome");
}

// With a state file the rules' state outlives the backend: a second backend on the same file and
// script goes on from it, another script or a damaged file starts from the script's state, and
// the backend answers either way.
TEST_F(FakeBackendTest, KeepsTheRuleStateInItsFileAcrossRuns) {
  // The process id in the name keeps test runs going on at the same time out of each other's state
  // file.
  const auto dir = std::filesystem::temp_directory_path() / ("fake-state-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "state.json").string();
  // Only the "start" value differs between scripts, which is enough to make "one" and "two"
  // different scripts with the same rules.
  const auto script = [](const char* start) {
    return json::parse(std::string(R"({"state": {"made": [], "start": ")") + start + R"("}, "on": [
      {"on": "make", "do": [{"push": "made", "value": "{{name}}"}], "send": {"t": "made", "all": "{{=$made}}"}},
      {"on": "look", "send": {"t": "made", "all": "{{=$made}}"}}]})");
  };
  // Sends `frame` and returns the "all" of the answer.
  auto ask = [&](fake::FakeBackend& backend, const char* frame) -> json::value {
    auto [tx, rx] = store_event_channel();
    auto link = GatewayLink::start(rt_->executor(), backend.gateway_url(), forward_gateway_event(tx));
    if (!rx.recv_for(10s)) return "no connection";
    link.send(json::parse(frame));
    for (auto e = rx.recv_for(10s); e; e = rx.recv_for(10s))
      if (auto* g = std::get_if<StoreEvent::Gateway>(&e->kind); g && g->event.frame())
        return g->event.frame()->at("all");
    return "no answer";
  };
  // Each call is one life of the backend: it is a local, destroyed on return, so only the file
  // carries state to the next call. The check is an EXPECT because gtest's ASSERT macros cannot be
  // used in a function that returns a value.
  auto run = [&](const char* start, const char* frame) {
    auto backend = std::move(*fake::FakeBackend::start({.state_file = file}));
    EXPECT_TRUE(fake::apply_script(*backend, script(start)));
    return ask(*backend, frame);
  };
  // These three calls build on each other: the second sees "roda" from the first, and the third
  // reads both names without adding one.
  EXPECT_EQ(run("one", R"({"t":"make","name":"roda"})"), json::parse(R"(["roda"])"));
  EXPECT_EQ(run("one", R"({"t":"make","name":"sala"})"), json::parse(R"(["roda","sala"])"));
  EXPECT_EQ(run("one", R"({"t":"look"})"), json::parse(R"(["roda","sala"])"));
  // Once the runs are over, no ".part" file may be left beside the state file.
  EXPECT_FALSE(std::filesystem::exists(file + ".part"));
  EXPECT_EQ(run("two", R"({"t":"look"})"), json::array()) << "a state kept from another script";
  // Four kinds of damage: JSON cut off midway, valid JSON that is not an object, an object whose
  // "origin" is a number, and an empty file. In each case "nova" must be the only name, so nothing
  // from earlier runs leaks in.
  for (const char* damaged : {"{\"origin\": ", "[]", "{\"origin\": 5, \"state\": {}}", ""}) {
    // The stream is a temporary, closed at the end of this statement, so the damaged text is in
    // the file before the backend opens it.
    std::ofstream(file, std::ios::trunc) << damaged;
    EXPECT_EQ(run("one", R"({"t":"make","name":"nova"})"), json::parse(R"(["nova"])")) << damaged;
  }
  std::filesystem::remove_all(dir);
}

TEST_F(FakeBackendTest, ScriptDrivesTheGatewayAndTheRoutes) {
  auto backend = std::move(*fake::FakeBackend::start());
  // The gateway steps run in order, and "wait_frame" holds the rest back until the client's hello
  // arrives. A "send" step takes an object or ready-made frame text.
  auto script = json::parse(R"({
    "gateway": {"steps": [{"send": {"t": "welcome"}}, {"wait_frame": "hello"},
                          {"send": "{\"t\":\"ack\"}"}, {"close": 4000}]},
    "http": [{"method": "GET", "path": "/api/zuna/conta", "status": 200, "body": {"id": "u1"}},
             {"method": "POST", "path": "/api/zuna/token",
              "replies": [{"status": 429, "body": {"error": "devagar"}}, {"status": 200, "body": {}}]}]
  })");
  ASSERT_TRUE(fake::apply_script(*backend, script));

  auto [tx, rx] = store_event_channel();
  auto link = GatewayLink::start(rt_->executor(), backend->gateway_url(), forward_gateway_event(tx));
  // On a timeout this records a failure and returns a Closed event, so the test goes on to its
  // next check without reading an empty result.
  auto next = [&rx] {
    auto e = rx.recv_for(10s);
    EXPECT_TRUE(e);
    return e ? std::get<StoreEvent::Gateway>(e->kind).event : GatewayEvent{GatewayEvent::Closed{}};
  };
  EXPECT_TRUE(next().is_opened());
  auto welcome = next();
  ASSERT_TRUE(welcome.frame());
  EXPECT_EQ(welcome.frame()->at("t"), "welcome");
  // Without this frame the script would stay at "wait_frame", and neither the ack nor the close
  // would come.
  link.send(json::parse(R"({"t":"hello","token":"x"})"));
  auto ack = next();
  ASSERT_TRUE(ack.frame());
  EXPECT_EQ(ack.frame()->at("t"), "ack");
  EXPECT_TRUE(next().is_closed());

  // The route is scripted without a query, yet the request with "?x=1" reaches it: only the path
  // picks the route.
  auto conta = run(tavro_api::send(api(*backend), "GET", "/api/zuna/conta?x=1", {}, {}));
  EXPECT_EQ(conta.status, 200);
  EXPECT_EQ(conta.value, json::parse(R"({"id":"u1"})"));
  std::vector<uint16_t> statuses;
  // Three requests against two scripted replies show both their order and what happens once they
  // run out.
  for (int i = 0; i < 3; ++i)
    statuses.push_back(run(tavro_api::send(api(*backend), "POST", "/api/zuna/token", {}, {})).status);
  EXPECT_EQ(statuses, (std::vector<uint16_t>{429, 200, 200}));  // the last reply repeats
}

// A script names the backend's own root before its port is known, and carries binary bodies
// as base64.
TEST_F(FakeBackendTest, ScriptBaseTokenAndBase64Bodies) {
  auto backend = std::move(*fake::FakeBackend::start());
  auto script = json::parse(R"({
    "http": [{"method": "GET", "path": "/self", "status": 200, "body": {"url": "{{@base}}/media/a.png"}},
             {"method": "GET", "path": "/bytes", "status": 200, "content_type": "application/json",
              "body_base64": "eyJvayI6IDF9"}]
  })");
  ASSERT_TRUE(fake::apply_script(*backend, script));
  auto self = run(tavro_api::send(api(*backend), "GET", "/self", {}, {}));
  // The expected URL is put together at run time, since the backend's address is known only after
  // it has started.
  EXPECT_EQ(self.value, json::value(json::object{{"url", backend->http_url() + "/media/a.png"}}));
  // The comparison is with a parsed object, so the client must have received the decoded bytes and
  // not the base64 text.
  auto bytes = run(tavro_api::send(api(*backend), "GET", "/bytes", {}, {}));
  EXPECT_EQ(bytes.status, 200);
  EXPECT_EQ(bytes.value, json::parse(R"({"ok":1})"));
}

TEST_F(FakeBackendTest, ScriptErrorsAreNamed) {
  auto backend = std::move(*fake::FakeBackend::start());
  struct Case {
    const char* script;
    const char* error;
  };
  // The wording is part of what is checked, including the name of the unknown step. A status given
  // as the string "200" is refused, not converted.
  const Case cases[] = {
      {"[]", "the script must be a JSON object"},
      {R"({"gateway": {"steps": [{"jump": 1}]}})", "unknown step \"jump\""},
      {R"({"http": [{"path": "/api/zuna/x"}]})", "a route needs \"method\" and \"path\""},
      {R"({"http": [{"method": "GET", "path": "/x", "status": "200"}]})", "status must be a number"},
      {R"({"http": [{"method": "GET", "path": "/x", "body_base64": "não*"}]})", "body_base64 must be base64 text"},
  };
  for (const auto& c : cases) {
    auto r = fake::apply_script(*backend, json::parse(c.script));
    // An ASSERT, because error() may be read only when the script was refused.
    ASSERT_FALSE(r) << c.script;
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST_F(FakeBackendTest, KeepsUploadsAndServesMediaFiles) {
  auto dir = std::filesystem::temp_directory_path() / ("zuna-fake-media-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the semicolon, so the bytes are on disk before the backend is
  // asked for them.
  std::ofstream(dir / "chuva.ogg", std::ios::binary) << "OggS-bytes";
  fake::Options o;
  // The media root goes in through the options, so the folder and this field must be ready before
  // start().
  o.media_root = dir.string();
  auto backend = std::move(*fake::FakeBackend::start(o));
  auto ctx = api(*backend);

  // The upload is kept under the name that follows "/upload/", and its body is the JSON text the
  // client sent.
  auto put = run(tavro_api::send(ctx, "PUT", "/upload/avatar.png", {}, json::parse(R"({"x":1})")));
  EXPECT_EQ(put.status, 200);
  EXPECT_EQ(backend->uploads().at("avatar.png"), R"({"x":1})");

  // A file under the media root is served under "/media/"; a name with no file there gives 404,
  // not an empty 200.
  EXPECT_EQ(run(tavro_api::send(ctx, "GET", "/media/chuva.ogg", {}, {})).status, 200);
  EXPECT_EQ(run(tavro_api::send(ctx, "GET", "/media/nada.ogg", {}, {})).status, 404);
  // The folder goes last, since the backend reads its media from it while the requests run.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zuna
