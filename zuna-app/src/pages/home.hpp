// The home page: the hero with the photo of the day and the greeting, the voice, today and busy
// panels over its lower edge, then the live rooms, the friends' activity, the recent messages,
// the communities (when nothing else shows) and, on wide windows, the people building now.
//
// Thread contract: UI thread. Clicks hold a weak Shell handle; the feed request runs after the
// frame, never inside the render.
#pragma once

#include <memory>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"

namespace zuna {
class Shell;
class Store;
}
namespace zuna::ui {
struct Digest;
}
namespace zuna::shell {
struct PageViews;
}

namespace zuna::pages {

gui::AnyElement HomePage(Shell& shell, gui::Window& w, gui::Context<Shell>& cx);
// Everything the page shows, folded into `d`: its view renders again only when this moved. It
// reads the Store and the clock's minute only (the page host takes it again only after a
// notify of Core or a new minute).
void home_digest(const Shell& shell, const Store& store, ui::Digest& d);
// How often the digest walked the communities' share (for tests and benchmarks).
uint64_t home_communities_walks();
// The live rooms' dots, drawn by the page column after the page at the places the page's last
// render gave them ("lc-dot-<room>", inside "home"): a fade inside the page made it render with
// every frame. Their fade is a paint-only motion, so its steps repaint the dots alone and render
// neither the page nor the root.
gui::AnyElement live_dots(std::weak_ptr<const shell::PageViews> views);

}  // namespace zuna::pages
