// The body of one remote layer's decoder thread: it decodes the queued frames, publishes the
// newest picture, decides which layer of the stream is shown, and asks for keyframes (at most
// once per 400 ms) whenever decoding cannot go on.
#pragma once

#include "zuna-base/src/clock.hpp"
#include "zuna-video/src/decode/video_decoder.hpp"
#include "zuna-video/src/remote.hpp"

#include <functional>
#include <memory>
#include <span>

namespace zuna::video {

using DecoderFactory =
    std::function<std::expected<std::unique_ptr<VideoDecoder>, std::string>(uint8_t codec)>;

struct DecoderLoopDeps {
  std::shared_ptr<const Clock> clock;  // none: the steady clock
  DecoderFactory make_decoder;         // none: create_decoder_for_codec
  std::chrono::milliseconds idle_end{10000};  // a layer that is not shown ends after this
};

// H.264: an IDR slice after a start code; VP8: the frame tag's key-frame bit clear; else false.
bool detect_keyframe(uint8_t codec, std::span<const uint8_t> payload);

DecoderLoop make_decoder_loop(DecoderLoopDeps deps = {});

}  // namespace zuna::video
