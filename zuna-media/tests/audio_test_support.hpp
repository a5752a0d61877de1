// Shared pieces of the audio engine tests: an event recorder, a thread starter that lets a test
// wait for the engine's threads to end, and recording stand-ins for the music players, and real receive
// buffers to fill by hand.
#pragma once

#include "zuna-media/src/audio/media_engine.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace zuna::audio::testing {

struct EventLog {
  std::mutex mu;
  std::vector<MediaEvent> events;
  ChangeCallback callback() {
    return [this](const MediaEvent& e) {
      std::lock_guard l(mu);
      events.push_back(e);
    };
  }
  size_t status_changes() {
    std::lock_guard l(mu);
    size_t n = 0;
    for (const auto& e : events) n += std::holds_alternative<MediaEvent::StatusChanged>(e.value);
    return n;
  }
};

// Starts real named threads and counts the ones still running.
struct ThreadTracker {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> names;
  int running = 0;
  bool refuse = false;

  ThreadStarter starter() {
    return [this](const std::string& name, std::function<void()> body) -> std::optional<std::thread> {
      std::lock_guard l(mu);
      names.push_back(name);
      if (refuse) return std::nullopt;
      ++running;
      return start_named_thread(name, [this, body = std::move(body)] {
        body();
        std::lock_guard l2(mu);
        --running;
        cv.notify_all();
      });
    };
  }
  bool wait_all_ended(std::chrono::seconds timeout = std::chrono::seconds(10)) {
    std::unique_lock l(mu);
    return cv.wait_for(l, timeout, [&] { return running == 0; });
  }
};

struct RecordingMusic final : MusicControl {
  struct Call {
    std::string what;
    std::optional<std::string> path;
    double a = 0, b = 0;
    bool looping = false;
  };
  std::shared_ptr<std::vector<Call>> calls = std::make_shared<std::vector<Call>>();
  std::shared_ptr<bool> holds = std::make_shared<bool>(false);
  void play_lobby(std::optional<std::string> path, bool looping, float fade_in, float fade_out,
                  const std::shared_ptr<NetworkRuntime>&) override {
    calls->push_back({"lobby", std::move(path), fade_in, fade_out, looping});
  }
  void play_radio(std::optional<std::string> path, const std::shared_ptr<NetworkRuntime>&,
                  double start) override {
    calls->push_back({"radio", std::move(path), start, 0, false});
  }
  void set_ambient(const std::string& path, const std::shared_ptr<NetworkRuntime>&,
                   float volume) override {
    calls->push_back({"ambient", path, volume, 0, false});
  }
  bool holds_player() const override { return *holds; }
};

struct StubRuntime final : NetworkRuntime {
  bool stopped = false;
  void shutdown_background() override { stopped = true; }
};

// A real, empty receive buffer; the tests set its meters by hand.
inline jitter::JitterBuffer receive_buffer() {
  auto jb = jitter::JitterBuffer::create(Instant{});
  if (!jb) ADD_FAILURE() << jb.error();
  return std::move(jb.value());
}

}  // namespace zuna::audio::testing
