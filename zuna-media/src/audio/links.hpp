// The faces of neighbouring components that the engine's shared state holds: the screen-audio
// encoder and the session's command and voice channels. Each is the least the engine calls on; the components
// themselves (players, media session) implement these faces where
// they live, so the engine core builds and is tested without them.
#pragma once

#include "zuna-media/src/jitter/jitter_buffer.hpp"
#include "zuna-media/src/opus/voice_encoder.hpp"
#include "zuna-video/src/encoder_types.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace zuna::audio {

// Lifetime receive totals the output thread publishes for the statistics: the jitter
// buffers' own counters, summed.
using RecvStats = jitter::RecvStats;

// The video engine's encoded-frame record; the audio engine passes it on without looking inside.
using EncodedVideoFrame = video::EncodedLayer;

// One encoded 20 ms voice frame on its way to the session, as the voice encoder makes it.
using VoicePacket = opus::VoicePacket;

struct IceServer {
  std::vector<std::string> urls;
  std::optional<std::string> username;
  std::optional<std::string> credential;
  bool operator==(const IceServer&) const = default;
};

// Commands from the engine and its encoders to the running media session, in the order sent.
struct SessionCmd {
  struct Video {
    EncodedVideoFrame frame;
  };
  // Mute, deafen or a wanted video layer changed: the session looks at them again.
  struct Sync {};
  struct ScreenAudio {
    std::vector<uint8_t> data;  // one Opus frame
    uint64_t rtp_ts = 0;
  };
  // A peer's direct-call signal relayed by the gateway.
  struct Signal {
    std::string from;
    std::string room;
    boost::json::value data;
  };
  std::variant<Video, Sync, ScreenAudio, Signal> value;
};

}  // namespace zuna::audio
