/*
 * Tests the video payload formats and frame assembly without a connection. Synthetic H.264, VP8
 * and AV1 frames are packetized, checked against the packet limit and put together again, and
 * hand-written packets cover forms that the packetizers do not produce. The second half deals with
 * 16-bit sequence numbers extended to 64 bits, which is the numbering FrameAssembler takes, and
 * then feeds it packets that are reordered, repeated, lost or endless. Helpers build content that
 * differs between frames, so that mixed-up packets show in the comparison.
 */
#include "zuna-media/src/rtc/video.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>

namespace zuna::rtc {
namespace {

// The size includes the header and must be at least 1. The default second byte has its top bit
// set, which encodes first_mb_in_slice as 0, so the slice begins a picture; 0x40 encodes 1 and
// does not.
Bytes nal(uint8_t header, size_t size, uint8_t second = 0x88) {
  Bytes n(size, 0);
  n[0] = header;
  if (size > 1) n[1] = second;
  for (size_t i = 2; i < size; ++i) n[i] = uint8_t(1 + (i * 7) % 250);  // no zero bytes
  return n;
}

// The short form writes 00 00 01 before a NAL and the long form adds one more zero. Depacketizing
// is expected to give the long form for either.
Bytes annex_b(const std::vector<Bytes>& nals, bool short_codes = false) {
  Bytes out;
  for (const auto& n : nals) {
    if (!short_codes) out.push_back(0);
    out.insert(out.end(), {0, 0, 1});
    out.insert(out.end(), n.begin(), n.end());
  }
  return out;
}

TEST(H264Payload, AccessUnitsRoundTripWithinThePacketLimit) {
  const Bytes sps = nal(0x67, 12), pps = nal(0x68, 5), idr_small = nal(0x65, 300);
  struct Case {
    const char* what;
    std::vector<Bytes> nals;
    bool short_codes;
    bool keyframe;
    size_t packets;  // 0: not checked
  } cases[] = {
      {"SPS, PPS and IDR in one STAP-A", {sps, pps, idr_small}, false, true, 1},
      {"3-byte start codes", {sps, pps, idr_small}, true, true, 1},
      {"a NAL of exactly the limit goes alone", {nal(0x41, 1200)}, false, false, 1},
      {"one byte over is fragmented", {nal(0x41, 1201)}, false, false, 2},
      {"100 kB IDR in FU-A", {sps, pps, nal(0x65, 100'000)}, true, true, 0},
      {"small NALs around a large one", {nal(0x06, 20), nal(0x41, 5000), nal(0x41, 30)}, false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto packets = packetize_h264(annex_b(c.nals, c.short_codes));
    if (c.packets) {
      // For the first case the aggregate is 1 header byte plus a 2-byte length before each NAL: 1
      // + 14 + 7 + 302 = 324 bytes, well below the limit of 1200.
      EXPECT_EQ(packets.size(), c.packets);
    }
    for (const auto& p : packets) EXPECT_LE(p.size(), kVideoPayloadLimit);
    EXPECT_TRUE(starts_frame(VideoCodec::h264, packets.front()));
    auto f = depacketize(VideoCodec::h264, packets);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->data, annex_b(c.nals));  // 4-byte start codes out
    EXPECT_EQ(f->keyframe, c.keyframe);
  }
  // A second slice of a picture (first_mb_in_slice > 0) does not start one.
  EXPECT_FALSE(starts_frame(VideoCodec::h264, nal(0x41, 50, 0x40)));
  // Fragments that lost their start or end, and packet types outside mode 1, are refused.
  auto frags = packetize_h264(annex_b({nal(0x65, 4000)}));
  // With at least three fragments, removing the first or the last still leaves several, so a
  // refusal is due to the missing start or end mark and not to an almost empty list.
  ASSERT_GE(frags.size(), 3u);
  EXPECT_FALSE(depacketize(VideoCodec::h264, std::vector<Bytes>(frags.begin() + 1, frags.end())));
  EXPECT_FALSE(depacketize(VideoCodec::h264, std::vector<Bytes>(frags.begin(), frags.end() - 1)));
  EXPECT_FALSE(depacketize(VideoCodec::h264, std::vector<Bytes>{{25, 0, 1, 2}}));
  EXPECT_FALSE(depacketize(VideoCodec::h264, std::vector<Bytes>{{24, 0, 9, 0x41}}));  // STAP-A overrun
}

TEST(Vp8Payload, KeyAndDeltaFramesAcrossThePictureIdWrap) {
  struct Case {
    uint16_t picture_id;
    size_t size;
    bool key;
  } cases[] = {{0x7ffe, 40'000, true}, {0x7fff, 900, false}, {0x0000, 1196, false}, {0x0001, 1197, false}};
  for (const auto& c : cases) {
    Bytes frame(c.size);
    // The bytes count up from the low byte of the size and wrap at 256; the first is then replaced
    // by the frame tag.
    std::iota(frame.begin(), frame.end(), uint8_t(c.size));
    frame[0] = c.key ? 0x10 : 0x11;  // P bit of the frame tag
    auto packets = packetize_vp8(frame, c.picture_id);
    for (const auto& p : packets) {
      EXPECT_LE(p.size(), kVideoPayloadLimit);
      EXPECT_EQ(vp8_picture_id(p), c.picture_id & 0x7fff);
    }
    // A 4-byte descriptor leaves 1196 of the 1200 bytes for the frame, and the division rounds up.
    // 1196 bytes fit in one packet, 1197 need two and 40,000 need 34.
    EXPECT_EQ(packets.size(), (c.size + 1195) / 1196);
    EXPECT_TRUE(starts_frame(VideoCodec::vp8, packets[0]));
    if (packets.size() > 1) {
      EXPECT_FALSE(starts_frame(VideoCodec::vp8, packets[1]));
    }
    auto f = depacketize(VideoCodec::vp8, packets);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->data, frame);
    EXPECT_EQ(f->keyframe, c.key);
  }
  // Descriptors written by others: a 7-bit picture id, TL0PICIDX and KEYIDX present.
  Bytes other{0x90, 0xe0, 0x05, 0x11, 0x22, 0x10, 0xaa};
  // 0x90 announces an extension byte, and 0xe0 announces the optional fields. 0x05 has its top bit
  // clear, so the picture id takes one byte; after two more descriptor bytes, 10 aa is left as the
  // frame.
  EXPECT_EQ(vp8_picture_id(other), 5);
  auto f = depacketize(VideoCodec::vp8, std::vector<Bytes>{other});
  ASSERT_TRUE(f);
  EXPECT_EQ(f->data, (Bytes{0x10, 0xaa}));
  EXPECT_TRUE(f->keyframe);
  EXPECT_FALSE(depacketize(VideoCodec::vp8, std::vector<Bytes>{{0x80, 0x80}}));  // truncated
}

// Writes an OBU with its own size field. The size covers the payload alone, not the header or the
// extension byte.
Bytes obu(uint8_t type, size_t size, bool extension = false) {
  Bytes o{uint8_t(type << 3 | 0x02 | (extension ? 0x04 : 0))};
  if (extension) o.push_back(0x28);
  Bytes payload(size);
  for (size_t i = 0; i < size; ++i) payload[i] = uint8_t(i * 13 + type);
  size_t v = size;
  // LEB128, lowest seven bits first, with the top bit set while more follow: 5000 becomes 0x88
  // 0x27. The do loop makes a size of 0 still take one byte.
  do {
    uint8_t b = v & 0x7f;
    v >>= 7;
    o.push_back(uint8_t(b | (v ? 0x80 : 0)));
  } while (v);
  o.insert(o.end(), payload.begin(), payload.end());
  return o;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(Av1Payload, TemporalUnitsComeOutAsObusWithSizes) {
  // A temporal delimiter: type 2 with the size flag, and size 0. It is expected first in each
  // result, even when the input did not contain one.
  const Bytes td{0x12, 0x00};
  struct Case {
    const char* what;
    Bytes tu;
    Bytes expected;
    bool keyframe;
  } cases[] = {
      {"sequence header and a large frame", concat({td, obu(1, 12), obu(6, 5000)}),
       concat({td, obu(1, 12), obu(6, 5000)}), true},
      {"delta frame without a delimiter in", concat({obu(6, 800)}), concat({td, obu(6, 800)}), false},
      {"an OBU with an extension byte", concat({td, obu(3, 30, true), obu(4, 2500, true)}),
       concat({td, obu(3, 30, true), obu(4, 2500, true)}), false},
      {"tile lists are dropped", concat({td, obu(8, 10), obu(6, 100)}), concat({td, obu(6, 100)}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto packets = packetize_av1(c.tu);
    ASSERT_FALSE(packets.empty());
    for (const auto& p : packets) EXPECT_LE(p.size(), kVideoPayloadLimit);
    auto f = depacketize(VideoCodec::av1, packets);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->data, c.expected);
    EXPECT_EQ(f->keyframe, c.keyframe);
  }
  // W = 2: the second element has no length field; a continuation without its start fails.
  Bytes w2 = concat({{0x20, 0x03, 0x30, 0x01, 0x02}, {0x30, 0x07, 0x08}});
  // 0x20 sets W to 2 and 0x03 is the length of the first element, 30 01 02; the rest of the packet
  // is the second. Neither has a size field, so the output sets the flag, making 0x30 into 0x32,
  // and inserts the size 2.
  auto f = depacketize(VideoCodec::av1, std::vector<Bytes>{w2});
  ASSERT_TRUE(f);
  EXPECT_EQ(f->data, concat({td, {0x32, 0x02, 0x01, 0x02}, {0x32, 0x02, 0x07, 0x08}}));
  auto big = packetize_av1(concat({obu(6, 3000)}));
  ASSERT_GE(big.size(), 3u);
  EXPECT_FALSE(depacketize(VideoCodec::av1, std::vector<Bytes>(big.begin() + 1, big.end())));
  EXPECT_FALSE(depacketize(VideoCodec::av1, std::vector<Bytes>(big.begin(), big.end() - 1)));
}

TEST(SequenceNumbers, ExtendAcrossTheWrapAndBack) {
  std::optional<uint64_t> hi;
  uint64_t prev = 0;
  for (uint32_t i = 0; i < 3 * 65536; i += 1000) {
    // The second step already crosses the wrap: 66000 arrives as 464 and must still come out 1000
    // above the value before.
    uint64_t e = extend_sequence(hi, uint16_t(65000 + i));
    if (hi) {
      EXPECT_EQ(e - prev, 1000u);
    }
    prev = e;
    // The caller keeps the highest value seen, so that a late packet does not pull the reference
    // backwards.
    hi = std::max(hi.value_or(0), e);
  }
  EXPECT_EQ(extend_sequence(hi, uint16_t(*hi - 5)), *hi - 5);  // late packet across the wrap
}

// Packets of a VP8 stream: frames of `sizes` bytes, numbered from `first_seq`.
struct Stream {
  struct Packet {
    uint16_t seq;
    uint32_t ts;
    bool marker;
    Bytes payload;
  };
  std::vector<Packet> packets;
  std::vector<Bytes> frames;
  Stream(uint16_t first_seq, std::vector<size_t> sizes) {
    uint16_t seq = first_seq;
    for (size_t i = 0; i < sizes.size(); ++i) {
      // Filling each frame with its own number makes a packet assembled into the wrong frame
      // visible.
      Bytes f(sizes[i], uint8_t(i + 1));
      f[0] = i == 0 ? 0x10 : 0x11;
      frames.push_back(f);
      auto ps = packetize_vp8(f, uint16_t(i));
      // The counter wraps from 65535 to 0 by itself, and the marker goes on the last packet of a
      // frame.
      for (size_t j = 0; j < ps.size(); ++j)
        packets.push_back({seq++, uint32_t(3000 * (i + 1)), j + 1 == ps.size(), ps[j]});
    }
  }
};

TEST(FrameAssembly, OrderLossAndLimits) {
  struct Case {
    const char* what;
    std::vector<size_t> sizes;
    // Edits the packets in arrival order while their sequence numbers stay as sent. An empty
    // function leaves the stream alone.
    std::function<void(std::vector<Stream::Packet>&)> mangle;
    std::vector<std::pair<int, bool>> expected;  // frame index, contiguous
  } cases[] = {
      {"in order", {3000, 500, 2500}, {}, {{0, true}, {1, true}, {2, true}}},
      {"reordered within frames and across their boundary", {3000, 2500, 2500},
       [](auto& p) {
         std::reverse(p.begin(), p.begin() + 3);  // frame 0
         // After the reversal p[2] is frame 0's first packet, so the swap lets frame 1 begin while
         // frame 0 is still incomplete.
         std::swap(p[2], p[3]);                   // frame 1 starts before frame 0 ends
         std::reverse(p.begin() + 6, p.end());    // frame 2
       },
       {{0, true}, {1, true}, {2, true}}},
      {"packets of a frame older than one delivered are dropped", {3000, 500},
       [](auto& p) { std::rotate(p.begin(), p.begin() + 3, p.end()); },
       {{1, true}}},
      {"duplicates", {3000, 500},
       [](auto& p) {
         auto copy = p;
         // Inserting at 2 * i places the copy next to its original, so packets a, b arrive as a,
         // a, b, b.
         for (size_t i = 0; i < copy.size(); ++i) p.insert(p.begin() + long(2 * i), copy[i]);
       },
       {{0, true}, {1, true}}},
      {"a lost middle packet drops the frame", {500, 3000, 500, 500},
       [](auto& p) { p.erase(p.begin() + 2); },
       {{0, true}, {2, false}, {3, true}}},
      {"a missing marker", {500, 500, 500},
       [](auto& p) { p[1].marker = false; },
       {{0, true}, {2, false}}},
      {"across the sequence wrap", {3000, 3000}, {}, {{0, true}, {1, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // From 65533 the fourth packet gets number 0, so the cases with four or more packets also
    // cross the sequence wrap.
    Stream s(65533, c.sizes);
    if (c.mangle) c.mangle(s.packets);
    FrameAssembler a(VideoCodec::vp8);
    std::optional<uint64_t> hi;
    std::vector<AssembledFrame> got;
    for (const auto& p : s.packets) {
      uint64_t e = extend_sequence(hi, p.seq);
      hi = std::max(hi.value_or(0), e);
      for (auto& f : a.push(e, p.ts, p.marker, p.payload)) got.push_back(std::move(f));
    }
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      auto [index, contiguous] = c.expected[i];
      EXPECT_EQ(got[i].data, s.frames[size_t(index)]) << i;
      EXPECT_EQ(got[i].rtp_time, uint32_t(3000 * (index + 1)));
      EXPECT_EQ(got[i].contiguous, contiguous) << i;
      EXPECT_EQ(got[i].keyframe, index == 0);
    }
  }
}

TEST(FrameAssembly, OversizedFramesAreDroppedAndMemoryStaysBounded) {
  FrameAssembler a(VideoCodec::vp8);
  uint64_t seq = 1000;
  Bytes chunk = packetize_vp8(Bytes(1100, 0x10), 1)[0];
  // 2,049 packets under one RTP time: dropped, the rest of it ignored.
  for (size_t i = 0; i <= kMaxFramePackets; ++i) EXPECT_TRUE(a.push(seq++, 90, i == kMaxFramePackets, chunk).empty());
  EXPECT_EQ(a.pending_packets(), 0u);
  // A peer sending fragments that never complete holds a bounded number of packets.
  Bytes middle = packetize_vp8(Bytes(2400, 1), 2)[1];
  // The second of three packets has neither the start of a frame nor a marker, and a new RTP time
  // on each turn makes it look like 6000 separate frames.
  for (uint32_t i = 0; i < 6000; ++i) a.push(seq++, 180 + i, false, middle);
  EXPECT_LE(a.pending_packets(), 2 * kMaxFramePackets);
  auto next = packetize_vp8(Bytes(100, 0x11), 3);
  auto frames = a.push(seq++, 99999, true, next[0]);
  // A complete frame must still get through after all the discarded ones, flagged as following a
  // gap.
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_FALSE(frames[0].contiguous);
}

}  // namespace
}  // namespace zuna::rtc
