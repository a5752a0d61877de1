// The demo-store view fixture: one demo app per test with its window, and the moves every view
// test makes: draw and look for an element, scroll a long body until an element lies inside it,
// and click. Fixtures derive from it and reset their own globals in their TearDown, calling
// this one's last; those that read dates and sounds ask for `utc_and_sounds`.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "zuna-core/src/store/sfx_requests.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::testing_support {

struct DemoViewOptions {
  // Dates read in UTC, and every interface sound asked for kept in `sounds`.
  bool utc_and_sounds = false;
};

struct DemoView : ::testing::Test {
  explicit DemoView(DemoViewOptions o = {}) : options_(o) {}
  std::unique_ptr<demo::Demo> d;
  // The scrolling body that `click` first scrolls an element into; empty: none.
  std::string scroll_body;
  std::vector<uint8_t> sounds;

  void SetUp() override {
    if (!options_.utc_and_sounds) return;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    store::sfx_requests() = [this](uint8_t k) { sounds.push_back(k); };
  }
  void TearDown() override {
    if (options_.utc_and_sounds) store::sfx_requests() = {};
    d.reset();
  }
  demo::Demo& make(bool english = false) {
    d = std::make_unique<demo::Demo>(demo::Options{.english = english});
    return *d;
  }
  Shell& sh() { return d->shell_state(); }
  Store& st() { return d->store(); }
  gui::TestWindow& w() { return *d->window; }
  bool shows(const std::string& id) {
    w().draw();
    return w().bounds(id).has_value();
  }
  // Scrolls `scroll_body` until `id` lies inside it (elements beside the body are left).
  void reveal(const std::string& id) {
    if (scroll_body.empty()) return;
    for (int i = 0; i < 20; ++i) {
      w().draw();
      const auto body = w().bounds(scroll_body);
      const auto el = w().bounds(id);
      if (!body || !el) return;
      if (el->origin.x < body->origin.x || el->origin.x >= body->origin.x + body->size.width) return;
      if (el->origin.y >= body->origin.y && el->origin.y + el->size.height <= body->origin.y + body->size.height) return;
      const float dy = el->origin.y < body->origin.y ? -120.f : 120.f;
      w().move_to(body->center());
      w().scroll(scroll_body, {0, dy});
      d->pump();
    }
  }
  void click(const std::string& id) {
    reveal(id);
    w().draw();
    w().click(id);
    d->pump();
    w().draw();
  }

 private:
  DemoViewOptions options_;
};

// The community settings modal's moves on a bare demo app: its long tabs scroll in "cs-body".
namespace community {

using namespace std::chrono_literals;

inline bool has(demo::Demo& d, const std::string& id) {
  d.window->draw_if_needed();
  return d.window->bounds(id).has_value();
}

// Scrolls the modal's body until the element's middle lies inside it (the lower rows of a
// long tab start below the fold).
inline void reveal(demo::Demo& d, const std::string& id) {
  for (int i = 0; i < 40; ++i) {
    d.window->draw_if_needed();
    const auto b = d.window->bounds(id);
    const auto body = d.window->bounds("cs-body");
    if (!b || !body) return;
    const float y = b->center().y;
    if (y >= body->top() + 4 && y < body->bottom() - 4) return;
    d.window->scroll("cs-body", {0, y < body->top() ? -120.f : 120.f});
    d.advance(20ms);
  }
}

inline void click(demo::Demo& d, const std::string& id) {
  ASSERT_TRUE(has(d, id)) << id;
  reveal(d, id);
  d.window->click(id);
  d.advance(50ms);
}

}  // namespace community

}  // namespace zuna::testing_support
