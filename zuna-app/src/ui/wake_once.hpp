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
//   every such view.
// - The marks are the app's (ui/app_state.hpp): a later app, whose clock starts where the last
//   one's did, never takes an earlier app's mark for its own ask.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "gui/src/app.hpp"
#include "zuna-app/src/ui/app_state.hpp"

namespace zuna::ui {

struct WakeMarks {
  std::unordered_map<std::string, std::pair<gui::EntityId, int64_t>> asked;
};

// Notifies the view of `cx` after `delay` unless `key` was last asked for this view and
// `instant` (any number naming the instant: a wall time, a count).
template <class T>
void wake_once(gui::Context<T>& cx, std::string_view key, int64_t instant, std::chrono::milliseconds delay) {
  auto [it, fresh] = app_state<WakeMarks>().asked.try_emplace(std::string(key));
  const std::pair<gui::EntityId, int64_t> mark{cx.entity_id(), instant};
  if (!fresh && it->second == mark) return;
  it->second = mark;
  cx.after(std::max(delay, std::chrono::milliseconds(0)), [](T&, gui::Context<T>& later) { later.notify(); }).detach();
}

// Local midnight of the day after `now_ms`'s, in Unix ms.
int64_t next_local_midnight_ms(int64_t now_ms);

// Notifies the view of `cx` just past the next local midnight, once per midnight and key.
template <class T>
void wake_at_local_midnight(gui::Context<T>& cx, std::string_view key, int64_t now_ms) {
  const int64_t midnight = next_local_midnight_ms(now_ms);
  wake_once(cx, key, midnight, std::chrono::milliseconds(midnight - now_ms + 5));
}

}  // namespace zuna::ui
