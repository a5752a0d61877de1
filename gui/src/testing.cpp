/*
 * Drives a window synchronously from a test: input is dispatched by direct calls and the resulting
 * frame is drawn before the helper returns. Apart from leave(), the input helpers also draw a
 * pending frame first, so events meet current elements. TestWindow holds a bare pointer, so its
 * window must still exist whenever it is used.
 */
#include "gui/src/testing.hpp"

#include <cstdio>
#include <cstdlib>

namespace gui {

Bounds TestWindow::bounds_of(const std::string& id) const {
  auto b = w_->element_bounds(id);
  if (!b) {
    // Aborting ends the whole process, so callers can use the result unchecked.
    std::fprintf(stderr, "no element with id \"%s\" in the last frame\n", id.c_str());
    std::abort();
  }
  return *b;
}

void TestWindow::move_to(Point p) {
  w_->draw_if_needed();
  w_->dispatch_mouse_move({p, std::nullopt, {}});
  w_->draw_if_needed();
}

void TestWindow::mouse_down(Point p, MouseButton b, Modifiers m) {
  w_->draw_if_needed();
  w_->dispatch_mouse_move({p, std::nullopt, m});
  w_->dispatch_mouse_down({b, p, m, 1});
  w_->draw_if_needed();
}

void TestWindow::mouse_up(Point p, MouseButton b, Modifiers m) {
  w_->draw_if_needed();
  // The button is still held during this move, so releasing at a new point arrives as a drag;
  // mouse_down moves with none.
  w_->dispatch_mouse_move({p, b, m});
  w_->dispatch_mouse_up({b, p, m, 1});
  w_->draw_if_needed();
}

void TestWindow::click(Point p, MouseButton b, Modifiers m) {
  mouse_down(p, b, m);
  mouse_up(p, b, m);
}

void TestWindow::scroll(const std::string& id, Point delta) {
  w_->draw_if_needed();
  // Looked up after the draw, because bounds come from the last frame.
  Point p = center_of(id);
  w_->dispatch_mouse_move({p, std::nullopt, {}});
  w_->dispatch_scroll_wheel({p, delta, true, {}});
  w_->draw_if_needed();
}

void TestWindow::press(std::string_view keystroke, bool held) {
  auto k = Keystroke::parse(keystroke);
  if (!k) {
    std::fprintf(stderr, "bad keystroke \"%.*s\"\n", int(keystroke.size()), keystroke.data());
    std::abort();
  }
  w_->draw_if_needed();
  w_->dispatch_key_down({*k, held, {}});
  w_->dispatch_key_up({*k});
  w_->draw_if_needed();
}

void TestWindow::type(std::string_view text) {
  w_->draw_if_needed();
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the UTF-8 length: 0xC3 >> 5 is 6, so two bytes.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    std::string ch(text.substr(i, len));
    w_->dispatch_key_down({{ch == " " ? "space" : ch, {}}, false, ch});
    i += len;
  }
  w_->draw_if_needed();
}

void TestWindow::leave() {
  w_->dispatch_mouse_exit();
  w_->draw_if_needed();
}

Rgba TestWindow::pixel(Point p) const {
  const QImage& img = w_->frame_image();
  float s = w_->scale_factor();
  // Logical to device pixels, truncated: at scale 2, (10.5, 3) reads (21, 6).
  QColor c = img.pixelColor(int(p.x * s), int(p.y * s));
  return {uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()), uint8_t(c.alpha())};
}

TestApp::TestApp() {
  // Must precede App, since Qt picks its platform at application start; a preset value wins.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  app_ = std::make_unique<App>();
  app_->use_fake_clock();
}

TestWindow TestApp::open_window(Size size, std::function<AnyView(Window&, App&)> build, float scale,
                                Hsla background) {
  WindowOptions o;
  o.title = "test";
  o.show = false;
  o.bounds = Bounds{{0, 0}, size};
  o.background = background;
  Window& w = app_->open_window(o, std::move(build));
  w.set_test_size(size, scale);
  // Gives elements bounds before the first lookup.
  w.draw();
  return TestWindow(w);
}

void TestApp::advance(Duration d) {
  app_->advance_clock(d);
  for (auto& w : app_->windows()) w->draw_if_needed();
}

}  // namespace gui
