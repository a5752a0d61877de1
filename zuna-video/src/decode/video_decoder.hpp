// The three decoders of received video behind one interface: H.264 through OpenH264, VP8
// through libvpx, AV1 through dav1d. Each call takes one complete encoded picture and gives at
// most one display picture, converted as planes_to_bgra does.
//
// Remote bitstreams are untrusted: a picture whose area is above 8192 × 8192 pixels is a decode
// error (dav1d is told the same limit), so a forged header cannot make us allocate gigabytes.
#pragma once

#include "zuna-video/src/frame.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace zuna::video {

inline constexpr uint64_t kMaxDecodedArea = uint64_t{8192} * 8192;

class VideoDecoder {
 public:
  virtual ~VideoDecoder() = default;
  virtual std::expected<std::optional<BgraImage>, std::string> decode(
      std::span<const uint8_t> payload, uint64_t id) = 0;
  // Keeps the reference state current; true when a picture came out (and was discarded).
  virtual std::expected<bool, std::string> decode_only(std::span<const uint8_t> payload,
                                                       uint64_t id) = 0;
};

// 0 H.264, 1 VP8, anything else AV1.
std::expected<std::unique_ptr<VideoDecoder>, std::string> create_decoder_for_codec(uint8_t codec);

// The dav1d error text: "av1: " call "() failed: code=" code, with " (EAGAIN)" for -11 and
// " (ENOMEM)" for -12.
std::string av1_error(std::string_view call, int code);

}  // namespace zuna::video
