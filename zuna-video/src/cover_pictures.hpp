// Remote pictures made ahead at the size they are drawn: the UI says which box (in device
// pixels) a stream's pictures fill and how to shrink one, and the decoder thread that
// publishes a picture shrinks it first, off the UI thread. The UI takes the prepared copy when
// it is of the frame it is about to draw and of the size it would make itself, and otherwise
// shrinks the frame as before, so what is drawn never depends on which side made it.
//
// Decisions:
// - One table for the process, not one per engine: the wishes are keyed by person and source,
//   as the UI draws them, and a wish nobody publishes for costs a map entry.
// - The shrink is the UI's own function, handed over with the wish, so zuna-video needs no
//   picture library and both sides make the same pixels with the same code.
// - Each stream keeps its last two prepared pictures: a decoder may prepare the next frame
//   between the UI reading the published one and asking for its copy.
// - Only shrinks: a frame no larger than its box is drawn as it came.
// - A copy is the box itself in whole device pixels, the frame's middle cut to the box's
//   aspect: the renderer then copies it as it lies, where a copy at the frame's aspect that
//   overhung the box by a fraction was resampled again at every new frame.
// - The cut is in whole frame pixels: its aspect is off the box's by under a frame pixel, far
//   less than a device pixel of the copy.
//
// Thread contract: any thread; one mutex, never held while a picture is shrunk.
#pragma once

#include <cstdint>
#include <string>

#include "zuna-video/src/encoder_types.hpp"
#include "zuna-video/src/frame.hpp"

namespace zuna::video {

struct PixelSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const PixelSize&) const = default;
};

// The cover_w x cover_h device pixel box in whole pixels (never below one), which a copy of a
// w x h frame fills; {0, 0} when the frame does not cover the box without growing (or is empty).
PixelSize cover_size(uint32_t w, uint32_t h, double cover_w, double cover_h);

struct PixelRect {
  uint32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};

// The middle of a w x h frame at the aspect of `size`, in whole frame pixels: what a copy of
// that size shows.
PixelRect cover_cut(uint32_t w, uint32_t h, PixelSize size);

// Makes `frame` shrunk to `size` (B, G, R, A bytes as the UI draws them); null on failure.
using PictureShrink = SharedImage (*)(const BgraImage& frame, PixelSize size);

// The UI's wish for (user, source); a new wish replaces the last.
void want_cover(const std::string& user, VideoSource source, double cover_w, double cover_h, PictureShrink shrink);
void drop_cover(const std::string& user, VideoSource source);
void drop_all_covers();

// The decoder side, before it publishes `frame`: the prepared copy, when a wish asks for one.
void prepare_cover(const std::string& user, VideoSource source, const SharedImage& frame);

// The UI side: the copy prepared of exactly `frame` at `size`; null when there is none.
SharedImage prepared_cover(const std::string& user, VideoSource source, const SharedImage& frame, PixelSize size);

}  // namespace zuna::video
