#include "zuna-app/src/ui/motion.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace zuna::ui {

float ease_cubic_bezier(CubicBezier c, float x) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  float cx = 3 * c.x1, bx = 3 * (c.x2 - c.x1) - cx, ax = 1 - cx - bx;
  float cy = 3 * c.y1, by = 3 * (c.y2 - c.y1) - cy, ay = 1 - cy - by;
  auto xt = [&](float t) { return ((ax * t + bx) * t + cx) * t; };
  auto dxt = [&](float t) { return (3 * ax * t + 2 * bx) * t + cx; };
  auto yt = [&](float t) { return ((ay * t + by) * t + cy) * t; };
  float t = x;
  bool solved = false;
  for (int i = 0; i < 8; ++i) {
    float err = xt(t) - x;
    if (std::fabs(err) < 1e-6f) {
      solved = true;
      break;
    }
    float d = dxt(t);
    if (std::fabs(d) < 1e-6f) break;
    t -= err / d;
  }
  if (!solved) {
    float lo = 0, hi = 1;
    for (int i = 0; i < 32; ++i) {
      t = (lo + hi) / 2;
      if (x > xt(t)) lo = t; else hi = t;
    }
    t = (lo + hi) / 2;
  }
  return std::clamp(yt(t), 0.f, 1.f);
}

gui::Instant now() {
  if (auto* app = gui::App::current()) return app->now();
  return gui::Clock::now();
}

namespace {

float seconds(gui::Duration d) {
  auto s = std::chrono::duration_cast<std::chrono::seconds>(d);
  return float(s.count()) + float((d - s).count()) / 1e9f;
}

struct AnimStart {
  std::optional<gui::Instant> start;
};

class Animated final : public gui::Element {
 public:
  Animated(std::string id, Animation a, std::function<gui::AnyElement(float)> f)
      : id_(std::move(id)), anim_(std::move(a)), frame_(std::move(f)) {}

  gui::LayoutId request_layout(gui::Window& w) override {
    uint64_t gid = w.enter_element(&id_);
    auto& st = w.element_state<AnimStart>(gid);
    gui::Instant t_now = w.app().now();
    if (!st.start) st.start = t_now;
    float total = std::max(seconds(anim_.duration), 1e-6f);
    float t = std::max(0.f, seconds(t_now - *st.start)) / total;
    if (anim_.repeat) {
      t -= std::floor(t);
      w.request_animation_frame();
    } else if (t < 1) {
      w.request_animation_frame();
    } else {
      t = 1;
    }
    float p = anim_.easing ? anim_.easing(t) : t;
    child_ = frame_(p);
    if (!child_) child_ = gui::div();
    lid_ = child_->request_layout(w);
    w.exit_element();
    return lid_;
  }
  void prepaint(gui::Window& w, gui::Point origin) override { child_->prepaint(w, origin); }
  void paint(gui::Window& w) override { child_->paint(w); }

 private:
  std::string id_;
  Animation anim_;
  std::function<gui::AnyElement(float)> frame_;
  gui::AnyElement child_;
  gui::LayoutId lid_ = 0;
};

}  // namespace

gui::AnyElement animated(std::string id, Animation a, std::function<gui::AnyElement(float)> frame) {
  return Animated(std::move(id), std::move(a), std::move(frame));
}

gui::AnyElement slide_in(std::string id, uint32_t ms, gui::Div element, float offset) {
  auto shared = std::make_shared<gui::Div>(std::move(element));
  return animated(std::move(id), one_shot(std::chrono::milliseconds(ms)), [shared, offset](float p) {
    gui::Div d = std::move(*shared);
    *shared = gui::Div();
    d.relative().opacity(p);
    shift_y(d, (1 - p) * offset);
    return gui::AnyElement(std::move(d));
  });
}

StaggerTiming stagger_timing(unsigned i) {
  float delay = 80.f * float(i);
  float total = 900.f + 80.f * float(i);
  uint32_t ms = total <= 0 ? 0
                : total >= float(std::numeric_limits<uint32_t>::max()) ? std::numeric_limits<uint32_t>::max()
                                                                        : uint32_t(total);
  return {delay, ms};
}

float StaggerTiming::progress(float t) const {
  float q = std::clamp((t * float(total_ms) - delay_ms) / 900.f, 0.f, 1.f);
  return ease_cubic_bezier(kStandardCurve, q);
}

gui::AnyElement stagger_in(std::string id, unsigned index, gui::AnyElement element) {
  StaggerTiming timing = stagger_timing(index);
  auto shared = std::make_shared<gui::AnyElement>(std::move(element));
  return animated(std::move(id), {std::chrono::milliseconds(timing.total_ms), false, {}},
                  [shared, timing](float t) {
                    float p = timing.progress(t);
                    auto d = gui::div().relative().opacity(p).child(std::move(*shared));
                    shift_y(d, (1 - p) * 18);
                    return gui::AnyElement(std::move(d));
                  });
}

std::optional<gui::AnyElement> frame_ticker(std::string id, bool active) {
  if (!active) return std::nullopt;
  return animated(std::move(id), {std::chrono::milliseconds(16), true, {}},
                  [](float) { return gui::AnyElement(gui::div().size(gui::px(0))); });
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
  bool drawn = false;
  bool driver_running = false;
  gui::Task driver;
};

ClockRegistry& clocks() {
  thread_local ClockRegistry r;
  return r;
}

}  // namespace

float animation_clock(std::string_view key, uint64_t period_ms) {
  ClockRegistry& r = clocks();
  r.drawn = true;
  gui::Instant t = now();
  auto it = r.keys.find(std::string(key));
  if (it == r.keys.end()) it = r.keys.emplace(std::string(key), ClockEntry{t, r.generation}).first;
  it->second.stamp = r.generation;
  float ms = std::max(0.f, seconds(t - it->second.first_seen)) * 1000.f;
  float p = ms / float(std::max<uint64_t>(period_ms, 1));
  return p - std::floor(p);
}

void begin_animation_frame() {
  ClockRegistry& r = clocks();
  uint64_t g = r.generation;
  r.generation = g + 1;
  std::erase_if(r.keys, [g](const auto& kv) { return kv.second.stamp < g; });
}

void end_animation_frame(gui::App& app, std::function<bool(gui::App&)> rerender) {
  ClockRegistry& r = clocks();
  if (!r.drawn || r.driver_running) return;
  r.driver_running = true;
  // The repeating timer is the loop; it cancels itself when a tick finds nothing drawn.
  r.driver = app.every(std::chrono::milliseconds(33), [rerender = std::move(rerender)](gui::App& a) {
    ClockRegistry& c = clocks();
    bool drawn = c.drawn;
    c.drawn = false;
    if (drawn && rerender(a)) return;
    c.driver_running = false;
    c.driver.cancel();
  });
}

AnimationClockStats animation_clock_stats() {
  ClockRegistry& r = clocks();
  return {r.keys.size(), r.generation, r.drawn, r.driver_running};
}

}  // namespace zuna::ui
