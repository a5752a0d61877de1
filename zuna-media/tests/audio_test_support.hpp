// Shared pieces of the audio engine tests: an event recorder, a thread starter that lets a test
// wait for the engine's threads to end, a recording music spawner, and real receive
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
  std::vector<MediaEvent> snapshot() {
    std::lock_guard l(mu);
    return events;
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

// A music spawner that records what it was asked to play and hands out players with an empty
// ring (they play silence and never run out on their own).
struct RecordingSpawner {
  struct Call {
    std::string path;
    bool looping = false;
    double start = 0;
  };
  std::shared_ptr<std::vector<Call>> calls = std::make_shared<std::vector<Call>>();
  music::Spawner spawner() const {
    return [calls = calls](const std::string& path, bool looping, double start) {
      calls->push_back({path, looping, start});
      return music::TrackPlayer(std::make_shared<music::TrackShared>(), start);
    };
  }
};

// A real, empty receive buffer; the tests set its meters by hand.
inline jitter::JitterBuffer receive_buffer() {
  auto jb = jitter::JitterBuffer::create(Instant{});
  if (!jb) ADD_FAILURE() << jb.error();
  return std::move(jb.value());
}

}  // namespace zuna::audio::testing
