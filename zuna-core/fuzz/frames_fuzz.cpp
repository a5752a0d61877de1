// Fuzz target: arbitrary gateway frames through the dispatcher of a live Store, one frame per
// line, with the fake clock moved and the timer step run between frames (so the timed rules
// see whatever state the frames left, and the rooms' polls are read as their views read them). The first line with a leading '!' skips the welcome
// that otherwise makes the store ready first. A line with a leading '?' is instead the body of
// the device sign-in's code reply, read as the sign-in reads it and handed to a store that is
// signing in (the account's timers are not run: each would hold a task past the input).
//
// `make fuzz` builds it as a libFuzzer program with the whole store instrumented:
//   build/fuzz/zuna-core/frames-fuzz -max_total_time=300 WORK_DIR zuna-core/fuzz/frames_corpus
// With g++ it replays the files named on its command line (the asan preset instruments the store).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

#include "zuna-base/src/json/text.hpp"
#include "zuna-core/src/account/rules.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/store.hpp"

using namespace zuna;

namespace {

struct NullPort final : store::GatewayPort {
  void send(const boost::json::value&) override {}
};

struct Live {
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<Runtime> runtime;
  std::unique_ptr<Store> store;
  StoreEventReceiver events;

  Live() {
    auto dir = std::filesystem::temp_directory_path() / "zuna-frames-fuzz";
    std::filesystem::create_directories(dir);
    ::setenv("ZUNA_DATA_DIR", dir.c_str(), 1);
    ::setenv("ZUNA_VAULT", "memory", 1);
    ::unsetenv("ZUNA_FAKE_AUDIO_IN");
    auto rt = Runtime::create({.workers = 1, .blocking_threads = 1, .name = "fz"});
    if (!rt) {
      std::fprintf(stderr, "runtime: %s\n", rt.error().c_str());
      std::abort();
    }
    runtime = std::move(*rt);
  }

  // A fresh store per input, so inputs do not depend on each other.
  void reset() {
    store.reset();
    StoreOptions o;
    o.clock = clock;
    o.random = std::make_shared<SeededRandom>(1);
    o.engine.start_thread = [](const std::string&, std::function<void()>) { return std::optional<std::thread>(); };
    o.system_prefers_english = [] { return true; };
    o.sfx_player = [](uint8_t) {};
    auto [s, rx] = Store::create(runtime, std::move(o));
    store = std::move(s);
    events = std::move(rx);
    store->me = Me{"u-me", "Ana", std::nullopt, "lime", std::nullopt, "s", true};
    store->account.session_state = account::SessionState::identity_only;
    store->set_link(std::make_shared<NullPort>());
    store->account_io.hooks.schedule = [](std::chrono::nanoseconds, account::TimerKind, uint64_t) {};
  }
};

Live& live() {
  static Live l;
  return l;
}

void feed(Store& s, std::string_view line) {
  auto v = json::parse(line);
  if (!v) return;
  s.handle_event(StoreEvent::Gateway{GatewayEvent{GatewayEvent::Frame{std::move(*v)}}});
}

void device_code(Store& s, std::string_view body) {
  auto v = json::parse(body);
  if (!v) return;
  s.account.session_state = account::SessionState::signed_out;
  s.account.signing_in = true;
  auto result = account::device_code_result(account::Reply{200, std::move(*v)});
  s.handle_event(StoreEvent::Account{account::AccountEvent(account::ev::DeviceCode{std::move(result)})});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Live& l = live();
  l.reset();
  Store& s = *l.store;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  if (!in.starts_with("!")) feed(s, R"({"t":"welcome","now":1})");
  uint64_t step = 0;
  while (!in.empty()) {
    const size_t nl = in.find('\n');
    std::string_view line = in.substr(0, nl);
    in = nl == std::string_view::npos ? std::string_view() : in.substr(nl + 1);
    if (line.starts_with("!")) line.remove_prefix(1);
    if (line.starts_with("?"))
      device_code(s, line.substr(1));
    else
      feed(s, line);
    l.clock->advance(std::chrono::milliseconds(1 + (step++ * 7919) % 45'000));
    (void)s.tick();
    (void)s.next_deadline(l.clock->now());
    // What the room views read of the frames, against the server's clock.
    for (const auto& [room, polls] : s.live.live_polls) (void)s.room_poll(room);
  }
  return 0;
}
