// One session snapshot of about 1 MB (50 communities, 2,000 members, 5,000 messages, unread
// counters and read marks) parsed and applied as it arrives from the gateway, per snapshot.
// Target: 10 ms.
//
// Figures (RelWithDebInfo, 15-core machine loaded 30-50 by other builds; callgrind counts are
// the repeatable ones):
//   before reading messages in place and parsing without a second UTF-8 check:
//     54.0 M instructions per snapshot (27.1 M parse, 26.9 M apply), 13.0-13.7 ms CPU
//   after: 42.8 M instructions (23.4 M parse, 19.3 M apply; messages 18.3 M -> 10.7 M),
//     medians of 3 x 5 repetitions 7.1-7.4 ms CPU, 9.4-10.5 ms wall under the load; at a load
//     of 7, medians of 6 x 5 repetitions 7.6-11.1 ms (three of six under 9 ms)
//   then (own bump arena with a pooled first block, each page read into the list it replaces,
//   message strings built rather than assigned, keys compared in place, the mention check
//   without a copy of my id), callgrind per snapshot into a store that holds the previous one
//   (runs of 9 and 28-30 calls, the 9 first snapshots subtracted):
//     parse 22.9 M -> 22.9 M, apply 21.7 M -> 18.7 M, together 44.6 M -> 41.6 M; a first
//     snapshot into an empty store 43.2 M -> 41.0 M; freeing the frame adds about 2.8 M.
//     CPU time, medians of 9 repetitions, runs taken in turn: at a load of 21-29, four each,
//     before 8.4, 10.6, 8.9, 11.4 ms, after 7.8, 8.0, 7.7, 9.7 ms; at 27-29 with a test suite
//     running beside, before 12.2, 10.0, 8.3, 10.3 ms, after 10.9, 9.9, 10.9, 9.8 ms. The load
//     moves a run by a third; the counts are the figure to compare.
//   then (each page read over the messages it replaces, strings, reactions and lists keeping
//   their room; Latin-1 texts lowered without ICU for the mention check), callgrind per
//   snapshot into a store that holds the previous one: apply 18.7 M -> 15.7 M, parse 22.7 M
//   unchanged, with freeing the frame 44.3 M -> 41.2 M. The time fell more than the count, as
//   a snapshot no longer frees and allocates 5,000 messages: CPU medians of 9 repetitions at
//   a load of 7, four runs each taken in turn, before 5.8-6.3 ms, after 5.2 ms (all four);
//   the machine also has slow spells that double both (before 11.2-11.9, after 8.6-9.8 ms).
//   Tried and dropped: a hand-written tokenizer feeding Boost's value_stack (5 % more
//   instructions than Boost's parser; what is left of the parse is building the values).
// Counted with `valgrind --tool=callgrind --toggle-collect='zuna::gateway::parse_frame*'
// --toggle-collect='zuna::Store::handle_frame*'` (or `'*one_snapshot*'` for all three
// together); with `--benchmark_min_time=0.0001` every repetition is one snapshot into a fresh
// store.
#include <benchmark/benchmark.h>

#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "zuna-core/src/frame_parse.hpp"
#include "zuna-core/src/store/store.hpp"

namespace {

namespace json = boost::json;

std::unique_ptr<zuna::Store> make_store(std::shared_ptr<zuna::Runtime>& runtime) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "zuna-bench-XXXXXX").string();
  const std::filesystem::path dir = ::mkdtemp(tmpl.data());
  ::setenv("ZUNA_DATA_DIR", dir.c_str(), 1);
  ::setenv("ZUNA_VAULT", "memory", 1);
  std::ofstream(dir / "me.json") << R"({"id":"u-me","name":"Ana","tone":"lime","secret":"s"})";
  runtime = *zuna::Runtime::create({.workers = 1, .blocking_threads = 1, .name = "bench"});
  zuna::StoreOptions o;
  o.clock = std::make_shared<zuna::FakeClock>();
  o.random = std::make_shared<zuna::SeededRandom>(1);
  o.engine.start_thread = [](const std::string&, std::function<void()>) {
    return std::optional<std::thread>();
  };
  auto [store, events] = zuna::Store::create(runtime, std::move(o));
  return std::move(store);
}

