// The social pages' tooltip view: the plain form of the shared tip look (one line, no width
// limit, shadow or entrance), and the helper that puts it in an element's tooltip slot.
//
// Thread contract: UI thread.
#pragma once

#include <string>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"

namespace zuna::social {

struct TipS {
  std::string text;
  gui::AnyElement render(gui::Window& w, gui::Context<TipS>& cx);
};

gui::Div plain_tooltip(gui::Div element, std::string text);

}  // namespace zuna::social
