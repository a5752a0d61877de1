// The apps views' tests draw one apps element inside the demo's Shell (page-shots' view host).
#pragma once

#include <string>

#include "zuna-app/tools/page-shots/view_host.hpp"

namespace zuna::apps_testing {

using Render = demo::ShellRender;

inline void show(demo::Demo& d, Render f, gui::Size size = {900, 900}) { demo::show_in_shell(d, std::move(f), size); }

inline bool has(demo::Demo& d, const std::string& id) {
  d.window->draw_if_needed();
  return d.window->bounds(id).has_value();
}

inline void redraw(demo::Demo& d) {
  d.pump();
  d.window->draw();
}

}  // namespace zuna::apps_testing
