#include "zuna-app/src/pages/hover.hpp"

#include <unordered_map>

#include "zuna-app/src/ui/motion.hpp"

namespace zuna::pages {

namespace {

struct HoverEntry {
  bool hovered = false;
  gui::Instant at{};
};

std::unordered_map<std::string, HoverEntry>& table() {
  thread_local std::unordered_map<std::string, HoverEntry> t;
  return t;
}

constexpr ui::CubicBezier kHoverCurve{0.16f, 1.f, 0.3f, 1.f};

}  // namespace

void set_hover(std::string_view key, bool hovered) {
  auto& t = table();
  auto it = t.find(std::string(key));
  if (it != t.end() && it->second.hovered == hovered) return;
  t[std::string(key)] = {hovered, ui::now()};
}

HoverValue hover_progress(std::string_view key, uint32_t duration_ms) {
  const auto& t = table();
  auto it = t.find(std::string(key));
  if (it == t.end()) return {};
  const auto now = ui::now();
  const double elapsed =
      now < it->second.at ? 0.0 : std::chrono::duration<double, std::milli>(now - it->second.at).count();
  const float p = duration_ms == 0 ? 1.f : float(std::min(elapsed / duration_ms, 1.0));
  const float e = ui::ease_cubic_bezier(kHoverCurve, p);
  return {p < 1.f, it->second.hovered ? e : 1.f - e};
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
