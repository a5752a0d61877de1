/*
 * Encodes microphone blocks into voice packets and shared-screen sound into stereo packets, each
 * through its own libopus encoder. Both classes gather samples until 20 ms are ready, encode them
 * and drop them from the buffer. For voice, the reported losses are first merged into one
 * percentage, which steers how much FEC libopus spends. Each object solely owns its encoder
 * handle, so moves empty the source.
 */
#include "zuna-media/src/opus/voice_encoder.hpp"

#include <opus/opus.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zuna::opus {

int32_t expected_loss_pct(const LossInputs& in) {
  float l1 = static_cast<float>(std::min<uint32_t>(in.encoder_loss_pct, 100)) / 100.0f;
  float l2 = 0.0f;
  if (in.loss_report_ms != 0) {
    // The signed difference lets a report stamped later than the engine's time count as fresh,
    // with age 0, instead of hugely old.
    int64_t age = static_cast<int64_t>(in.engine_now_ms - in.loss_report_ms);
    if (age < 0) age = 0;
    // A report of 25 seconds or older is ignored, leaving only the encoder's own figure.
    if (age <= 24999) l2 = static_cast<float>(std::min<uint32_t>(in.server_loss_pct, 100)) / 100.0f;
  }
  float a = 1.0f - l1;
  float b = 1.0f - l2;
  // Treats the two losses as independent: a packet arrives only if it survives both. Losses of 50
  // and 50 percent give 1 - 0.5 * 0.5 = 75, which the clamp below cuts to 30.
  float c = 1.0f - b * a;
  float p = std::ceil(c * 100.0f);
  if (std::isnan(p)) return 0;
  return static_cast<int32_t>(std::clamp(p, 0.0f, 30.0f));
}

int32_t encoder_loss_setting(int32_t p) {
  // The floor matters because libopus leaves in-band FEC out when told to expect zero loss.
  if (p < 6) return 5;
  if (p >= 30) return 30;
  return p;
}

int8_t level_dbov(std::span<const float> frame) {
  double sum = 0.0;
  for (float x : frame) sum += double(x) * double(x);
  double mean = frame.empty() ? 0.0 : sum / double(frame.size());
  // The small offset keeps the logarithm finite for digital silence, which comes out as -120. A
  // constant 0.5 has mean square 0.25 and gives -6.
  float db = static_cast<float>(10.0 * std::log10(mean + 1e-12));
  db = std::clamp(db, -127.0f, 0.0f);
  if (std::isnan(db)) db = -127.0f;
  return static_cast<int8_t>(std::round(db));
}

uint64_t rtp_clock_start(std::chrono::system_clock::time_point now) {
  auto since = now.time_since_epoch();
  if (since.count() < 0) return 0x538453D7u;
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() % 1'000'000'000;
  // The nanoseconds within the second stay below 2^30, so the product fits 64 bits. The multiplier
  // is odd, so different nanosecond values give different 32-bit starts.
  return (static_cast<uint64_t>(ns) * 0x9E3779B1ull) % (1ull << 32);
}

std::expected<VoiceEncoder, std::string> VoiceEncoder::create(std::chrono::system_clock::time_point now) {
  int err = 0;
  ::OpusEncoder* enc = opus_encoder_create(kSampleRate, 1, OPUS_APPLICATION_VOIP, &err);
  if (err != OPUS_OK || !enc) {
    if (enc) opus_encoder_destroy(enc);
    return std::unexpected(std::string(opus_strerror(err)));
  }
  opus_encoder_ctl(enc, OPUS_SET_BITRATE(kBitrate));
  opus_encoder_ctl(enc, OPUS_SET_INBAND_FEC(1));
  opus_encoder_ctl(enc, OPUS_SET_PACKET_LOSS_PERC(kInitialLoss));
  opus_encoder_ctl(enc, OPUS_SET_DTX(0));
  opus_encoder_ctl(enc, OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE));
  opus_encoder_ctl(enc, OPUS_SET_COMPLEXITY(kComplexity));
#ifdef OPUS_SET_DRED_DURATION
  opus_encoder_ctl(enc, OPUS_SET_DRED_DURATION(20));
#endif
  VoiceEncoder v;
  v.enc_ = enc;
  v.acc_.reserve(1920);
  v.rtp_clock_ = rtp_clock_start(now);
  v.packet_buf_.resize(kMaxPacket);
  return v;
}

VoiceEncoder::VoiceEncoder(VoiceEncoder&& o) noexcept
    : enc_(std::exchange(o.enc_, nullptr)), acc_(std::move(o.acc_)), rtp_clock_(o.rtp_clock_),
      last_loss_(o.last_loss_), packet_buf_(std::move(o.packet_buf_)) {}

VoiceEncoder& VoiceEncoder::operator=(VoiceEncoder&& o) noexcept {
  if (this != &o) {
    if (enc_) opus_encoder_destroy(enc_);
    enc_ = std::exchange(o.enc_, nullptr);
    acc_ = std::move(o.acc_);
    rtp_clock_ = o.rtp_clock_;
    last_loss_ = o.last_loss_;
    packet_buf_ = std::move(o.packet_buf_);
  }
  return *this;
}

VoiceEncoder::~VoiceEncoder() {
  if (enc_) opus_encoder_destroy(enc_);
}

