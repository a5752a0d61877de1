// The simulcast encoder pipeline of one local source: the encoder thread takes the newest frame
// from the source's slot, applies layer commands, refreshes the throttled preview, encodes the
// due layers (full, half and quarter size) in parallel, one short-lived thread per layer, and
// hands every encoded picture to the engine's encoded-video sink.
//
// A layer is due when at least 0.8 frame intervals of its own rate have passed since its last
// frame. An unchanged screen is re-sent about every 66 ms for 3 s after its last change and
// every 500 ms afterwards. The camera honours a keyframe request at most once per 500 ms per
// layer; the screen at once.
//
// The clock and the encoder constructors are injectable so the timing rules run under given
// instants and a scripted encoder in tests.
#pragma once

#include "zuna-base/src/clock.hpp"
#include "zuna-video/src/encode/video_encoder.hpp"
#include "zuna-video/src/encoder_handle.hpp"
#include "zuna-video/src/engine.hpp"

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace zuna::video {

using EncoderFactory = std::function<EncoderResult(uint32_t width, uint32_t height,
                                                   uint32_t bitrate, uint32_t frame_rate,
                                                   const EncoderProfile& profile)>;
// VP8 for codec byte 1, OpenH264 otherwise.
EncoderFactory real_encoder_factory();

struct PipelineDeps {
  std::shared_ptr<const Clock> clock;  // none: the steady clock
  EncoderFactory make_encoder;         // none: real_encoder_factory()
};

struct LayerSlot {
  std::unique_ptr<VideoEncoder> encoder;
  SimulcastLayer layer;
  std::optional<Instant> last_frame;
  std::optional<Instant> last_keyframe;
  std::optional<Instant> last_output;
};

struct EncoderNameCell {
  std::mutex mu;
  std::string_view name;
};

struct EncoderState {
  std::array<LayerSlot, 3> slots;
  std::optional<I420Frame> stored_screen;
  Instant start{};
  std::optional<Instant> last_change;
  std::shared_ptr<KeyframeFlags> keyframes = std::make_shared<KeyframeFlags>();
  std::shared_ptr<EncoderNameCell> name = std::make_shared<EncoderNameCell>();
  uint64_t unchanged_skipped = 0;
  EncoderProfile profile;
  VideoSource source = VideoSource::camera;
  std::shared_ptr<const Clock> clock;
  EncoderFactory make_encoder;

  EncoderState(VideoSource source, const LayerTable& layers, EncoderProfile profile,
               PipelineDeps deps);
};

// Applies queued commands in order; a layer index the thread does not have is ignored.
void apply_layer_commands(EncoderState& state, const std::vector<LayerCommand>& commands);

// The outputs of one pass, in layer order.
std::vector<EncodedLayer> encode_layers_scoped(EncoderState& state, const I420Frame& frame,
                                               Instant captured);

// 90 kHz ticks from `start` to `at`, 0 when `at` is earlier; wraps at 32 bits.
uint32_t rtp_timestamp_at(Instant start, Instant at);

// Starts "zuna-enc-camera" / "zuna-enc-screen"; "thread do codificador" when it cannot start.
std::expected<EncoderHandle, std::string> spawn_encoder_thread(EncoderStart start,
                                                               PipelineDeps deps = {});

}  // namespace zuna::video
