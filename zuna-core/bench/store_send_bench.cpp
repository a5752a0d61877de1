// 10,000 chat messages through Store::send_message on a ready gateway: the echo, the pending
// entry, the size check and the hand-over to the link. Reports the time per call.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "zuna-core/src/store/store.hpp"

namespace {

// Counts the frames handed over and drops them, so the timing ends at the link.
struct NullLink final : zuna::store::GatewayPort {
  size_t sent = 0;
  void send(const boost::json::value&) override { ++sent; }
};

void BM_SendMessage10k(benchmark::State& state) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "zuna-bench-XXXXXX").string();
  const std::filesystem::path dir = ::mkdtemp(tmpl.data());
  ::setenv("ZUNA_DATA_DIR", dir.c_str(), 1);
  ::setenv("ZUNA_VAULT", "memory", 1);
  std::ofstream(dir / "me.json") << R"({"id":"u-me","name":"Ana","tone":"lime","secret":"s"})";

  auto runtime = *zuna::Runtime::create({.workers = 1, .blocking_threads = 1, .name = "bench"});
  zuna::StoreOptions o;
  o.clock = std::make_shared<zuna::FakeClock>();
  o.random = std::make_shared<zuna::SeededRandom>(1);
  o.engine.start_thread = [](const std::string&, std::function<void()>) {
    return std::optional<std::thread>();
  };
  auto [store, events] = zuna::Store::create(runtime, std::move(o));
  auto link = std::make_shared<NullLink>();
  store->set_link(link);
  store->gateway_state = zuna::GatewayState::ready;

  const std::string text = "  Bom dia, pessoal! Alguém vai na reunião de hoje às 15h? ";
  // Spaces at both ends and accented letters make the text more than a plain ASCII copy.
  constexpr int kCalls = 10'000;
  for (auto _ : state) {
    for (int i = 0; i < kCalls; ++i) store->send_message("tavro/pt-chat", text, std::nullopt);
    state.PauseTiming();
    // Each batch of 10,000 starts from empty lists; otherwise later batches would run against ever
    // larger ones and the time per call would depend on the iteration count. The clearing itself
    // is kept off the clock.
    store->messages.clear();
    store->pending = {};
    store->revs.clear();
    state.ResumeTiming();
  }
  // One iteration is 10,000 calls, so the count is scaled before the rate is inverted: 5
  // iterations in 0.1 s are 50,000 calls, or 2 microseconds each.
  state.counters["per_call"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kCalls,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  benchmark::DoNotOptimize(link->sent);

  // The store is released before the runtime it was created on stops, and the directory is removed
  // last, once both are done.
  store.reset();
  runtime->shutdown(std::chrono::seconds(5));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SendMessage10k)->Unit(benchmark::kMillisecond);

}  // namespace
