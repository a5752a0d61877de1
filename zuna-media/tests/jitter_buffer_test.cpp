/*
 * Drives a JitterBuffer through pushes and pulls, then compares the decoder calls, counters and
 * public state with worked-out values. The Harness and its FakeBackend share one Log, so a test
 * can steer the fake's output and read back what the buffer asked for. Time is virtual: it moves
 * only when a test changes it, and several pulls may happen at one instant. A pull takes 480
 * samples, 10 ms at 48 kHz, so a 960-sample packet lasts two pulls. The last test uses real
 * libopus instead of the fake.
 */
#include "zuna-media/src/jitter/jitter_buffer.hpp"

#include <gtest/gtest.h>
#include <opus/opus.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using zuna::Instant;
using zuna::jitter::AudioPacket;
using zuna::jitter::JitterBuffer;
using zuna::jitter::RecvStats;

namespace {

// Stands in for libopus: every normal decode yields 960 samples of `amp`, and every call is
// logged ("n12" normal, "f12" FEC from packet 12, "p" concealment, "d13/2" redundancy).
struct Log {
  std::vector<std::string> calls;
  float amp = 0.5f;
  int dred_available = 0;  // 0: the packets carry no deep redundancy
};

// The backend is moved into the decoder, out of the test's reach. Holding the Log through a
// shared_ptr lets the test change `amp` or `dred_available` and read the calls afterwards.
class FakeBackend final : public zuna::opus::OpusDecodeBackend {
 public:
  explicit FakeBackend(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  int decode(std::span<const uint8_t> data, float* pcm, int frame_size, bool fec) override {
    // Empty data is the request for concealment. It yields silence, unlike the `amp` of real
    // packets.
    if (data.empty()) {
      log_->calls.push_back("p");
      std::fill(pcm, pcm + frame_size, 0.0f);
      return frame_size;
    }
    std::string call(fec ? "f" : "n");
    call += std::to_string(data[0]);
    log_->calls.push_back(call);
    // FEC fills exactly the length asked for, while a normal decode yields 960 samples whatever
    // `frame_size` says.
    int n = fec ? frame_size : 960;
    std::fill(pcm, pcm + n, log_->amp);
    return n;
  }
  bool has_dred() const override { return true; }
  int dred_parse(std::span<const uint8_t> p, int, int) override {
    // Kept so that dred_decode, which gets no packet, can log which one the redundancy came from.
    last_ = p.empty() ? 0 : p[0];
    return log_->dred_available;
  }
  int dred_decode(int offset, float* pcm, int frame_size) override {
    std::string call("d");
    call += std::to_string(last_);
    call += '/';
    // The offset is in samples: 1920 / 960 gives the 2 in "d13/2", two frames back from packet 13.
    call += std::to_string(offset / 960);
    log_->calls.push_back(call);
    std::fill(pcm, pcm + frame_size, 0.1f);
    return frame_size;
  }

 private:
  std::shared_ptr<Log> log_;
  int last_ = 0;
};

// Virtual time: packets of 20 ms, rtp_time = seq x 960, arriving at `now` unless told otherwise.
struct Harness {
  // `log` and `t0` must stay declared before `jb`: members are initialised in declaration order,
  // and `jb`'s initialiser reads both.
  std::shared_ptr<Log> log = std::make_shared<Log>();
  Instant t0 = Instant{} + 1h;
  Instant now = t0;
  JitterBuffer jb{zuna::opus::PeerDecoder(std::make_unique<FakeBackend>(log)), t0};
  RecvStats stats;

  void push(uint64_t seq, std::optional<Instant> arrival = std::nullopt) {
    // The single payload byte is the low eight bits of seq, and it is what the log prints.
    // Sequence 399 would show as 143, so tests that compare calls use numbers below 256.
    auto payload = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{uint8_t(seq & 0xFF)});
    jb.push(AudioPacket{payload, seq, seq * 960, arrival.value_or(now)}, stats);
  }
  std::array<float, 480> pull() {
    std::array<float, 480> b;
    // Any sample that pull fails to write keeps 9.0, so a check for 0.0f proves that silence was
    // really written.
    b.fill(9.0f);
    jb.pull(b, now, stats);
    return b;
  }
  void advance(std::chrono::milliseconds d) { now += d; }
  // Starts playout at seq and consumes that packet's audio.
  void play_first(uint64_t seq) {
    // Leaves `now` 30 ms past the push, next_seq at seq + 1 and the log empty, so later
    // expectations cover only what follows.
    push(seq);
    advance(30ms);
    pull();
    pull();
    log->calls.clear();
  }
  std::vector<std::string> calls() {
    auto c = log->calls;
    log->calls.clear();
    return c;
  }
};

using Calls = std::vector<std::string>;

}  // namespace

