// The community list rebuild (100 communities of 40 channels) and the launcher badge total
// (2,000 chats with unread counters), per call.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "zuna-core/src/records/community.hpp"
#include "zuna-core/src/store/store.hpp"

namespace {

// Hands the runtime back through the parameter, since the caller must shut it down after the store
// is gone. The event receiver is not kept and ends with this function.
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
  // A structured binding is not moved implicitly on return, and a unique_ptr cannot be copied, so
  // the move has to be spelled out.
  return std::move(store);
}

void fill_communities(zuna::Store& s) {
  for (int c = 0; c < 100; ++c) {
    zuna::records::RelayCommunity r;
    r.id = "c" + std::to_string(c);
    r.name = "Comunidade " + std::to_string(c);
    r.joined = true;
    for (int m = 0; m < 50; ++m) r.members.push_back("u" + std::to_string(m));
    for (int k = 0; k < 4; ++k) r.categories.push_back({"k" + std::to_string(k), "Cat", ""});
    for (int ch = 0; ch < 40; ++ch) {
      zuna::records::RelayChannel x;
      x.id = r.id + "/ch" + std::to_string(ch);
      x.name = "ch" + std::to_string(ch);
      // Every fifth channel is a voice one: 8 of the 40.
      x.kind = ch % 5 == 0 ? "voice" : "text";
      // Even channels get a category and odd ones none. As ch is even, ch % 4 is 0 or 2, so 10
      // channels land in k0, 10 in k2, and k1 and k3 stay empty.
      if (ch % 2 == 0) x.cat = "k" + std::to_string(ch % 4);
      r.channels.push_back(std::move(x));
    }
    s.frames.communities.push_back(std::move(r));
  }
}

void BM_ApplyCommunityDirectory(benchmark::State& state) {
  std::shared_ptr<zuna::Runtime> runtime;
  auto store = make_store(runtime);
  fill_communities(*store);
  // The open place is an existing text channel in the middle of the list.
  store->place = zuna::place::Channel{"c50", "c50/ch1"};
  for (auto _ : state) store->apply_community_directory();
  // A rate is iterations divided by time; inverting it gives seconds per call.
  state.counters["per_call"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  store.reset();
  runtime->shutdown(std::chrono::seconds(2));
}
BENCHMARK(BM_ApplyCommunityDirectory)->Unit(benchmark::kMicrosecond);

void BM_TotalCommunityUnread(benchmark::State& state) {
  std::shared_ptr<zuna::Runtime> runtime;
  auto store = make_store(runtime);
  fill_communities(*store);
  store->apply_community_directory();
  // One chat in four is a direct one, giving 500 direct and 1,500 community entries.
  for (int i = 0; i < 2000; ++i) {
    const std::string chat = i % 4 == 0 ? "dm:u-me|p" + std::to_string(i)
                                        : "c" + std::to_string(i % 100) + "/ch" + std::to_string(i % 40);
    // The community and channel pair repeats every 200 steps (i = 1 and i = 201 both give c1/ch1),
    // so the suffix keeps the unread keys apart: c1/ch1-1 and c1/ch1-201. Mentions use the key
    // without it, so they come to 500 direct and 150 community entries.
    store->unread[chat + (i % 4 == 0 ? "" : "-" + std::to_string(i))] = 3;
    store->mentions[chat] = 1;
  }
  uint64_t sink = 0;
  for (auto _ : state) sink += store->total_community_unread();
  // Using the sum keeps the compiler from dropping the calls as having no effect.
  benchmark::DoNotOptimize(sink);
  state.counters["per_call"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  store.reset();
  runtime->shutdown(std::chrono::seconds(2));
}
BENCHMARK(BM_TotalCommunityUnread)->Unit(benchmark::kMicrosecond);

}  // namespace
