// A kept view woken at an instant, once per instant.
//
// Thread contract: UI thread.
//
// Decisions:
// - A kept view whose digest reads a timed value (a mark's end, the clock's next minute, a
//   relist falling due) asks for a notify at that instant from every render that shows it: the
//   first ask of a (key, view, instant) arms the timer, the rest arm nothing. The notify is of
//   the view alone; its digest says whether anything shown moved.
// - A view whose labels name the day ("today", a date) wakes at the next local midnight, a few
//   ms past it so the wall clock reads the new day: `wake_at_local_midnight`, one spelling for
//   every such view. Its timer runs on the monotonic clock, which stands still through a suspend
//   and knows nothing of a zone or DST change: when it fires it reads the wall clock again and
//   waits on while the local day has not moved; it waits at most an hour at a time, so a wake
//   missed through a suspend comes within the hour after it. A later ask for another instant
//   owns the wake, and the earlier one ends quietly.
// - The marks are the app's (ui/app_state.hpp): a later app, whose clock starts where the last
//   one's did, never takes an earlier app's mark for its own ask.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "gui/src/app.hpp"
#include "zuna-app/src/ui/app_state.hpp"
#include "zuna-base/src/clock.hpp"
#include "zuna-base/src/local_day.hpp"

namespace zuna::ui {

struct WakeMarks {
  std::unordered_map<std::string, std::pair<gui::EntityId, int64_t>> asked;
};

namespace detail {
// Marks `key` as asked for `view` and `instant`; false when it already was.
inline bool newly_asked(std::string_view key, gui::EntityId view, int64_t instant) {
  auto [it, fresh] = app_state<WakeMarks>().asked.try_emplace(std::string(key));
  const std::pair<gui::EntityId, int64_t> mark{view, instant};
  if (!fresh && it->second == mark) return false;
  it->second = mark;
  return true;
}
}  // namespace detail

// The longest wait a view's timer is given. An instant from the server may be any way off, and
// its milliseconds overflow the timer's clock past about 292 years: past a year the view is
// woken early, once, and its digest finds nothing moved.
inline constexpr std::chrono::milliseconds kLongestWake = std::chrono::hours(24 * 365);

// Notifies the view of `cx` after `delay` (at most kLongestWake) unless `key` was last asked for
// this view and `instant` (any number naming the instant: a wall time, a count).
template <class T>
void wake_once(gui::Context<T>& cx, std::string_view key, int64_t instant, std::chrono::milliseconds delay) {
  if (!detail::newly_asked(key, cx.entity_id(), instant)) return;
  cx.after(std::clamp(delay, std::chrono::milliseconds(0), kLongestWake),
           [](T&, gui::Context<T>& later) { later.notify(); }).detach();
}

// Local midnight of the day after `now_ms`'s, in Unix ms.
int64_t next_local_midnight_ms(int64_t now_ms);

inline constexpr std::chrono::milliseconds kMidnightRecheck = std::chrono::hours(1);

namespace detail {
// At wall time `now_ms`, a wake asked on local day `day`: none once the day moved (the view
// reads it again), else how long to wait on (to just past the next midnight, at most
// kMidnightRecheck).
std::optional<std::chrono::milliseconds> midnight_wait(int64_t day, int64_t now_ms);

template <class T>
void arm_midnight(gui::Context<T>& cx, std::string key, int64_t midnight, int64_t day,
                  std::shared_ptr<const Clock> wall, int64_t offset_ms, std::chrono::milliseconds delay) {
  auto fire = [key = std::move(key), midnight, day, wall = std::move(wall), offset_ms](T&, gui::Context<T>& later) mutable {
    auto& asked = app_state<WakeMarks>().asked;
    const auto it = asked.find(key);
    if (it == asked.end() || it->second != std::pair<gui::EntityId, int64_t>{later.entity_id(), midnight}) return;
    if (const auto wait = midnight_wait(day, wall->wall_ms() + offset_ms)) {
      arm_midnight(later, std::move(key), midnight, day, std::move(wall), offset_ms, *wait);
      return;
    }
    later.notify();
  };
  cx.after(delay, std::move(fire)).detach();
}
}  // namespace detail

// Notifies the view of `cx` just past the next local midnight, once per midnight and key.
// `now_ms` is the view's reading of `wall` (the server's time keeps its offset from it).
template <class T>
void wake_at_local_midnight(gui::Context<T>& cx, std::string_view key, int64_t now_ms, std::shared_ptr<const Clock> wall) {
  const int64_t midnight = next_local_midnight_ms(now_ms);
  if (!detail::newly_asked(key, cx.entity_id(), midnight)) return;
  const int64_t day = local_day_of(now_ms).value_or(0);
  const int64_t offset_ms = now_ms - wall->wall_ms();
  const auto delay = std::min(std::chrono::milliseconds(std::max<int64_t>(midnight - now_ms + 5, 0)), kMidnightRecheck);
  detail::arm_midnight(cx, std::string(key), midnight, day, std::move(wall), offset_ms, delay);
}

}  // namespace zuna::ui