TEST(JitterBuffer, FirstPacketPlaysThirtyMillisecondsAfterItArrives) {
  Harness h;
  EXPECT_FLOAT_EQ(h.jb.target_delay(), 40.0f);
  h.push(1);
  for (int ms : {0, 10, 20, 29}) {
    h.now = h.t0 + std::chrono::milliseconds(ms);
    auto b = h.pull();
    EXPECT_EQ(b[0], 0.0f) << ms;
    EXPECT_FALSE(h.jb.playing);
  }
  h.now = h.t0 + 30ms;
  auto b = h.pull();
  EXPECT_TRUE(h.jb.playing);
  EXPECT_EQ(b[479], 0.5f);
  EXPECT_EQ(h.calls(), Calls{"n1"});
  EXPECT_EQ(h.jb.next_seq, std::optional<uint64_t>(2));
  EXPECT_EQ(h.jb.last_decode, std::optional<Instant>(h.now));
}

TEST(JitterBuffer, SequenceJumpsBeyond500ResetAndStartBufferingAgain) {
  Harness h;
  h.play_first(399);
  ASSERT_EQ(h.jb.next_seq, std::optional<uint64_t>(400));
  // next_seq is 400, so 900 is exactly at the limit and 1000 below is 600 ahead. The reset throws
  // 900 away and keeps only the packet that caused it, while `pushed` goes on counting.
  h.push(900);  // 500 ahead: stored normally
  EXPECT_EQ(h.jb.packets.count(900), 1u);
  EXPECT_TRUE(h.jb.playing);
  h.push(1000);
  EXPECT_FALSE(h.jb.playing);
  EXPECT_FALSE(h.jb.next_seq);
  EXPECT_EQ(h.jb.resyncs, 1u);
  ASSERT_EQ(h.jb.packets.size(), 1u);
  EXPECT_EQ(h.jb.packets.begin()->first, 1000u);
  EXPECT_EQ(h.jb.pushed, 3u);
}

TEST(JitterBuffer, LatePacketsRaiseTheTargetTo200MsAndItDecaysBy2MsPerSecond) {
  Harness h;
  h.play_first(400);
  // Packet 400 has been played, so 300 to 310 all lie behind next_seq 401. They are counted but
  // not stored, and the boost of 200 adds to the base target of 40.
  for (uint64_t s = 300; s < 311; ++s) h.push(s);  // eleven late packets
  EXPECT_EQ(h.jb.late, 11u);
  EXPECT_EQ(h.stats.late, 11u);
  EXPECT_FLOAT_EQ(h.jb.late_boost_ms, 200.0f);
  EXPECT_FLOAT_EQ(h.jb.target_delay(), 240.0f);
  EXPECT_TRUE(h.jb.packets.empty());
  Instant boosted = h.now;
  h.now = boosted + 1000ms;
  h.pull();
  EXPECT_FLOAT_EQ(h.jb.late_boost_ms, 200.0f);  // exactly one second: not yet
  h.now = boosted + 1001ms;
  h.pull();
  EXPECT_FLOAT_EQ(h.jb.late_boost_ms, 198.0f);
  // Emptying 200 ms takes 100 steps of 2 ms, each more than a second after the one before. On this
  // 10 ms grid the steps after the first come 1010 ms apart, so the hundredth falls at 1001 + 99 x
  // 1010 = 100991 ms: after 100 s, before 102 s.
  while (h.now < boosted + 100s) {
    h.advance(10ms);
    h.pull();
  }
  EXPECT_GT(h.jb.late_boost_ms, 0.0f);
  while (h.now < boosted + 102s) {
    h.advance(10ms);
    h.pull();
  }
  EXPECT_FLOAT_EQ(h.jb.late_boost_ms, 0.0f);
  EXPECT_FLOAT_EQ(h.jb.target_delay(), 40.0f);
}

