/*
 * The layout pass reads and sets a flag kept in the window's element state, and the prepaint pass
 * after it runs the action if the flag was still unset.
 */
#include "zuna-app/src/ui/once.hpp"

#include "gui/src/window.hpp"

namespace zuna::ui {
namespace {

struct Marker {
  bool seen = false;
};

class OncePerKey final : public gui::Element {
 public:
  OncePerKey(std::string key, std::function<void(gui::Window&, gui::App&)> action)
      : key_(std::move(key)), action_(std::move(action)) {}
  gui::LayoutId request_layout(gui::Window& w) override {
    uint64_t gid = w.enter_element(&key_);
    Marker& m = w.element_state<Marker>(gid);
    // The old value must be read before the next line overwrites it, or no layout would count as
    // the first.
    fresh_ = !m.seen;
    m.seen = true;
    w.exit_element();
    lid_ = w.layout_engine().add(style_, {});  // the engine keeps a pointer to the style
    return lid_;
  }
  void prepaint(gui::Window& w, gui::Point) override {
    if (fresh_ && action_) action_(w, w.app());
    // Cleared so that another prepaint without a new layout does not repeat the action.
    fresh_ = false;
  }
  void paint(gui::Window&) override {}

 private:
  std::string key_;
  std::function<void(gui::Window&, gui::App&)> action_;
  gui::Style style_;
  bool fresh_ = false;
  gui::LayoutId lid_ = 0;
};

}  // namespace

gui::AnyElement once_per_key(std::string key, std::function<void(gui::Window&, gui::App&)> action) {
  return OncePerKey(std::move(key), std::move(action));
}

}  // namespace zuna::ui
