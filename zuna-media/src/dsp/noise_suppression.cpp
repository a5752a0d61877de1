/*
 * Picks one suppressor for each 480-sample frame and applies it in place. setup() runs the loader
 * once; suppress() then prefers the neural suppressor, times its frames, and turns to the
 * recurrent one once the running average is too slow, since nothing here clears fallen_back. A
 * block shorter than a frame passes unchanged, and samples past the first 480 are left alone.
 */
#include "zuna-media/src/dsp/noise_suppression.hpp"

#include "zuna-base/src/log.hpp"

#include "zuna-media/rnnoise/glue.h"

#include <array>
#include <chrono>

namespace zuna::dsp {
namespace {

constexpr std::string_view kTarget = "zuna_media::audio";

class Rnnoise final : public RecurrentSuppressor {
 public:
  explicit Rnnoise(zuna_rnnoise* st) : st_(st) {}
  ~Rnnoise() override { zuna_rnnoise_delete(st_); }
  Rnnoise(const Rnnoise&) = delete;
  Rnnoise& operator=(const Rnnoise&) = delete;

  // A trap (a fault of the module, never expected) leaves this frame and every later one as
  // they came.
  void process(std::span<float> frame) override {
    if (frame.size() < kNsFrame) return;
    // A failure would repeat on each frame, so reported_ keeps it to one warning per instance.
    if (int code = zuna_rnnoise_process(st_, frame.data()); code != 0 && !reported_) {
      reported_ = true;
      log::warn(kTarget, "RNNoise parou (código {}): sem supressão de ruído leve", code);
    }
  }

 private:
  zuna_rnnoise* st_;
  bool reported_ = false;
};

float elapsed_us(Instant from, Instant to) {
  // A clock that steps back counts as 0, so it cannot drag the average below zero.
  if (to < from) return 0.0f;
  float s = std::chrono::duration<float>(to - from).count();
  return s * 1000000.0f;
}

}  // namespace

std::expected<std::unique_ptr<NeuralSuppressor>, std::string> load_neural_suppressor(const NeuralConfig&) {
  return std::unexpected(std::string(kNeuralMissing));
}

static_assert(ZUNA_RNNOISE_FRAME == kNsFrame);

std::unique_ptr<RecurrentSuppressor> make_recurrent_suppressor() {
  zuna_rnnoise* st = zuna_rnnoise_new();
  if (!st) {
    log::warn(kTarget, "RNNoise não iniciou: sem supressão de ruído leve");
    return nullptr;
  }
  return std::make_unique<Rnnoise>(st);
}

NoiseSuppression NoiseSuppression::setup(std::shared_ptr<const Clock> clock, const NeuralLoader& load,
                                         std::unique_ptr<RecurrentSuppressor> recurrent) {
  Instant start = clock->now();
  std::unique_ptr<NeuralSuppressor> neural;
  auto loaded = load(NeuralConfig{});
  if (!loaded) {
    log::warn(kTarget, "DeepFilterNet3 não carregou: {}", loaded.error());
  } else {
    neural = std::move(*loaded);
    Instant now = clock->now();
    long long ms = now < start ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
    log::info(kTarget, "DeepFilterNet3 pronto em {} ms", ms);
  }
  return NoiseSuppression(std::move(clock), std::move(neural), std::move(recurrent));
}

void NoiseSuppression::suppress(std::span<float> block, uint32_t noise_mode, bool noise_max) {
  if (block.size() < kNsFrame) return;
  if (noise_mode == 0 && neural_ && !fallen_back) {
    Instant t0 = clock_->now();
    float wanted = noise_max ? 100.0f : 40.0f;
    // current_limit starts at the 40 dB of NeuralConfig, so the setter is called only on a real
    // change.
    if (wanted != current_limit) {
      neural_->set_atten_lim(wanted);
      current_limit = wanted;
    }
    std::array<float, kNsFrame> out{};
    // On an error the block keeps its input, and the time spent still counts.
    if (neural_->process(block.first(kNsFrame), out)) std::copy(out.begin(), out.end(), block.begin());
    float us = elapsed_us(t0, clock_->now());
    // Starting from 0, a steady 12000 µs passes kSlowUs after 69 frames, while one stray frame of
    // 100000 µs adds only 1000.
    time_average = time_average * 0.99f + us * 0.01f;
    if (time_average > kSlowUs) {
      log::warn(kTarget, "DeepFilterNet3 lento demais ({:.0f} µs por quadro): usando RNNoise", time_average);
      fallen_back = true;
    }
    return;
  }
  if (noise_mode <= 1 && recurrent_) {
    // Both factors are powers of two, so a frame the suppressor leaves alone comes back bit for
    // bit.
    for (size_t i = 0; i < kNsFrame; ++i) block[i] = block[i] * 32768.0f;
    recurrent_->process(block.first(kNsFrame));
    for (size_t i = 0; i < kNsFrame; ++i) block[i] = block[i] * 0.000030517578125f;
  }
}

}  // namespace zuna::dsp
