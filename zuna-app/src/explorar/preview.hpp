// The community preview modal of the explore page: cover and name, tagline, stats, how people
// join, the welcome text, the first channels, and the feed, cancel-request and join actions.
// Each render looks the community up again in the directory, so the modal follows the server's
// replies while it is open.
//
// Thread contract: UI thread.
#pragma once

#include <string>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"

namespace zuna {
class Shell;
}

namespace zuna::explorar {

gui::AnyElement ExplorePreviewModal(Shell& shell, const std::string& community, gui::Window& w, gui::Context<Shell>& cx,
                                    float max_height);

// Puts the preview into the modal host's table; called once at start-up.
void install_explore_views();

}  // namespace zuna::explorar
