/*
 * Parses session descriptions and candidate lines, checks what is kept of them and writes them out
 * again. One realistic offer serves several tests; descriptions built by a helper show that memory
 * and text grow with the input and not with codecs times wildcards. Round trips compare the second
 * writing with the first, because parsing normalizes some spellings, such as letter case. Other
 * tests cover refusals, size limits and the length of error messages.
 */
#include "zuna-media/src/rtc/sdp.hpp"
#include "zuna-media/tests/rtc_fuzz/targets.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace zuna::rtc {
namespace {

// A remote offer in the shape browsers and forwarding units send: session-level ICE and DTLS
// attributes, wildcard rtcp-fb, simulcast receive, a disabled line and a data channel line.
constexpr std::string_view kOffer =
    "v=0\r\n"
    "o=- 4611731400430051336 2 IN IP4 127.0.0.1\r\n"
    "s=-\r\n"
    "t=0 0\r\n"
    "a=group:BUNDLE 0 1 3\r\n"
    "a=extmap-allow-mixed\r\n"
    "a=msid-semantic: WMS stream\r\n"
    "a=ice-ufrag:Fr0g\r\n"
    "a=ice-pwd:0123456789abcdefghijklmn\r\n"
    "a=ice-options:trickle\r\n"
    "a=fingerprint:sha-256 ab:cd:EF:01\r\n"
    "a=setup:actpass\r\n"
    "m=audio 9 UDP/TLS/RTP/SAVPF 111 0\r\n"
    "c=IN IP4 0.0.0.0\r\n"
    "a=rtcp:9 IN IP4 0.0.0.0\r\n"
    "a=mid:0\r\n"
    "a=extmap:1 urn:ietf:params:rtp-hdrext:ssrc-audio-level\r\n"
    "a=extmap:4/recvonly urn:ietf:params:rtp-hdrext:sdes:mid\r\n"
    "a=sendrecv\r\n"
    "a=msid:stream track0\r\n"
    "a=rtcp-mux\r\n"
    "a=rtpmap:111 opus/48000/2\r\n"
    "a=rtcp-fb:111 transport-cc\r\n"
    "a=fmtp:111 minptime=10;useinbandfec=1\r\n"
    "a=rtpmap:0 PCMU/8000\r\n"
    "a=ssrc:1111 cname:abc\r\n"
    "a=candidate:1 1 UDP 2122260223 192.168.1.2 50000 typ host generation 0\r\n"
    "a=candidate:2 1 udp 1686052607 203.0.113.9 40000 typ srflx raddr 192.168.1.2 rport 50000\r\n"
    "a=candidate:3 1 udp 2122260223 abcd.local 50000 typ host\r\n"
    "m=video 9 UDP/TLS/RTP/SAVPF 96 102\r\n"
    "c=IN IP4 0.0.0.0\r\n"
    "a=mid:1\r\n"
    "a=recvonly\r\n"
    "a=rtcp-mux\r\n"
    "a=rtcp-rsize\r\n"
    "a=rtpmap:96 VP8/90000\r\n"
    "a=rtpmap:102 H264/90000\r\n"
    "a=rtcp-fb:* nack\r\n"
    "a=rtcp-fb:102 nack pli\r\n"
    "a=fmtp:102 level-asymmetry-allowed=1;packetization-mode=1;profile-level-id=42e01f\r\n"
    "a=rid:h recv\r\n"
    "a=rid:m recv\r\n"
    "a=rid:l recv max-width=320\r\n"
    "a=simulcast:recv h;m;l\r\n"
    "a=x-google-flag:conference\r\n"
    "m=video 0 UDP/TLS/RTP/SAVPF 96\r\n"
    "c=IN IP4 0.0.0.0\r\n"
    "a=mid:2\r\n"
    "a=inactive\r\n"
    "a=rtpmap:96 VP8/90000\r\n"
    "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\n"
    "c=IN IP4 0.0.0.0\r\n"
    "a=mid:3\r\n"
    "a=sctp-port:5000\r\n"
    "a=max-message-size:262144\r\n";

TEST(Sdp, ParsesBrowserShapedOffer) {
  auto sd = SessionDescription::parse(kOffer);
  ASSERT_TRUE(sd) << sd.error();
  ASSERT_EQ(sd->bundle_groups.size(), 1u);
  // The disabled section with mid 2 is not part of the bundle, but it still counts as one of the
  // four media sections below.
  EXPECT_EQ(sd->bundle_groups[0], (std::vector<std::string>{"0", "1", "3"}));
  EXPECT_TRUE(sd->extmap_allow_mixed);
  ASSERT_EQ(sd->media.size(), 4u);

  const MediaSection& a = sd->media[0];
  EXPECT_EQ(a.mid, "0");
  // Session-level ICE and DTLS attributes apply to every section.
  EXPECT_EQ(a.ice_ufrag, "Fr0g");
  EXPECT_EQ(sd->media[3].ice_pwd, "0123456789abcdefghijklmn");
  ASSERT_TRUE(a.fingerprint);
  // The offer mixes the case of the hex digits; the parser stores them in upper case, so
  // fingerprints can be compared as text.
  EXPECT_EQ(a.fingerprint->value, "AB:CD:EF:01");
  EXPECT_EQ(a.setup, Setup::actpass);
  EXPECT_TRUE(a.rtcp_mux);
  // The offer has rtcp-rsize only in its first video section. Unlike the ICE and DTLS values, it
  // must not show up in the audio section.
  EXPECT_FALSE(a.rtcp_rsize);
  EXPECT_EQ(a.msid, "stream track0");
  EXPECT_EQ(a.extmap_id(ext::audio_level), 1);
  EXPECT_EQ(a.extmaps[1].direction, Direction::recvonly);
  ASSERT_EQ(a.codecs.size(), 2u);
  // Codec names are matched without regard to case: the offer says opus.
  EXPECT_EQ(a.first_payload_type("OPUS"), 111);
  const Codec* opus = a.codec(111);
  ASSERT_TRUE(opus);
  EXPECT_EQ(opus->channels, 2);
  EXPECT_EQ(opus->param("useinbandfec"), "1");
  EXPECT_EQ(opus->param("minptime"), "10");
  EXPECT_EQ(opus->rtcp_fb, std::vector<std::string>{"transport-cc"});
  EXPECT_EQ(a.ssrcs.at(0).ssrc, 1111u);
  EXPECT_EQ(a.ssrcs.at(0).value, "abc");
  // The mDNS candidate is skipped; transport names are lower-cased.
  ASSERT_EQ(a.candidates.size(), 2u);
  EXPECT_EQ(a.candidates[0].transport, "udp");
  EXPECT_EQ(a.candidates[1].type, CandidateType::srflx);
  EXPECT_EQ(a.candidates[1].related, SocketAddr::parse("192.168.1.2:50000"));

  const MediaSection& v = sd->media[1];
  EXPECT_EQ(v.direction, Direction::recvonly);
  EXPECT_TRUE(v.rtcp_rsize);
  ASSERT_EQ(v.codecs.size(), 2u);
  // Wildcard feedback is not stored with the codecs but added by feedback(). VP8 has no line of
  // its own and gets just the wildcard value; H264 gets its own value first and then the
  // wildcard's.
  EXPECT_EQ(v.feedback(v.codecs[0]), std::vector<std::string>{"nack"});
  EXPECT_EQ(v.feedback(v.codecs[1]), (std::vector<std::string>{"nack pli", "nack"}));
  EXPECT_EQ(v.codecs[1].param("packetization-mode"), "1");
  ASSERT_EQ(v.rids.size(), 3u);
  EXPECT_FALSE(v.rids[2].send);
  EXPECT_EQ(v.rids[2].params, "max-width=320");
  ASSERT_TRUE(v.simulcast);
  EXPECT_EQ(v.simulcast->recv, (std::vector<std::string>{"h", "m", "l"}));
  // An attribute the parser has no field for is kept as text without its a= prefix, so that it is
  // not lost when the description is written.
  EXPECT_EQ(v.other, std::vector<std::string>{"x-google-flag:conference"});

  // Port 0 marks a disabled line. The section stays in the list, as offer and answer match their
  // media lines by position.
  EXPECT_TRUE(sd->media[2].disabled());
  EXPECT_EQ(sd->media[3].kind, "application");
  EXPECT_EQ(sd->media[3].sctp_port, 5000);
  EXPECT_EQ(sd->media[3].max_message_size, 262144u);
}

TEST(Sdp, WriteThenParseKeepsEverything) {
  auto sd = SessionDescription::parse(kOffer);
  ASSERT_TRUE(sd);
  std::string text = sd->to_string();
  auto again = SessionDescription::parse(text);
  ASSERT_TRUE(again) << again.error();
  // Compared with text and not with kOffer: the first parse already changed some spellings, such
  // as UDP to udp, and from then on nothing may change any more.
  EXPECT_EQ(again->to_string(), text);
  // Two equal writings could both lack the same line, so a few lines are also looked up in the
  // text itself.
  EXPECT_NE(text.find("a=simulcast:recv h;m;l\r\n"), std::string::npos);
  EXPECT_NE(text.find("a=rid:l recv max-width=320\r\n"), std::string::npos);
  EXPECT_NE(text.find("a=extmap:4/recvonly urn:ietf:params:rtp-hdrext:sdes:mid\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("m=video 0 UDP/TLS/RTP/SAVPF 96\r\n"), std::string::npos);
  EXPECT_NE(text.find("a=candidate:2 1 udp 1686052607 203.0.113.9 40000 typ srflx raddr "
                      "192.168.1.2 rport 50000\r\n"),
            std::string::npos);
}

TEST(Sdp, ParsesBareLineFeedsAndRefusesGarbage) {
  std::string lf(kOffer);
  // Each replacement removes one CR, so searching again from the start comes to an end.
  for (size_t p; (p = lf.find("\r\n")) != std::string::npos;) lf.replace(p, 2, "\n");
  auto sd = SessionDescription::parse(lf);
  ASSERT_TRUE(sd) << sd.error();
  EXPECT_EQ(sd->media.size(), 4u);

  // Apart from the first three, the cases begin with a valid version line, so it is the line after
  // it that causes the refusal.
  struct Case {
    const char* text;
    const char* why;
  } bad[] = {
      {"", "empty"},
      {"o=- 1 2 IN IP4 1.2.3.4\r\n", "no version"},
      {"v=1\r\n", "wrong version"},
      {"v=0\r\nm=audio\r\n", "short m-line"},
      {"v=0\r\nm=audio x UDP 111\r\n", "bad port"},
      {"v=0\r\nm=audio 9 UDP 111\r\na=rtpmap:111\r\n", "bad rtpmap"},
      {"v=0\r\nm=audio 9 UDP 111\r\na=extmap:0 urn:x\r\n", "extmap id 0"},
      {"v=0\r\nm=audio 9 UDP 111\r\na=setup:sideways\r\n", "bad setup"},
      {"v=0\r\ngarbage\r\n", "not a line"},
  };
  for (const auto& c : bad) EXPECT_FALSE(SessionDescription::parse(c.text)) << c.why;
}

// Were 111 kept twice, the m-line would be written with both again, and a lookup by payload type
// would have two entries to choose from.
TEST(Sdp, PayloadTypeListedTwiceIsOneCodec) {
  constexpr std::string_view text =
      "v=0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111 111\r\nc=IN IP4 0.0.0.0\r\n"
      "a=rtpmap:111 opus/48000/2\r\na=rtcp-fb:* nack\r\n";
  auto sd = SessionDescription::parse(text);
  ASSERT_TRUE(sd) << sd.error();
  const auto& codecs = sd->media.at(0).codecs;
  ASSERT_EQ(codecs.size(), 1u);
  EXPECT_EQ(codecs[0].payload_type, 111);
  EXPECT_EQ(sd->media.at(0).feedback(codecs[0]), std::vector<std::string>{"nack"});
  std::string once = sd->to_string();
  auto again = SessionDescription::parse(once);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->to_string(), once);
}

// A description with many codecs, wildcard feedback and session-level lists, as a peer may
// make one to take the memory: what the parse keeps grows with the lines, not their product.
std::string crowded_description(int media_lines, int codecs, int wildcards, int session_extmaps) {
  std::string t = "v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\na=ice-ufrag:Fr0g\r\n"
                  "a=ice-pwd:0123456789abcdefghijklmn\r\na=ice-options:trickle renomination\r\n";
  // The ids repeat from 1 to 14 while the URIs all differ, and every one of these entries is
  // expected to be kept.
  for (int i = 0; i < session_extmaps; ++i) t += fmt::format("a=extmap:{} urn:x:{}\r\n", 1 + i % 14, i);
  for (int l = 0; l < media_lines; ++l) {
    t += "m=video 9 UDP/TLS/RTP/SAVPF";
    // The payload types are 0 to codecs - 1, and each gets an rtpmap and a feedback line of its
    // own below.
    for (int c = 0; c < codecs; ++c) t += fmt::format(" {}", c);
    t += fmt::format("\r\nc=IN IP4 0.0.0.0\r\na=mid:{}\r\na=rtcp-mux\r\n", l);
    for (int c = 0; c < codecs; ++c) t += fmt::format("a=rtpmap:{} VP8/90000\r\na=rtcp-fb:{} ccm fir\r\n", c, c);
    // Even rounds write transport-cc and odd ones nack pli, so the order of the wildcard values
    // can be checked as well.
    for (int w = 0; w < wildcards; ++w) t += w % 2 ? "a=rtcp-fb:* nack pli\r\n" : "a=rtcp-fb:* transport-cc\r\n";
  }
  return t;
}

TEST(Sdp, ManyCodecsAndWildcardsKeepWhatTheLinesSayOnce) {
  // The text has 7 + 300 session lines and 4 * (4 + 256 * 2 + 400) media lines, 3971 in all.
  // Copying each wildcard value to each codec would make 4 * 256 * 400 = 409600 entries.
  const std::string text = crowded_description(4, 256, 400, 300);
  const size_t lines = size_t(std::count(text.begin(), text.end(), '\n'));
  auto sd = SessionDescription::parse(text);
  ASSERT_TRUE(sd) << sd.error();
  // Every entry comes from a line of its own (the two ICE options share one).
  EXPECT_LE(fuzz::sdp_kept_entries(*sd), lines);
  EXPECT_EQ(sd->session_extmaps.size(), 300u);
  EXPECT_EQ(sd->session_ice_options, (std::vector<std::string>{"trickle", "renomination"}));
  ASSERT_EQ(sd->media.size(), 4u);
  for (const auto& m : sd->media) {
    ASSERT_EQ(m.codecs.size(), 256u);
    // Session extmaps stay at session level and are not copied into the sections, whereas the
    // single ICE ufrag is.
    EXPECT_TRUE(m.extmaps.empty());
    EXPECT_EQ(m.ice_ufrag, "Fr0g");
    // Each codec still reads its own feedback and then the line's wildcard values.
    const auto fb = m.feedback(m.codecs[200]);
    // One value of the codec's own and 400 wildcard values. The last comes from round 399, an odd
    // one, hence nack pli at index 400.
    ASSERT_EQ(fb.size(), 401u);
    EXPECT_EQ(fb[0], "ccm fir");
    EXPECT_EQ(fb[1], "transport-cc");
    EXPECT_EQ(fb[400], "nack pli");
  }
  // Written back, the shared values stay where they were written: the text does not grow.
  const std::string once = sd->to_string();
  // Repeating the 300 session extmaps in every section, or the wildcards for every codec, would
  // break this limit or the equal count of entries below.
  EXPECT_LT(once.size(), text.size() * 2);
  auto again = SessionDescription::parse(once);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->to_string(), once);
  EXPECT_EQ(fuzz::sdp_kept_entries(*again), fuzz::sdp_kept_entries(*sd));
}

TEST(Sdp, LimitsRefuseALongDescriptionOrValueAndErrorsQuoteAShortPrefix) {
  const std::string text = crowded_description(1, 2, 1, 0);
  // The bound is inclusive: a description of exactly that many bytes still parses, and one byte
  // over is refused.
  EXPECT_TRUE(SessionDescription::parse(text, {.description_bytes = text.size()}));
  auto big = SessionDescription::parse(text, {.description_bytes = text.size() - 1});
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error(), fmt::format("a description of {} bytes is past the bound of {}", text.size(), text.size() - 1));

