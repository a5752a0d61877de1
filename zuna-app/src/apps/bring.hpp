// The apps modal's "bring from Tavro" tab: the user's published sites (loaded on render while
// missing, again 10 s after a failed load), each runnable one brought into the submission form
// with a live preview in the "preview" web view slot, the others opened in the browser.
//
// Thread contract: UI thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "gui/src/window.hpp"

namespace zuna {
class Shell;
}

namespace zuna::apps {

// The studio's address: the backend root + "/build".
std::string studio_url();

gui::AnyElement BringPanel(Shell& sh, gui::Window& w, gui::Context<Shell>& cx);

}  // namespace zuna::apps
