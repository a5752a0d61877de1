// The channel drag payload and the chip that follows the pointer while a channel row is dragged.
#pragma once

#include <string>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"

namespace zuna::comunidade {

struct DragCh {
  std::string id;  // the channel id
  std::string name;
  bool voice = false;
  gui::AnyElement render(gui::Window& w, gui::Context<DragCh>& cx);
};

}  // namespace zuna::comunidade
