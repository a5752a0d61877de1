// The page protocol of a room's mini-app: envelopes, limits, the token bucket, member aliases,
// storage on disk and the bounded outbox.
#include <algorithm>
#include <future>

#include "zuna-core/tests/apps/apps_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;
class PageTest : public AppsTest {
 protected:
  std::string storage_file(std::string_view app = "app1") const {
    return std::filesystem::relative(apps::storage_path(*store, app), dir.path()).string();
  }
  apps::StorageWriter& writer(std::string_view app = "app1") {
    return *store->apps.storage.at(apps::storage_path(*store, app).string()).writer;
  }
  // Hands the store its events until the background writes of `app` have all ended.
  void written(std::string_view app = "app1") {
    auto& w = writer(app);
    ASSERT_TRUE(pump([&] {
      std::lock_guard lock(w.mu);
      return !w.queued && !w.text;
    }));
    while (auto e = events.try_recv()) store->handle_event(std::move(*e));
  }
};

TEST_F(PageTest, EnvelopeTable) {
  session();
  struct Case {
    std::string msg;
    std::string reply;  // "" for none
  };
  const std::vector<Case> cases = {
      {"{'zuna':1.0,'type':'ready'}", ""},
      {"{'zuna':'1','type':'ready'}", ""},
      {"{'zuna':1,'type':5}", ""},
      {"[1]", ""},
      {"{'zuna':1,'type':'nope','id':'q'}", R"({"zuna":1,"type":"error","data":{"code":"invalid","ref":"q"}})"},
      // A non-string id counts as none.
      {"{'zuna':1,'type':'nope','id':7}", R"({"zuna":1,"type":"error","data":{"code":"invalid","ref":null}})"},
      {"{'zuna':1,'type':'storage.get','id':7,'data':{'key':3}}", R"({"zuna":1,"type":"storage","data":{"key":3,"value":null}})"},
      {"{'zuna':1,'type':'storage.get','id':'g','data':{'key':'k'}}",
       R"({"zuna":1,"type":"storage","data":{"key":"k","value":null},"id":"g"})"},
  };
  for (const auto& c : cases) {
    clear();
    page(c.msg);
    EXPECT_EQ(last_out(), c.reply) << c.msg;
  }
  // "init" never carries the request's id.
  clear();
  page("{'zuna':1,'type':'ready','id':'x'}");
  const auto init = j(last_out());
  EXPECT_EQ(init.at("type"), "init");
  EXPECT_FALSE(init.as_object().contains("id"));
  EXPECT_EQ(json::to_compact(init.at("data").at("app")), R"({"id":"app1","version":"v1"})");
  EXPECT_EQ(init.at("data").at("me").at("id").as_string(), apps::hashed_id("app1", "u-me"));
  EXPECT_EQ(init.at("data").at("me").at("host"), true);
  EXPECT_EQ(init.at("data").at("locale"), "en");
}

