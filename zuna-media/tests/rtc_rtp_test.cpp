/*
 * Writes RTP and RTCP packets, parses them back and compares the fields, so that writer and parser
 * check each other. Since a mistake shared by both would go unseen, other tests compare raw bytes
 * at fixed offsets or parse bytes written out by hand. Damaged copies of good packets must be
 * refused as a whole, and the small helpers for sequence order, extension values and round-trip
 * time are tried at their limits.
 */
#include "zuna-media/src/rtc/rtcp.hpp"
#include "zuna-media/src/rtc/rtp.hpp"

#include <gtest/gtest.h>

namespace zuna::rtc {
namespace {

TEST(Rtp, HeaderAndExtensionsRoundTrip) {
  // The one-byte form holds ids 1 to 14 and values of 1 to 16 bytes. One extension beyond either
  // limit moves the whole packet to the two-byte form. Profile 0 stands for a packet without
  // extensions.
  struct Case {
    const char* name;
    std::vector<HeaderExtension> ext;
    uint16_t profile;
  } cases[] = {
      {"none", {}, 0},
      {"one-byte", {audio_level_extension(1, {true, 30}), text_extension(3, "1"),
                    text_extension(4, "h"), transport_sequence_extension(5, 0xfffe)}, 0xBEDE},
      {"two-byte for id 15+", {text_extension(20, "0")}, 0x1000},
      {"two-byte for 17-byte value", {text_extension(2, std::string(17, 'x'))}, 0x1000},
  };
  const Bytes payload = {1, 2, 3, 4, 5};
  for (const auto& c : cases) {
    RtpHeader h;
    h.marker = true;
    h.payload_type = 111;
    h.sequence = 65535;
    h.timestamp = 0xdeadbeef;
    h.ssrc = 0x01020304;
    h.csrcs = {7};
    h.extensions = c.ext;
    Bytes raw = write_rtp(h, payload);
    ASSERT_TRUE(looks_like_rtp(raw)) << c.name;
    if (c.profile) {
      // The profile starts at byte 16: 12 bytes of fixed header and 4 for the one CSRC.
      EXPECT_EQ((raw[16] << 8) | raw[17], c.profile) << c.name;
    }
    auto p = parse_rtp(raw);
    ASSERT_TRUE(p) << c.name;
    EXPECT_TRUE(p->header.marker);
    EXPECT_EQ(p->header.payload_type, 111);
    EXPECT_EQ(p->header.sequence, 65535);
    EXPECT_EQ(p->header.timestamp, 0xdeadbeef);
    EXPECT_EQ(p->header.ssrc, 0x01020304u);
    EXPECT_EQ(p->header.csrcs, std::vector<uint32_t>{7});
    EXPECT_EQ(p->header.extensions, c.ext) << c.name;
    EXPECT_EQ(Bytes(p->payload.begin(), p->payload.end()), payload);
  }
}

TEST(Rtp, ExtensionValuesDecode) {
  auto level = parse_audio_level(audio_level_extension(1, {true, 127}));
  EXPECT_EQ(level, (AudioLevel{true, 127}));
  // The top bit is the voice flag and the low seven bits are the level: 0x1e is no voice at level
  // 30.
  EXPECT_EQ(parse_audio_level({1, {0x1e}}), (AudioLevel{false, 30}));
  EXPECT_EQ(parse_transport_sequence(transport_sequence_extension(5, 513)), 513);
  // The sequence number takes two bytes, so a single one gives no value.
  EXPECT_FALSE(parse_transport_sequence({5, {1}}));
  EXPECT_EQ(extension_text({3, {'1', '0', 0}}), "10");
}

TEST(Rtp, PaddingAndTruncationAreHandled) {
  RtpHeader h;
  h.extensions = {text_extension(1, "abc")};
  Bytes raw = write_rtp(h, Bytes{9, 9});
  Bytes padded = raw;
  padded[0] |= 0x20;
  // The last byte counts the padding including itself, so 3 takes off these three bytes and leaves
  // the payload of two.
  padded.insert(padded.end(), {0, 0, 3});
  auto p = parse_rtp(padded);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->payload.size(), 2u);
  // raw has 22 bytes: 12 of header, 4 of extension header, 4 of extension data and 2 of payload.
  // The cuts at 11, 14 and 19 fall into the first three parts in turn.
  for (size_t cut : {size_t(11), size_t(14), raw.size() - 3}) {
    Bytes t(raw.begin(), raw.begin() + long(cut));
    EXPECT_FALSE(parse_rtp(t)) << cut;
  }
  Bytes bad_pad = raw;
  bad_pad[0] |= 0x20;
  // The padding count of 200 is more than the whole packet.
  bad_pad.back() = 200;
  EXPECT_FALSE(parse_rtp(bad_pad));
  // Order is judged across the wrap: 1 comes two steps after 65535.
  EXPECT_TRUE(seq_newer(1, 65535));
  EXPECT_FALSE(seq_newer(65535, 1));
}

TEST(Rtp, OneByteIdZeroIsPaddingWhateverItsLength) {
  // Audio level (id 1), then 0x01 (id 0 with a length nibble of 1), then a mid (id 4).
  const Bytes raw = {0x90, 111, 0, 7, 0, 0, 3, 0xc0, 0, 0, 0, 5,
                     0xbe, 0xde, 0, 2, 0x10, 0x83, 0x01, 0x40, '0', 0, 0, 0, 0xfc};
  auto p = parse_rtp(raw);
  ASSERT_TRUE(p);
  // If the length nibble of 0x01 were obeyed, the parser would skip two bytes, 0x40 and '0', and
  // lose the mid.
  const std::vector<HeaderExtension> want = {{1, {0x83}}, {4, {'0'}}};
  EXPECT_EQ(p->header.extensions, want);
  auto again = parse_rtp(write_rtp(p->header, p->payload));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->header.extensions, want);
}

