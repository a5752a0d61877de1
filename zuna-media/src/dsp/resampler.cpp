/*
 * Splits interleaved input into per-channel queues and feeds soxr one fixed-size chunk at a time,
 * appending the result to output. The presence of inner_ selects the mode: null passes samples
 * through, an Inner without a soxr handle consumes input silently, and one with a handle converts.
 */
#include "zuna-media/src/dsp/resampler.hpp"

#include <soxr.h>

#include <cmath>

namespace zuna::dsp {

struct Resampler::Inner {
  soxr_t soxr = nullptr;
  ~Inner() {
    if (soxr) soxr_delete(soxr);
  }
};

Resampler::Resampler(uint32_t in_rate, uint32_t out_rate, uint32_t channels)
    : channels_(channels < 1 ? 1 : channels), pending_(channels_) {
  if (in_rate == out_rate || in_rate == 0 || out_rate == 0) return;
  // 44100 Hz gives 441 frames; rates below 200 Hz fall to one frame, so the loop in push() still
  // advances.
  chunk_ = in_rate / 100;
  if (chunk_ < 2) chunk_ = 1;
  soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
  soxr_error_t err = nullptr;
  soxr_t s = soxr_create(in_rate, out_rate, channels_, &err, &io, &q, nullptr);
  if (err || !s) {
    // Without a converter the audio would be played at the wrong speed; silence is safer than
    // that, so the chunking still runs and produces nothing.
    if (s) soxr_delete(s);
    inner_ = std::make_unique<Inner>();
  } else {
    inner_ = std::make_unique<Inner>();
    inner_->soxr = s;
  }
  for (auto& p : pending_) p.reserve(chunk_ * 2);
  in_buf_.resize(chunk_ * channels_);
  // Room for one chunk's worth of output plus whatever the filter still holds back.
  size_t out_frames = static_cast<size_t>(std::ceil(double(chunk_) * out_rate / in_rate)) * 2 + 256;
  // From 44100 to 48000 Hz this is 480 * 2 + 256 = 1216 frames.
  out_buf_.resize(out_frames * channels_);
}

Resampler::~Resampler() = default;
Resampler::Resampler(Resampler&&) noexcept = default;
Resampler& Resampler::operator=(Resampler&&) noexcept = default;

void Resampler::push(std::span<const float> samples) {
  if (!inner_) {
    output.push_back(samples);
    return;
  }
  // Counting restarts at channel 0 on each push, so callers must pass whole frames.
  for (size_t i = 0; i < samples.size(); ++i) pending_[i % channels_].push_back(samples[i]);
  size_t taken = 0;
  while (pending_[0].size() - taken >= chunk_) {
    for (size_t f = 0; f < chunk_; ++f)
      for (uint32_t c = 0; c < channels_; ++c) {
        auto& p = pending_[c];
        in_buf_[f * channels_ + c] = taken + f < p.size() ? p[taken + f] : 0.0f;
      }
    taken += chunk_;
    ++calls_;
    if (!inner_->soxr) continue;
    size_t idone = 0, odone = 0;
    soxr_process(inner_->soxr, in_buf_.data(), chunk_, &idone, out_buf_.data(),
                 out_buf_.size() / channels_, &odone);
    output.push_back(std::span<const float>(out_buf_.data(), odone * channels_));
  }
  // Consumed frames are erased once, after the loop, to avoid shifting the queues for each chunk.
  if (taken)
    for (auto& p : pending_) p.erase(p.begin(), p.begin() + std::min(taken, p.size()));
}

}  // namespace zuna::dsp
