/*
 * Turns shortcut text into keystrokes, gives focus handles their ids, and keeps the app's table of
 * bindings and action handlers. Binding text goes through the parser and is checked against the
 * registered action factories, so actions must be registered before they are bound. Building by
 * name then yields the action that the app-level handlers are matched to by type.
 */
#include "gui/src/keys.hpp"

#include <atomic>
#include <cctype>

#include "gui/src/window.hpp"

namespace gui {

std::optional<Keystroke> Keystroke::parse(std::string_view text) {
  Keystroke k;
  if (text.empty()) return std::nullopt;
  std::string s(text);
  for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  // The key itself may be "-" ("ctrl--").
  std::string key;
  // Tested before the general split, which would find an empty key after the last dash: "ctrl--"
  // becomes key "-" with "ctrl" left over.
  if (s.size() >= 2 && s.ends_with("--")) {
    key = "-";
    s.resize(s.size() - 2);
  } else if (s == "-") {
    key = "-";
    s.clear();
  } else {
    // "ctrl-shift-m" splits into key "m" and modifiers "ctrl-shift".
    size_t dash = s.rfind('-');
    key = dash == std::string::npos ? s : s.substr(dash + 1);
    s = dash == std::string::npos ? "" : s.substr(0, dash);
  }
  if (key.empty()) return std::nullopt;
  size_t pos = 0;
  while (pos < s.size()) {
    size_t end = s.find('-', pos);
    if (end == std::string::npos) end = s.size();
    std::string_view m(s.data() + pos, end - pos);
    if (m == "ctrl" || m == "control" || m == "secondary") k.modifiers.control = true;
    else if (m == "alt") k.modifiers.alt = true;
    else if (m == "shift") k.modifiers.shift = true;
    else if (m == "super" || m == "cmd" || m == "win" || m == "meta") k.modifiers.super = true;
    else return std::nullopt;
    pos = end + 1;
  }
  k.key = std::move(key);
  return k;
}

// Fixed modifier order and one name each, so "Shift-Secondary-K" once parsed prints as
// "ctrl-shift-k".
std::string Keystroke::to_string() const {
  std::string s;
  if (modifiers.control) s += "ctrl-";
  if (modifiers.alt) s += "alt-";
  if (modifiers.shift) s += "shift-";
  if (modifiers.super) s += "super-";
  return s + key;
}

FocusHandle::FocusHandle() {
  // Ids start at 1 and are atomic; copies of a handle share one id and compare equal.
  static std::atomic<uint64_t> next{1};
  id_ = std::make_shared<uint64_t>(next++);
}

void FocusHandle::focus(Window& w) const { w.focus(id()); }
bool FocusHandle::is_focused(const Window& w) const { return w.focused_id() == id(); }

std::optional<AnyAction> Keymap::build(std::string_view name) const {
  auto it = factories_.find(name);
  if (it == factories_.end()) return std::nullopt;
  return it->second();
}

std::vector<std::string> Keymap::bind(const std::vector<KeyBinding>& bindings) {
  std::vector<std::string> bad;
  for (const KeyBinding& b : bindings) {
    auto k = Keystroke::parse(b.keystroke);
    if (!k || !factories_.count(b.action)) {
      bad.push_back(b.keystroke + " -> " + b.action);
      continue;
    }
    bindings_.push_back({*k, b.action, b.context});
  }
  return bad;
}

bool Keymap::run_app_handlers(const AnyAction& a, App& app) {
  std::erase_if(app_handlers_, [](const Handler& h) { return !h.rec->alive; });
  // Handlers run from a copy, since one may add handlers and reallocate the vector; `alive` is
  // tested again because an earlier handler may have ended a later one's subscription.
  auto copy = app_handlers_;
  bool ran = false;
  for (auto& h : copy)
    if (h.rec->alive && h.type == a.type) {
      h.fn(a, app);
      ran = true;
    }
  return ran;
}

Keymap& keymap(App& app) {
  if (!app.has_global<Keymap>()) app.set_global(Keymap{});
  return app.global<Keymap>();
}

}  // namespace gui
