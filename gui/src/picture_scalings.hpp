// How many scaled copies of pictures the raster renderers of this thread have made (a copy for
// a new size, a zooming picture's copy for its step): tests hold a motion's copies down with it.
#pragma once

#include <cstdint>

namespace gui::detail {
uint64_t picture_scalings();
}  // namespace gui::detail