  // ICE credentials and fingerprints are copied onto each line: one past the bound is refused.
  const std::string at_bound(kMaxSdpValue, 'u');
  struct Case {
    std::string line;
    bool ok;
  } values[] = {
      {"a=ice-ufrag:" + at_bound, true},
      {"a=ice-ufrag:" + at_bound + "u", false},
      {"a=ice-pwd:" + at_bound + "u", false},
      {"a=fingerprint:sha-256 " + std::string(kMaxSdpValue, 'A'), false},
  };
  for (const auto& c : values) {
    // The limit must hold in both places. A session-level line has to come before the first
    // m-line, so the two texts differ in order only.
    for (bool session_level : {true, false}) {
      std::string t = "v=0\r\n";
      if (session_level) t += c.line + "\r\nm=audio 9 UDP 0\r\n";
      else t += "m=audio 9 UDP 0\r\n" + c.line + "\r\n";
      EXPECT_EQ(SessionDescription::parse(t).has_value(), c.ok) << c.line.substr(0, 20) << session_level;
    }
  }

  // A bad line is quoted by its start, with control characters shown as '?'.
  const std::string junk = "a=setup:\x1b[2J" + std::string(100000, 'x');
  auto bad = SessionDescription::parse("v=0\r\nm=audio 9 UDP 0\r\n" + junk + "\r\n");
  ASSERT_FALSE(bad);
  EXPECT_LT(bad.error().size(), 160u) << bad.error();
  EXPECT_TRUE(bad.error().starts_with("bad a=setup line: setup:?[2Jxxx")) << bad.error();
  // The count is of the line without a=: 6 bytes of setup:, 4 of the escape sequence and 100000 of
  // x make 100010.
  EXPECT_TRUE(bad.error().ends_with("... (100010 bytes)")) << bad.error();
  // Candidate lines can also be parsed on their own, outside a description, so their errors need
  // the same short quote.
  auto cand = Candidate::parse("candidate:" + std::string(5000, 'c'));
  ASSERT_FALSE(cand);
  EXPECT_LT(cand.error().size(), 160u);
}

