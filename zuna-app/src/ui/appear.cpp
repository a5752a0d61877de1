#include "zuna-app/src/ui/appear.hpp"

#include <string>

namespace zuna::ui {

namespace {

struct AppearanceMarker {
  bool seen = false;
};

// Element-state ids are hashes; this one is salted so a key never meets a layout id.
uint64_t marker_id(std::string_view key) {
  uint64_t h = 1469598103934665603ull ^ 0x6669727374617070ull;  // FNV-1a, salted
  for (unsigned char c : key) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

bool first_appearance(std::string_view key, gui::Window& w) {
  auto& m = w.element_state<AppearanceMarker>(marker_id(key));
  const bool fresh = !m.seen;
  m.seen = true;
  return fresh;
}

std::function<float(float)> bezier_easing(CubicBezier curve) {
  return [curve](float t) { return ease_cubic_bezier(curve, t); };
}

}  // namespace zuna::ui
