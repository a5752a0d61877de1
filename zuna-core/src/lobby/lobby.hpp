// Lobby music: outside calls a soft looping track, started 1.5 s after it is wanted (and after
// the engine last refused it) with a 3 s fade-in, stopped with a 0.5 s fade-out. One long task
// owns the decision; the store only switches it on and off.
#pragma once

#include "zuna-base/src/clock.hpp"
#include "zuna-base/src/wait_clock.hpp"
#include "zuna-media/src/audio/media_engine.hpp"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace zuna::lobby {

enum class Phase { idle, pending, playing };

inline constexpr std::chrono::milliseconds kStartDelay{1500};
inline constexpr std::chrono::milliseconds kPass{500};
inline constexpr std::chrono::seconds kRetry{30};

struct LobbyState {
  std::mutex mu;
  bool enabled = false;
  std::optional<std::string> path;
  bool downloading = false;
  std::optional<Instant> retry_after;
  Phase phase = Phase::idle;
  Instant due{};
  std::function<void()> wake;  // wakes lobby::run; set by it
  uint64_t wakes = 0;          // how often set_enabled woke it
};

// What the task works with; every part can be replaced in tests.
struct LobbyEnv {
  audio::MediaEngine engine;
  // The lobby track's local path when it is already here.
  std::function<std::optional<std::filesystem::path>()> present;
  // Downloads and checks it (blocks).
  std::function<std::expected<std::filesystem::path, std::string>()> ensure;
  // Runs `fetch_music` off the task.
  std::function<void(std::function<void()>)> spawn;
  // The task's monotonic clock, read when a download fails; none: the pass that started it.
  std::function<Instant()> now;
};

// One pass of the task at `now` (the state's lock is taken inside); how long to wait before the
// next pass, none to wait until woken.
std::optional<std::chrono::milliseconds> step(const std::shared_ptr<LobbyState>& state, LobbyEnv& env, Instant now);
// The task: passes and waits for good.
boost::asio::awaitable<void> run(std::shared_ptr<LobbyState> state, LobbyEnv env, std::shared_ptr<WaitClock> clock);
// The download task.
void fetch_music(const std::shared_ptr<LobbyState>& state, const LobbyEnv& env, Instant now);

class Lobby {
 public:
  Lobby(std::shared_ptr<LobbyState> state, audio::MediaEngine engine)
      : state(std::move(state)), engine(std::move(engine)) {}
  // A change wakes the task; switching off fades a playing track out at once.
  void set_enabled(bool on);

  std::shared_ptr<LobbyState> state;
  audio::MediaEngine engine;
};

}  // namespace zuna::lobby
