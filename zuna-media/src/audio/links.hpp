// The faces of neighbouring components that the engine's shared state holds: music players,
// the network runtime, the screen-audio encoder and the
// session's command and voice channels. Each is the least the engine calls on; the components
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

// The multi-threaded runtime the media session and the music streams run on.
class NetworkRuntime {
 public:
  virtual ~NetworkRuntime() = default;
  // Stops without waiting for the tasks still running.
  virtual void shutdown_background() = 0;
};

// The lobby, radio and ambience players.
class MusicControl {
 public:
  virtual ~MusicControl() = default;
  virtual void play_lobby(std::optional<std::string> path, bool looping, float fade_in_s,
                          float fade_out_s, const std::shared_ptr<NetworkRuntime>& runtime) = 0;
  virtual void play_radio(std::optional<std::string> path,
                          const std::shared_ptr<NetworkRuntime>& runtime, double start_s) = 0;
  virtual void set_ambient(const std::string& path, const std::shared_ptr<NetworkRuntime>& runtime,
                           float volume) = 0;
  // Any player, including one still fading out, or any ambience layer.
  virtual bool holds_player() const = 0;
};

// Players that hold nothing: the state before the real players are wired in.
class NoMusic final : public MusicControl {
 public:
  void play_lobby(std::optional<std::string>, bool, float, float,
                  const std::shared_ptr<NetworkRuntime>&) override {}
  void play_radio(std::optional<std::string>, const std::shared_ptr<NetworkRuntime>&,
                  double) override {}
  void set_ambient(const std::string&, const std::shared_ptr<NetworkRuntime>&, float) override {}
  bool holds_player() const override { return false; }
};

// The screen-audio encoder of the running session (48 kHz stereo, 20 ms frames).
class ScreenAudioEncoder {
 public:
  virtual ~ScreenAudioEncoder() = default;
  virtual void encode(std::span<const float> interleaved) = 0;
};

// The video engine's encoded-frame record; the audio engine passes it on without looking inside.
using EncodedVideoFrame = video::EncodedLayer;

// One encoded 20 ms voice frame on its way to the session, as the voice encoder makes it.
using VoicePacket = opus::VoicePacket;

struct IceServer {
  std::vector<std::string> urls;
  std::string username;
  std::string credential;
};

// Commands from the engine to the running media session.
struct SessionCmd {
  struct VideoFrame {
    EncodedVideoFrame frame;
  };
  struct Sync {};
  struct Rtc {
    std::string from;
    boost::json::value data;
  };
  std::variant<VideoFrame, Sync, Rtc> value;
};

}  // namespace zuna::audio
