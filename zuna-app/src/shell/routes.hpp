// The shell's table of hosted views and per-frame hooks. The root render draws the gates, the
// title bar, the rail and the page column itself; every page, the overlay layer and the per-frame
// duties of other modules come from this table. The pages and the account entry are called as
// they stand (the set-up fills them all and Wiring checks it); an empty hook does nothing.
//
// Owners fill their entries in `install_routes` (routes_install.cpp), one line each, so the
// table is complete before the first frame without depending on link order. Tests may replace
// an entry and put it back.
//
// Thread contract: UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"

namespace zuna {
class Shell;
class Store;
}

namespace zuna::shell {

using Cx = gui::Context<Shell>;
using PageView = std::function<gui::AnyElement(Shell&, gui::Window&, Cx&)>;

struct Routes {
  // Pages of the normal shell, by place.
  PageView home;
  std::function<gui::AnyElement(Shell&, const std::string& community, const std::string& channel, gui::Window&, Cx&)>
      community;
  std::function<gui::AnyElement(Shell&, const std::optional<std::string>& open, gui::Window&, Cx&)> conversations;
  PageView explore;
  PageView ranking;
  // The whole window while the account is restricted (any code but 255).
  std::function<gui::AnyElement(Shell&, uint8_t code, gui::Window&, Cx&)> account_entry;
  // The verification banner, the normal shell's first row when due (nothing otherwise).
  PageView banner;
  // The overlay layer above the body (modals, switcher, menus): drawn in this order.
  std::function<std::vector<gui::AnyElement>(Shell&, gui::Window&, Cx&)> overlays;

  // Takes the store's one-shot request for the onboarding's voice step (an identity was taken
  // over); true when it was set.
  std::function<bool(Store&)> take_voice_step_request;
  // Takes the store's once-per-run egg prompt and opens the egg hatch modal.
  std::function<void(Shell&, gui::Window&, Cx&)> take_pet_prompt;

  // Rail entries other modules own.
  std::function<void(Shell&, Cx&)> start_ads_view;        // resets the ads view, lists the ads
  // A community's tooltip while people are in its voice rooms (the rail's voice tooltip).
  std::function<gui::Div(gui::Div entry, const std::string& community, const std::string& name)> rail_voice_tip;

  // Per-frame duties, in the order the render calls them.
  // Starts a frame of the video tile registry (the drawn sets are emptied).
  std::function<void(gui::Window&, gui::App&)> video_begin_frame;
  // True while the mini-app layer shows an overlay of its own.
  std::function<bool(gui::App&)> miniapp_overlay_open;
  // Publishes the covered flag to the web view host.
  std::function<void(gui::App&, bool covered)> publish_covered;
  // Creates the voice room chat input before any page renders.
  std::function<void(Shell&, Cx&)> ensure_room_chat_input;
  // The code-editor bridge asked for the user's sites.
  std::function<void(Shell&, Cx&, uint8_t from)> open_apps_directory;
  // The web view host's frame sweep, handed the window from the last paint of the frame.
  std::function<void(gui::Window&, gui::App&)> webview_sweep;
  // Ends a frame of the video tile registry: layers not drawn this frame are released.
  std::function<void(gui::App&)> video_end_frame;
};

// The process's table (filled by `install_routes` on first use).
Routes& routes();
// Where owners register their views; called once by `routes`.
void install_routes(Routes& r);

}  // namespace zuna::shell