// A request's id is echoed in its answers: up to 128 bytes it is, past that the request is
// refused with no ref and nothing done, and it still spends its token.
TEST_F(PageTest, ALongRequestIdIsRefusedWithoutAnEcho) {
  auto& r = session();
  const std::string fits(128, 'i'), over(129, 'i');
  auto storage_set = [](const std::string& id) {
    return "{'zuna':1,'type':'storage.set','id':'" + id + "','data':{'key':'k','value':1}}";
  };
  page(storage_set(fits));
  EXPECT_EQ(last_out(), R"({"zuna":1,"type":"storage","data":{"key":"k","value":1},"id":")" + fits + R"("})");
  clear();
  page("{'zuna':1,'type':'event.send','id':'" + over + "','data':{'name':'tick'}}");
  EXPECT_EQ(last_out(), R"({"zuna":1,"type":"error","data":{"code":"invalid","ref":null}})");
  EXPECT_TRUE(sent_of("app.event").empty());
  page("{'zuna':1,'type':'storage.get','id':'" + over + "','data':{'key':'k'}}");
  EXPECT_EQ(outbox().size(), 2u);
  EXPECT_EQ(last_out(), R"({"zuna":1,"type":"error","data":{"code":"invalid","ref":null}})");
  // With the bucket empty the answer is "limit", still without the id.
  r.tokens = 0.5;
  clear();
  page(storage_set(std::string(100'000, 'x')));
  EXPECT_EQ(last_out(), R"({"zuna":1,"type":"error","data":{"code":"limit","ref":null}})");
  r.tokens = 1;
  page(storage_set(over));
  EXPECT_EQ(last_out(), R"({"zuna":1,"type":"error","data":{"code":"invalid","ref":null}})");
  EXPECT_LT(r.tokens, 1);
}

TEST_F(PageTest, NothingIsServedUnlessJoinedAndNotDismissed) {
  auto& r = session();
  r.joined = false;
  page("{'zuna':1,'type':'ready'}");
  page("{'zuna':1,'type':'ready'}", "other-room");
  r.joined = true;
  r.dismissed = true;
  page("{'zuna':1,'type':'ready'}");
  EXPECT_TRUE(outbox().empty());
}

TEST_F(PageTest, StateSetLimits) {
  auto& r = session();
  const std::string k64(64, 'k');
  std::string two_byte;
  for (int i = 0; i < 64; ++i) two_byte += "é";
  // A JSON string value of n bytes in all: n - 2 characters between the quotes.
  auto value_of = [](size_t n) { return "'" + std::string(n - 2, 'v') + "'"; };
  struct Case {
    std::string key;
    std::string value;
    std::string code;  // "" when forwarded
  };
  const std::vector<Case> cases = {
      {k64, "1", ""},
      {k64 + "k", "1", "invalid"},
      {"", "1", "invalid"},
      {two_byte, "1", ""},
      {"a", value_of(8192), ""},
      {"a", value_of(8193), "limit"},
  };
  for (const auto& c : cases) {
    clear();
    r.tokens = 40;
    page("{'zuna':1,'type':'state.set','id':'s','data':{'key':'" + c.key + "','value':" + c.value + "}}");
    if (c.code.empty()) {
      EXPECT_EQ(sent_of("app.state.set").size(), 1u) << c.key.size();
      EXPECT_TRUE(outbox().empty());
    } else {
      EXPECT_TRUE(link->sent.empty());
      EXPECT_EQ(last_out(), R"({"zuna":1,"type":"error","data":{"code":")" + c.code + R"(","ref":"s"}})");
    }
  }
  // 256 keys: a new one is over, a replaced or removed one is not.
  for (int i = 0; i < 256; ++i) r.state["k" + std::to_string(i)] = i;
  struct Count {
    std::string data;
    bool ok;
  };
  for (const auto& c : std::vector<Count>{{"{'key':'new','value':1}", false},
                                          {"{'key':'k5','value':2}", true},
                                          {"{'key':'new','value':null}", true}}) {
    clear();
    r.tokens = 40;
    page("{'zuna':1,'type':'state.set','data':" + c.data + "}");
    EXPECT_EQ(link->sent.size(), c.ok ? 1u : 0u) << c.data;
  }
  // The page's own write never changes the copy: only the server's echo does.
  EXPECT_FALSE(r.state.contains("new"));
}

TEST_F(PageTest, TokenBucketAllowsFortyAtOnceThenTwentyPerSecond) {
  session();
  for (int i = 0; i < 41; ++i) page("{'zuna':1,'type':'event.send','data':{'name':'tick'}}");
  EXPECT_EQ(sent_of("app.event").size(), 40u);
  EXPECT_EQ(last_out(), R"({"zuna":1,"type":"error","data":{"code":"limit","ref":null}})");
  clock->advance(100ms);
  clear();
  for (int i = 0; i < 3; ++i) page("{'zuna':1,'type':'event.send','data':{'name':'tick'}}");
  EXPECT_EQ(sent_of("app.event").size(), 2u);
}

// Storage reads and writes, answers and unknown kinds draw on the same bucket as the forwarded
// kinds: forty at once, then the page is told to slow down and the file is left alone.
TEST_F(PageTest, EveryMessageKindDrawsOnTheBucket) {
  session();
  const auto rel = storage_file();
  for (int i = 0; i < 39; ++i)
    page("{'zuna':1,'type':'storage.set','data':{'key':'n','value':" + std::to_string(i) + "}}");
  page("{'zuna':1,'type':'storage.get','id':'g','data':{'key':'n'}}");
  EXPECT_EQ(last_out(), R"({"zuna":1,"type":"storage","data":{"key":"n","value":38},"id":"g"})");
  for (const char* kind : {"storage.set", "storage.get", "ready", "nonsense"}) {
    page(std::string("{'zuna':1,'type':'") + kind + "','id':'x','data':{'key':'n','value':99}}");
    EXPECT_EQ(last_out(), R"({"zuna":1,"type":"error","data":{"code":"limit","ref":"x"}})") << kind;
  }
  page("{'zuna':1,'type':'event.send','data':{'name':'tick'}}");
  EXPECT_TRUE(sent_of("app.event").empty());
  written();
  EXPECT_EQ(dir.read(rel), R"({"n":38})");
  clock->advance(100ms);  // two tokens back
  page("{'zuna':1,'type':'storage.set','id':'s','data':{'key':'n','value':40}}");
  EXPECT_EQ(last_out(), R"({"zuna":1,"type":"storage","data":{"key":"n","value":40},"id":"s"})");
  written();
  EXPECT_EQ(dir.read(rel), R"({"n":40})");
}

// A refused shared-state write or event spends its token as well: a page that floods with
// oversized or malformed ones is slowed down like any other.
TEST_F(PageTest, RefusedStateWritesAndEventsSpendTheirTokens) {
  auto& r = session();
  const std::string big = "'" + std::string(9000, 'v') + "'";
  const std::string refused[] = {
      "{'zuna':1,'type':'state.set','data':{'key':'a','value':" + big + "}}",
      "{'zuna':1,'type':'event.send','data':{'name':'tick','data':" + big + "}}",
      "{'zuna':1,'type':'event.send','data':{'name':'tick','to':[" + big + "]}}",
      "{'zuna':1,'type':'state.set','data':{'key':''}}",
  };
  for (const auto& msg : refused) {
    clear();
    r.tokens = 40;
    for (int i = 0; i < 40; ++i) page(msg);
    page("{'zuna':1,'type':'event.send','id':'e','data':{'name':'tick'}}");
    EXPECT_TRUE(link->sent.empty()) << msg.substr(0, 60);
    EXPECT_EQ(last_out(), R"({"zuna":1,"type":"error","data":{"code":"limit","ref":"e"}})") << msg.substr(0, 60);
  }
}

TEST_F(PageTest, EventRecipientsAreResolvedFromAliases) {
  auto& r = session();
  r.participants = {"u-b"};
  const std::string me = apps::hashed_id("app1", "u-me");
  const std::string b = apps::hashed_id("app1", "u-b");
  const std::string stranger = apps::hashed_id("app1", "u-x");
  page("{'zuna':1,'type':'event.send','data':{'name':'hi','data':{'n':1},'to':'" + b + "'}}");
  page("{'zuna':1,'type':'event.send','data':{'name':'hi','to':'" + me + "'}}");
  page("{'zuna':1,'type':'event.send','id':'e','data':{'name':'hi','to':'" + stranger + "'}}");
  const auto sent = sent_of("app.event");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], R"({"t":"app.event","channel":"r1","name":"hi","data":{"n":1},"to":"u-b"})");
  EXPECT_EQ(sent[1], R"({"t":"app.event","channel":"r1","name":"hi","data":null,"to":"u-me"})");
  EXPECT_EQ(last_out(), R"({"zuna":1,"type":"error","data":{"code":"invalid","ref":"e"}})");
}

TEST_F(PageTest, CloseIsForTheHostOnly) {
  session("r1", "u-other");
  page("{'zuna':1,'type':'close','id':'c'}");
  EXPECT_EQ(last_out(), R"({"zuna":1,"type":"error","data":{"code":"not_host","ref":"c"}})");
  EXPECT_TRUE(sent_of("app.stop").empty());
  session("r1", "u-me");
  page("{'zuna':1,'type':'close'}");
  EXPECT_EQ(sent_of("app.stop").size(), 1u);
}

TEST_F(PageTest, StorageRoundTripsThroughTheFileAndSurvivesCorruption) {
  session();
  page("{'zuna':1,'type':'storage.set','id':'1','data':{'key':'b','value':[1,'x']}}");
  page("{'zuna':1,'type':'storage.set','id':'2','data':{'key':'a','value':{'z':true}}}");
  page("{'zuna':1,'type':'storage.set','id':'3','data':{'key':'gone','value':null}}");
  EXPECT_EQ(last_out(), R"({"zuna":1,"type":"storage","data":{"key":"gone","value":null},"id":"3"})");
  const auto path = apps::storage_path(*store, "app1");
  EXPECT_EQ(path.parent_path().filename(), "appstore");
  written();
  EXPECT_EQ(dir.read(storage_file()), R"({"b":[1,"x"],"a":{"z":true}})");
  page("{'zuna':1,'type':'storage.get','id':'g','data':{'key':'b'}}");
  EXPECT_EQ(last_out(), R"({"zuna":1,"type":"storage","data":{"key":"b","value":[1,"x"]},"id":"g"})");
  // Another app and another user see nothing of it.
  EXPECT_NE(apps::storage_path(*store, "app2"), path);

  // What a later run reads back is the file.
  store->apps.storage.clear();
  page("{'zuna':1,'type':'storage.get','id':'g','data':{'key':'a'}}");
  EXPECT_EQ(last_out(), R"({"zuna":1,"type":"storage","data":{"key":"a","value":{"z":true}},"id":"g"})");

  // A corrupt file reads as empty and the next write replaces it.
  store->apps.storage.clear();
  dir.write(storage_file(), "{not json");
  page("{'zuna':1,'type':'storage.get','id':'g','data':{'key':'b'}}");
  EXPECT_EQ(last_out(), R"({"zuna":1,"type":"storage","data":{"key":"b","value":null},"id":"g"})");
  page("{'zuna':1,'type':'storage.set','data':{'key':'c','value':1}}");
  written();
  EXPECT_EQ(dir.read(storage_file()), R"({"c":1})");

  // Over 65,536 bytes in all: refused, the file and the kept store as they were.
  page("{'zuna':1,'type':'storage.set','id':'big','data':{'key':'d','value':'" + std::string(70000, 'x') + "'}}");
  EXPECT_EQ(last_out(), R"({"zuna":1,"type":"error","data":{"code":"limit","ref":"big"}})");
  page("{'zuna':1,'type':'storage.get','id':'g','data':{'key':'d'}}");
  EXPECT_EQ(last_out(), R"({"zuna":1,"type":"storage","data":{"key":"d","value":null},"id":"g"})");
  written();
  EXPECT_EQ(dir.read(storage_file()), R"({"c":1})");

  // The limit is on the whole stored text: exactly 65,536 bytes are kept, one more is not.
  const std::string fits(65536 - std::string_view(R"({"c":1,"d":""})").size(), 'x');
  page("{'zuna':1,'type':'storage.set','id':'edge','data':{'key':'d','value':'" + fits + "'}}");
  EXPECT_TRUE(last_out().starts_with(R"({"zuna":1,"type":"storage","data":{"key":"d")")) << last_out().substr(0, 80);
  page("{'zuna':1,'type':'storage.set','id':'over','data':{'key':'d','value':'" + fits + "x'}}");
  EXPECT_EQ(last_out(), R"({"zuna":1,"type":"error","data":{"code":"limit","ref":"over"}})");
  written();
  EXPECT_EQ(dir.read(storage_file()).size(), 65536u);
}

// The set is answered at once and the write lands later, off the calling thread: with the
// file's writer held, sets still return, reads see the newest value, and the burst that piled
// up meanwhile is written as one more write, not one per set.
TEST_F(PageTest, StorageIsWrittenBehindAndABurstIsCoalesced) {
  session();
  page("{'zuna':1,'type':'storage.set','data':{'key':'n','value':0}}");
  written();
  ASSERT_EQ(dir.read(storage_file()), R"({"n":0})");
  size_t writes = 0;
  {
    std::unique_lock hold(writer().written.mu);
    auto burst = std::async(std::launch::async, [&] {
      for (int i = 1; i <= 30; ++i)
        page("{'zuna':1,'type':'storage.set','id':'s" + std::to_string(i) + "','data':{'key':'n','value':" +
             std::to_string(i) + "}}");
      page("{'zuna':1,'type':'storage.get','id':'g','data':{'key':'n'}}");
    });
    ASSERT_EQ(burst.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "a set waited on the disk";
    EXPECT_EQ(last_out(), R"({"zuna":1,"type":"storage","data":{"key":"n","value":30},"id":"g"})");
    EXPECT_EQ(dir.read(storage_file()), R"({"n":0})");
  }
  auto& w = writer();
  auto take = [&](StoreEvent e) {
    writes += std::holds_alternative<StoreEvent::AppStorageWritten>(e.kind);
    store->handle_event(std::move(e));
  };
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    if (auto e = events.recv_for(std::chrono::milliseconds(20))) {
      take(std::move(*e));
      continue;
    }
    std::lock_guard lock(w.mu);
    if (!w.queued && !w.text) break;
  }
  while (auto e = events.try_recv()) take(std::move(*e));
  EXPECT_GE(writes, 1u);
  EXPECT_LE(writes, 2u);
  EXPECT_EQ(dir.read(storage_file()), R"({"n":30})");
  EXPECT_TRUE(store->apps.storage.begin()->second.unconfirmed.empty());
}

// Stopping writes what the pool has not: a set whose job never ran is on disk once the store
// is gone.
TEST_F(PageTest, StoppingWritesPendingStorage) {
  session();
  page("{'zuna':1,'type':'storage.set','data':{'key':'n','value':1}}");
  written();
  {
    // Hold the pool's job back: it has taken nothing yet when the store goes.
    auto& w = writer();
    std::lock_guard lock(w.mu);
    w.queued = true;  // as if a job were queued that shutdown dropped
  }
  page("{'zuna':1,'type':'storage.set','data':{'key':'n','value':2}}");
  EXPECT_EQ(dir.read(storage_file()), R"({"n":1})");
  const auto rel = storage_file();
  store.reset();
  EXPECT_EQ(dir.read(rel), R"({"n":2})");
}

TEST_F(PageTest, AFailedStorageWriteIsReportedToThePageThatSetIt) {
  session();
  session("r2");
  // A folder where the file belongs: the replacing rename cannot succeed.
  const auto path = apps::storage_path(*store, "app1");
  std::filesystem::create_directories(path / "blocked");
  page("{'zuna':1,'type':'storage.set','id':'w','data':{'key':'a','value':2}}");
  page("{'zuna':1,'type':'storage.set','id':'v','data':{'key':'b','value':3}}", "r2");
  // Answered at once: the value is kept for this run...
  ASSERT_EQ(outbox().size(), 2u);
  EXPECT_EQ(outbox()[0], R"({"zuna":1,"type":"storage","data":{"key":"a","value":2},"id":"w"})");
  clear();
  written();
  // ...and each page is told, by its newest set, that it did not reach the disk.
  std::vector<std::string> errors;
  for (const auto& e : store->apps.outbox) errors.push_back(e.channel + " " + json::to_compact(e.message));
  std::sort(errors.begin(), errors.end());
  EXPECT_EQ(errors, (std::vector<std::string>{
                        R"(r1 {"zuna":1,"type":"error","data":{"code":"storage","ref":"w"}})",
                        R"(r2 {"zuna":1,"type":"error","data":{"code":"storage","ref":"v"}})",
                    }));
  EXPECT_TRUE(std::filesystem::is_directory(path / "blocked"));
  page("{'zuna':1,'type':'storage.get','id':'g','data':{'key':'a'}}");
  EXPECT_EQ(last_out(), R"({"zuna":1,"type":"storage","data":{"key":"a","value":2},"id":"g"})");

  // Once the file can be written again the next set carries everything kept.
  std::filesystem::remove_all(path);
  clear();
  page("{'zuna':1,'type':'storage.set','id':'x','data':{'key':'c','value':4}}");
  written();
  EXPECT_EQ(last_out(), R"({"zuna":1,"type":"storage","data":{"key":"c","value":4},"id":"x"})");
  EXPECT_EQ(dir.read(storage_file()), R"({"a":2,"b":3,"c":4})");
}

TEST_F(PageTest, OutboxDropsTheOldestThousandPastTwoThousand) {
  session();
  for (int i = 0; i < 2001; ++i) apps::post_to_app(*store, "r1", "tick", i);
  EXPECT_EQ(store->apps.outbox.size(), 2001u);
  apps::post_to_app(*store, "r1", "tick", 2001);
  EXPECT_EQ(store->apps.outbox.size(), 1002u);
  EXPECT_EQ(store->apps.outbox.front().message.at("data"), 1000);
}

TEST_F(PageTest, AliasVectors) {
  // Lowercase base32 of SHA-256("app1:u-me"), the first 16 characters; stable per app.
  EXPECT_EQ(apps::hashed_id("app1", "store"), "pgsswuhpvv3ijelp");
  EXPECT_NE(apps::hashed_id("app1", "u-me"), apps::hashed_id("app2", "u-me"));
  auto& r = session();
  r.participants = {"u-b", "u-me"};
  const auto cards = apps::participant_cards(*store, "r1");
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0].at("id").as_string(), apps::hashed_id("app1", "u-b"));
  EXPECT_EQ(cards[0].at("avatar"), nullptr);
  EXPECT_EQ(cards[0].at("tone"), "#6b6b70");
  EXPECT_EQ(cards[0].at("host"), false);
}

}  // namespace
}  // namespace zuna::test
