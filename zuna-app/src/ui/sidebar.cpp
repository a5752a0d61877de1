/*
 * Holds open flags and running toggles in one per-app state object. eased_toggle is meant to be
 * called on each render: it reads the clock, starts or turns an animation, and returns its present
 * value. The overload with a window requests another frame while that value moves. A key without a
 * toggle entry rests at 0.
 */
#include "zuna-app/src/ui/sidebar.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "zuna-app/src/ui/app_state.hpp"
#include "zuna-app/src/ui/motion.hpp"

namespace zuna::ui::sidebar {
namespace {

struct Toggle {
  gui::Instant start;
  float from;
  bool target;
};

struct SidebarState {
  std::set<std::string, std::less<>> open;
  std::map<std::string, Toggle, std::less<>> toggles;
};
SidebarState& state() { return app_state<SidebarState>(); }
std::set<std::string, std::less<>>& open_flags() { return state().open; }
std::map<std::string, Toggle, std::less<>>& toggles() { return state().toggles; }

float elapsed(gui::Instant a, gui::Instant b) {
  if (b < a) return 0;
  auto d = b - a;
  auto s = std::chrono::duration_cast<std::chrono::seconds>(d);
  // The remainder is divided as nanoseconds, so this relies on the clock difference counting in
  // nanoseconds.
  return float(s.count()) + float((d - s).count()) / 1e9f;
}

float value_of(const Toggle& e, gui::Instant t, float d, float* p_out) {
  float p = std::min(elapsed(e.start, t) / d, 1.f);
  if (p_out) *p_out = p;
  float target = e.target ? 1.f : 0.f;
  return e.from + (target - e.from) * ease_cubic_bezier(kStandardCurve, p);
}

}  // namespace

bool is_open(std::string_view key) { return open_flags().count(key) != 0; }

void set_open(std::string_view key, bool open) {
  auto& f = open_flags();
  if (open) {
    if (!f.count(key)) f.emplace(key);
  } else if (auto it = f.find(key); it != f.end()) {
    f.erase(it);
  }
}

float eased_toggle(std::string_view key, bool on, int duration_ms, bool* wants_frame) {
  if (wants_frame) *wants_frame = false;
  gui::Instant t = now();
  // The lower bound prevents 0 / 0 when the duration is zero.
  float d = std::max(float(duration_ms) / 1000.f, 1e-6f);
  auto& m = toggles();
  auto it = m.find(key);
  if (it == m.end()) {
    if (!on) return 0;
    m.emplace(std::string(key), Toggle{t, 0, true});
    if (wants_frame) *wants_frame = true;
    return 0;
  }
  Toggle& e = it->second;
  // A reversal starts from the value shown now, so nothing jumps: turned off at 0.7, it runs from
  // 0.7 to 0 over the full duration.
  if (e.target != on) e = {t, value_of(e, t, d, nullptr), on};
  float p = 0;
  float v = value_of(e, t, d, &p);
  // Only a finished close is erased. A finished open keeps its entry, since otherwise the next
  // call would animate from 0 again.
  if (!e.target && p >= 1) {
    m.erase(it);
    return v;
  }
  if (p < 1 && wants_frame) *wants_frame = true;
  return v;
}

float eased_toggle(std::string_view key, bool on, int duration_ms, gui::Window& w) {
  bool frame = false;
  float v = eased_toggle(key, on, duration_ms, &frame);
  if (frame) w.request_animation_frame();
  return v;
}

void reset_toggle(std::string_view key) {
  auto& m = toggles();
  if (auto it = m.find(key); it != m.end()) m.erase(it);
}

bool has_toggle(std::string_view key) { return toggles().count(key) != 0; }

}  // namespace zuna::ui::sidebar