// Accepts the forms in which a candidate may arrive: with or without a=, with spaces around it or
// with a line end. It is always written back without a= and with the transport in lower case,
// while unknown name and value pairs after the type, such as generation 0, are kept in order.
TEST(SdpCandidate, ParsesAndWrites) {
  struct Case {
    const char* text;
    bool ok;
    const char* written;
  } cases[] = {
      {"candidate:1 1 udp 2122260223 10.0.0.1 5000 typ host", true,
       "candidate:1 1 udp 2122260223 10.0.0.1 5000 typ host"},
      {"a=candidate:x 1 UDP 1 ::1 9 typ relay raddr 1.2.3.4 rport 7 generation 0", true,
       "candidate:x 1 udp 1 ::1 9 typ relay raddr 1.2.3.4 rport 7 generation 0"},
      {"  candidate:1 1 udp 5 1.1.1.1 1 typ prflx\r\n", true,
       "candidate:1 1 udp 5 1.1.1.1 1 typ prflx"},
      // Tabs and stray CRs separate words too; the unpaired last word is dropped.
      {"candidate:1 1 udp 5 1.1.1.1 1 typ host generation\t0 ufrag a\r x", true,
       "candidate:1 1 udp 5 1.1.1.1 1 typ host generation 0 ufrag a"},
      {"candidate:1 1 udp 1 host.local 1 typ host", false, ""},
      {"candidate:1 1 udp 1 1.1.1.1 1 typ weird", false, ""},
      {"candidate:1 1 udp 1 1.1.1.1 70000 typ host", false, ""},
      {"candidate:1 1 udp", false, ""},
      {"foo", false, ""},
  };
  for (const auto& c : cases) {
    auto cand = Candidate::parse(c.text);
    // An ASSERT, because the dereference below needs a value. For refused lines the written column
    // is not read.
    ASSERT_EQ(cand.has_value(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(cand->to_sdp(), c.written);
    }
  }
}

}  // namespace
}  // namespace zuna::rtc