TEST(Rtcp, CompoundRoundTrips) {
  ReportBlock rb{0xaabbccdd, 25, -3, 70000, 12, 0x12345678, 0x10000};
  // In the Nack, 11 and 26 fit the 16-bit mask after 10, with 26 = 10 + 16 on its last bit, while
  // 100 needs a second word. The bitrate is 187500 * 2^3, and 187500 fits the 18-bit mantissa.
  std::vector<RtcpPacket> in = {
      SenderReport{1, 0x0102030405060708ull, 90000, 10, 1000, {rb}},
      ReceiverReport{2, {rb, rb}},
      Sdes{{{1, "cname-one"}, {2, "x"}}},
      Nack{1, 2, {10, 11, 26, 100}},
      Pli{1, 2},
      Fir{1, {{2, 7}, {3, 8}}},
      Remb{1, 1'500'000, {2, 3}},
      Bye{{1, 2}},
      RtcpOther{rtcp_type::rtpfb, 15, {0, 0, 0, 1, 0, 0, 0, 2}},
  };
  Bytes raw = write_rtcp(in);
  ASSERT_TRUE(looks_like_rtcp(raw));
  EXPECT_EQ(raw.size() % 4, 0u);
  auto out = parse_rtcp(raw);
  ASSERT_TRUE(out) << out.error();
  ASSERT_EQ(out->size(), in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    if (auto* r = std::get_if<Remb>(&(*out)[i])) {
      // 18-bit mantissa: 1.5 Mbit/s survives exactly.
      EXPECT_EQ(r->bitrate, 1'500'000u);
      EXPECT_EQ(r->ssrcs, (std::vector<uint32_t>{2, 3}));
    } else {
      EXPECT_EQ((*out)[i], in[i]) << "packet " << i;
    }
  }
}

TEST(Rtcp, WireFormOfFeedback) {
  // PLI: V=2 FMT=1 PT=206 length=2, then sender and media SSRC.
  EXPECT_EQ(write_rtcp(std::vector<RtcpPacket>{Pli{1, 2}}),
            (Bytes{0x81, 206, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2}));
  // NACK of 10 and 12 shares one FCI word: PID 10, BLP bit 1.
  Bytes nack = write_rtcp(std::vector<RtcpPacket>{Nack{1, 2, {10, 12}}});
  // The first 12 bytes are the header and the two SSRCs. Mask bit n stands for PID + n + 1, so 12
  // sets bit 1, value 2.
  EXPECT_EQ(Bytes(nack.begin() + 12, nack.end()), (Bytes{0, 10, 0, 2}));
  // Negative cumulative loss is sign-extended from 24 bits.
  ReportBlock rb;
  rb.cumulative_lost = -1;
  Bytes rr = write_rtcp(std::vector<RtcpPacket>{ReceiverReport{5, {rb}}});
  // Byte 13 is the top byte of the 24-bit loss count, after 4 bytes of header, two SSRCs and the
  // fraction lost.
  EXPECT_EQ(rr[13], 0xff);
  EXPECT_EQ(std::get<ReceiverReport>(parse_rtcp(rr)->at(0)).reports[0].cumulative_lost, -1);
}

TEST(Rtcp, MalformedCompoundsFail) {
  // The receiver report is whole in the second case and only the Pli is cut short, yet nothing may
  // be returned. In the last case 0x82 claims two report blocks where the length has room for one.
  Bytes good = write_rtcp(std::vector<RtcpPacket>{ReceiverReport{5, {ReportBlock{}}}, Pli{1, 2}});
  struct Case {
    const char* why;
    Bytes raw;
  } cases[] = {
      {"too short", Bytes(good.begin(), good.begin() + 3)},
      {"length past end", Bytes(good.begin(), good.end() - 4)},
      {"version", [&] { Bytes b = good; b[0] &= 0x3f; return b; }()},
      {"report count past body", [&] { Bytes b = good; b[0] = 0x82; return b; }()},
  };
  for (const auto& c : cases) EXPECT_FALSE(parse_rtcp(c.raw)) << c.why;
}

TEST(Rtcp, RoundTripFromLsrAndDlsr) {
  // Sent SR at NTP middle 0x00010000 (1 s); the peer held it 0.25 s; now is 1.75 s.
  ReportBlock rb;
  rb.last_sr = 0x00010000;
  rb.delay_since_last_sr = 0x4000;
  // The middle 32 bits of the NTP time are compared, in units of 1/65536 s: 0x1c000 - 0x10000 -
  // 0x4000 = 0x8000.
  uint64_t now = uint64_t(0x0001c000) << 16;
  EXPECT_EQ(rtt_from_report(rb, now), 0x8000u);  // 0.5 s
  // Zero means that the peer has received no sender report yet.
  rb.last_sr = 0;
  EXPECT_FALSE(rtt_from_report(rb, now));
  rb.last_sr = 0x00020000;  // from the future: clock trouble, no figure
  EXPECT_FALSE(rtt_from_report(rb, now));
}

}  // namespace
}  // namespace zuna::rtc