int32_t VoiceEncoder::encoder_packet_loss() const {
  opus_int32 v = -1;
  opus_encoder_ctl(enc_, OPUS_GET_PACKET_LOSS_PERC(&v));
  return v;
}

std::optional<VoicePacket> VoiceEncoder::frame_step(std::span<const float> block,
                                                    const LossInputs& loss, bool speaking) {
  size_t e = acc_.size();
  acc_.insert(acc_.end(), block.begin(), block.end());
  // Expects blocks of 480 samples: the first of a pair finds the buffer empty and waits, the
  // second completes the 960 copied below.
  if (e < 480) return std::nullopt;
  float frame[kFrame];
  std::copy_n(acc_.begin(), kFrame, frame);
  acc_.erase(acc_.begin(), acc_.begin() + kFrame);

  uint64_t ts = rtp_clock_;
  // Advances before encoding, so a frame that libopus fails on still leaves its 20 ms gap in the
  // timestamps.
  rtp_clock_ += kFrame;

  int32_t p = expected_loss_pct(loss);
  // Compares the computed percentage, not the value libopus got. The initial 0 maps to 5, which
  // create has already set, so nothing needs sending until the percentage changes.
  if (p != last_loss_) {
    last_loss_ = p;
    opus_encoder_ctl(enc_, OPUS_SET_PACKET_LOSS_PERC(encoder_loss_setting(p)));
  }

  opus_int32 n = opus_encode_float(enc_, frame, int(kFrame), packet_buf_.data(), int(kMaxPacket));
  if (n <= 0) return std::nullopt;
  VoicePacket pkt;
  pkt.data.assign(packet_buf_.begin(), packet_buf_.begin() + n);
  pkt.rtp_ts = ts;
  pkt.speaking = speaking;
  pkt.level_dbov = level_dbov(std::span<const float>(frame, kFrame));
  return pkt;
}

std::expected<ScreenAudioEncoder, std::string> ScreenAudioEncoder::create() {
  int err = 0;
  ::OpusEncoder* enc = opus_encoder_create(48000, 2, OPUS_APPLICATION_AUDIO, &err);
  if (err != OPUS_OK || !enc) {
    if (enc) opus_encoder_destroy(enc);
    return std::unexpected(std::string(opus_strerror(err)));
  }
  opus_encoder_ctl(enc, OPUS_SET_BITRATE(kBitrate));
  opus_encoder_ctl(enc, OPUS_SET_SIGNAL(OPUS_SIGNAL_MUSIC));
  opus_encoder_ctl(enc, OPUS_SET_COMPLEXITY(kComplexity));
  opus_encoder_ctl(enc, OPUS_SET_INBAND_FEC(1));
  opus_encoder_ctl(enc, OPUS_SET_DTX(0));
  ScreenAudioEncoder s;
  s.enc_ = enc;
  s.pending_.reserve(kFrameFrames * 4);
  return s;
}

ScreenAudioEncoder::ScreenAudioEncoder(ScreenAudioEncoder&& o) noexcept
    : enc_(std::exchange(o.enc_, nullptr)), pending_(std::move(o.pending_)) {}

ScreenAudioEncoder& ScreenAudioEncoder::operator=(ScreenAudioEncoder&& o) noexcept {
  if (this != &o) {
    if (enc_) opus_encoder_destroy(enc_);
    enc_ = std::exchange(o.enc_, nullptr);
    pending_ = std::move(o.pending_);
  }
  return *this;
}

ScreenAudioEncoder::~ScreenAudioEncoder() {
  if (enc_) opus_encoder_destroy(enc_);
}

std::vector<std::vector<uint8_t>> ScreenAudioEncoder::push(std::span<const float> in,
                                                           int32_t rate, uint16_t channels) {
  std::vector<std::vector<uint8_t>> out;
  if (rate != 48000 || channels == 0) return out;
  // Takes whole interleaved frames only; leftover values at the end are dropped, not kept for the
  // next call.
  for (size_t i = 0; i + channels <= in.size(); i += channels) {
    float l = in[i];
    float r = channels >= 2 ? in[i + 1] : l;
    pending_.push_back(l);
    pending_.push_back(r);
  }
  size_t frames = pending_.size() / 2;
  size_t done = 0;
  while (frames - done >= kFrameFrames) {
    auto packet = encode_frame(std::span<const float>(pending_.data() + done * 2, kFrameFrames * 2));
    // Counts the frame as consumed even when it yields no packet, so it is skipped, not retried.
    done += kFrameFrames;
    if (packet) out.push_back(std::move(*packet));
  }
  // Erased once after the loop, because the spans above point into this buffer. With 2500 frames
  // pending, two packets take 1920 and 580 remain.
  pending_.erase(pending_.begin(), pending_.begin() + done * 2);
  return out;
}

std::optional<std::vector<uint8_t>> ScreenAudioEncoder::encode_frame(std::span<const float> stereo) {
  if (stereo.size() != kFrameFrames * 2) return std::nullopt;
  uint8_t buf[1500];
  opus_int32 n = opus_encode_float(enc_, stereo.data(), int(kFrameFrames), buf, sizeof buf);
  if (n <= 2) return std::nullopt;
  return std::vector<uint8_t>(buf, buf + n);
}

}  // namespace zuna::opus
