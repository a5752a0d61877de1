// The state shared by the engine handle, every engine thread, the device callbacks and the media
// session. Each field is an atomic or sits behind its own mutex (Guarded); nobody holds two of
// these locks at once, and the change callback is never called while one is held.
//
// Engine time: whole milliseconds since `started`, plus 1, so a stored time is never 0 and 0
// means "none". The clock is injected so tests can move time by hand.
#pragma once

#include "zuna-base/src/channel.hpp"
#include "zuna-base/src/clock.hpp"
#include "zuna-media/src/audio/guarded.hpp"
#include "zuna-media/src/audio/links.hpp"
#include "zuna-media/src/dsp/sample_queue.hpp"
#include "zuna-media/src/music/mixer.hpp"
#include "zuna-media/src/music/music.hpp"
#include "zuna-video/src/engine.hpp"

#include <boost/json/value.hpp>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zuna::audio {

struct PeerLevel {
  std::string user;
  float level = 0;
  float loss = 0;
  bool talking = false;
  bool listed = false;
  bool operator==(const PeerLevel&) const = default;
};

// The engine status the UI copies.
struct MediaSnapshot {
  std::vector<PeerLevel> peers;
  std::optional<std::string> audio_error;
  // Another program recording from the microphone (mic_holder.hpp), while the microphone is
  // wanted; empty when that program has no name.
  std::optional<std::string> mic_elsewhere;
  std::optional<std::string> room;
  std::optional<uint32_t> rtt_ms;
  uint64_t session_seq = 0;
  uint64_t version = 0;
  float mic_level = 0;
  bool connected = false;
  bool connecting = false;
  bool speaking = false;
  bool muted = false;
  bool deafened = false;
  bool screen_watching = false;
  bool direct = false;  // media flows over a direct call rather than the forwarding unit
  bool operator==(const MediaSnapshot&) const = default;
};

struct MediaEvent {
  struct StatusChanged {};
  struct LocalSpeaking {
    bool speaking = false;
  };
  struct DirectSignal {
    std::string to;
    boost::json::value data;
  };
  // The session failed and waited out its back-off: the owner should ask for a new one.
  struct Resync {};
  std::variant<StatusChanged, LocalSpeaking, DirectSignal, Resync> value;
};

using ChangeCallback = std::function<void(const MediaEvent&)>;

struct EngineSettings {
  std::optional<std::string> input_device;
  std::optional<std::string> output_device;
  std::map<std::string, float> user_volumes;
  std::set<std::string> muted_peers;
  std::map<std::string, float> stream_volumes;
  uint64_t input_generation = 0;
  uint64_t output_generation = 0;
};

// Hand-off block between the device callbacks (or the file-input thread) and the capture and
// output threads. The rates start at 48000 so a reader never divides by a rate of 0 before the
// first stream has opened.
struct AudioIo {
  dsp::SampleQueue capture_queue{1024};   // mono at input_rate, oldest first, at most one second
  dsp::SampleQueue playback_queue{1024};  // interleaved stereo at output_rate
  uint64_t stream_epoch = 0;
  uint32_t input_rate = 48000;
  uint32_t output_rate = 48000;
  uint64_t callback_frames = 0;
  uint64_t underruns = 0;
  uint64_t frames_played = 0;
  uint64_t frames_captured = 0;
  bool input_open = false;
  bool output_open = false;
  bool input_failed = false;
  bool output_failed = false;
};

// One interface sound being played, in the form the output mixer reads it.
using SfxVoice = music::SfxEntry;

// (user id, video source) -> wanted layer; source 0 camera, 1 screen; layer 0 high .. 2 low.
using VideoLayerKey = std::pair<std::string, uint8_t>;

// The screen-share audio path: the encoder is made on the first block during a session (and
// retried after a failure); frames are still cut and timed without it.
struct ScreenAudioState {
  std::optional<opus::ScreenAudioEncoder> encoder;
  std::vector<float> pending;  // interleaved stereo
  uint64_t clock = 0;          // RTP time of the next frame, 48 kHz
};

struct EngineShared {
  // Without a video engine, a new one is made; without a spawner, players stream files.
  EngineShared(std::shared_ptr<Clock> clock, ChangeCallback on_change,
               music::Spawner spawn_music = nullptr,
               std::optional<video::VideoEngine> video = std::nullopt);
  EngineShared(const EngineShared&) = delete;
  EngineShared& operator=(const EngineShared&) = delete;

  // Identity and links.
  std::shared_ptr<Clock> clock;
  Instant started;
  ChangeCallback on_change;
  video::VideoEngine video;                                // the process's one video engine
  Guarded<std::shared_ptr<Parker>> device_thread;          // device or file-input thread
  std::filesystem::path proc_root{"/"};  // where the device thread reads who else records

