// A Core over a real Store on gui::TestApp: the store reads the app's fake clock, so one
// advance moves the UI timers and the store's deadlines together.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "gui/src/testing.hpp"
#include "zuna-app/src/assets/assets.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-base/src/json/write.hpp"

namespace zuna::test {

class AppClock final : public Clock {
 public:
  explicit AppClock(gui::App& app) : app_(app) {}
  Instant now() const override { return app_.now(); }
  WallTime wall() const override {
    return WallTime(std::chrono::milliseconds(1'700'000'000'000)) +
           std::chrono::duration_cast<WallTime::duration>(app_.now().time_since_epoch());
  }

 private:
  gui::App& app_;
};

struct RecordingLink final : store::GatewayPort {
  std::vector<std::string> sent;
  void send(const boost::json::value& m) override { sent.push_back(json::to_compact(m)); }
};

class CoreFixture : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  gui::TestApp t;
  gui::App& app = t.app();
  std::shared_ptr<Runtime> runtime = *Runtime::create({.workers = 1, .blocking_threads = 1, .name = "ct"});
  gui::Entity<Core> core;
  StoreEventSender events;
  std::shared_ptr<RecordingLink> link = std::make_shared<RecordingLink>();
  int notifies = 0;
  gui::Subscription counter;
  // Runs on the store's options before the store is made (scripted media, for one).
  std::function<void(StoreOptions&)> configure;

  CoreFixture() {
    char tmpl[] = "/tmp/zuna-core-XXXXXX";
    dir = ::mkdtemp(tmpl);
    ::setenv("ZUNA_DATA_DIR", dir.c_str(), 1);
    ::setenv("ZUNA_VAULT", "memory", 1);
    app.set_asset_source(assets::source());
  }
  ~CoreFixture() override {
    core = {};
    runtime->shutdown(std::chrono::seconds(5));
    std::filesystem::remove_all(dir);
  }
  void write(const char* name, std::string_view text) {
    std::ofstream(dir / name) << text;
  }
  // Builds the store and Core and starts the loops, as the set-up run does.
  void start(bool ready = true) {
    StoreOptions o;
    o.clock = std::make_shared<AppClock>(app);
    o.random = std::make_shared<SeededRandom>(3);
    o.engine.start_thread = [](const std::string&, std::function<void()>) { return std::optional<std::thread>(); };
    o.system_prefers_english = [] { return false; };
    if (configure) configure(o);
    auto [s, rx] = Store::create(runtime, std::move(o));
    s->set_link(link);
    if (ready) s->gateway_state = GatewayState::ready;
    events = s->events();
    audio::MediaSnapshot m = s->engine().snapshot();
    core = app.new_entity<Core>(std::move(s), std::move(m));
    Core::run_store_events(app, core.downgrade(), std::move(rx));
    auto [ttx, trx] = channel<Wake>();
    auto [mtx, mrx] = channel<Wake>();
    register_core_observer(app, core, std::move(ttx), std::move(mtx)).detach();
    counter = app.observe(core, [this](gui::App&) { ++notifies; });
    Core::run_store_timer(app, core.downgrade(), std::move(trx));
    Core::run_media_poll(app, core.downgrade(), std::move(mrx));
    pump();
  }
  // Runs what other threads and notifies posted to the UI thread.
  void pump() {
    for (int i = 0; i < 20; ++i) app.drain_posted();
  }
  Store& store() { return *core.read(app).store; }
  template <class F>
  void update(F f) {
    core.update(app, [&](Core& k, gui::Context<Core>& cx) {
      f(*k.store);
      cx.notify();
    });
    pump();
  }
  void advance(std::chrono::milliseconds d) {
    app.advance_clock(d);
    pump();
  }
};

}  // namespace zuna::test
