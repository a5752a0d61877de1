// Views that re-render only when what they show of the Store changes.
//
// Core notifies on every change of the Store, anywhere, and every view that read Core during
// its render is rendered again. A view of its own part of the Store instead reads Core with
// `peek` (untracked) and follows a digest of exactly what it shows: after each notification of
// Core the digest is taken again, and the view is notified only when it moved. Its parent still
// re-renders on every change; the window then keeps the followed view's last subtree.
//
// Decisions:
// - The digest is a function of the view's own state and Core, so a view that switches what it
//   shows (another conversation) digests the new part at once; the view notifies itself for
//   changes of its own state as any view does.
// - A digest that misses something the view shows leaves it stale: digest everything the render
//   reads from Core (cheaply: counters and sizes the Store keeps, not its texts), and where in
//   doubt read Core with `read`, which tracks as before.
// - The observer holds Core weakly: the view never keeps the Store alive.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string_view>

#include "gui/src/app.hpp"
#include "zuna-app/src/core.hpp"

namespace zuna::ui {

// A running digest: fold values in with `add`.
struct Digest {
  uint64_t h = 0xcbf29ce484222325ULL;
  template <std::integral I>
  Digest& add(I v) {
    h = (h ^ uint64_t(v)) * 0x100000001b3ULL;
    h ^= h >> 29;
    return *this;
  }
  Digest& add(std::string_view s) {
    for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ULL;
    return add(s.size());
  }
};

// Notifies the view when `digest(view, core)` changes after a notification of Core. Keep the
// returned subscription in the view.
template <class V, class F>
gui::Subscription follow_store(gui::Context<V>& cx, const gui::Entity<Core>& core, F digest) {
  struct State {
    gui::WeakEntity<Core> core;
    std::optional<uint64_t> last;
  };
  auto st = std::make_shared<State>(State{core.downgrade(), std::nullopt});
  return cx.observe(core, [st, digest = std::move(digest)](V& v, gui::Context<V>& c) {
    auto strong = st->core.upgrade();
    if (!strong) return;
    const uint64_t d = digest(v, strong->peek());
    if (st->last == d) return;
    st->last = d;
    c.notify();
  });
}

}  // namespace zuna::ui
