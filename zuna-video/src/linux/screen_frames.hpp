// What the screen capture does with one PipeWire buffer, apart from PipeWire itself: pacing to
// the preset's rate, the checks on the buffer's chunk, the conversion of BGRx/BGRA/RGBx/RGBA
// to I420 and the scaling down to the preset's largest size. Buffers are read from their
// chunk's offset, and offset + stride × height must lie within the block, so a producer's
// chunk can never make us read past the mapped memory.
#pragma once

#include "zuna-base/src/clock.hpp"
#include "zuna-video/src/frame.hpp"

#include <cstdint>
#include <optional>
#include <utility>

namespace zuna::video {

struct ScreenPresetSize {
  uint32_t width, height, frame_rate;
};
// Index 0 to 4; a larger index takes the last.
ScreenPresetSize screen_preset(uint8_t preset);

// The size a width × height picture is scaled to: never enlarged, even, at least 2.
std::pair<uint32_t, uint32_t> screen_target_size(uint32_t width, uint32_t height,
                                                 uint32_t max_width, uint32_t max_height);

enum class ScreenPixels : uint8_t { unknown = 0, bgrx, bgra, rgbx, rgba };

struct ScreenBuffer {
  const uint8_t* data = nullptr;  // the mapped block; none when it is not mapped
  uint32_t max_size = 0;          // of the block
  uint32_t offset = 0;            // of the chunk
  int32_t stride = 0;             // of the chunk
  bool has_chunk = true;
};

struct ScreenStreamFormat {
  ScreenPixels pixels = ScreenPixels::unknown;
  uint32_t width = 0;
  uint32_t height = 0;
};

// The per-stream state of the buffer callback.
struct ScreenFrameMaker {
  ScreenPresetSize limits;
  ScreenStreamFormat format;
  std::optional<Instant> last_accepted;

  // A frame for the sink, or none when the buffer is dropped.
  std::optional<I420Frame> take(const ScreenBuffer& buffer, Instant now);
};

}  // namespace zuna::video
