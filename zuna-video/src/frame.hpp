// Uncompressed pictures of the video engine and the pure functions that make, scale and convert
// them. Frames are planar Y'CbCr 4:2:0, 8 bits, limited range with BT.709 coefficients; black is
// Y 16, Cb 128, Cr 128. Nothing here keeps state, takes a lock or reports an error: each function
// returns a new value and leaves its inputs alone.
//
// Every frame comes from new_black_i420_frame (directly or through the functions below), which
// makes both dimensions even and at least 2 and packs the planes tightly (strides width and
// width/2). The plane helpers write nothing when their buffers are too small for the sizes given,
// rather than reading or writing past them.
//
// Both directions are our own 16-bit fixed-point BT.709 conversions (libyuv has no BT.709 matrix
// from RGB, and its 8-bit path to RGB holds the Cb-to-blue gain at 2.0 instead of 2.112); RGB to
// YUV takes chroma from the rounded mean of each 2x2 block. YUV to RGB is within ±1 of the
// float formula. Both row loops are also built for AVX2, where they run several times faster
// than on baseline x86-64. resize_plane sums
// each destination row's source columns once and takes every cell from their running total,
// which gives the same truncated means as summing cell by cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zuna::video {

struct I420Frame {
  std::vector<uint8_t> y;
  std::vector<uint8_t> u;
  std::vector<uint8_t> v;
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const I420Frame&) const = default;
};

// A picture ready for display: B, G, R, A bytes (alpha 255), rows of width * 4 bytes. Never
// changed once made; shared between its producer's slot and the views.
struct BgraImage {
  std::vector<uint8_t> pixels;
  uint64_t id = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};
using SharedImage = std::shared_ptr<const BgraImage>;

// n rounded down to even, and 2 when that is below 2.
constexpr uint32_t even_size(uint32_t n) { return n < 2 ? 2 : (n & ~1u); }

I420Frame new_black_i420_frame(uint32_t width, uint32_t height);

// 2:1 box filter of one plane, each output the 2x2 mean rounded half up. The destination stride
// is dst_width; the source needs 2 * dst_width columns and 2 * dst_height rows.
void downsample_2x2(std::span<const uint8_t> src, size_t src_stride, std::span<uint8_t> dst,
                    uint32_t dst_width, uint32_t dst_height);

// Area average of one plane to any size (integer arithmetic, truncating); an enlargement repeats
// source pixels. Strides equal the widths.
void resize_plane(std::span<const uint8_t> src, uint32_t src_width, uint32_t src_height,
                  std::span<uint8_t> dst, uint32_t dst_width, uint32_t dst_height);

I420Frame half_size(const I420Frame& frame);
I420Frame scale_to(const I420Frame& frame, uint32_t width, uint32_t height);
// 0 or 1: a copy; 2: half; anything else: half of the half.
I420Frame scale_down_by(const I420Frame& frame, uint32_t divisor);

BgraImage i420_to_bgra(const I420Frame& frame, uint64_t id);
// Pixels are B, G, R and a fourth byte that is ignored. Input too short for the stride and
// height, or a stride too small for the width, gives a black frame.
I420Frame bgra_to_i420(uint32_t width, uint32_t height, std::span<const uint8_t> pixels,
                       size_t stride);
// The same for packed R, G, B bytes (what the camera facility gives).
I420Frame rgb24_to_i420(uint32_t width, uint32_t height, std::span<const uint8_t> pixels,
                        size_t stride);

struct PlaneView {
  std::span<const uint8_t> bytes;
  size_t stride = 0;
};
// Three planes with their own strides (chroma at half size); the image takes the picture size
// rounded to even. Planes too short for their strides give an all-zero image.
BgraImage planes_to_bgra(uint32_t width, uint32_t height, PlaneView y, PlaneView u, PlaneView v,
                         uint64_t id);

}  // namespace zuna::video
