/*
 * Runs whole video calls between two connections over an in-memory link with virtual time. The
 * fixture negotiates and connects before each test body, and the tests then write synthetic frames
 * on one side, advance the clock and inspect the events collected on the other. Frame content
 * follows from codec, index and size alone, so the expected bytes are computed again at the
 * receiver instead of being stored. Besides delivery, the tests cover keyframe requests, packet
 * loss, transport feedback and sender reports.
 */
#include "zuna-media/tests/rtc_harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace zuna::rtc {
namespace {

using namespace std::chrono_literals;
using testing::Harness;
using testing::Peer;

// The size counts the slice's header byte and the 0x88 after it, but not the start code or the
// parameter sets added for an IDR. Filler bytes run from 1 to 250, so they cannot form a start
// code.
Bytes h264_access_unit(bool idr, size_t size, uint8_t seed) {
  Bytes au;
  auto nal = [&](uint8_t header, size_t n) {
    au.insert(au.end(), {0, 0, 0, 1, header, 0x88});
    for (size_t i = 2; i < n; ++i) au.push_back(uint8_t(1 + (i * 31 + seed) % 250));
  };
  if (idr) {
    nal(0x67, 12);
    nal(0x68, 5);
  }
  nal(idr ? 0x65 : 0x41, size);
  return au;
}

// The size must be at least 1, since the first byte is overwritten with the frame tag, whose
// lowest bit is 0 for a keyframe.
Bytes vp8_frame(bool key, size_t size, uint8_t seed) {
  Bytes f(size);
  for (size_t i = 0; i < size; ++i) f[i] = uint8_t(i * 7 + seed);
  f[0] = key ? 0x10 : 0x11;
  return f;
}

// a sends simulcast VP8 on mid 1 and H.264 on mid 2; b sends one stream of each back.
struct VideoCall : ::testing::Test {
  Harness h{*SocketAddr::parse("10.0.0.1:5000"), *SocketAddr::parse("10.0.0.2:6000")};
  const std::vector<std::string> layers{"h", "m", "l"};
  // A fatal failure in here makes GoogleTest skip the test body, so the tests can rely on a
  // connected call. b passes no layers, which is why its frames arrive without a rid.
  void SetUp() override {
    h.memory_link(10ms);
    ASSERT_TRUE(h.a.conn->add_media({MediaKind::video, "1", Direction::sendrecv, layers, false}));
    ASSERT_TRUE(h.a.conn->add_media({MediaKind::video, "2", Direction::sendrecv, layers, false}));
    ASSERT_TRUE(h.b.conn->add_media({MediaKind::video, "1", Direction::sendrecv, {}, false}));
    ASSERT_TRUE(h.b.conn->add_media({MediaKind::video, "2", Direction::sendrecv, {}, false}));
    h.negotiate();
    h.run_for(2s);
    ASSERT_TRUE(h.a.connected && h.b.connected);
  }
  Bytes frame(const char* codec, int i, size_t size) {
    return std::string_view(codec) == "VP8" ? vp8_frame(i == 0, size, uint8_t(i)) : h264_access_unit(i == 0, size, uint8_t(i));
  }
  // The assertions return from this helper but not from the calling test, which runs on and fails
  // later on its own counts.
  void send(Peer& p, const char* mid, const char* codec, std::optional<std::string_view> rid, int i, size_t size) {
    auto pt = p.conn->payload_type(mid, codec);
    ASSERT_TRUE(pt);
    auto r = p.conn->write_media(h.now, mid, *pt, uint32_t(3000 * (i + 1)), frame(codec, i, size), rid);
    ASSERT_TRUE(r) << r.error();
  }
};

TEST_F(VideoCall, SimulcastVp8AndH264FramesArriveWholeWithKeyframeFlags) {
  const size_t sizes[] = {30'000, 900, 5'000, 100'000};
  for (int i = 0; i < 4; ++i) {
    for (const auto& rid : layers) {
      send(h.a, "1", "VP8", rid, i, sizes[i] / (rid == "h" ? 1 : 4));
      send(h.a, "2", "H264", rid, i, sizes[i] / (rid == "h" ? 1 : 4));
    }
    send(h.b, "1", "VP8", std::nullopt, i, sizes[i]);
    send(h.b, "2", "H264", std::nullopt, i, sizes[i]);
    h.run_for(40ms);
  }
  h.run_for(100ms);
  // Two media sections, three layers and four frames make 24 on b; a receives 8, as b sends a
  // single stream in each section.
  ASSERT_EQ(h.b.video.size(), 2u * 3 * 4);
  ASSERT_EQ(h.a.video.size(), 2u * 4);
  std::map<std::pair<std::string, std::string>, int> next;  // (mid, rid) -> frame index
  for (const auto& v : h.b.video) {
    ASSERT_TRUE(v.rid);
    // A stream not seen before starts at 0, and the reference is advanced at the end of the loop.
    // Frames of one layer must therefore arrive in order, while layers may interleave freely.
    int& i = next[{v.mid, *v.rid}];
    const char* codec = v.mid == "1" ? "VP8" : "H264";
    EXPECT_EQ(v.codec, codec);
    EXPECT_EQ(v.data, frame(codec, i, sizes[i] / (*v.rid == "h" ? 1 : 4))) << v.mid << *v.rid << i;
    EXPECT_EQ(v.keyframe, i == 0);
    EXPECT_TRUE(v.contiguous);
    EXPECT_EQ(v.clock_rate, 90000u);
    ++i;
  }
  EXPECT_EQ(next.size(), 6u);
  for (size_t k = 0; k < h.a.video.size(); ++k) {
    const auto& v = h.a.video[k];
    // b sends one frame on each section per round, so two entries share an index: entry 5 belongs
    // to frame 2.
    int i = int(k / 2);
    EXPECT_FALSE(v.rid);
    EXPECT_EQ(v.data, frame(v.mid == "1" ? "VP8" : "H264", i, sizes[i]));
    EXPECT_EQ(v.keyframe, i == 0);
    // Compares with the first frame of the same section instead of an absolute time, so the
    // starting offset of the RTP clock does not matter.
    EXPECT_EQ(h.a.video[k].rtp_time - h.a.video[k % 2].rtp_time, uint32_t(3000 * i));
  }
  // A layer stops and starts again without renegotiation.
  send(h.a, "1", "VP8", "h", 4, 800);
  h.run_for(50ms);
  // Layer m skips frame 4 and continues with 5 while h has stopped; both late frames must still
  // arrive, giving 26.
  send(h.a, "1", "VP8", "m", 5, 800);
  h.run_for(50ms);
  EXPECT_EQ(h.b.video.size(), 2u * 3 * 4 + 2);
}

TEST_F(VideoCall, KeyframeRequestsNameTheLayer) {
  for (const auto& rid : layers) send(h.a, "1", "VP8", rid, 0, 2000);
  h.run_for(50ms);
  for (const char* rid : {"m", "l"}) ASSERT_TRUE(h.b.conn->request_keyframe("1", rid));
  h.run_for(50ms);
  std::vector<std::string> asked;
  for (const auto& k : h.a.all<event::KeyframeRequest>()) {
    EXPECT_EQ(k.mid, "1");
    EXPECT_EQ(k.kind, KeyframeKind::pli);
    asked.push_back(k.rid.value_or("-"));
  }
  EXPECT_EQ(asked, (std::vector<std::string>{"m", "l"}));
}

TEST_F(VideoCall, ALostPacketDropsItsFrameAndTheNextIsNotContiguous) {
  int sent = 0;
  // Keeps the original link so that the replacement can pass on what it does not drop. The
  // replacement refers to locals of this test and must not be called after the body ends.
  auto link = h.send;
  // The size test leaves small control packets out of the count, so that 5 means the three packets
  // of frame 0 plus the second of frame 1.
  h.send = [&](Peer& to, Transmit t) {
    // The second packet of the second frame from b (frames of 3 packets).
    if (&to == &h.a && t.data.size() > 300 && ++sent == 5) return;
    link(to, std::move(t));
  };
  for (int i = 0; i < 4; ++i) {
    send(h.b, "1", "VP8", std::nullopt, i, 3000);
    h.run_for(40ms);
  }
  ASSERT_EQ(h.a.video.size(), 3u);
  EXPECT_TRUE(h.a.video[0].contiguous);
  EXPECT_EQ(h.a.video[1].rtp_time - h.a.video[0].rtp_time, 6000u);  // frame 1 dropped
  // The loss is reported once, on the first frame after the gap; the frame after that follows its
  // predecessor and is contiguous again.
  EXPECT_FALSE(h.a.video[1].contiguous);
  EXPECT_TRUE(h.a.video[2].contiguous);
}

TEST_F(VideoCall, TransportFeedbackCoversEveryPacketReceived) {
  h.wall_at_start = std::chrono::system_clock::now();
  for (int i = 0; i < 25; ++i) {
    send(h.a, "1", "VP8", "h", i, 2500);
    h.run_for(40ms);
  }
  // Gives the feedback for the last packets time to be sent and to arrive.
  h.run_for(300ms);
  const auto& fbs = h.a.conn->peer_transport_feedback();
  ASSERT_GE(fbs.size(), 9u);  // 1 s of packets, at least one feedback each 100 ms
  std::set<uint32_t> covered;
  for (const auto& fb : fbs)
    for (size_t i = 0; i < fb.deltas.size(); ++i)
      if (fb.deltas[i]) covered.insert(uint16_t(fb.base_sequence + i));
  // 25 frames of 3 packets, numbered from 0 on this connection.
  std::set<uint32_t> expected;
  for (uint32_t s = 0; s < 75; ++s) expected.insert(s);
  EXPECT_EQ(covered, expected);
}

TEST_F(VideoCall, SenderReportsCarryTheWallClock) {
  auto wall = std::chrono::system_clock::now();
  // Virtual time has already passed during setup, so it is subtracted here to make the harness
  // wall clock equal to wall at this moment.
  h.wall_at_start = wall - std::chrono::duration_cast<std::chrono::system_clock::duration>(h.now - h.start);
  for (int i = 0; i < 3; ++i) {
    send(h.a, "1", "VP8", "h", i, 500);
    h.run_for(1s);
  }
  auto stats = h.b.all<event::Stats>();
  ASSERT_FALSE(stats.empty());
  std::optional<uint64_t> ntp;
  for (const auto& m : stats.back().media)
    if (!m.outbound && m.sender_ntp) ntp = m.sender_ntp;
  ASSERT_TRUE(ntp);
  // The upper 32 bits are seconds since 1900 and the lower 32 a binary fraction. The subtracted
  // constant is the number of seconds from 1900 to 1970.
  double sent_unix = double(*ntp >> 32) - 2'208'988'800.0 + double(*ntp & 0xffffffff) / 4294967296.0;
  double wall_now = std::chrono::duration<double>((wall + 3s).time_since_epoch()).count();
  // The three runs of one second put the clock at wall + 3 s. The tolerance allows for the last
  // report having been sent some time before the end.
  EXPECT_NEAR(sent_unix, wall_now, 1.5);
}

}  // namespace
}  // namespace zuna::rtc
