#pragma once
#include "gui/src/element.hpp"
namespace gallery {
gui::AnyElement page();
}
