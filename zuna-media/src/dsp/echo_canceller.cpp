#include "zuna-media/src/dsp/echo_canceller.hpp"

#include <speex/speex_echo.h>
#include <webrtc/modules/audio_processing/include/audio_processing.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace zuna::dsp {
namespace {

int16_t to_i16(float x) {
  float v = std::round(x * 32768.0f);
  if (!(v > -32768.0f)) return v != v ? 0 : -32768;  // NaN gives 0
  if (v > 32767.0f) return 32767;
  return static_cast<int16_t>(v);
}

}  // namespace

struct EchoCanceller::Impl {
  virtual ~Impl() = default;
  virtual void render(std::span<const float> f) = 0;
  virtual void capture(std::span<const float> in, std::span<float> out) = 0;
};

namespace {

class WebRtcAec final : public EchoCanceller::Impl {
 public:
  explicit WebRtcAec(webrtc::AudioProcessing* apm) : apm_(apm) {}
  ~WebRtcAec() override { delete apm_; }
  void render(std::span<const float> f) override {
    std::copy_n(f.begin(), kFrame, buf_.begin());
    const float* src[1] = {buf_.data()};
    float* dst[1] = {buf_.data()};
    apm_->ProcessReverseStream(src, cfg_, cfg_, dst);
  }
  void capture(std::span<const float> in, std::span<float> out) override {
    std::copy_n(in.begin(), kFrame, cap_.begin());
    std::copy_n(in.begin(), kFrame, out.begin());
    const float* src[1] = {cap_.data()};
    float* dst[1] = {out.data()};
    apm_->set_stream_delay_ms(0);  // the delay is estimated inside
    apm_->ProcessStream(src, cfg_, cfg_, dst);
  }

 private:
  static constexpr size_t kFrame = EchoCanceller::kFrame;
  webrtc::AudioProcessing* apm_;
  webrtc::StreamConfig cfg_{EchoCanceller::kSampleRate, 1, false};
  std::array<float, kFrame> buf_{}, cap_{};
};

class SpeexAec final : public EchoCanceller::Impl {
 public:
  SpeexAec() {
    echo_ = speex_echo_state_init(int(kFrame), int(kFrame) * 20);  // 200 ms tail
    int rate = EchoCanceller::kSampleRate;
    speex_echo_ctl(echo_, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
  }
  ~SpeexAec() override { speex_echo_state_destroy(echo_); }
  void render(std::span<const float> f) override {
    if (queued_ == kQueue) {  // the capture side stalled: keep the newest 200 ms
      head_ = (head_ + 1) % kQueue;
      --queued_;
    }
    auto& slot = far_[(head_ + queued_) % kQueue];
    for (size_t i = 0; i < kFrame; ++i) slot[i] = to_i16(f[i]);
    ++queued_;
  }
  void capture(std::span<const float> in, std::span<float> out) override {
    trim_lead();
    for (size_t i = 0; i < kFrame; ++i) rec_[i] = to_i16(in[i]);
    const int16_t* far = silence_.data();
    if (queued_) {
      far = far_[head_].data();
      head_ = (head_ + 1) % kQueue;
      --queued_;
    }
    speex_echo_cancellation(echo_, rec_.data(), far, res_.data());
    for (size_t i = 0; i < kFrame; ++i) out[i] = float(res_[i]) / 32768.0f;
  }

 private:
  // The far end is queued from the moment the speaker plays; frames the capture side never took
  // (the microphone opened later, cancellation was off for a while) would stay in front for
  // good, and the echo would reach the microphone before the reference it is paired with, where
  // no filter reaches. A lead that lasts a whole second is no burst: all of it but one frame
  // goes.
  void trim_lead() {
    min_queued_ = std::min(min_queued_, queued_);
    if (++captures_ < kLeadWindow) return;
    if (min_queued_ > 1) {
      const size_t drop = min_queued_ - 1;
      head_ = (head_ + drop) % kQueue;
      queued_ -= drop;
    }
    captures_ = 0;
    min_queued_ = kQueue;
  }

  static constexpr size_t kFrame = EchoCanceller::kFrame;
  SpeexEchoState* echo_;
  // Far-end frames wait here for their capture frame: the two sides run on different threads
  // and in bursts, which speex's own two-frame playback buffer does not absorb.
  static constexpr size_t kQueue = 20;
  static constexpr size_t kLeadWindow = 100;  // capture frames, 1 s
  std::array<std::array<int16_t, kFrame>, kQueue> far_{};
  size_t head_ = 0, queued_ = 0;
  size_t captures_ = 0, min_queued_ = kQueue;
  std::array<int16_t, kFrame> silence_{}, rec_{}, res_{};
};

}  // namespace

EchoCanceller::EchoCanceller(std::unique_ptr<Impl> impl, Backend b) : impl_(std::move(impl)), backend_(b) {}
EchoCanceller::~EchoCanceller() = default;

std::expected<std::shared_ptr<EchoCanceller>, std::string> EchoCanceller::create(Backend backend) {
  if (backend == Backend::speex) return std::make_shared<EchoCanceller>(std::make_unique<SpeexAec>(), backend);
  webrtc::Config config;
  config.Set<webrtc::ExtendedFilter>(new webrtc::ExtendedFilter(true));
  config.Set<webrtc::DelayAgnostic>(new webrtc::DelayAgnostic(true));
  webrtc::AudioProcessing* apm = webrtc::AudioProcessing::Create(config);
  if (!apm) return std::unexpected("echo canceller could not be created");
  // Echo cancellation only: the chain has its own high-pass, suppression and gate.
  apm->high_pass_filter()->Enable(false);
  apm->noise_suppression()->Enable(false);
  apm->gain_control()->Enable(false);
  apm->level_estimator()->Enable(false);
  apm->voice_detection()->Enable(false);
  apm->echo_cancellation()->enable_drift_compensation(false);
  apm->echo_cancellation()->set_suppression_level(webrtc::EchoCancellation::kHighSuppression);
  if (apm->echo_cancellation()->Enable(true) != webrtc::AudioProcessing::kNoError) {
    delete apm;
    return std::unexpected("echo cancellation could not be enabled");
  }
  return std::make_shared<EchoCanceller>(std::make_unique<WebRtcAec>(apm), backend);
}

void EchoCanceller::process_render(std::span<const float> frame) {
  if (frame.size() < kFrame) return;
  std::lock_guard l(mu_);
  impl_->render(frame);
}

void EchoCanceller::process_capture(std::span<const float> in, std::span<float> out) {
  if (in.size() < kFrame || out.size() < kFrame) return;
  std::lock_guard l(mu_);
  impl_->capture(in, out);
}

}  // namespace zuna::dsp