// The generator: each module adds its part of the snapshot here.
std::string welcome_text() {
  constexpr int kCommunities = 50, kChannels = 5, kMembers = 2000, kMessages = 5000;
  json::object w;
  w["t"] = "welcome";
  w["now"] = 1'700'000'000'000;
  json::array communities;
  for (int c = 0; c < kCommunities; ++c) {
    json::object r;
    r["id"] = "c" + std::to_string(c);
    r["name"] = "Comunidade " + std::to_string(c);
    r["joined"] = true;
    json::array members;
    for (int m = c; m < kMembers; m += kCommunities) members.emplace_back("u" + std::to_string(m));
    r["members"] = std::move(members);
    json::array channels;
    for (int ch = 0; ch < kChannels; ++ch)
      channels.emplace_back(json::object{{"id", "ch" + std::to_string(ch)}, {"name", "canal " + std::to_string(ch)},
                                         {"kind", ch == 0 ? "voice" : "text"}});
    r["channels"] = std::move(channels);
    communities.emplace_back(std::move(r));
  }
  w["communities"] = std::move(communities);
  json::array presence;
  for (int m = 0; m < kMembers; m += 4)
    presence.emplace_back(json::object{{"id", "u" + std::to_string(m)}, {"name", "Pessoa " + std::to_string(m)},
                                       {"tone", "lime"}});
  w["presence"] = std::move(presence);
  json::object messages;
  for (int i = 0; i < kMessages; ++i) {
    const std::string channel = "c" + std::to_string(i % kCommunities) + "/ch" + std::to_string(1 + i % (kChannels - 1));
    const int author = i % kMembers;
    // Each message carries its author's display data, as the gateway sends it. One in seven
    // mentions me with the id list, a few more by name only (older clients); some answer an
    // earlier message, some carry reactions.
    json::object m{{"id", "m" + std::to_string(i)},
                   {"author", "u" + std::to_string(author)},
                   {"name", "Pessoa " + std::to_string(author)},
                   {"photo", "/uploads/avatars/u" + std::to_string(author) + "-3f9a2c.jpg"},
                   {"text", "mensagem de teste número " + std::to_string(i) + " com um pouco de texto" +
                                (i % 7 == 0 || i % 11 == 0 ? " @Ana" : "")},
                   {"at", 1'700'000'000'000 + i * 1000}};
    if (i % 7 == 0) m["mentions"] = json::array{"u-me"};
    if (i % 10 == 3 && i >= kCommunities * (kChannels - 1))
      m["replyTo"] = "m" + std::to_string(i - kCommunities * (kChannels - 1));
    if (i % 5 == 1)
      m["reactions"] = json::object{{"👍", json::array{"u1", "u2", "u3"}}, {"🎉", json::array{"u4"}}};
    auto& list = messages[channel];
    if (!list.is_array()) list = json::array();
    list.as_array().emplace_back(std::move(m));
  }
  w["messages"] = std::move(messages);
  // Unread state: the server's counters and read marks for every text channel.
  json::object counts, marks;
  for (int c = 0; c < kCommunities; ++c)
    for (int ch = 1; ch < kChannels; ++ch) {
      const std::string id = "c" + std::to_string(c) + "/ch" + std::to_string(ch);
      counts[id] = json::array{(c * ch) % 150, ch % 3, 0};
      marks[id] = 1'700'000'000'000 + c * 100'000;
    }
  w["unread"] = json::object{{"cap", 100}, {"channels", std::move(counts)}, {"marks", std::move(marks)}};
  return json::serialize(w);
}

// One snapshot as the gateway and the store take it: parsed, applied, and the frame freed.
// Out of line, so callgrind can count it alone (`--toggle-collect='*one_snapshot*'`).
[[gnu::noinline]] bool one_snapshot(zuna::Store& store, std::string_view text) {
  auto frame = zuna::gateway::parse_frame(text);
  if (!frame) return false;
  store.handle_frame(std::move(*frame));
  return true;
}

void BM_WelcomeSnapshot(benchmark::State& state) {
  std::shared_ptr<zuna::Runtime> runtime;
  auto store = make_store(runtime);
  const std::string text = welcome_text();
  for (auto _ : state) {
    if (!one_snapshot(*store, text)) {
      state.SkipWithError("the generated snapshot does not parse");
      break;
    }
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  store.reset();
  runtime->shutdown(std::chrono::seconds(5));
}
// Wall time on this shared machine follows the other builds' load: the figure is the median
// CPU time of the repetitions.
BENCHMARK(BM_WelcomeSnapshot)->Unit(benchmark::kMillisecond)->Repetitions(9)->DisplayAggregatesOnly(true);

}  // namespace