TEST(JitterBuffer, DuplicatesAreStoredOnceAndSixtyPushesKeepTheFiftyHighest) {
  Harness h;
  for (uint64_t s = 1; s <= 60; ++s) h.push(s);
  EXPECT_EQ(h.jb.packets.size(), 50u);
  EXPECT_EQ(h.jb.packets.begin()->first, 11u);
  EXPECT_EQ(h.jb.dropped, 10u);
  EXPECT_EQ(h.stats.dropped, 10u);
  auto stored = h.jb.packets.at(30).payload;
  h.push(30);
  EXPECT_EQ(h.jb.packets.size(), 50u);
  // Comparing shared_ptrs compares addresses, so this shows that the first copy stayed and the
  // duplicate did not replace it. The duplicate counts as received but not as dropped.
  EXPECT_EQ(h.jb.packets.at(30).payload, stored);
  EXPECT_EQ(h.jb.pushed, 61u);
  EXPECT_EQ(h.stats.received, 61u);
  EXPECT_EQ(h.jb.dropped, 10u);
}

TEST(JitterBuffer, MissingSlotsUseFecThenRedundancyThenConcealment) {
  struct Case {
    int dred_available;
    std::vector<uint64_t> stored;
    Calls want;
    uint64_t fec, dred, concealed, lost;
  };
  // Slot 11 is due next. With 12 stored, its FEC rebuilds 11. With only 13 stored, FEC reaches
  // back one slot, to 12, so 11 is two frames away and needs deep redundancy, or concealment if
  // there is none. A rebuilt slot still counts as lost.
  for (const Case& c : {Case{0, {12}, {"f12", "n12"}, 1, 0, 0, 1},
                        Case{0, {13}, {"p", "f13", "n13"}, 1, 0, 1, 2},
                        Case{48000, {13}, {"d13/2", "f13", "n13"}, 1, 1, 0, 2}}) {
    Harness h;
    h.log->dred_available = c.dred_available;
    h.play_first(10);
    h.advance(20ms);
    for (uint64_t s : c.stored) h.push(s);
    for (size_t i = 0; i < 2 * c.want.size(); ++i) {  // two pulls per 20 ms frame
      h.advance(10ms);
      h.pull();
    }
    EXPECT_EQ(h.calls(), c.want);
    EXPECT_EQ(h.jb.fec_rebuilt, c.fec);
    EXPECT_EQ(h.jb.dred_rebuilt, c.dred);
    EXPECT_EQ(h.jb.concealed, c.concealed);
    EXPECT_EQ(h.jb.lost, c.lost);
    EXPECT_EQ(h.stats.lost, c.lost);
    EXPECT_EQ(h.jb.window_lost, c.lost);
  }
}

TEST(JitterBuffer, GapsBeyond500MsAreSkippedAndShorterOnesPlayedSlotBySlot) {
  {
    Harness h;
    h.play_first(99);
    h.push(126);  // 26 x 20 ms = 520 ms ahead
    // Slots 100 to 125 are jumped over in one resync and not counted as lost. In the second block
    // the gap is played out instead, and slot 100 counts as lost.
    h.pull();
    EXPECT_EQ(h.calls(), Calls{"n126"});
    EXPECT_EQ(h.jb.resyncs, 1u);
    EXPECT_EQ(h.jb.lost, 0u);
  }
  {
    Harness h;
    h.play_first(99);
    h.push(125);  // 500 ms: not beyond the limit
    h.pull();
    EXPECT_EQ(h.calls(), Calls{"p"});
    EXPECT_EQ(h.jb.next_seq, std::optional<uint64_t>(101));
    EXPECT_EQ(h.jb.resyncs, 0u);
    EXPECT_EQ(h.jb.lost, 1u);
  }
}

TEST(JitterBuffer, EmptyBufferConcealsThreeFramesThenBuffersAgain) {
  Harness h;
  h.play_first(5);
  // Six pulls use up three concealed frames. The seventh finds nothing left and returns to
  // buffering without calling the decoder. Nothing counts as lost, and packet 6 can still play
  // later.
  for (int i = 0; i < 6; ++i) h.pull();
  EXPECT_EQ(h.calls(), (Calls{"p", "p", "p"}));
  EXPECT_EQ(h.jb.concealed, 3u);
  EXPECT_EQ(h.jb.lost, 0u);
  EXPECT_TRUE(h.jb.playing);
  auto b = h.pull();
  EXPECT_FALSE(h.jb.playing);
  EXPECT_EQ(b[0], 0.0f);
  EXPECT_EQ(b[479], 0.0f);
  EXPECT_TRUE(h.calls().empty());
  // A packet three frames late after the underruns still plays, after buffering anew.
  h.push(6);
  h.pull();
  EXPECT_TRUE(h.calls().empty());
  h.advance(30ms);
  h.pull();
  EXPECT_EQ(h.calls(), Calls{"n6"});
  EXPECT_EQ(h.jb.lost, 0u);
}