  // Status and audio data.
  Guarded<MediaSnapshot> status;
  Guarded<AudioIo> io;
  Guarded<jitter::BufferMap> peers;    // voice receive buffers by user id
  Guarded<jitter::BufferMap> streams;  // screen-share audio receive buffers by user id
  Guarded<RecvStats> playout_stats;
  Guarded<EngineSettings> settings;
  Guarded<std::vector<SfxVoice>> sfx_queue;
  Guarded<music::Music> music;
  Guarded<float> duck_gain{std::in_place, 1.0f};
  Guarded<ScreenAudioState> screen_audio;
  std::atomic<bool> screen_rate_logged{false};
  Guarded<std::optional<Instant>> file_input_started;

  // Session links.
  Guarded<std::optional<Sender<VoicePacket>>> audio_tx;
  Guarded<std::optional<Sender<SessionCmd>>> session_cmds;
  Guarded<std::vector<std::string>> speakers;
  Guarded<std::optional<std::string>> watching;
  Guarded<std::map<VideoLayerKey, std::optional<uint8_t>>> video_layers;
  Guarded<std::vector<IceServer>> ice_servers;
  Guarded<std::vector<std::pair<std::string, std::string>>> voice_feeds;
  Guarded<std::vector<std::pair<std::string, std::string>>> stream_feeds;
  Guarded<std::optional<std::string>> direct_peer;  // the peer of a connected direct call

  // Counters and clocks.
  std::atomic<uint64_t> warmup_until_ms{0};
  std::atomic<uint64_t> last_sfx_ms{0};
  std::atomic<uint64_t> loss_report_ms{0};
  std::atomic<uint64_t> frames_sent{0};
  std::atomic<uint64_t> process_ns{0};
  std::atomic<uint64_t> audio_written{0};
  std::atomic<uint64_t> media_written{0};
  std::atomic<uint32_t> encoder_loss_pct{0};
  std::atomic<uint32_t> server_loss_pct{0};
  std::atomic<float> sfx_volume{0.7f};
  std::atomic<uint32_t> attempts{0};
  std::atomic<uint64_t> speaker_failures{0};  // output streams that failed (not under/overruns)  // reconnect attempts since ICE last connected
  std::atomic<uint64_t> direct_audio_frames{0};
  std::atomic<uint64_t> direct_video_frames{0};
  std::atomic<uint64_t> direct_screen_audio_frames{0};
  float recv_loss = 0.0f;  // simulated receive loss, 0..1, fixed at creation

  // Flags.
  std::atomic<bool> muted{false};
  std::atomic<bool> deafened{false};
  std::atomic<uint8_t> ptt_state{0};
  std::atomic<uint8_t> noise_mode{0};
  std::atomic<bool> echo_cancel{true};
  std::atomic<bool> noise_max{false};
  std::atomic<bool> in_call{false};  // a session is wanted
  std::atomic<bool> direct_requested{false};
  std::atomic<bool> mic_test{false};
  std::atomic<bool> shutdown{false};

  // Engine time now (see the header comment).
  uint64_t now_ms() const;

  // Applies `change` to the status under its lock; when it returns true the version rises by 1
  // and, after the lock is released, the change callback gets StatusChanged.
  template <typename F>
  bool announce(F&& change) {
    bool bumped;
    {
      auto s = status.lock();
      bumped = change(*s);
      if (bumped) ++s->version;
    }
    if (bumped) emit(MediaEvent{MediaEvent::StatusChanged{}});
    return bumped;
  }
  void emit(const MediaEvent& event) const {
    if (on_change) on_change(event);
  }

  // Unparks the device thread (or the file-input thread in its place).
  void wake_device_thread();

  // Sends a voice packet to the running session; dropped when none runs.
  void send_voice(VoicePacket packet);
};

// Engine time of `t` relative to `started`: 1 for any instant before it.
uint64_t engine_time_ms(Instant started, Instant t);

// Stores the device error shown for the microphone; announces only when the text changed.
void set_audio_error(EngineShared& shared, std::optional<std::string> error);

// Stores the other program recording from the microphone; announces only when it changed.
void set_mic_elsewhere(EngineShared& shared, std::optional<std::string> name);

// Stores the published microphone level (rounded to hundredths) and speaking flag; announces
// only when either moved.
void publish_mic_level(EngineShared& shared, bool speaking, float level);

// Encodes captured screen audio into 20 ms stereo frames for the running session; dropped
// without a session, and unless 48 kHz with channels (another rate is logged once).
void encode_screen_audio(EngineShared& shared, std::span<const float> interleaved,
                         int32_t sample_rate, uint16_t channels);

}  // namespace zuna::audio
