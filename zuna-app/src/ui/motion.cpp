/*
 * Computes eased progress and builds the elements that move with it. The entrance wrappers and
 * `frame_ticker` all pass through `animated`, which calls a frame function with the progress and
 * shows what it returns. Looping effects instead read a phase from `animation_clock`, whose keys
 * live in a per-app registry. `begin_animation_frame` must run once per frame, before the reads,
 * because it decides by generation which keys are still in use.
 */
#include "zuna-app/src/ui/motion.hpp"

#include "zuna-app/src/ui/app_state.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

namespace zuna::ui {

float ease_cubic_bezier(CubicBezier c, float x) { return gui::ease_cubic_bezier(c.x1, c.y1, c.x2, c.y2, x); }

gui::Instant now() {
  if (auto* app = gui::App::current()) return app->now();
  return gui::Clock::now();
}

namespace {

// Whole seconds and the remainder are converted apart, and the division relies on the remainder
// being counted in nanoseconds: 1.25 s becomes 1 + 0.25.
float seconds(gui::Duration d) {
  auto s = std::chrono::duration_cast<std::chrono::seconds>(d);
  return float(s.count()) + float((d - s).count()) / 1e9f;
}

}  // namespace

gui::AnyElement animated(std::string id, Animation a, std::function<gui::AnyElement(float)> frame) {
  if (!a.easing) a.easing = gui::linear;
  return gui::with_animation(gui::AnyElement(), std::move(id), std::move(a),
                             [frame = std::move(frame)](gui::AnyElement, float p) {
                               gui::AnyElement e = frame(p);
                               // A frame function may return an empty element; an empty div then
                               // takes its place.
                               return e ? std::move(e) : gui::AnyElement(gui::div());
                             });
}

gui::AnyElement slide_in(std::string id, uint32_t ms, gui::Div element, float offset) {
  // std::function needs a copyable closure, so the element is held through a shared pointer and
  // moved out when the frame is built.
  auto shared = std::make_shared<gui::Div>(std::move(element));
  return animated(std::move(id), one_shot(std::chrono::milliseconds(ms)), [shared, offset](float p) {
    gui::Div d = std::move(*shared);
    *shared = gui::Div();
    d.relative().opacity(p);
    d.top(gui::px((1 - p) * offset));
    return gui::AnyElement(std::move(d));
  });
}

StaggerTiming stagger_timing(unsigned i) {
  float delay = 80.f * float(i);
  float total = 900.f + 80.f * float(i);
  // The range is checked before the cast, since converting a float too large for uint32_t is
  // undefined. Index 3 gives a delay of 240 ms and a total of 1140 ms.
  uint32_t ms = total <= 0 ? 0
                : total >= float(std::numeric_limits<uint32_t>::max()) ? std::numeric_limits<uint32_t>::max()
                                                                        : uint32_t(total);
  return {delay, ms};
}

// Turns linear time into the item's own progress. For index 3 at t = 0.5, 570 ms have passed, so q
// is (570 - 240) / 900, about 0.37, before easing. The clamp holds q at 0 during the delay.
float StaggerTiming::progress(float t) const {
  float q = std::clamp((t * float(total_ms) - delay_ms) / 900.f, 0.f, 1.f);
  return ease_cubic_bezier(kStandardCurve, q);
}

gui::AnyElement stagger_in(std::string id, unsigned index, gui::AnyElement element) {
  StaggerTiming timing = stagger_timing(index);
  auto shared = std::make_shared<gui::AnyElement>(std::move(element));
  // The easing is left empty, which `animated` replaces with linear: `progress` needs plain time
  // to subtract the delay and applies the curve itself.
  return animated(std::move(id), {std::chrono::milliseconds(timing.total_ms), false, {}},
                  [shared, timing](float t) {
                    float p = timing.progress(t);
                    auto d = gui::div().relative().opacity(p).child(std::move(*shared));
                    d.top(gui::px((1 - p) * 18));
                    return gui::AnyElement(std::move(d));
                  });
}

std::optional<gui::AnyElement> frame_ticker(std::string id, bool active) {
  if (!active) return std::nullopt;
  return animated(std::move(id), {std::chrono::milliseconds(16), true, {}},
                  [](float) { return gui::AnyElement(gui::div().absolute().inset(0)); });
}

// ---------------------------------------------------------------------------------------------
// Animation clock

namespace {

struct ClockEntry {
  gui::Instant first_seen;
  uint64_t stamp;
};

struct ClockRegistry {
  std::unordered_map<std::string, ClockEntry> keys;
  uint64_t generation = 0;
};

// The app's (ui/app_state.hpp): an app made after another reads its clocks from its own
// first-seen instants.
ClockRegistry& clocks() { return app_state<ClockRegistry>(); }

}  // namespace

float animation_clock(std::string_view key, uint64_t period_ms) {
  ClockRegistry& r = clocks();
  gui::Instant t = now();
  auto it = r.keys.find(std::string(key));
  // A new key starts at this instant, so its first read gives phase 0, as does the first read
  // after it was forgotten.
  if (it == r.keys.end()) it = r.keys.emplace(std::string(key), ClockEntry{t, r.generation}).first;
  it->second.stamp = r.generation;
  // Negative time counts as 0, which keeps the phase in range. With a period of 1000 ms, 2500 ms
  // gives 2.5 and so phase 0.5.
  float ms = std::max(0.f, seconds(t - it->second.first_seen)) * 1000.f;
  float p = ms / float(std::max<uint64_t>(period_ms, 1));
  return p - std::floor(p);
}

void begin_animation_frame() {
  ClockRegistry& r = clocks();
  uint64_t g = r.generation;
  r.generation = g + 1;
  // With g = 5, a key last read in generation 4 goes and one read in 5 stays, so a key must be
  // read in each generation to keep its start.
  std::erase_if(r.keys, [g](const auto& kv) { return kv.second.stamp < g; });
}

AnimationClockStats animation_clock_stats() {
  ClockRegistry& r = clocks();
  return {r.keys.size(), r.generation};
}

}  // namespace zuna::ui