TEST(JitterBuffer, SurplusOver100MsBeyondTheTargetIsTrimmedToTheTarget) {
  Harness h;
  // The surplus is 200 - 40 = 160 ms, above the 100 ms limit. Two packets fill the target, so 1 to
  // 8 are dropped, 9 plays and 10 remains.
  for (uint64_t s = 1; s <= 10; ++s) h.push(s);  // 200 ms against 40 ms
  h.advance(30ms);
  h.pull();
  EXPECT_EQ(h.calls(), Calls{"n9"});
  EXPECT_EQ(h.jb.dropped, 8u);
  EXPECT_EQ(h.jb.resyncs, 1u);
  EXPECT_EQ(h.jb.packets.size(), 1u);
  EXPECT_EQ(h.jb.next_seq, std::optional<uint64_t>(10));
}

TEST(JitterBuffer, SurplusTrimEndsWithLongFrames) {
  // 120 ms frames: a target of 130 ms keeps two packets, still over the surplus limit.
  auto log = std::make_shared<Log>();
  Instant t0 = Instant{} + 1h;
  JitterBuffer jb(zuna::opus::PeerDecoder(std::make_unique<FakeBackend>(log)), t0);
  // Set by hand because the fake decodes 960 samples; 5760 samples are 120 ms at 48 kHz.
  jb.decoder.frame_samples = 5760;
  RecvStats st;
  for (uint64_t s = 1; s <= 5; ++s)
    jb.push(AudioPacket{std::make_shared<const std::vector<uint8_t>>(1, uint8_t(s)), s, s * 5760, t0}, st);
  std::array<float, 480> b;
  jb.pull(b, t0 + 200ms, st);
  // Two packets hold 240 ms, still 110 ms over the target of 130. Trimming has to stop there all
  // the same, or it would never be satisfied: 1 to 3 go and 4 plays.
  EXPECT_EQ(log->calls, Calls{"n4"});
  EXPECT_EQ(jb.dropped, 3u);
}

TEST(JitterBuffer, QuietFramesAreSkippedWhileTheBufferRunsLong) {
  for (float amp : {0.01f, 0.5f}) {
    Harness h;
    h.log->amp = amp;
    uint64_t seq = 1;
    // Five packets are 100 ms, only 60 over the target, so the surplus trim stays out of it. One
    // push for every two pulls then holds the buffer long, and only the loudness differs between
    // the two runs.
    for (; seq <= 5; ++seq) h.push(seq);
    h.advance(30ms);
    for (int i = 0; i < 80; ++i) {
      h.pull();
      h.advance(10ms);
      if (i % 2) h.push(seq++);
    }
    if (amp < 0.05f)
      EXPECT_GE(h.jb.dropped, 1u) << amp;
    else
      EXPECT_EQ(h.jb.dropped, 0u) << amp;
  }
}

TEST(JitterBuffer, ShortPullFadesTheLast96SamplesAndPadsWithZeros) {
  Harness h;
  // Filled directly, so there is audio to hand out without any packet. The first 100 - 96 = 4
  // samples pass unchanged, then the gain falls by 1/96 per sample and reaches zero at sample 99.
  for (int i = 0; i < 100; ++i) h.jb.decoder.decoded.push_back(1.0f);
  auto b = h.pull();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b[size_t(i)], 1.0f);
  EXPECT_FLOAT_EQ(b[4], 1.0f - 1.0f / 96.0f);
  EXPECT_FLOAT_EQ(b[51], 1.0f - 48.0f / 96.0f);
  EXPECT_EQ(b[99], 0.0f);
  for (size_t i = 100; i < 480; ++i) ASSERT_EQ(b[i], 0.0f);
}

TEST(JitterBuffer, LevelIsSmoothedEverySixthPullAndLossRatioPerTwoSeconds) {
  Harness h;
  for (uint64_t s = 1; s <= 4; ++s) h.push(s);
  h.push(6);
  h.advance(30ms);
  for (int i = 0; i < 5; ++i) h.pull();
  EXPECT_EQ(h.jb.level, 0.0f);
  h.pull();  // sixth: 0.5 everywhere is about -6 dB, clamped to 1
  EXPECT_FLOAT_EQ(h.jb.level, 0.4f);
  for (int i = 0; i < 6; ++i) h.pull();
  // Each update moves 0.4 of the way to the clamped value: 0.4 + 0.4 x (1 - 0.4) = 0.64.
  EXPECT_FLOAT_EQ(h.jb.level, 0.64f);
  // Slot 5 was rebuilt from 6's FEC: one lost out of five received.
  h.now = h.t0 + 2s;
  h.pull();
  // The ratio is lost / (lost + received), here 1 / (1 + 5). Closing the window clears its counts,
  // and the next one, with no packets at all, must give 0.
  EXPECT_FLOAT_EQ(h.jb.loss_ratio, 1.0f / 6.0f);
  EXPECT_EQ(h.jb.window_lost, 0u);
  h.now = h.t0 + 4s;
  h.pull();
  EXPECT_EQ(h.jb.loss_ratio, 0.0f);
}

