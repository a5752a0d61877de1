/*
 * Drives the Opus wrappers with synthetic audio and checks them against fixed numbers, using
 * libopus itself where real packets are needed. On the voice sending side 10 ms blocks go in and a
 * 20 ms packet comes out of every second call, with loss setting, loudness and RTP clock checked
 * along the way. On the receiving side decoded samples pile up in one buffer, so the expected
 * sizes are running totals and the order of calls within a test matters. Recovery from deep
 * redundancy runs on a fake backend that reports a chosen amount of it.
 */
#include "zuna-media/src/opus/peer_decoder.hpp"
#include "zuna-media/src/opus/voice_encoder.hpp"

#include <gtest/gtest.h>
#include <opus/opus.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace zuna::opus;

namespace {

// Each pass overwrites the same buffer, so the result is the last packet alone; the earlier frames
// just give the encoder history. The sine's phase runs on across frames, so there is no jump at
// their borders.
std::vector<uint8_t> encode_tone(int frame_size, int n_frames = 1) {
  int err = 0;
  OpusEncoder* e = opus_encoder_create(48000, 1, OPUS_APPLICATION_VOIP, &err);
  std::vector<float> pcm(static_cast<size_t>(frame_size), 0.0f);
  std::vector<uint8_t> out(1500);
  int n = 0;
  for (int f = 0; f < n_frames; ++f) {
    for (int i = 0; i < frame_size; ++i) pcm[size_t(i)] = 0.3f * float(std::sin(0.05 * (f * frame_size + i)));
    n = opus_encode_float(e, pcm.data(), frame_size, out.data(), 1500);
  }
  opus_encoder_destroy(e);
  out.resize(size_t(n));
  return out;
}

}  // namespace

TEST(VoiceEncoding, ExpectedLossFollowsTheF32Formula) {
  struct Case {
    uint32_t enc, server;
    uint64_t report_age_ms;  // 0: no report
    int32_t p, setting;
  };
  // Losses of 10 and 20 percent combine to 29, and the same pair with a report 25000 ms old falls
  // back to 11, the encoder's figure alone. The setting then has a floor of 5, and the expected
  // loss a ceiling of 30.
  for (Case c : {Case{0, 0, 0, 0, 5}, Case{3, 0, 0, 3, 5}, Case{5, 0, 0, 6, 6}, Case{7, 0, 0, 7, 7},
                 Case{10, 0, 0, 11, 11}, Case{28, 0, 0, 28, 28}, Case{10, 20, 3000, 29, 29},
                 Case{10, 20, 24999, 29, 29}, Case{10, 20, 25000, 11, 11}, Case{100, 0, 0, 30, 30},
                 Case{250, 90, 1, 30, 30}}) {
    LossInputs in;
    in.encoder_loss_pct = c.enc;
    in.server_loss_pct = c.server;
    in.engine_now_ms = 100000;
    in.loss_report_ms = c.report_age_ms ? in.engine_now_ms - c.report_age_ms : 0;
    EXPECT_EQ(expected_loss_pct(in), c.p) << c.enc << "/" << c.server << " " << c.report_age_ms;
    EXPECT_EQ(encoder_loss_setting(c.p), c.setting);
  }
  // The report time (5000) comes before the current time (4000) in the braces, so the age would be
  // negative.
  LossInputs future{10, 20, 5000, 4000};  // a report stamped after now counts as fresh
  EXPECT_EQ(expected_loss_pct(future), 29);
}

TEST(VoiceEncoding, FramesOfTwoBlocksWithRtpTimeGrowingBy960) {
  auto enc = VoiceEncoder::create();
  ASSERT_TRUE(enc);
  EXPECT_EQ(enc->encoder_packet_loss(), 5);
  std::vector<float> block(480, 0.0f);
  uint64_t start = enc->rtp_clock();
  std::vector<VoicePacket> sent;
  for (int i = 0; i < 10; ++i) {
    // Blocks 2 and 3 form the second packet, so a flag raised on the closing block alone must
    // still mark that whole packet as speaking.
    auto p = enc->frame_step(block, {}, i == 3);
    EXPECT_EQ(p.has_value(), i % 2 == 1) << i;
    if (p) sent.push_back(std::move(*p));
  }
  ASSERT_EQ(sent.size(), 5u);
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].rtp_ts, start + 960 * i);
    EXPECT_GE(sent[i].data.size(), 1u);
    EXPECT_LE(sent[i].data.size(), 1500u);
    EXPECT_EQ(sent[i].level_dbov, -120);  // digital silence
  }
  EXPECT_TRUE(sent[1].speaking);
  EXPECT_EQ(enc->last_loss_setting(), 0);
  EXPECT_EQ(enc->encoder_packet_loss(), 5);
}

