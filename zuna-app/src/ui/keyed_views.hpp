// Small views kept per key (a spinner, a fade) and dropped once they go unplaced for a while.
//
// Thread contract: UI thread.
//
// Decisions:
// - A key's view stays while it is placed: each lookup and each render of the view stamps it
//   with the app's clock. A fade renders with every frame the window builds, a spinner with its
//   parent (its angle is the shared clock's); a view whose parent is kept and
//   nothing built for a long while may be dropped from the cache, and the window still holds it
//   for the frames that place it: the parent's next render makes a new one, with the same look.
// - Unplaced views go at the first lookup after `kUnplacedFor` (swept at most once a second),
//   so a key used once does not keep its view for ever.
// - The cache is the app's (`app_state`): another app never takes this one's entities.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "gui/src/app.hpp"

namespace zuna::ui {

template <class V>
class KeyedViews {
 public:
  static constexpr gui::Duration kUnplacedFor = std::chrono::seconds(30);

  // The stamp a view's render sets through `placed(stamp, app)`.
  using Stamp = std::shared_ptr<gui::Instant>;

  // The view under `key`, made by `make(stamp)` when there is none or `fresh(view)` says the
  // one there draws something else.
  template <class Make, class Fresh>
  gui::Entity<V> get(gui::App& app, const std::string& key, Make&& make, Fresh&& fresh) {
    const gui::Instant now = app.now();
    auto it = slots_.find(key);
    if (it == slots_.end() || !fresh(it->second.view.peek())) {
      auto stamp = std::make_shared<gui::Instant>(now);
      gui::Entity<V> view = make(stamp);
      it = slots_.insert_or_assign(key, Slot{std::move(view), std::move(stamp)}).first;
    }
    *it->second.stamp = now;
    gui::Entity<V> out = it->second.view;
    sweep(now);  // after the stamp: the key asked for now is placed now
    return out;
  }

  static void placed(const Stamp& stamp, gui::App& app) {
    if (stamp) *stamp = app.now();
  }

  size_t size() const { return slots_.size(); }
  bool contains(std::string_view key) const { return slots_.contains(std::string(key)); }

 private:
  struct Slot {
    gui::Entity<V> view;
    Stamp stamp;
  };

  void sweep(gui::Instant now) {
    if (now - last_sweep_ < std::chrono::seconds(1)) return;
    last_sweep_ = now;
    std::erase_if(slots_, [&](const auto& kv) { return now - *kv.second.stamp > kUnplacedFor; });
  }

  std::unordered_map<std::string, Slot> slots_;
  gui::Instant last_sweep_{};
};

}  // namespace zuna::ui