TEST(JitterBuffer, DelaySpreadAfterWarmUpRaisesTheTarget) {
  Harness h;
  // Every other packet 60 ms late, for four seconds.
  for (uint64_t s = 0; s < 200; ++s) {
    // Arrival is passed in because `now` stays at t0. Arrivals run 0, 80, 40, 120 ms, so each step
    // is 60 ms off the 20 ms spacing. The target becomes the 60 ms spread plus 10.
    Instant arrival = h.t0 + std::chrono::milliseconds(20 * s + (s % 2 ? 60 : 0));
    h.push(s, arrival);
  }
  EXPECT_FALSE(h.jb.delay_history.empty());
  EXPECT_NEAR(h.jb.delay_spread_ms, 60.0f, 0.01f);
  EXPECT_NEAR(h.jb.target_delay(), 70.0f, 0.01f);
  EXPECT_GT(h.jb.jitter_ms, 40.0f);
}

TEST(JitterBuffer, ResumingAfterAnUnderrunDropsPacketsThatWaitedTooLong) {
  Harness h;
  uint64_t seq = 0;
  // Three seconds of steady packets: the delay history is running.
  for (int i = 0; i < 300; ++i) {
    if (i % 2 == 0) h.push(seq++);
    h.pull();
    h.advance(10ms);
  }
  ASSERT_FALSE(h.jb.delay_history.empty());
  // 100 ms of silence from the sender: four underruns and the buffer goes back to buffering.
  for (int i = 0; i < 10; ++i) {
    h.pull();
    h.advance(10ms);
  }
  ASSERT_FALSE(h.jb.playing);
  // Baselines, so that only what the resuming pull skips is measured.
  uint64_t dropped = h.jb.dropped, lost = h.jb.lost;
  // The held-back packets of the last 300 ms arrive together.
  for (int k = 0; k < 15; ++k) h.push(seq++);
  h.calls();
  h.pull();
  EXPECT_TRUE(h.jb.playing);
  uint64_t skipped = h.jb.dropped - dropped;
  EXPECT_GE(skipped, 5u);
  EXPECT_LT(skipped, 15u);
  EXPECT_EQ(h.jb.lost - lost, skipped);  // slots passed while buffering count as lost
  EXPECT_LE(h.jb.packet_age(h.jb.packets.begin()->second, h.now), h.jb.target_delay() + 40.0);
}

TEST(JitterBuffer, PlaysRealOpusPackets) {
  auto jb = JitterBuffer::create(Instant{} + 1h);
  ASSERT_TRUE(jb);
  int err = 0;
  OpusEncoder* e = opus_encoder_create(48000, 1, OPUS_APPLICATION_VOIP, &err);
  std::vector<float> pcm(960, 0.0f);
  // The same block is encoded every time and does not end on a whole period, so the output is
  // checked by energy and not by waveform. The input holds about 48000 x 0.08 = 3840, which leaves
  // ample room above 100 for start-up silence and coding loss.
  for (int i = 0; i < 960; ++i) pcm[size_t(i)] = 0.4f * float(std::sin(i * 0.06));
  RecvStats st;
  Instant t = Instant{} + 1h;
  std::array<float, 480> b;
  double energy = 0;
  for (uint64_t s = 0; s < 50; ++s) {
    std::vector<uint8_t> out(1500);
    int n = opus_encode_float(e, pcm.data(), 960, out.data(), 1500);
    out.resize(size_t(n));
    jb->push(AudioPacket{std::make_shared<const std::vector<uint8_t>>(out), s, s * 960, t}, st);
    for (int k = 0; k < 2; ++k) {
      jb->pull(b, t, st);
      for (float x : b) energy += double(x) * x;
      t += 10ms;
    }
  }
  opus_encoder_destroy(e);
  EXPECT_GT(energy, 100.0);
  EXPECT_EQ(st.lost, 0u);
  EXPECT_EQ(st.concealed, 0u);
  EXPECT_NEAR(jb->buffered_ms(), 30.0f, 20.0f);
}
