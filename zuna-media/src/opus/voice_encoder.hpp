// Opus encoding of the capture chain's 10 ms blocks into 20 ms voice frames, and the encoder of
// captured screen-share audio.
//
// The engine's loss reports are passed in per frame (`LossInputs`), so the encoder needs no
// engine state. The expected-loss arithmetic is f32 on purpose: its rounding decides the
// percentage, and peers' FEC behaviour was tuned against it.
//
// This libopus has no deep redundancy; the DRED duration request is only made when the headers
// offer it.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct OpusEncoder;

namespace zuna::opus {

struct VoicePacket {
  std::vector<uint8_t> data;  // one Opus packet, 1..1500 bytes
  uint64_t rtp_ts = 0;
  bool speaking = false;
  int8_t level_dbov = -127;
};

struct LossInputs {
  uint32_t encoder_loss_pct = 0;  // EngineShared::encoder_loss_pct
  uint32_t server_loss_pct = 0;   // EngineShared::server_loss_pct
  uint64_t loss_report_ms = 0;    // EngineShared::loss_report_ms, 0 = none
  uint64_t engine_now_ms = 1;     // ms since EngineShared::started, plus 1
};

// The percentage of loss the encoder should plan for, 0..30.
int32_t expected_loss_pct(const LossInputs& in);
// What OPUS_SET_PACKET_LOSS_PERC receives for a computed percentage.
int32_t encoder_loss_setting(int32_t p);
// Loudness of a frame in dBov, -127..0.
int8_t level_dbov(std::span<const float> frame);
// The first RTP timestamp, derived from the wall clock.
uint64_t rtp_clock_start(std::chrono::system_clock::time_point now);

class VoiceEncoder {
 public:
  static constexpr int kSampleRate = 48000;
  static constexpr int kBitrate = 64000;
  static constexpr int kComplexity = 9;
  static constexpr int kInitialLoss = 5;
  static constexpr size_t kFrame = 960;
  static constexpr size_t kMaxPacket = 1500;

  // Fails (with libopus's message) when the encoder cannot be made.
  static std::expected<VoiceEncoder, std::string> create(
      std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

  VoiceEncoder(VoiceEncoder&& o) noexcept;
  VoiceEncoder& operator=(VoiceEncoder&& o) noexcept;
  ~VoiceEncoder();

  // Adds one 10 ms block; every second block completes a frame and yields its packet (none on
  // the first of a pair, or when libopus reports an error).
  std::optional<VoicePacket> frame_step(std::span<const float> block, const LossInputs& loss,
                                        bool speaking);

  uint64_t rtp_clock() const { return rtp_clock_; }
  int32_t last_loss_setting() const { return last_loss_; }
  // The packet-loss percentage the encoder currently has (read back from libopus).
  int32_t encoder_packet_loss() const;

 private:
  VoiceEncoder() = default;
  ::OpusEncoder* enc_ = nullptr;
  std::vector<float> acc_;
  uint64_t rtp_clock_ = 0;
  int32_t last_loss_ = 0;
  std::vector<uint8_t> packet_buf_;
};

// Screen-share audio: 48 kHz stereo, 20 ms frames. Input at another rate, or with no channels,
// is ignored; mono is duplicated to both sides and channels past the second are left out.
class ScreenAudioEncoder {
 public:
  static constexpr int kBitrate = 96000;
  static constexpr int kComplexity = 8;
  static constexpr size_t kFrameFrames = 960;

  static std::expected<ScreenAudioEncoder, std::string> create();
  ScreenAudioEncoder(ScreenAudioEncoder&& o) noexcept;
  ScreenAudioEncoder& operator=(ScreenAudioEncoder&& o) noexcept;
  ~ScreenAudioEncoder();

  // Returns the packets completed by these samples, in order.
  std::vector<std::vector<uint8_t>> push(std::span<const float> interleaved, int32_t sample_rate,
                                         uint16_t channels);
  size_t pending_frames() const { return pending_.size() / 2; }
  // Encodes one 20 ms frame of interleaved stereo (1920 values); none when libopus fails or
  // has nothing worth sending (2 bytes or fewer).
  std::optional<std::vector<uint8_t>> encode_frame(std::span<const float> stereo);

 private:
  ScreenAudioEncoder() = default;
  ::OpusEncoder* enc_ = nullptr;
  std::vector<float> pending_;  // interleaved stereo
};

}  // namespace zuna::opus
