// Fake devices for tests and demonstrations: a WAV file plays the microphone and, optionally, a
// WAV file records the speaker. Every 10 ms, on an absolute schedule from the start time, one
// tick behaves like both device callbacks at 48000 Hz: 480 mono samples into the capture queue
// while the microphone is wanted, 480 stereo frames out of the playback queue while the speaker
// is wanted, and those frames (silence otherwise) appended to the recording.
#pragma once

#include "zuna-media/src/audio/engine_shared.hpp"

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zuna::audio {

struct FakeAudio {
  std::string input;
  std::optional<std::string> output;
  bool looping = true;
  bool operator==(const FakeAudio&) const = default;
};

// The fake devices the environment asks for: ZUNA_FAKE_AUDIO_IN when set and readable, with
// ZUNA_FAKE_AUDIO_OUT when set; looping always.
std::optional<FakeAudio> fake_audio_from_env();

// Converts a whole mono signal from `from_rate` to 48000 Hz.
using FileResampler = std::function<std::vector<float>(std::span<const float> mono, uint32_t from_rate)>;
// Sleeps until the instant on the engine's clock.
using SleepUntil = std::function<void(Instant deadline)>;

// One-shot conversion on libsoxr; passes equal rates through.
std::vector<float> resample_to_48k(std::span<const float> mono, uint32_t from_rate);

// Reads a RIFF WAVE file as mono samples at its own rate; the error text when it cannot.
struct MonoSignal {
  std::vector<float> samples;
  uint32_t rate = 48000;
};
std::expected<MonoSignal, std::string> read_wav_mono(const std::string& path);

class FileInput {
 public:
  FileInput(FakeAudio config, std::shared_ptr<EngineShared> shared, FileResampler resample);
  ~FileInput();
  FileInput(const FileInput&) = delete;
  FileInput& operator=(const FileInput&) = delete;

  void start();
  // One tick without the sleep.
  void tick();
  // When the next tick is due: start time + ticks done × 10 ms.
  Instant next_deadline() const;
  // Completes the recording.
  void finish();

  const std::vector<float>& samples() const { return samples_; }
  uint64_t ticks() const { return tick_; }

 private:
  FakeAudio config_;
  std::shared_ptr<EngineShared> shared_;
  FileResampler resample_;
  std::vector<float> samples_;
  uint64_t position_ = 0;
  void* writer_ = nullptr;  // SNDFILE*
  Instant start_;
  uint64_t tick_ = 0;
  std::vector<float> in_block_ = std::vector<float>(480);
  std::vector<float> out_block_ = std::vector<float>(960);
};

void run_file_input_thread(FakeAudio config, std::shared_ptr<EngineShared> shared,
                           FileResampler resample, SleepUntil sleep_until);

}  // namespace zuna::audio
