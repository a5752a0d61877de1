#include "zuna-app/src/pages/hover.hpp"

#include <chrono>
#include <unordered_map>
#include <vector>

#include "zuna-app/src/ui/motion.hpp"

namespace zuna::pages {

namespace {

// A key's changes, oldest first, and its state before the first (0 or 1, once settled). A
// change eases from where the last one had got to, for each duration asked: a card left while
// it was still growing shrinks back from there, not from fully grown.
struct Change {
  bool hovered = false;
  gui::Instant at{};
};
struct HoverEntry {
  float base = 0;
  std::vector<Change> changes;
  bool hovered() const { return changes.empty() ? base > 0.5f : changes.back().hovered; }
};

std::unordered_map<std::string, HoverEntry>& table() {
  thread_local std::unordered_map<std::string, HoverEntry> t;
  return t;
}

constexpr ui::CubicBezier kHoverCurve{0.16f, 1.f, 0.3f, 1.f};
// Longer than any duration asked for: a change this old has settled at its end for all.
constexpr auto kSettled = std::chrono::seconds(5);
// A pointer jittering on a card's edge for longer than that: past it the oldest change is
// taken as finished (a jump, after hundreds of changes within the settling time).
constexpr size_t kKeptChanges = 256;

double ms_between(gui::Instant from, gui::Instant to) {
  return to < from ? 0.0 : std::chrono::duration<double, std::milli>(to - from).count();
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
  e.changes.push_back({hovered, now});
  // A change followed by a long enough one ended at its own end.
  while (e.changes.size() > 1 &&
         (e.changes[1].at - e.changes[0].at >= kSettled || e.changes.size() > kKeptChanges)) {
    e.base = e.changes[0].hovered ? 1.f : 0.f;
    e.changes.erase(e.changes.begin());
  }
}

HoverValue hover_progress(std::string_view key, uint32_t duration_ms) {
  const auto& t = table();
  auto it = t.find(std::string(key));
  if (it == t.end()) return {};
  const HoverEntry& e = it->second;
  if (e.changes.empty()) return {false, e.base};
  auto progress = [&](gui::Instant from, gui::Instant to) {
    return duration_ms == 0 ? 1.f : float(std::min(ms_between(from, to) / duration_ms, 1.0));
  };
  float from = e.base;
  for (size_t i = 0; i + 1 < e.changes.size(); ++i) {
    const float target = e.changes[i].hovered ? 1.f : 0.f;
    from += (target - from) * ui::ease_cubic_bezier(kHoverCurve, progress(e.changes[i].at, e.changes[i + 1].at));
  }
  const Change& last = e.changes.back();
  const float target = last.hovered ? 1.f : 0.f;
  const float p = progress(last.at, ui::now());
  // Eased from `from` so a settled start gives exactly the plain curve (and its ends exactly).
  const float value = p >= 1.f ? target : from + (target - from) * ui::ease_cubic_bezier(kHoverCurve, p);
  return {p < 1.f && from != target, value};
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
