// The software layer encoders behind one interface: H.264 through OpenH264 and VP8 through
// libvpx, with the settings chosen for real-time conferencing (real-time usage and deadline,
// bitrate-driven rate control, keyframes only every 300 s unless forced).
//
// An encoder object is used by one thread at a time and needs no lock; several run at once on
// different threads, each with its own library instance.
#pragma once

#include "zuna-video/src/frame.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zuna::video {

inline constexpr uint8_t kCodecH264 = 0;
inline constexpr uint8_t kCodecVp8 = 1;

struct EncodedPicture {
  std::vector<uint8_t> bytes;
  bool keyframe = false;
};
// Nothing when no picture came out (the rate control skipped it).
using EncodeResult = std::expected<std::optional<EncodedPicture>, std::string>;

class VideoEncoder {
 public:
  virtual ~VideoEncoder() = default;
  virtual uint8_t codec() const = 0;
  virtual std::string_view name() const = 0;
  virtual std::pair<uint32_t, uint32_t> size() const = 0;
  // Never fails visibly: a rebuild that fails keeps the running encoder and its rate.
  virtual void reconfigure(uint32_t bitrate, uint32_t frame_rate) = 0;
  // `frame` has exactly size().
  virtual EncodeResult encode(const I420Frame& frame, bool force_keyframe) = 0;
};

using EncoderResult = std::expected<std::unique_ptr<VideoEncoder>, std::string>;

// "vp8: " and the library's text; every libvpx failure, the decoder's too.
std::string vp8_error(std::string_view description);

class OpenH264Encoder final : public VideoEncoder {
 public:
  // Creates the library instance only; the first encode initialises it with the frame's size.
  static std::expected<std::unique_ptr<OpenH264Encoder>, std::string> create(
      uint32_t width, uint32_t height, uint32_t bitrate, uint32_t frame_rate, bool screen_content,
      bool temporal_layers);
  ~OpenH264Encoder() override;

  uint8_t codec() const override { return kCodecH264; }
  std::string_view name() const override { return "OpenH264 (software)"; }
  std::pair<uint32_t, uint32_t> size() const override { return {width_, height_}; }
  void reconfigure(uint32_t bitrate, uint32_t frame_rate) override;
  EncodeResult encode(const I420Frame& frame, bool force_keyframe) override;

  // The size the library was last initialised with; none before the first encode.
  std::optional<std::pair<uint32_t, uint32_t>> initialised_size() const;
  uint32_t initialisations() const;  // times the parameters were (re)applied
  int temporal_layer_count() const;  // as the library reports it; 0 before initialisation

  struct Impl;

 private:
  explicit OpenH264Encoder(std::unique_ptr<Impl> impl, uint32_t width, uint32_t height);
  std::unique_ptr<Impl> impl_;
  uint32_t width_, height_;
};

class Vp8Encoder final : public VideoEncoder {
 public:
  static std::expected<std::unique_ptr<Vp8Encoder>, std::string> create(uint32_t width,
                                                                        uint32_t height,
                                                                        uint32_t bitrate,
                                                                        uint32_t frame_rate);
  ~Vp8Encoder() override;

  uint8_t codec() const override { return kCodecVp8; }
  std::string_view name() const override { return "libvpx VP8 (software)"; }
  std::pair<uint32_t, uint32_t> size() const override { return {width_, height_}; }
  void reconfigure(uint32_t bitrate, uint32_t frame_rate) override;
  EncodeResult encode(const I420Frame& frame, bool force_keyframe) override;

  uint32_t threads() const;
  uint64_t frame_counter() const;

  struct Impl;

 private:
  Vp8Encoder(std::unique_ptr<Impl> impl, uint32_t width, uint32_t height);
  std::unique_ptr<Impl> impl_;
  uint32_t width_, height_;
};

}  // namespace zuna::video
