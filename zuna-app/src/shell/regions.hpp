// The shell root's regions drawn as views of their own: the title bar, the navigation rail, and
// the overlay layer's incoming call card and its toast (one view each). Each reads Core with
// `peek` and follows a digest of what it shows, of the Store and of the Shell (the Shell notifies
// on every UI action, so a region that read it would render on each of them): a change of the
// Store that no region shows renders none of them, and the window keeps their last subtrees.
//
// Thread contract: UI thread.
//
// Decisions:
// - A region's digest is one function of the Shell and the Store, taken after every notify of
//   either; it also covers the per-thread state its elements read (the uploaded pictures, which
//   arrive with a notify of the Shell).
// - A region runs its existing Shell code inside an update of the Shell: child views render
//   during layout, after the root's render returned, so the Shell is free then.
// - What moves inside a region moves by paint-only motions (the title bar's connecting dot and
//   reconnecting pill fade by `gui::pulse`, the ringing card's ring is a `ui::motion_canvas`):
//   their steps are paint frames that repaint their pixels, and the region stays kept.
// - The rail's corner masks are painted last in the rail by a still canvas (`trilho::rail_masks`),
//   from the boxes the rail laid out: they move only when the rail renders.
// - The call card and the toast are two regions: a toast arriving or leaving renders the toast
//   alone. The toast's digest takes whether a call rings, since it then sits below the card.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "zuna-app/src/core.hpp"
#include "zuna-app/src/shell/root_follow.hpp"
#include "zuna-app/src/shell/routes.hpp"

namespace zuna::comunidade {
struct Panels;
}

namespace zuna::shell {

struct OverlayViews;

class RegionView {
 public:
  using Draw = std::function<gui::AnyElement(Shell&, const Store&, gui::Window&, Cx&)>;
  using Digest = std::function<uint64_t(const Shell&, const Store&)>;

  RegionView(gui::WeakEntity<Shell> shell, gui::Entity<Core> core, Draw draw, Digest digest)
      : shell_(std::move(shell)), core_(std::move(core)), draw_(std::move(draw)), digest_(std::move(digest)) {}
  static gui::Entity<RegionView> create(gui::Entity<Shell> shell, gui::Entity<Core> core, Draw draw, Digest digest,
                                        gui::App& app);

  gui::AnyElement render(gui::Window& w, gui::Context<RegionView>& cx);

  uint64_t renders() const { return renders_; }

 private:
  void follow(gui::Context<RegionView>& cx, const gui::Entity<Shell>& shell);
  gui::WeakEntity<Shell> shell_;
  gui::Entity<Core> core_;
  Draw draw_;
  Digest digest_;
  std::optional<uint64_t> last_;
  uint64_t renders_ = 0;
  gui::Subscription on_core_, on_shell_;
};

struct Regions {
  gui::Entity<RegionView> title_bar;
  gui::Entity<RegionView> rail;
  gui::Entity<RegionView> call_card;  // the incoming call card
  gui::Entity<RegionView> toast;      // the first notice's toast
  // The community page's channel list and members panel (comunidade/panels.hpp).
  std::shared_ptr<comunidade::Panels> community_panels;
  // The overlay layer's other views (shell/overlays.hpp).
  std::shared_ptr<OverlayViews> overlays;
  // What wakes the root for its own share of the Store (shell/root_follow.hpp).
  std::optional<gui::Entity<RootWatch>> root;
};

// The Shell's regions, made on first use.
Regions& regions(Shell& shell, Cx& cx);

// What each region shows of the Shell and the Store (exposed for tests).
uint64_t title_bar_digest(const Shell& shell, const Store& s);
uint64_t rail_digest(const Shell& shell, const Store& s);
uint64_t call_card_digest(const Shell& shell, const Store& s);
uint64_t toast_digest(const Shell& shell, const Store& s);

}  // namespace zuna::shell
