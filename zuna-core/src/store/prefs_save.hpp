// The deferred save of prefs.json: changes mark the preferences, the timer step writes them
// once no change has come for 400 ms, on the blocking pool, and the store's destruction writes
// a marked change synchronously.
//
// Several writes may be in flight at once. Each carries the save generation it was taken at,
// and a write runs only when its generation is newer than the last one written, under one
// mutex shared by the store and every job: whatever order the jobs run in, the newest
// snapshot is what stays on disk.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "zuna-base/src/clock.hpp"

namespace zuna::store {

inline constexpr std::chrono::milliseconds kPrefsQuiet{400};
// The timer loop wakes this long after the last change (the first step past the quiet time).
inline constexpr std::chrono::milliseconds kPrefsWake{450};

struct PrefsGeneration {
  std::mutex mu;
  uint64_t written = 0;
};

// Runs write() when gen is newer than the last written generation and records gen.
// Returns whether it wrote.
template <typename Write>
bool write_if_newer(PrefsGeneration& shared, uint64_t gen, Write&& write) {
  std::lock_guard lock(shared.mu);
  if (gen <= shared.written) return false;
  write();
  shared.written = gen;
  return true;
}

struct PrefsSaveState {
  std::optional<Instant> changed_at;  // the prefs-changed mark
  uint64_t generation = 0;
  std::shared_ptr<PrefsGeneration> last_written = std::make_shared<PrefsGeneration>();

  void mark(Instant now) { changed_at = now; }
  // Whether the timer step should save now.
  bool due(Instant now) const { return changed_at && now - *changed_at > kPrefsQuiet; }
  std::optional<Instant> deadline() const {
    if (!changed_at) return std::nullopt;
    return *changed_at + kPrefsWake;
  }
};

}  // namespace zuna::store