TEST(VoiceEncoding, LossChangesReachTheEncoderClamped) {
  auto enc = VoiceEncoder::create();
  ASSERT_TRUE(enc);
  std::vector<float> block(480, 0.0f);
  auto frame = [&](uint32_t loss) {
    // A report time of 0 means no server report. Two blocks follow because the encoder works on
    // full 960-sample frames.
    LossInputs in{loss, 0, 0, 1};
    enc->frame_step(block, in, false);
    enc->frame_step(block, in, false);
  };
  frame(3);
  // The two getters differ below the floor: the first keeps the computed 3, the second shows the 5
  // that libopus was given.
  EXPECT_EQ(enc->last_loss_setting(), 3);
  EXPECT_EQ(enc->encoder_packet_loss(), 5);
  frame(10);
  EXPECT_EQ(enc->last_loss_setting(), 11);
  EXPECT_EQ(enc->encoder_packet_loss(), 11);
  frame(60);
  EXPECT_EQ(enc->last_loss_setting(), 30);
  EXPECT_EQ(enc->encoder_packet_loss(), 30);
}

TEST(VoiceEncoding, LoudnessOfSilenceAndFullScale) {
  std::vector<float> frame(960, 0.0f);
  EXPECT_EQ(level_dbov(frame), -120);
  // A full-scale square wave has an RMS of 1, hence 0 dB. A constant 0.1 gives 20*log10(0.1) =
  // -20, and 1e-9 would give -180 but stops at the floor of -120.
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = (i / 48) % 2 ? 1.0f : -1.0f;
  EXPECT_EQ(level_dbov(frame), 0);
  std::fill(frame.begin(), frame.end(), 0.1f);
  EXPECT_EQ(level_dbov(frame), -20);
  std::fill(frame.begin(), frame.end(), 1e-9f);
  EXPECT_EQ(level_dbov(frame), -120);
}

TEST(VoiceEncoding, RtpClockStartsFromTheSubSecondNanoseconds) {
  using namespace std::chrono;
  system_clock::time_point t{duration_cast<system_clock::duration>(seconds(1700000000) + nanoseconds(123456789))};
  EXPECT_EQ(rtp_clock_start(t), (123456789ull * 0x9E3779B1ull) % (1ull << 32));
  // This time has no sub-second part, so the product above would be 0; times before the epoch get
  // a fixed start instead.
  EXPECT_EQ(rtp_clock_start(system_clock::time_point{} - seconds(5)), 0x538453D7u);
  auto enc = VoiceEncoder::create(t);
  ASSERT_TRUE(enc);
  EXPECT_EQ(enc->rtp_clock(), rtp_clock_start(t));
}

TEST(ScreenAudio, EncodesStereoTwentyMillisecondFramesAndIgnoresOtherRates) {
  auto enc = ScreenAudioEncoder::create();
  ASSERT_TRUE(enc);
  std::vector<float> stereo(1500 * 2, 0.1f);
  EXPECT_TRUE(enc->push(stereo, 44100, 2).empty());
  EXPECT_TRUE(enc->push(stereo, 48000, 0).empty());
  EXPECT_EQ(enc->pending_frames(), 0u);
  // 1500 frames hold one packet of 960 and leave 540 waiting.
  auto out = enc->push(stereo, 48000, 2);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(enc->pending_frames(), 540u);
  EXPECT_EQ(opus_packet_get_nb_channels(out[0].data()), 2);
  // Multiplies out the total duration, so the check holds however the packet divides its 20 ms
  // internally.
  EXPECT_EQ(opus_packet_get_samples_per_frame(out[0].data(), 48000) * opus_packet_get_nb_frames(out[0].data(), int(out[0].size())), 960);
  std::vector<float> mono(420, 0.1f);
  EXPECT_EQ(enc->push(mono, 48000, 1).size(), 1u);  // 540 + 420 frames
  EXPECT_EQ(enc->pending_frames(), 0u);
}

