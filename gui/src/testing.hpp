// Testing support: an app on the offscreen platform with a fake clock, and windows that are
// never shown and draw only when the test asks (or after dispatching input), so results do not
// depend on timing. Events are addressed to elements by their id.
#pragma once

#include <QImage>
#include <functional>
#include <string>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "gui/src/window.hpp"

namespace gui {

class TestWindow {
 public:
  explicit TestWindow(Window& w) : w_(&w) {}
  Window& window() { return *w_; }
  // Draws a frame if anything asked for one; returns whether it drew.
  bool draw_if_needed() { return w_->draw_if_needed(); }
  void draw() { w_->draw(); }
  std::optional<Bounds> bounds(const std::string& id) const { return w_->element_bounds(id); }
  // Bounds of an element that must exist (a test failure otherwise).
  Bounds bounds_of(const std::string& id) const;
  Point center_of(const std::string& id) const { return bounds_of(id).center(); }

  void move_to(Point p);
  void move_to(const std::string& id) { move_to(center_of(id)); }
  void mouse_down(Point p, MouseButton b = MouseButton::Left, Modifiers m = {});
  void mouse_up(Point p, MouseButton b = MouseButton::Left, Modifiers m = {});
  void click(Point p, MouseButton b = MouseButton::Left, Modifiers m = {});
  void click(const std::string& id, MouseButton b = MouseButton::Left, Modifiers m = {}) {
    click(center_of(id), b, m);
  }
  void scroll(const std::string& id, Point delta);
  // Presses and releases a keystroke written as in bindings ("ctrl-k", "enter").
  void press(std::string_view keystroke, bool held = false);
  // Types text as key presses carrying characters.
  void type(std::string_view text);
  void leave();

  QImage image() const { return w_->frame_image(); }
  bool save_png(const std::string& path) const { return w_->frame_image().save(QString::fromStdString(path), "PNG"); }
  // Colour of one logical pixel of the last frame.
  Rgba pixel(Point p) const;

 private:
  Window* w_;
};

class TestApp {
 public:
  TestApp();
  App& app() { return *app_; }
  operator App&() { return *app_; }  // NOLINT
  TestWindow open_window(Size size, std::function<AnyView(Window&, App&)> build, float scale = 1,
                         Hsla background = black());
  void advance(Duration d);

 private:
  std::unique_ptr<App> app_;
};

}  // namespace gui
