/*
 * Holds the engine's status setters, its clock arithmetic and the screen-audio encoder feed. The
 * setters go through announce(), which edits the status under its lock and tells the listener
 * afterwards, so a setter that finds nothing new returns false and causes no event. Voice packets
 * and screen audio leave through optional senders that are empty while no session runs.
 */
#include "zuna-media/src/audio/engine_shared.hpp"

#include "zuna-base/src/log.hpp"

#include <cmath>

namespace zuna::audio {

// Members initialise in declaration order, so `started` reads the member `clock`, which already
// holds system_clock() when the caller passed null.
EngineShared::EngineShared(std::shared_ptr<Clock> clock_, ChangeCallback on_change_,
                           music::Spawner spawn_music,
                           std::optional<video::VideoEngine> video_)
    : clock(clock_ ? std::move(clock_) : system_clock()),
      started(clock->now()),
      on_change(std::move(on_change_)),
      video(video_ ? std::move(*video_) : video::VideoEngine::create()) {
  if (spawn_music) *music.lock() = music::Music(std::move(spawn_music));
}

uint64_t engine_time_ms(Instant started, Instant t) {
  // The duration cast truncates: 2.7 ms after `started` gives 2 + 1 = 3.
  if (t < started) return 1;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - started).count();
  return static_cast<uint64_t>(ms) + 1;
}

uint64_t EngineShared::now_ms() const { return engine_time_ms(started, clock->now()); }

void EngineShared::wake_device_thread() {
  auto t = device_thread.lock();
  if (*t) (*t)->unpark();
}

void EngineShared::send_voice(VoicePacket packet) {
  auto tx = audio_tx.lock();
  if (*tx) (*tx)->send(std::move(packet));
}

void set_audio_error(EngineShared& shared, std::optional<std::string> error) {
  // Declared outside the lambda so that the replaced text is freed after the status lock is
  // dropped.
  std::optional<std::string> released;
  shared.announce([&](MediaSnapshot& s) {
    if (s.audio_error == error) {
      released = std::move(error);
      return false;
    }
    released = std::exchange(s.audio_error, std::move(error));
    return true;
  });
}

void set_mic_elsewhere(EngineShared& shared, std::optional<std::string> name) {
  std::optional<std::string> released;
  shared.announce([&](MediaSnapshot& s) {
    if (s.mic_elsewhere == name) return false;
    released = std::exchange(s.mic_elsewhere, std::move(name));
    return true;
  });
}

void publish_mic_level(EngineShared& shared, bool speaking, float level) {
  float rounded = std::round(level * 100.0f) / 100.0f;
  shared.announce([&](MediaSnapshot& s) {
    // Both sides are whole hundredths, so 0.118 after 0.123 (both 0.12) announces nothing unless
    // `speaking` flipped.
    if (std::fabs(s.mic_level - rounded) < 0.005f && s.speaking == speaking) return false;
    s.mic_level = rounded;
    s.speaking = speaking;
    return true;
  });
}

void encode_screen_audio(EngineShared& shared, std::span<const float> in, int32_t sample_rate,
                         uint16_t channels) {
  if (sample_rate != 48000 || channels == 0) {
    if (channels != 0 && !shared.screen_rate_logged.exchange(true))
      log::warn("zuna_media::audio", "áudio da tela a {} Hz descartado: só 48000 Hz é enviado",
                sample_rate);
    return;
  }
  // A copy of the sender, so its lock is not held while encoding.
  std::optional<Sender<SessionCmd>> tx = shared.session_cmds.copy();
  if (!tx) return;
  auto st = shared.screen_audio.lock();
  if (!st->encoder) {
    if (auto e = opus::ScreenAudioEncoder::create()) st->encoder.emplace(std::move(*e));
  }
  // Mono is doubled, channels past the second are ignored, and an incomplete last frame is
  // dropped.
  for (size_t i = 0; i + channels <= in.size(); i += channels) {
    st->pending.push_back(in[i]);
    st->pending.push_back(channels >= 2 ? in[i + 1] : in[i]);
  }
  constexpr size_t kFrame = opus::ScreenAudioEncoder::kFrameFrames * 2;
  size_t done = 0;
  while (st->pending.size() - done >= kFrame) {
    const uint64_t t = st->clock;
    // The clock moves on even when no packet results, so later packets keep their true time.
    st->clock += opus::ScreenAudioEncoder::kFrameFrames;
    if (st->encoder) {
      auto packet = st->encoder->encode_frame(std::span<const float>(st->pending.data() + done, kFrame));
      if (packet) tx->send(SessionCmd{SessionCmd::ScreenAudio{std::move(*packet), t}});
    }
    done += kFrame;
  }
  // Erased once after the loop; the remainder, shorter than a frame, waits for the next call.
  st->pending.erase(st->pending.begin(), st->pending.begin() + static_cast<ptrdiff_t>(done));
}

}  // namespace zuna::audio
