// Shared pieces of the audio engine tests: an event recorder, a thread starter that lets a test
// wait for the engine's threads to end, a recording music spawner, and real receive
// buffers to fill by hand.
#pragma once

#include "zuna-media/src/audio/media_engine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <span>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zuna::audio::testing {

// base64url without padding: the unsigned test tokens whose claims the session reads.
inline std::string b64url(std::string_view in) {
  static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (unsigned char c : in) {
    acc = (acc << 8) | c;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out.push_back(a[(acc >> bits) & 63]);
    }
  }
  if (bits > 0) out.push_back(a[(acc << (6 - bits)) & 63]);
  return out;
}

// How far a fake speaker's recording strays from `clip` played at `gain`. The fake speaker runs
// on the wall clock: on a loaded machine the output thread can miss a tick, and the device then
// plays a block of silence in the middle of the sound. Such gaps are exact zeros (as are the
// clip's own silent samples), so the sounding samples are compared in order. Infinite when the
// recording holds fewer sounding samples than the clip.
inline float worst_sounding_difference(std::span<const float> recorded, std::span<const float> clip, float gain) {
  std::vector<float> heard, wanted;
  for (float x : recorded)
    if (x != 0.0f) heard.push_back(x);
  for (float x : clip)
    if (x * gain != 0.0f) wanted.push_back(x * gain);
  if (wanted.empty() || heard.size() < wanted.size()) return std::numeric_limits<float>::infinity();
  float worst = 0;
  for (size_t i = 0; i < wanted.size(); ++i) worst = std::max(worst, std::fabs(heard[i] - wanted[i]));
  return worst;
}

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

  ThreadTracker() = default;
  ThreadTracker(const ThreadTracker&) = delete;
  ThreadTracker& operator=(const ThreadTracker&) = delete;
  // The threads it started call back into it: it outlives them.
  ~ThreadTracker() { wait_all_ended(std::chrono::seconds(30)); }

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
