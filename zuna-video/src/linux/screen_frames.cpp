/*
 * Turns one mapped buffer into an I420 frame no larger than the preset, or drops it. take paces
 * first, then checks the bounds, converts and scales, so a buffer that comes too early costs no
 * pixel work.
 */
#include "zuna-video/src/linux/screen_frames.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace zuna::video {

ScreenPresetSize screen_preset(uint8_t preset) {
  static constexpr ScreenPresetSize kPresets[] = {
      {1280, 720, 30}, {1920, 1080, 30}, {1920, 1080, 60}, {2560, 1440, 60}, {3840, 2160, 60}};
  return kPresets[std::min<uint8_t>(preset, 4)];
}

namespace {

// Clearing the lowest bit makes the side even: 333 at scale 1 gives 332. Results of 0 become 2.
uint32_t scaled_side(uint32_t side, double s) {
  double v = std::round(double(side) * s);
  v = std::clamp(v, 0.0, 4294967295.0);
  uint32_t n = static_cast<uint32_t>(v) & ~1u;
  return n < 3 ? 2 : n;
}

}  // namespace

std::pair<uint32_t, uint32_t> screen_target_size(uint32_t w, uint32_t h, uint32_t max_w,
                                                 uint32_t max_h) {
  const double a = double(max_w) / double(w), b = double(max_h) / double(h);
  // One factor serves both sides, which keeps the aspect ratio: 3440x1440 within 1920x1080 takes
  // 0.558 from the width and gives 1920x804. A 0/0 ratio is NaN and yields to the other side.
  double s = std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b);
  // Written as a negation so that NaN also ends up as 1.
  if (!(s <= 1.0)) s = 1.0;
  return {scaled_side(w, s), scaled_side(h, s)};
}

std::optional<I420Frame> ScreenFrameMaker::take(const ScreenBuffer& buf, Instant now) {
  if (last_accepted) {
    float elapsed = now < *last_accepted ? 0.0f
                                         : std::chrono::duration<float>(now - *last_accepted).count();
    // The 0.9 leaves room for jitter: at 30 frames a second a buffer passes after 30 ms, not 33.3.
    if (0.9f / static_cast<float>(limits.frame_rate) > elapsed) return std::nullopt;
  }
  const uint32_t w = format.width, h = format.height;
  if (!buf.has_chunk || buf.data == nullptr || w == 0 || h == 0) return std::nullopt;
  const int64_t min_stride = int64_t{w} * 4;
  // A zero, negative or too small stride is replaced by a tightly packed row, 7680 bytes for a
  // width of 1920.
  const int64_t stride = std::max<int64_t>(buf.stride, min_stride);
  if (uint64_t{buf.offset} + uint64_t(stride) * h > buf.max_size) return std::nullopt;
  // Set after the checks, so a buffer they reject does not delay the next one.
  last_accepted = now;
  const uint8_t* base = buf.data + buf.offset;
  const size_t len = size_t(stride) * h;
  I420Frame frame;
  switch (format.pixels) {
    case ScreenPixels::bgrx:
    case ScreenPixels::bgra:
      frame = bgra_to_i420(w, h, {base, len}, size_t(stride));
      break;
    case ScreenPixels::rgbx:
    case ScreenPixels::rgba: {
      // The mapped block is read-only here, so red and blue are swapped in a copy with the same
      // stride.
      std::vector<uint8_t> copy(base, base + len);
      for (uint32_t r = 0; r < h; ++r) {
        uint8_t* row = copy.data() + size_t(stride) * r;
        for (uint32_t c = 0; c < w; ++c) std::swap(row[4 * c], row[4 * c + 2]);
      }
      frame = bgra_to_i420(w, h, copy, size_t(stride));
      break;
    }
    default:
      return std::nullopt;
  }
  auto [tw, th] = screen_target_size(w, h, limits.width, limits.height);
  return scale_to(frame, tw, th);
}

}  // namespace zuna::video
