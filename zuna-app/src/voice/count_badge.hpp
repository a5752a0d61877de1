// The red unread pill of the rail and the voice views.
#pragma once

#include <cstdint>
#include <string>

#include "gui/src/element.hpp"

namespace zuna::voice {

// 20 px high, at least 20 px wide (a circle for one character, 6 px side padding for more),
// text "7", "99+", "1K+" .. "9K+", with a 3 px ring in the shell's background.
gui::Div count_badge(uint64_t count);

}  // namespace zuna::voice
