// The UI layer in one include, for views.
#pragma once

#include "gui/src/app.hpp"
#include "gui/src/assets.hpp"
#include "gui/src/color.hpp"
#include "gui/src/element.hpp"
#include "gui/src/input.hpp"
#include "gui/src/style.hpp"
#include "gui/src/text.hpp"
#include "gui/src/window.hpp"
#include "gui/src/animation.hpp"
#include "gui/src/keys.hpp"
#include "gui/src/overlay.hpp"
#include "gui/src/list.hpp"
#include "gui/src/menu.hpp"
#include "gui/src/text_input.hpp"
#include "gui/src/file_chooser.hpp"
