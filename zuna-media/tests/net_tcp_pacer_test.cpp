#include "zuna-media/src/net/tcp_pacer.hpp"

#include <gtest/gtest.h>

namespace zuna::net {
namespace {

using namespace std::chrono_literals;
constexpr auto Cam = VideoSource::camera;
constexpr auto Scr = VideoSource::screen;

Instant t0() { return Instant{} + 1h; }

// Keepalive samples as the relay would record them.
void sample(turn::RelayStats& st, uint32_t rtt) {
  st.keepalive_rtt_ms = rtt;
  st.keepalive_count.fetch_add(1);
}

TEST(TcpPacer, AdmissionEdgeCases) {
  struct Case {
    const char* name;
    uint8_t layer;
    bool key;
    uint64_t size;
    uint64_t backlog;
    bool admitted;
    bool paused_after;
    std::optional<std::chrono::milliseconds> hold;
  } cases[] = {
      {"layer 2 keyframe empties the bucket, no hold", 2, true, 187500, 0, true, false, std::nullopt},
      {"layer 2 may run a whole bucket into debt", 2, false, 375000, 0, true, false, std::nullopt},
      {"layer 0 keyframe beyond 40% debt", 0, true, 300000, 0, false, true, std::nullopt},
      {"layer 0 within its debt", 0, false, 262500, 0, true, false, std::nullopt},
      {"150 kB layer-0 keyframe holds 1600 ms", 0, true, 150000, 0, true, false, 1600ms},
      {"small keyframe holds at least 500 ms", 1, true, 1000, 0, true, false, 500ms},
      {"huge keyframe holds at most 2500 ms", 1, true, 310000, 0, true, false, 2500ms},
      {"layer 0 queue over 400 ms", 0, false, 10, 75001, false, true, std::nullopt},
      {"layer 0 queue at 400 ms", 0, false, 10, 75000, true, false, std::nullopt},
      {"layer 2 queue at 1500 ms", 2, false, 10, 281250, true, false, std::nullopt},
  };
  for (const auto& c : cases) {
    TcpPacer p(t0());
    EXPECT_EQ(p.admit(Cam, c.layer, c.key, c.size, c.backlog, t0()), c.admitted) << c.name;
    EXPECT_EQ(p.slot(Cam, c.layer).paused, c.paused_after) << c.name;
    if (c.hold) {
      ASSERT_TRUE(p.hold_until()) << c.name;
      EXPECT_EQ(*p.hold_until() - t0(), *c.hold) << c.name;
    } else {
      EXPECT_FALSE(p.hold_until()) << c.name;
    }
  }
}

TEST(TcpPacer, APausedLayerWaitsForAKeyframeThatFitsWithHeadroom) {
  TcpPacer p(t0());
  Instant t = t0();
  EXPECT_FALSE(p.admit(Cam, 0, true, 300000, 0, t));
  EXPECT_FALSE(p.admit(Cam, 0, false, 10, 0, t));  // deltas are refused while paused
  // A keyframe must leave 30 % of a second's worth (56,250 of 187,500 bytes).
  EXPECT_FALSE(p.admit(Cam, 0, true, 131251, 0, t));
  EXPECT_TRUE(p.admit(Cam, 0, true, 131250, 0, t));
  EXPECT_FALSE(p.slot(Cam, 0).paused);
  EXPECT_EQ(p.slot(Cam, 0).resumed_at, t);
  // The bucket refills at the rate, capped at one second of it.
  EXPECT_NEAR(p.tokens(), 56250, 1);
  p.admit(Cam, 2, false, 0, 0, t + 10s);
  EXPECT_NEAR(p.tokens(), 187500, 1);
}

// Drives a pacer through keepalive samples every 100 ms.
struct PacerRun {
  TcpPacer pacer{t0()};
  turn::RelayStats stats;
  Instant now = t0();
  std::vector<PacerAction> actions;
  void step(uint32_t rtt, std::chrono::milliseconds d = 100ms) {
    now += d;
    sample(stats, rtt);
    pacer.tick(stats, now, actions);
  }
};

// One relay batch costs at most 40 ms of the path, never less than 2048 bytes, never more than
// the writer's full batch.
TEST(TcpPacer, RelayBatchFollowsThePathRate) {
  struct Case {
    double rate;
    uint32_t bytes;
  } cases[] = {
      {0, 2048},                      // no estimate
      {TcpPacer::kMinRate, 2048},     // 750 bytes in 40 ms: the floor (109 ms at this rate)
      {409'600, 2048},                // exactly the floor
      {800'000, 4000},                // the throttled path of the relay test: 16 KB would be 164 ms
      {TcpPacer::kInitialRate, 7500},
      {3'276'800, 16384},             // exactly the full batch
      {TcpPacer::kMaxRate, 16384},
  };
  for (const auto& c : cases) EXPECT_EQ(TcpPacer::batch_bytes(c.rate), c.bytes) << c.rate;
  for (const auto& c : cases)  // above the floor's own rate
    if (c.rate >= 409'600) { EXPECT_LE(double(TcpPacer::batch_bytes(c.rate)) * 8 / c.rate, 0.040 + 1e-9) << c.rate; }
}

TEST(TcpPacer, EveryTickLeavesTheBatchForTheCurrentRate) {
  PacerRun r;
  EXPECT_EQ(r.stats.batch_limit_bytes.load(), 0u);  // the writer's full batch until the first tick
  r.step(20);
  EXPECT_EQ(r.stats.batch_limit_bytes.load(), 7500u);
  // Round trips far above the floor cut the rate, and the batch shrinks with it.
  for (int i = 0; i < 40; ++i) r.step(900, 50ms);
  ASSERT_LT(r.pacer.rate(), TcpPacer::kInitialRate);
  EXPECT_EQ(r.stats.batch_limit_bytes.load(), TcpPacer::batch_bytes(r.pacer.rate()));
  EXPECT_LT(r.stats.batch_limit_bytes.load(), 7500u);
}

TEST(TcpPacer, RateCutsAreSpacedAndBounded) {
  PacerRun r;
  r.step(20);
  std::vector<std::pair<Instant, double>> cuts;
  double last = r.pacer.rate();
  for (int i = 0; i < 600; ++i) {
    r.step(900, 50ms);
    if (r.pacer.rate() != last) {
      cuts.push_back({r.now, r.pacer.rate()});
      last = r.pacer.rate();
    }
  }
  ASSERT_GE(cuts.size(), 3u);
  for (size_t i = 1; i < cuts.size(); ++i) EXPECT_GE(cuts[i].first - cuts[i - 1].first, 900ms);
  EXPECT_EQ(r.pacer.rate(), TcpPacer::kMinRate);
  // Two cuts within 300 ms never happen even at a small round trip.
  PacerRun q;
  q.step(10);
  double before = q.pacer.rate();
  q.step(200, 300ms);
  q.step(200, 50ms);
  EXPECT_LT(q.pacer.rate(), before);
  double once = q.pacer.rate();
  for (int i = 0; i < 4; ++i) q.step(200, 50ms);
  EXPECT_EQ(q.pacer.rate(), once);
}

TEST(TcpPacer, HoldRaisesTheAllowedDelay) {
  PacerRun r;
  r.step(20);
  ASSERT_TRUE(r.pacer.admit(Cam, 0, true, 150000, 0, r.now));
  EXPECT_EQ(r.pacer.keyframe_ms(), 800u);
  double rate = r.pacer.rate();
  r.step(20 + 1300, 300ms);  // 1300 ms of excess: allowed 1350 during the hold
  EXPECT_EQ(r.pacer.rate(), rate);
  r.step(20 + 1300, 1400ms);  // the hold has ended
  EXPECT_LT(r.pacer.rate(), rate);
}

TEST(TcpPacer, ParkingBacksOffAndSwitchesUpperLayersOff) {
  // A probe that never comes back parks its layer; the retry delays double up to 64 s, the
  // second failure in a row switches layer 0 off, and layer 2 is never switched off.
  for (uint8_t layer : {uint8_t(0), uint8_t(2)}) {
    PacerRun r;
    r.step(20);
    ASSERT_FALSE(r.pacer.admit(Cam, layer, true, 2'000'000, 0, r.now)) << int(layer);
    std::vector<int> waits;
    for (int round = 0; round < 5; ++round) {
      Instant before = r.now;
      // The walk asks for a train once eligible; the train never returns.
      while (!r.pacer.probing() && r.now - before < 120s) r.step(20);
      ASSERT_TRUE(r.pacer.probing()) << round;
      Instant started = r.now;
      while (r.pacer.probing()) r.step(20);
      EXPECT_GE(r.now - started, 3s);
      auto& s = r.pacer.slot(Cam, layer);
      waits.push_back(int(std::chrono::duration_cast<std::chrono::seconds>(*s.retry_at - r.now).count()));
    }
    EXPECT_EQ(waits, (std::vector<int>{8, 16, 32, 64, 64})) << int(layer);
    bool off_sent = std::count(r.actions.begin(), r.actions.end(), PacerAction::set_active(Cam, layer, false)) == 1;
    EXPECT_EQ(off_sent, layer == 0) << int(layer);
    EXPECT_EQ(r.pacer.slot(Cam, layer).off, layer == 0);
  }
}

TEST(TcpPacer, ScriptedRelayRun) {
  // Established at 1.5 Mb/s; the round trip rises and the rate is cut; a layer that does not
  // fit parks; a second failure switches it off; a probe train that comes back fast brings it
  // back on; its keyframe gets through and it is established 1.5 s after the hold.
  PacerRun r;
  auto& st = r.stats;
  r.step(30);
  EXPECT_TRUE(r.pacer.admit(Cam, 0, true, 60000, 0, r.now));
  for (int i = 0; i < 30; ++i) r.step(30);
  EXPECT_FALSE(r.pacer.slot(Cam, 0).resumed_at);
  EXPECT_EQ(r.pacer.slot(Cam, 0).attempts, 0u);

  r.step(400, 300ms);  // cut
  double cut = r.pacer.rate();
  EXPECT_DOUBLE_EQ(cut, 0.75 * TcpPacer::kInitialRate);
  // Park: an oversized keyframe.
  EXPECT_FALSE(r.pacer.admit(Cam, 0, true, 400000, 0, r.now));
  EXPECT_TRUE(r.pacer.slot(Cam, 0).paused);
  // Low delay again: a train is asked for; it does not come back within 3 s: parked (8 s).
  for (int i = 0; i < 60 && !r.pacer.probing(); ++i) r.step(30);
  ASSERT_TRUE(r.pacer.probing());
  EXPECT_EQ(st.train_request_bytes.load(), 85714u);  // 150 ms of the wanted rate
  for (int i = 0; i < 40; ++i) r.step(30);
  EXPECT_FALSE(r.pacer.probing());
  EXPECT_EQ(r.pacer.slot(Cam, 0).attempts, 1u);
  EXPECT_FALSE(r.pacer.slot(Cam, 0).off);
  // Second failed train: off.
  for (int i = 0; i < 200 && !r.pacer.probing(); ++i) r.step(30);
  ASSERT_TRUE(r.pacer.probing());
  for (int i = 0; i < 40; ++i) r.step(30);
  EXPECT_TRUE(r.pacer.slot(Cam, 0).off);
  EXPECT_EQ(r.actions.back(), PacerAction::set_active(Cam, 0, false));
  // Third train comes back fast: retry at the wanted rate, the layer goes back on.
  for (int i = 0; i < 400 && !r.pacer.probing(); ++i) r.step(30);
  ASSERT_TRUE(r.pacer.probing());
  st.train_rtt_ms = 31;
  st.train_count.fetch_add(1);
  r.step(30);
  EXPECT_FALSE(r.pacer.probing());
  EXPECT_EQ(r.actions.back(), PacerAction::set_active(Cam, 0, true));
  EXPECT_FALSE(r.pacer.slot(Cam, 0).off);
  double want = 8.0 * 400000 / 0.7;
  EXPECT_DOUBLE_EQ(r.pacer.rate(), want);
  // Its keyframe fits now; after the hold and 1.5 s it is established and the rate is kept.
  EXPECT_TRUE(r.pacer.admit(Cam, 0, true, 400000, 0, r.now));
  EXPECT_TRUE(r.pacer.slot(Cam, 0).resumed_at);
  for (int i = 0; i < 60; ++i) r.step(30);
  EXPECT_FALSE(r.pacer.slot(Cam, 0).resumed_at);
  EXPECT_EQ(r.pacer.slot(Cam, 0).attempts, 0u);
  EXPECT_DOUBLE_EQ(r.pacer.rate(), want);
}

TEST(TcpPacer, ResetTurnsLayersBackOnInOrder) {
  PacerRun r;
  r.step(20);
  for (auto [src, layer] : {std::pair{Scr, uint8_t(1)}, std::pair{Cam, uint8_t(0)}}) {
    r.pacer.admit(src, layer, true, 2'000'000, 0, r.now);
  }
  // Two failed trains each.
  for (int i = 0; i < 4000; ++i) r.step(20);
  ASSERT_TRUE(r.pacer.slot(Cam, 0).off);
  ASSERT_TRUE(r.pacer.slot(Scr, 1).off);
  std::vector<PacerAction> out;
  r.pacer.reset(out);
  EXPECT_EQ(out, (std::vector<PacerAction>{PacerAction::set_active(Cam, 0, true), PacerAction::set_active(Scr, 1, true)}));
  EXPECT_EQ(r.pacer.rate(), TcpPacer::kInitialRate);
  EXPECT_EQ(r.pacer.tokens(), 187500);
  EXPECT_FALSE(r.pacer.slot(Cam, 0).off);
  EXPECT_EQ(PacerAction::set_active(Scr, 1, false).layer_command(),
            (video::LayerCommand{video::LayerCommand::Kind::set_active, 1, 0}));
}

TEST(TcpPacer, RateRisesOnlyAfterRecentPressure) {
  PacerRun r;
  r.step(20);
  r.pacer.admit(Cam, 0, true, 300000, 0, r.now);  // parked: pressure now
  // Send at the full rate so the measured rate is high enough.
  for (int i = 0; i < 12; ++i) {
    r.pacer.admit(Cam, 2, false, 18750, 0, r.now);
    r.step(20);
  }
  EXPECT_GT(r.pacer.rate(), TcpPacer::kInitialRate);
  for (int i = 0; i < 7; ++i) r.step(20, 300ms);  // the last parking is 2 s old now
  double after = r.pacer.rate();
  for (int i = 0; i < 50; ++i) r.step(20, 300ms);
  EXPECT_EQ(r.pacer.rate(), after);
}

}  // namespace
}  // namespace zuna::net