TEST(PeerDecoder, DecodesRealPacketsAndTurnsCorruptOnesIntoOneFrameOfSilence) {
  auto dec = PeerDecoder::create();
  ASSERT_TRUE(dec);
  const std::vector<uint8_t> corrupt{0xFF, 0xFF};
  // With no good packet seen yet, the silence has the default length of 960 samples.
  dec->decode(corrupt, false);
  ASSERT_EQ(dec->decoded.size(), 960u);
  for (size_t i = 0; i < 960; ++i) ASSERT_EQ(dec->decoded[i], 0.0f);
  dec->decoded.clear();

  auto p40 = encode_tone(1920, 3);
  dec->decode(p40, false);
  EXPECT_EQ(dec->decoded.size(), 1920u);
  EXPECT_EQ(dec->frame_samples, 1920u);
  dec->decode(std::nullopt, false);  // concealment follows the 40 ms frames
  EXPECT_EQ(dec->decoded.size(), 3840u);
  dec->decode(p40, true);  // FEC of the missing 40 ms
  EXPECT_EQ(dec->decoded.size(), 5760u);
  // The silence now takes the length of the last good frame, 1920 samples, instead of 960.
  dec->decode(corrupt, false);
  EXPECT_EQ(dec->decoded.size(), 7680u);
  EXPECT_EQ(dec->frame_samples, 1920u);

  auto p2_5 = encode_tone(120);
  // A 2.5 ms packet adds its 120 samples but leaves the remembered frame length at 1920.
  dec->decode(p2_5, false);
  EXPECT_EQ(dec->decoded.size(), 7800u);
  EXPECT_EQ(dec->frame_samples, 1920u);
  EXPECT_FALSE(dec->recover_from_redundancy(p40, 2));  // no deep redundancy in this build
  EXPECT_EQ(dec->decoded.size(), 7800u);
}

namespace {

// Stands in for libopus with a set amount of redundancy. The decoder owns the backend, so the
// requested offset is written through a pointer to a variable of the test.
class FakeDred final : public OpusDecodeBackend {
 public:
  int available;
  int* last_offset;
  FakeDred(int available, int* last_offset) : available(available), last_offset(last_offset) {}
  int decode(std::span<const uint8_t>, float* pcm, int frame_size, bool) override {
    std::fill(pcm, pcm + 960, 0.5f);
    return std::min(frame_size, 960);
  }
  bool has_dred() const override { return true; }
  int dred_parse(std::span<const uint8_t>, int max, int rate) override {
    EXPECT_EQ(max, 48000);
    EXPECT_EQ(rate, 48000);
    return available;
  }
  int dred_decode(int offset, float* pcm, int frame_size) override {
    *last_offset = offset;
    std::fill(pcm, pcm + frame_size, 0.25f);
    return frame_size;
  }
};

}  // namespace

TEST(PeerDecoder, RedundancyMustReachBackToTheMissingSlot) {
  const std::vector<uint8_t> pkt{1, 2, 3};
  int offset = -1;
  // Three slots back is 3 * 960 = 2880 samples, so 2879 falls one short: nothing is decoded and
  // the offset keeps its -1.
  PeerDecoder short_dec(std::make_unique<FakeDred>(2879, &offset));
  EXPECT_FALSE(short_dec.recover_from_redundancy(pkt, 3));
  EXPECT_EQ(short_dec.decoded.size(), 0u);
  EXPECT_EQ(offset, -1);

  PeerDecoder dec(std::make_unique<FakeDred>(2880, &offset));
  EXPECT_TRUE(dec.recover_from_redundancy(pkt, 3));
  EXPECT_EQ(offset, 2880);
  ASSERT_EQ(dec.decoded.size(), 960u);
  EXPECT_EQ(dec.decoded[0], 0.25f);
  PeerDecoder none(std::make_unique<FakeDred>(0, &offset));
  EXPECT_FALSE(none.recover_from_redundancy(pkt, 2));
}
