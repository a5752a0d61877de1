// The capture thread `zuna-microfone` and the output thread `zuna-saida`, and what the output
// thread publishes.
//
// Each thread body is a loop of passes around a small state object, so tests drive single
// passes by hand (no sleeping, no thread) and the thread body only adds the sleep between them.
#pragma once

#include "zuna-media/src/audio/engine_shared.hpp"
#include "zuna-media/src/dsp/capture_chain.hpp"
#include "zuna-media/src/dsp/echo_canceller.hpp"
#include "zuna-media/src/dsp/resampler.hpp"

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zuna::audio {

// --- capture ---

class CaptureLoop {
 public:
  // Builds the chain: the encoder first (none when it cannot be made; logged), then the
  // suppressors, the gate and the taps (from the environment unless given).
  static std::optional<CaptureLoop> start(std::shared_ptr<EngineShared> shared,
                                          std::shared_ptr<dsp::EchoCanceller> echo,
                                          std::optional<dsp::TapSet> taps = dsp::TapSet::from_env());

  // One pass: drains the capture queue and processes every whole block; true when the input
  // was open.
  bool pass();
  // Finalises the tap files.
  void finish() { chain_.finish_taps(); }

  const dsp::CaptureChain& chain() const { return chain_; }
  const dsp::Resampler& resampler() const { return resampler_; }

 private:
  CaptureLoop(std::shared_ptr<EngineShared> shared, dsp::CaptureChain chain)
      : shared_(std::move(shared)), chain_(std::move(chain)) {}
  void run_block(bool output_open);

  std::shared_ptr<EngineShared> shared_;
  dsp::CaptureChain chain_;
  dsp::Resampler resampler_{48000, 48000, 1};
  std::optional<uint64_t> epoch_;
  std::vector<float> scratch_ = std::vector<float>(4096);
  std::array<float, 480> block_{};
};

// The body of `zuna-microfone`: returns when the engine shuts down (or at once without Opus).
void run_capture_thread(std::shared_ptr<EngineShared> shared,
                        std::shared_ptr<dsp::EchoCanceller> echo);

// --- output ---

// Device frames the playback queue is topped up to: two device callbacks or 20 ms.
uint64_t output_fill_target(uint32_t output_rate, uint64_t callback_frames);

// One 10 ms block of everything heard, from the engine's own fields.
void mix_block(EngineShared& shared, std::span<float, 480> left, std::span<float, 480> right,
               Instant now, RecvStats& stats);

// Rebuilds the per-peer levels of the status from the voice buffers and the unit's speakers.
void publish_peer_levels(EngineShared& shared);

class OutputLoop {
 public:
  OutputLoop(std::shared_ptr<EngineShared> shared, std::shared_ptr<dsp::EchoCanceller> echo)
      : shared_(std::move(shared)), echo_(std::move(echo)) {}

  // One pass; true when the output was open.
  bool pass();

  uint32_t blocks() const { return blocks_; }

 private:
  void mix_now();

  std::shared_ptr<EngineShared> shared_;
  std::shared_ptr<dsp::EchoCanceller> echo_;
  dsp::Resampler resampler_{48000, 48000, 2};
  std::optional<uint64_t> epoch_;
  std::optional<Instant> last_idle_mix_;
  RecvStats totals_{};
  uint32_t blocks_ = 0;
  std::array<float, 480> left_{}, right_{}, mono_{};
  std::vector<float> interleaved_ = std::vector<float>(960);
  std::vector<float> drained_ = std::vector<float>(4096);
};

// The body of `zuna-saida`: returns when the engine shuts down.
void run_output_thread(std::shared_ptr<EngineShared> shared,
                       std::shared_ptr<dsp::EchoCanceller> echo);

}  // namespace zuna::audio
