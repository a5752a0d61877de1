// The one look of the hover tooltips: a light box with near-black text. The rich form (the kit's,
// the chat's and the sidebar's tips) is at most 280 px wide, wraps, casts a shadow and rises 4 px
// into place while it fades in, once per show since a tip view is made anew each time; the plain
// form (the social pages') is the bare box on one line.
//
// Thread contract: UI thread.
#pragma once

#include <string>

#include "gui/src/element.hpp"

namespace zuna::ui {

enum class TipForm : uint8_t { Rich, Plain };

// The tip's element: "ui-tip" around the box "ui-tip-box".
gui::AnyElement tip_element(std::string text, TipForm form);

}  // namespace zuna::ui
