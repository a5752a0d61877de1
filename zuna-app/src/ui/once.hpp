// `once_per_key`: an invisible element that runs an action the first time an element with its
// key is laid out, and not again while that element keeps being rendered every frame. A frame
// without it (form closed, page switched) or a new key makes it run again. The memory is the
// window's element state under the key, so it follows the layer's drop-when-unused rule.
#pragma once

#include <functional>
#include <string>

#include "gui/src/element.hpp"

namespace zuna::ui {

gui::AnyElement once_per_key(std::string key, std::function<void(gui::Window&, gui::App&)> action);

}  // namespace zuna::ui
