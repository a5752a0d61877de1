// A Store built from a scratch data directory, under a fake clock, with a seeded random source,
// an engine that starts no threads, and a link that records every message sent.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "zuna-base/src/json/write.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/tests/temp_dir.hpp"

namespace zuna::test {

struct RecordingLink final : store::GatewayPort {
  std::vector<std::string> sent;
  void send(const boost::json::value& message) override { sent.push_back(json::to_compact(message)); }
};

inline constexpr std::string_view kMeJson =
    R"({"id":"u-me","name":"Ana","photo":"avatar:3","tone":"lime","secret":"s3cr3t"})";

class StoreTest : public ::testing::Test {
 protected:
  TempDir dir;
  ScopedEnv data_env{"ZUNA_DATA_DIR", dir.path().c_str()};
  ScopedEnv vault_env{"ZUNA_VAULT", "memory"};
  ScopedEnv fake_in{"ZUNA_FAKE_AUDIO_IN", nullptr};
  ScopedEnv import_env{"ZUNA_IMPORT_FROM", nullptr};
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<Runtime> runtime;
  std::unique_ptr<Store> store;
  StoreEventReceiver events;
  std::shared_ptr<RecordingLink> link = std::make_shared<RecordingLink>();

  // The system locale rule used when no language is saved; English unless set.
  bool locale_english = true;
  bool use_system_locale = false;  // the real rule on the environment instead
  // Interface sounds the trigger let through, in order.
  std::vector<uint8_t> played;
  // Replaces the engine's forwarding-unit session when set (the real one resolves its host).
  audio::SessionStarter start_session;

  void build() {
    if (!runtime) runtime = *Runtime::create({.workers = 1, .blocking_threads = 2, .name = "st"});
    StoreOptions o;
    o.clock = clock;
    o.random = std::make_shared<SeededRandom>(42);
    o.engine.start_thread = [](const std::string&, std::function<void()>) {
      return std::optional<std::thread>();
    };
    if (start_session) o.engine.start_session = start_session;
    if (!use_system_locale) o.system_prefers_english = [this] { return locale_english; };
    o.sfx_player = [this](uint8_t kind) { played.push_back(kind); };
    auto [s, rx] = Store::create(runtime, std::move(o));
    store = std::move(s);
    events = std::move(rx);
    store->set_link(link);
  }

  // Hands the store its events (tasks, transfers, the gateway) until `done` holds or the time
  // is up; whether it holds.
  template <typename Done>
  bool pump(Done done, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done() && std::chrono::steady_clock::now() < end)
      if (auto e = events.recv_for(std::chrono::milliseconds(20))) store->handle_event(std::move(*e));
    return done();
  }

  // A store with an identity whose gateway is ready.
  void build_ready() {
    dir.write("me.json", kMeJson);
    build();
    store->gateway_state = GatewayState::ready;
  }

  void TearDown() override {
    store.reset();
    if (runtime) runtime->shutdown(std::chrono::seconds(5));
  }
};

}  // namespace zuna::test
