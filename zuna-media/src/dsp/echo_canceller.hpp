// Acoustic echo cancellation at 48 kHz mono in 10 ms frames, with a render (far-end) side fed
// by the output mix and a capture side run on the microphone blocks.
//
// Two processors are offered: speexdsp's MDF canceller with a 200 ms filter (the default: it
// removed more of a synthetic echo, about 30 dB against 26 dB, and adds no delay) and
// webrtc-audio-processing's AEC (delay-agnostic, extended filter; it delays the block by about
// 8 ms). speexdsp's residual-echo suppressor is not used: with its denoiser off (the chain has
// its own suppression) it applies no gain and only delays the signal by one frame.
// The canceller locks itself, so the output and capture threads can share one without further
// locking; neither side blocks the other for more than one frame.
// Processor errors are ignored: the block then keeps what the processor left in it.
#pragma once

#include <expected>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace zuna::dsp {

class EchoCanceller {
 public:
  enum class Backend { webrtc, speex };
  static constexpr int kSampleRate = 48000;
  static constexpr size_t kFrame = 480;

  static std::expected<std::shared_ptr<EchoCanceller>, std::string> create(Backend backend = Backend::speex);

  // Far-end reference: one 10 ms frame of what is played.
  void process_render(std::span<const float> frame);
  // Near end: one 10 ms microphone frame in, the echo-cancelled frame out (may alias).
  void process_capture(std::span<const float> in, std::span<float> out);

  Backend backend() const { return backend_; }

  struct Impl;
  explicit EchoCanceller(std::unique_ptr<Impl> impl, Backend b);
  ~EchoCanceller();

 private:
  std::mutex mu_;
  std::unique_ptr<Impl> impl_;
  Backend backend_;
};

}  // namespace zuna::dsp
