// The room-state step (run after every frame and on every timer step) in a room with a radio
// and a running focus session, and one "post" frame placed into a 1,000-post feed.
#include <benchmark/benchmark.h>

#include <boost/json/parse.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "zuna-core/src/store/store.hpp"

namespace {

// Frames sent by the store end here, so no network cost enters the timings.
struct NullLink final : zuna::store::GatewayPort {
  void send(const boost::json::value&) override {}
};

struct Bench {
  std::filesystem::path dir;
  std::shared_ptr<zuna::Runtime> runtime;
  std::unique_ptr<zuna::Store> store;
  zuna::StoreEventReceiver events;

  // Builds a store on a fresh temporary directory, with a fixed random seed, a link that drops its
  // frames and the gateway already marked ready.
  Bench() {
    // mkdtemp writes the final name over the X's, so it needs this mutable string rather than a
    // literal.
    std::string tmpl = (std::filesystem::temp_directory_path() / "zuna-bench-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    ::setenv("ZUNA_DATA_DIR", dir.c_str(), 1);
    ::setenv("ZUNA_VAULT", "memory", 1);
    // The temporary stream closes at the end of this statement, so the profile is fully written
    // before Store::create runs.
    std::ofstream(dir / "me.json") << R"({"id":"u-me","name":"Ana","tone":"lime","secret":"s"})";
    runtime = *zuna::Runtime::create({.workers = 1, .blocking_threads = 1, .name = "bench"});
    zuna::StoreOptions o;
    o.clock = std::make_shared<zuna::FakeClock>();
    o.random = std::make_shared<zuna::SeededRandom>(1);
    // Returns no thread and never calls the function it is given, so no engine thread is started
    // through this hook.
    o.engine.start_thread = [](const std::string&, std::function<void()>) {
      return std::optional<std::thread>();
    };
    auto [s, rx] = zuna::Store::create(runtime, std::move(o));
    store = std::move(s);
    events = std::move(rx);
    store->set_link(std::make_shared<NullLink>());
    store->gateway_state = zuna::GatewayState::ready;
  }
  ~Bench() {
    // The store goes first, while the runtime it was created on and its directory still exist.
    store.reset();
    runtime->shutdown(std::chrono::seconds(5));
    std::filesystem::remove_all(dir);
  }
};

void BM_OnFocusFrame(benchmark::State& state) {
  Bench b;
  auto& s = *b.store;
  s.voice_session = zuna::store::VoiceSession{.channel = "c/sala"};
  const int64_t start = s.server_now_ms();
  // The room key equals the voice session's channel, and the focus session starts at the store's
  // own current time, so its 50 minutes have only just begun.
  s.frames.rooms["c/sala"] = boost::json::parse(
      R"({"radio":{"track":"lofi","playing":true,"by":"u-x","ambient":{"chuva":0.4,"mar":0.2}},)"
      R"("focus":{"startedAt":)" + std::to_string(start) + R"(,"minutes":50,"by":"u-x"}})");
  size_t mixes = 0;
  s.social_hooks.apply_room_mix = [&](zuna::Store&, const boost::json::value* st) { mixes += st != nullptr; };
  // Nothing is reset between calls: from the second one on, each call meets the state the previous
  // one left.
  for (auto _ : state) s.on_focus_frame();
  benchmark::DoNotOptimize(mixes);
}
BENCHMARK(BM_OnFocusFrame)->Unit(benchmark::kNanosecond);

void BM_PostIntoThousandPostFeed(benchmark::State& state) {
  Bench b;
  auto& s = *b.store;
  zuna::store::WallFeed feed;
  feed.loaded = true;
  for (int i = 0; i < 1000; ++i) {
    zuna::store::WallPost p;
    p.id = "p" + std::to_string(i);
    // Times fall by 10 per post, newest first: p500 gets 1,000,000 - 5,000 = 995,000, the same id
    // and time the frame below carries.
    p.at = 1'000'000 - i * 10;
    p.author = "u-x";
    p.title = "Título do post";
    p.text = std::string(200, 'x');
    feed.posts.push_back(std::move(p));
  }
  const auto frame = boost::json::parse(
      R"({"t":"post","id":"c","post":{"id":"p500","at":995000,"author":"u-x","title":"Editado","text":"novo"}})");
  for (auto _ : state) {
    state.PauseTiming();
    // The frame edits the feed, so each pass starts from a new copy; the timer is paused because
    // copying 1,000 posts is not part of the measured step.
    s.mural.walls["c"] = feed;
    state.ResumeTiming();
    s.on_wall_frame("post", frame);
  }
}
BENCHMARK(BM_PostIntoThousandPostFeed)->Unit(benchmark::kMicrosecond);

}  // namespace
