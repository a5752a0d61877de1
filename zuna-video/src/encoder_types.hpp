// The records that pass between the video engine's local sources, their encoder threads and the
// media engine: layer tables, layer commands, sender statistics and the encoded picture of one
// simulcast layer.
#pragma once

#include "zuna-base/src/clock.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zuna::video {

enum class VideoSource : uint8_t { camera = 0, screen = 1 };

// A layer selection naming all three simulcast layers.
inline constexpr uint8_t kAllLayers = 255;

// "h", "m" and "l" for layers 0, 1 and 2.
std::string_view layer_rid(uint8_t layer);

struct SimulcastLayer {
  uint32_t scale_divisor = 1;
  uint32_t bitrate = 0;     // bit/s
  uint32_t frame_rate = 0;  // frames per second, the most this layer encodes
  uint8_t index = 0;
  bool active = true;
  bool operator==(const SimulcastLayer&) const = default;
};
using LayerTable = std::array<SimulcastLayer, 3>;

LayerTable camera_layers();
// Preset index 0 to 4; a larger index takes the last preset.
LayerTable screen_layers(uint8_t preset);

struct LayerCommand {
  enum class Kind : uint8_t { set_active = 0, set_bitrate = 1 };
  Kind kind = Kind::set_active;
  uint8_t layer = 0;
  uint32_t value = 0;  // set_active: 1 on, 0 off; set_bitrate: bit/s
  bool operator==(const LayerCommand&) const = default;
};

struct EncoderProfile {
  bool screen_content = false;
  bool temporal_layers = false;
  uint8_t codec = 255;  // 1 VP8, anything else H.264
  bool operator==(const EncoderProfile&) const = default;
};

struct EncoderPrefs {
  uint8_t screen_temporal_layers = 0;
  uint8_t codec = 255;
};

// Built by the caller of start_screen_share: bit 0 also capture the computer's audio, bit 8
// motion rather than sharp text, bits 16 to 23 the quality preset.
using ScreenShareOptions = uint32_t;
constexpr bool share_audio(ScreenShareOptions o) { return (o & 1u) != 0; }
constexpr bool share_motion(ScreenShareOptions o) { return (o & (1u << 8)) != 0; }
constexpr uint8_t share_preset(ScreenShareOptions o) { return static_cast<uint8_t>(o >> 16); }

struct LayerStats {
  uint64_t frames = 0;
  uint64_t keyframes = 0;
  uint64_t bytes = 0;
  uint32_t mean_encode_us = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const LayerStats&) const = default;
};

struct SenderStats {
  std::string_view encoder_name;  // static text of the layer encoder used last; empty until then
  uint64_t captured_frames = 0;
  uint64_t replaced_frames = 0;
  uint64_t unchanged_skipped = 0;
  std::array<LayerStats, 3> layers{};
  std::optional<Instant> started;
};

struct EncodedLayer {
  std::vector<uint8_t> payload;
  Instant capture_instant{};
  uint32_t rtp_timestamp = 0;  // 90 kHz since the encoder thread started
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t encode_us = 0;
  uint8_t source = 0;  // 0 camera, 1 screen
  bool keyframe = false;
  uint8_t layer = 0;
  uint8_t codec = 0;  // 0 H.264, 1 VP8
};

// The two sinks the media engine installs. Both are called on video engine threads and must
// not block for long.
using EncodedVideoSink = std::function<void(EncodedLayer)>;
using ScreenAudioSink =
    std::function<void(std::span<const float> interleaved, int32_t sample_rate, uint16_t channels)>;

}  // namespace zuna::video
