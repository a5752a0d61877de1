// Keys, focus and actions.
//
// Decisions:
// - A keystroke is a lower-case key name plus modifiers; bindings are written "ctrl-k",
//   "ctrl-shift-m", "secondary-enter" (secondary is Ctrl on Linux), "f11", "escape", "up", "ctrl-,".
// - Actions are plain types with `static constexpr std::string_view name` ("zuna::ToggleMute"),
//   registered with the app's key map so bindings and dispatch by name can make them.
// - A key press runs capture key listeners from the root to the focused element, then the key
//   map: among bindings for the keystroke the last registered one whose context (if any) is on
//   the focus path wins, and its action is dispatched (when no one takes it, the binding before
//   it is tried, and so on); then bubble key listeners run from the
//   focused element up. Action dispatch runs capture listeners root first, then bubble
//   listeners innermost first, each phase stoppable; app-level handlers run only when no
//   element listener took the action.
// - Focus: an element tracking a FocusHandle takes focus when pressed; focus-in and focus-out
//   observers run after the dispatch that moved focus.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/input.hpp"

namespace gui {

class Window;

struct Keystroke {
  std::string key;
  Modifiers modifiers;
  static std::optional<Keystroke> parse(std::string_view text);
  std::string to_string() const;
  friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

struct KeyDownEvent {
  Keystroke keystroke;
  bool is_held = false;  // auto-repeat
  std::string text;      // characters the key types, if any (UTF-8)
};

// Input-method text: the composition in progress (preedit) or committed text.
struct TextInputEvent {
  std::string commit;
  std::string preedit;  // empty when the composition ended
};

struct KeyUpEvent {
  Keystroke keystroke;
};

struct AnyAction {
  std::type_index type = typeid(void);
  std::string name;
  std::shared_ptr<const void> value;
  template <class A>
  const A* as() const {
    return type == typeid(A) ? static_cast<const A*>(value.get()) : nullptr;
  }
};

template <class A>
AnyAction make_action(A a = {}) {
  return {typeid(A), std::string(A::name), std::make_shared<A>(std::move(a))};
}

struct KeyBinding {
  std::string keystroke;  // "ctrl-k"
  std::string action;     // registered action name
  std::string context;    // key context that must be on the focus path; empty: anywhere
};

class FocusHandle {
 public:
  FocusHandle();
  uint64_t id() const { return *id_; }
  void focus(Window& w) const;
  bool is_focused(const Window& w) const;
  friend bool operator==(const FocusHandle& a, const FocusHandle& b) { return a.id() == b.id(); }

 private:
  std::shared_ptr<uint64_t> id_;
};

// The app's key map and action registry (an app global).
class Keymap {
 public:
  template <class A>
  void register_action() {
    factories_[std::string(A::name)] = [] { return make_action<A>(); };
  }
  std::optional<AnyAction> build(std::string_view name) const;
  // Bindings that do not parse are returned and left out.
  std::vector<std::string> bind(const std::vector<KeyBinding>& bindings);
  struct Bound {
    Keystroke keystroke;
    std::string action;
    std::string context;
  };
  const std::vector<Bound>& bindings() const { return bindings_; }
  // App-level handlers, run when no element took the action.
  template <class A>
  Subscription on_action(std::function<void(const A&, App&)> fn) {
    auto rec = std::make_shared<detail::ListenerRec>();
    app_handlers_.push_back({rec, typeid(A), [fn = std::move(fn)](const AnyAction& a, App& app) { fn(*a.as<A>(), app); }});
    return Subscription(rec);
  }
  bool run_app_handlers(const AnyAction& a, App& app);

 private:
  std::map<std::string, std::function<AnyAction()>, std::less<>> factories_;
  std::vector<Bound> bindings_;
  struct Handler {
    std::shared_ptr<detail::ListenerRec> rec;
    std::type_index type;
    std::function<void(const AnyAction&, App&)> fn;
  };
  std::vector<Handler> app_handlers_;
};

Keymap& keymap(App& app);

}  // namespace gui
