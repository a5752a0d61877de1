// The audio engine handle. The store creates one at start-up and calls it on the UI thread;
// every operation returns at once, never fails, and reaches the engine threads only through
// EngineShared. Copies of the handle share one engine; the last copy going away shuts the
// engine threads down and joins them (they end at their next check; one still running after
// two seconds is left detached).
//
// Everything the engine starts goes through EngineOptions: the clock, the audio host, the thread
// starter, the video engine, the music players and the network runtime. Left empty they are the
// system clock, ALSA, named std::threads, a video engine of its own, players that stream files
// and a one-worker runtime "zuna-rede". None starts with the engine: the audio threads (device or
// file input, output, capture, in this order) start with the first sound, music, microphone test
// or call, the runtime with its first use; a thread that cannot start is logged at error level.
#pragma once

#include "zuna-media/src/audio/backend.hpp"
#include "zuna-media/src/audio/devices.hpp"
#include "zuna-media/src/audio/engine_shared.hpp"
#include "zuna-media/src/audio/file_input.hpp"
#include "zuna-base/src/runtime.hpp"
#include "zuna-base/src/wait_clock.hpp"

#include <boost/asio/ssl/context.hpp>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace zuna::audio {

// Starts a thread with the given name (at most 15 bytes) running body; nothing when it could not.
using ThreadStarter =
    std::function<std::optional<std::thread>(const std::string& name, std::function<void()> body)>;
std::optional<std::thread> start_named_thread(const std::string& name, std::function<void()> body);

// What a media session is started with (see MediaEngine::connect_sfu).
struct SessionStart {
  std::string url;
  std::string token;
  std::shared_ptr<EngineShared> shared;
  Receiver<VoicePacket> voice;
  Receiver<SessionCmd> cmds;
  Receiver<bool> stop;  // a value, or the sender gone, ends the session
  std::shared_ptr<std::atomic<uint64_t>> seq;
  uint64_t generation = 0;
};
// Spawns the session on the runtime; it is never awaited.
using SessionStarter = std::function<void(Runtime& runtime, SessionStart start)>;

struct EngineOptions {
  std::shared_ptr<Clock> clock;
  std::shared_ptr<AudioBackend> host;
  ThreadStarter start_thread;
  std::function<video::VideoEngine()> make_video;
  music::Spawner spawn_music;  // starts a music player (tests: in-memory players)
  music::HttpGet http_get;     // fetches http(s) tracks for the default players
  // The network runtime; returning null leaves the engine without one.
  std::function<std::shared_ptr<Runtime>()> make_runtime;
  // Spawns each media session; empty: the forwarding-unit session (imp/sfu_session.hpp) on
  // `session_clock` (empty: the steady clock) with `sfu_tls` for wss (empty: built-in roots).
  SessionStarter start_session;
  std::shared_ptr<WaitClock> session_clock;
  std::shared_ptr<boost::asio::ssl::context> sfu_tls;
  float recv_loss = 0.0f;       // simulated receive loss for tests, 0..1
  FileResampler resample_file;  // file-input conversion to 48 kHz
  SleepUntil sleep_until;       // file-input schedule
  // The root of the kernel's status files read for who else records (tests: a fake tree).
  std::filesystem::path proc_root = "/";
};

struct AudioStats {
  std::optional<Instant> file_input_started;
  uint64_t audio_written = 0;
  uint64_t voice_pushed = 0;
  uint64_t lost = 0;
  uint64_t voice_late = 0;
  uint64_t concealed = 0;
  uint64_t fec_rebuilt = 0;
  uint64_t dred_rebuilt = 0;
  uint64_t dropped = 0;
  uint64_t media_written = 0;
  uint64_t stream_pushed = 0;
  uint64_t frames_sent = 0;
  uint64_t underruns = 0;
  uint64_t frames_played = 0;
  uint64_t frames_captured = 0;
  uint64_t process_ms = 0;
  float max_jitter_ms = 0;
  float max_target_ms = 0;
  float max_buffered_ms = 0;
  float max_frame_ms = 0;
};

// Logs the receive figures of a call that had peers (nothing without).
void log_call_summary(EngineShared& shared);

// A volume limited to 0..2; below 0 or not a number gives 0.
float clamp_volume(float v);

class MediaEngine {
 public:
  // The engine's constructor (`new` in the design).
  static MediaEngine create(ChangeCallback on_change, std::optional<FakeAudio> fake = std::nullopt,
                            EngineOptions options = {});

  MediaSnapshot snapshot() const;

  void set_muted(bool muted) const;
  void set_deafened(bool deafened) const;
  void set_mic_test(bool on) const;
  void set_input_device(std::optional<std::string> name) const;
  void set_output_device(std::optional<std::string> name) const;
  void set_user_volume(const std::string& user, float volume) const;
  void set_stream_volume(const std::string& user, float volume) const;
  void set_peer_muted(const std::string& user, bool muted) const;
  void set_video_layer(const std::string& user, uint8_t source, std::optional<uint8_t> layer) const;
  void on_join_room() const;
  void play_lobby_music(std::optional<std::string> path, float fade_in_s, float fade_out_s,
                        bool looping) const;
  void play_radio_track(std::optional<std::string> path, double start_s) const;
  void set_ambient_layer(const std::string& path, float volume) const;
  AudioStats audio_stats() const;
  AudioDeviceList list_audio_devices() const;

  // Sends SessionCmd::Sync to the running session; nothing when none runs.
  void notify_session() const;

  // Session control: every call returns at once and never fails.
  void connect_sfu(const std::string& url, const std::string& token) const;
  void stop_session() const;
  void leave() const;
  void forward_rtc_signal(const std::string& from, const std::string& room,
                          boost::json::value data) const;
  void set_ice_servers(std::vector<IceServer> servers) const;

  // Starts one more engine thread through the engine's starter and keeps its handle; false
  // when it could not start.
  bool start_engine_thread(const std::string& name, std::function<void()> body) const;
  // The same through `starter` (empty: a named std::thread): the engine waits for the thread
  // when it shuts down, as for its own.
  bool start_owned_thread(const ThreadStarter& starter, const std::string& name,
                          std::function<void()> body) const;

  // Starts the audio threads unless they run (the first sound does; nothing after shutdown).
  void start_audio() const;
  // Whether the audio threads or the network runtime were started.
  bool audio_started() const;
  bool runtime_started() const;
  // The engine's threads that have not ended (audio threads and sound renders).
  size_t thread_count() const;

  const std::shared_ptr<EngineShared>& shared() const;
  const std::shared_ptr<std::atomic<uint64_t>>& session_seq() const;
  // The network runtime, made on the first call (null when it could not start).
  std::shared_ptr<Runtime> runtime() const;
  Guarded<std::optional<std::function<void()>>>& session_stop() const;
  bool fake_audio() const;

 private:
  struct Handle;
  explicit MediaEngine(std::shared_ptr<Handle> h) : h_(std::move(h)) {}
  std::shared_ptr<Handle> h_;
};

}  // namespace zuna::audio
