#include "zuna-app/src/pages/hover.hpp"

#include <algorithm>
#include <chrono>
#include <unordered_map>
#include <vector>

#include "zuna-app/src/ui/motion.hpp"

namespace zuna::pages {

namespace {

// A key's changes, oldest first, and where each duration it is read with stands at the first
// of them. A change eases from where the last one had got to, for each duration asked: a card
// left while it was still growing shrinks back from there, not from fully grown.
struct Change {
  bool hovered = false;
  gui::Instant at{};
};
struct Start {
  uint32_t duration_ms;
  float value;  // at the first kept change
};
struct HoverEntry {
  float base = 0;  // the state before the first change (0 or 1): a duration first read later starts there
  std::vector<Start> starts;  // per duration read so far
  std::vector<Change> changes;
  bool hovered() const { return changes.empty() ? base > 0.5f : changes.back().hovered; }
};

std::unordered_map<std::string, HoverEntry>& table() {
  thread_local std::unordered_map<std::string, HoverEntry> t;
  return t;
}

constexpr ui::CubicBezier kHoverCurve{0.16f, 1.f, 0.3f, 1.f};
// Until a key is read its durations are unknown: a change is taken as settled after this,
// longer than any duration asked for.
constexpr auto kSettled = std::chrono::seconds(5);
// A pointer jittering on a card's edge keeps at most this many changes: past it the oldest is
// folded into each duration's start, which is exact for every duration read so far.
constexpr size_t kKeptChanges = 8;

double ms_between(gui::Instant from, gui::Instant to) {
  return to < from ? 0.0 : std::chrono::duration<double, std::milli>(to - from).count();
}

float progress(uint32_t duration_ms, gui::Instant from, gui::Instant to) {
  return duration_ms == 0 ? 1.f : float(std::min(ms_between(from, to) / duration_ms, 1.0));
}

// How long a change of this key takes to finish for every duration it is read with.
gui::Duration longest(const HoverEntry& e) {
  if (e.starts.empty()) return kSettled;
  uint32_t ms = 0;
  for (const Start& s : e.starts) ms = std::max(ms, s.duration_ms);
  return std::chrono::milliseconds(ms);
}

// The oldest change, eased until the next, becomes each duration's start.
void fold_oldest(HoverEntry& e) {
  const Change& first = e.changes[0];
  const float target = first.hovered ? 1.f : 0.f;
  for (Start& s : e.starts)
    s.value += (target - s.value) * ui::ease_cubic_bezier(kHoverCurve, progress(s.duration_ms, first.at, e.changes[1].at));
  e.base = target;
  e.changes.erase(e.changes.begin());
}

// Drops the changes whose easing has finished for every duration read (all of them once the
// last has), then the oldest beyond the cap.
void trim(HoverEntry& e, gui::Instant now) {
  if (e.changes.empty()) return;
  const gui::Duration settle = longest(e);
  if (now - e.changes.back().at >= settle) {
    e.base = e.changes.back().hovered ? 1.f : 0.f;
    for (Start& s : e.starts) s.value = e.base;
    e.changes.clear();
    return;
  }
  while (e.changes.size() > 1 && (e.changes[1].at - e.changes[0].at >= settle || e.changes.size() > kKeptChanges))
    fold_oldest(e);
}

}  // namespace

void set_hover(std::string_view key, bool hovered) {
  HoverEntry& e = table()[std::string(key)];
  if (e.hovered() == hovered) return;
  const gui::Instant now = ui::now();
  // A change undone at the same instant never moved anything: the one before it runs on.
  if (!e.changes.empty() && e.changes.back().at == now) {
    e.changes.pop_back();
    return;
  }
  trim(e, now);
  e.changes.push_back({hovered, now});
  trim(e, now);
}

HoverValue hover_progress(std::string_view key, uint32_t duration_ms) {
  auto& t = table();
  auto it = t.find(std::string(key));
  if (it == t.end()) return {};
  HoverEntry& e = it->second;
  auto start = std::find_if(e.starts.begin(), e.starts.end(), [&](const Start& s) { return s.duration_ms == duration_ms; });
  if (start == e.starts.end()) start = e.starts.insert(e.starts.end(), Start{duration_ms, e.base});
  float from = start->value;
  const gui::Instant now = ui::now();
  if (e.changes.empty()) return {false, from};
  for (size_t i = 0; i + 1 < e.changes.size(); ++i) {
    const float target = e.changes[i].hovered ? 1.f : 0.f;
    from += (target - from) * ui::ease_cubic_bezier(kHoverCurve, progress(duration_ms, e.changes[i].at, e.changes[i + 1].at));
  }
  const Change& last = e.changes.back();
  const float target = last.hovered ? 1.f : 0.f;
  const float p = progress(duration_ms, last.at, now);
  // Eased from `from` so a settled start gives exactly the plain curve (and its ends exactly).
  const float value = p >= 1.f ? target : from + (target - from) * ui::ease_cubic_bezier(kHoverCurve, p);
  const HoverValue out{p < 1.f && from != target, value};
  trim(e, now);
  return out;
}

size_t hover_history(std::string_view key) {
  auto it = table().find(std::string(key));
  return it == table().end() ? 0 : it->second.changes.size();
}

void reset_hover() { table().clear(); }

gui::Div corner_ring(float radius) {
  return gui::div()
      .absolute()
      .inset(gui::px(-radius))
      .border(radius)
      .border_color(gui::hsla(0.1667f, 0.024f, 0.080f))
      .rounded(2 * radius);
}

gui::Div hover_listener(gui::Div element, std::string key) {
  element.on_hover([key](bool hovered, gui::Window& w, gui::App&) {
    set_hover(key, hovered);
    w.refresh();
  });
  return element;
}

}  // namespace zuna::pages
