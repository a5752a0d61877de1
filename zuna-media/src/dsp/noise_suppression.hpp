// Noise suppression of the capture chain: the neural suppressor when it loaded and keeps up, the
// light recurrent-network suppressor otherwise, or none.
//
// This build has no inference runtime for the neural model, so loading always fails and mode 0
// runs the light path; the choice, fallback and attenuation-limit logic stay complete and run
// against any `NeuralSuppressor`. The light suppressor is RNNoise, translated from its
// WebAssembly build into C (zuna-media/rnnoise), on 480-sample frames at 48 kHz; it takes floats,
// so values beyond the 16-bit range reach it as they are.
#pragma once

#include "zuna-base/src/clock.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace zuna::dsp {

inline constexpr size_t kNsFrame = 480;

// Configuration the neural model is created with.
struct NeuralConfig {
  int channels = 1;
  float post_filter_beta = 0.02f;
  float atten_lim_db = 40.0f;
  float min_db_thresh = -10.0f;
  float max_db_erb_thresh = 30.0f;
  float max_db_df_thresh = 20.0f;
  const char* reduce_mask = "mean";
};

class NeuralSuppressor {
 public:
  virtual ~NeuralSuppressor() = default;
  virtual void set_atten_lim(float db) = 0;
  // One frame of 480 samples in, 480 out (zero-filled by the caller).
  virtual std::expected<void, std::string> process(std::span<const float> in, std::span<float> out) = 0;
};

class RecurrentSuppressor {
 public:
  virtual ~RecurrentSuppressor() = default;
  // One frame of 480 values in 16-bit range, processed in place.
  virtual void process(std::span<float> frame) = 0;
};

using NeuralLoader = std::function<std::expected<std::unique_ptr<NeuralSuppressor>, std::string>(const NeuralConfig&)>;

// The neural model as this build has it: never available.
inline constexpr std::string_view kNeuralMissing = "modelo não incluído nesta compilação";
std::expected<std::unique_ptr<NeuralSuppressor>, std::string> load_neural_suppressor(const NeuralConfig& config);
// RNNoise with a state of its own (about 16 MB of module memory, allocated here and never
// again); null, after a warning, when that memory cannot be had.
std::unique_ptr<RecurrentSuppressor> make_recurrent_suppressor();

class NoiseSuppression {
 public:
  static constexpr float kSlowUs = 6000.0f;

  // Loads the neural suppressor and creates the recurrent one, logging the outcome.
  static NoiseSuppression setup(std::shared_ptr<const Clock> clock, const NeuralLoader& load = load_neural_suppressor,
                                std::unique_ptr<RecurrentSuppressor> recurrent = make_recurrent_suppressor());

  // noise_mode: EngineShared::noise_mode (0 neural, 1 light, 2 and above off);
  // noise_max: EngineShared::noise_max.
  void suppress(std::span<float> block, uint32_t noise_mode, bool noise_max);

  bool has_neural() const { return neural_ != nullptr; }
  bool fallen_back = false;
  float current_limit = 40.0f;
  float time_average = 0.0f;

 private:
  NoiseSuppression(std::shared_ptr<const Clock> clock, std::unique_ptr<NeuralSuppressor> n,
                   std::unique_ptr<RecurrentSuppressor> r)
      : clock_(std::move(clock)), neural_(std::move(n)), recurrent_(std::move(r)) {}
  std::shared_ptr<const Clock> clock_;
  std::unique_ptr<NeuralSuppressor> neural_;
  std::unique_ptr<RecurrentSuppressor> recurrent_;
};

}  // namespace zuna::dsp
