#include "zuna-media/src/dsp/noise_suppression.hpp"

#include "zuna-base/src/log.hpp"

#include <speex/speex_preprocess.h>

#include <array>
#include <chrono>
#include <cmath>

namespace zuna::dsp {
namespace {

constexpr std::string_view kTarget = "zuna_media::audio";

class SpeexDenoiser final : public RecurrentSuppressor {
 public:
  SpeexDenoiser() : st_(speex_preprocess_state_init(int(kNsFrame), 48000)) {
    int on = 1, off = 0;
    speex_preprocess_ctl(st_, SPEEX_PREPROCESS_SET_DENOISE, &on);
    speex_preprocess_ctl(st_, SPEEX_PREPROCESS_SET_AGC, &off);
    speex_preprocess_ctl(st_, SPEEX_PREPROCESS_SET_DEREVERB, &off);
  }
  ~SpeexDenoiser() override { speex_preprocess_state_destroy(st_); }
  void process(std::span<float> frame) override {
    for (size_t i = 0; i < kNsFrame; ++i) {
      float v = std::round(frame[i]);
      buf_[i] = std::isnan(v) ? 0 : v >= 32767.0f ? 32767 : v <= -32768.0f ? -32768 : int16_t(v);
    }
    speex_preprocess_run(st_, buf_.data());
    for (size_t i = 0; i < kNsFrame; ++i) frame[i] = float(buf_[i]);
  }

 private:
  SpeexPreprocessState* st_;
  std::array<spx_int16_t, kNsFrame> buf_{};
};

float elapsed_us(Instant from, Instant to) {
  if (to < from) return 0.0f;
  float s = std::chrono::duration<float>(to - from).count();
  return s * 1000000.0f;
}

}  // namespace

std::expected<std::unique_ptr<NeuralSuppressor>, std::string> load_neural_suppressor(const NeuralConfig&) {
  return std::unexpected("no inference runtime for the model in this build");
}

std::unique_ptr<RecurrentSuppressor> make_recurrent_suppressor() { return std::make_unique<SpeexDenoiser>(); }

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
    if (wanted != current_limit) {
      neural_->set_atten_lim(wanted);
      current_limit = wanted;
    }
    std::array<float, kNsFrame> out{};
    if (neural_->process(block.first(kNsFrame), out)) std::copy(out.begin(), out.end(), block.begin());
    float us = elapsed_us(t0, clock_->now());
    time_average = time_average * 0.99f + us * 0.01f;
    if (time_average > kSlowUs) {
      log::warn(kTarget, "DeepFilterNet3 lento demais ({:.0f} µs por quadro): usando RNNoise", time_average);
      fallen_back = true;
    }
    return;
  }
  if (noise_mode <= 1 && recurrent_) {
    for (size_t i = 0; i < kNsFrame; ++i) block[i] = block[i] * 32768.0f;
    recurrent_->process(block.first(kNsFrame));
    for (size_t i = 0; i < kNsFrame; ++i) block[i] = block[i] * 0.000030517578125f;
  }
}

}  // namespace zuna::dsp
