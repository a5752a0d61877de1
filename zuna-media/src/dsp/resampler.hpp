// Sample-rate conversion of interleaved f32 audio for the capture, output and file-input paths.
//
// Equal rates (or a rate of 0) pass samples straight through: no delay, bit-exact. Otherwise
// libsoxr converts fixed chunks of in_rate / 100 frames, so every call into it is the same size
// and its output arrives in steady 10 ms steps. Input short of a whole chunk waits in `pending`.
#pragma once

#include "zuna-media/src/dsp/sample_queue.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zuna::dsp {

class Resampler {
 public:
  Resampler(uint32_t in_rate, uint32_t out_rate, uint32_t channels);
  ~Resampler();
  Resampler(Resampler&&) noexcept;
  Resampler& operator=(Resampler&&) noexcept;

  // Converts as many whole chunks as the input allows; the result goes to `output`.
  void push(std::span<const float> samples);

  bool pass_through() const { return inner_ == nullptr; }
  // Input frames the converter takes per call (0 when passing through).
  size_t chunk_frames() const { return chunk_; }
  uint32_t channels() const { return channels_; }
  // Calls made into the converter so far.
  uint64_t converter_calls() const { return calls_; }

  // Converted samples, interleaved; the owner takes them from the front.
  SampleQueue output{4096};

 private:
  struct Inner;
  uint32_t channels_;
  size_t chunk_ = 0;
  uint64_t calls_ = 0;
  std::unique_ptr<Inner> inner_;
  std::vector<std::vector<float>> pending_;
  std::vector<float> in_buf_, out_buf_;
};

}  // namespace zuna::dsp
