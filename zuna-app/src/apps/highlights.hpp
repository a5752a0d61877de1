// The profile highlights picker (the apps modal's fourth tab): the user's published sites and
// listed apps as tickable rows, saved in one request. The ticks live in `AppsUi`.
//
// Thread contract: UI thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "gui/src/window.hpp"

namespace zuna {
class Shell;
}

namespace zuna::apps {

gui::AnyElement HighlightsPicker(Shell& sh, gui::Window& w, gui::Context<Shell>& cx);
gui::Div pick_row(std::string id, bool picked, std::string title, std::string subtitle);
// The host part of a site's address ("scheme://host/path" gives "host").
std::string site_host(std::string_view url);
// A drawn-as-picked row removes every copy of `id`; otherwise `id` goes to the end.
void toggle_pick(std::vector<std::string>& list, const std::string& id, bool was_picked);

}  // namespace zuna::apps
