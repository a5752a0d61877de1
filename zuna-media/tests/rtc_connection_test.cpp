/*
 * Drives rtc connections inside one process and checks their SDP, media, reports, DTLS identity,
 * renegotiation and receive stream limits. The ConnectionSdp tests need no link: they create
 * connections, hand description text from one to the other, often edited in between, and parse the
 * result. The other tests mostly build a Harness with peers a and b, call memory_link, add lines,
 * negotiate and then run_for until both are connected, because media can flow only after that.
 * Time is the harness's own: writes take h.now and run_for moves it on. What arrives gathers in
 * each peer's media, events, connected and fatal, which the tests read after running.
 */
#include "zuna-media/src/direct/direct.hpp"
#include "zuna-media/tests/rtc_harness.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>

namespace zuna::rtc {

// Feeds RTP past the SRTP layer, as a peer holding the keys could send it, and counts the
// receive streams a line holds.
struct ConnectionProbe {
  static void receive(Connection& c, Instant now, std::span<const uint8_t> plain) { c.receive_rtp(now, plain); }
  // Without a mid each entry of recv_ counts, with one only those bound to that line. The map is
  // keyed by SSRC, so this counts distinct senders, not packets.
  static size_t streams(const Connection& c, std::optional<std::string_view> mid = std::nullopt) {
    return size_t(std::count_if(c.recv_.begin(), c.recv_.end(), [&](const auto& e) { return !mid || e.second.mid == *mid; }));
  }
  static bool has(const Connection& c, uint32_t ssrc) { return c.recv_.contains(ssrc); }
};

namespace {

using namespace std::chrono_literals;
using testing::Harness;
using testing::Peer;

// The forwarding unit's four lines: microphone, camera and screen with simulcast, screen audio.
void add_session_media(Connection& c) {
  ASSERT_TRUE(c.add_media({MediaKind::audio, "0", Direction::sendrecv, {}, false}));
  ASSERT_TRUE(c.add_media({MediaKind::video, "1", Direction::sendrecv, {"h", "m", "l"}, false}));
  ASSERT_TRUE(c.add_media({MediaKind::video, "2", Direction::sendrecv, {"h", "m", "l"}, false}));
  ASSERT_TRUE(c.add_media({MediaKind::audio, "3", Direction::sendrecv, {}, true}));
}

// Starts each test with both peers connected over a link that takes 20 ms each way. The sides
// differ on purpose: a has all four lines, b adds only the microphone, so there are lines at b
// that exist but do not send.
struct Connected : ::testing::Test {
  Harness h{*SocketAddr::parse("10.0.0.1:5000"), *SocketAddr::parse("10.0.0.2:6000")};
  void SetUp() override {
    h.memory_link(20ms);
    add_session_media(*h.a.conn);
    ASSERT_TRUE(h.b.conn->add_media({MediaKind::audio, "0", Direction::sendrecv, {}, false}));
    h.negotiate();
    h.run_for(2s);
    // The fatal text is printed because a failed handshake otherwise shows only as a missing
    // connection.
    ASSERT_TRUE(h.a.connected) << h.a.fatal.value_or("");
    ASSERT_TRUE(h.b.connected) << h.b.fatal.value_or("");
  }
  // Makes each frame recognisable at the far end: frame i has 40 + i bytes of value i, level 30 +
  // i and voice set when i is even. Frame 3 is thus 43 bytes of 3 at level 33 without voice.
  void send_opus(Peer& p, int frames, uint32_t start) {
    uint8_t pt = *p.conn->payload_type("0", "opus");
    for (int i = 0; i < frames; ++i) {
      Bytes frame(40 + i, uint8_t(i));
      // Timestamps step by 960, which is 20 ms at opus's 48 kHz clock, and the run_for below paces
      // the writes to match.
      auto r = p.conn->write_media(h.now, "0", pt, start + 960 * uint32_t(i), frame, std::nullopt,
                                   AudioLevel{i % 2 == 0, uint8_t(30 + i)});
      ASSERT_TRUE(r) << r.error();
      h.run_for(20ms);
    }
  }
};

TEST(ConnectionSdp, OfferCarriesWhatTheSessionNeeds) {
  auto c = std::move(*Connection::create());
  add_session_media(*c);
  ASSERT_TRUE(c->add_media({MediaKind::application, "4", Direction::sendrecv, {}, false}));
  Candidate host;
  host.address = *SocketAddr::parse("192.168.0.5:40000");
  // The candidate has to be added before create_offer for the text to carry it.
  ASSERT_TRUE(c->add_local_candidate(host));
  auto text = c->create_offer();
  ASSERT_TRUE(text) << text.error();
  auto sd = SessionDescription::parse(*text);
  ASSERT_TRUE(sd) << sd.error();
  // One bundle group names every line, data channel included, so all five share one transport.
  EXPECT_EQ(sd->bundle_groups.at(0), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
  ASSERT_EQ(sd->media.size(), 5u);
  for (const auto& m : sd->media) {
    EXPECT_FALSE(m.ice_ufrag.empty());
    // ICE asks for a password of at least 22 characters.
    EXPECT_GE(m.ice_pwd.size(), 22u);
    EXPECT_EQ(m.ice_options, std::vector<std::string>{"trickle"});
    // An offer leaves the DTLS role open with actpass; the answerer then picks active or passive.
    EXPECT_EQ(m.setup, Setup::actpass);
    ASSERT_TRUE(m.fingerprint);
    EXPECT_EQ(m.fingerprint->algorithm, "sha-256");
    // Each line repeats the digest of the one local certificate, which the peer later holds
    // against the certificate seen in the handshake.
    EXPECT_EQ(m.fingerprint->value, c->local_fingerprint().value);
  }
  const auto& mic = sd->media[0];
  EXPECT_TRUE(mic.rtcp_mux);
  EXPECT_TRUE(mic.rtcp_rsize);
  EXPECT_TRUE(mic.msid);
  ASSERT_EQ(mic.candidates.size(), 1u);
  EXPECT_EQ(mic.candidates[0].address.to_string(), "192.168.0.5:40000");
  const Codec* opus = mic.codec(*mic.first_payload_type("opus"));
  EXPECT_EQ(opus->param("minptime"), "10");
  EXPECT_EQ(opus->param("useinbandfec"), "1");
  EXPECT_FALSE(opus->param("stereo"));
  EXPECT_TRUE(mic.extmap_id(ext::audio_level));
  EXPECT_TRUE(mic.extmap_id(ext::mid));
  EXPECT_FALSE(mic.ssrcs.empty());
  EXPECT_EQ(sd->media[3].codec(*sd->media[3].first_payload_type("opus"))->param("stereo"), "1");

  const auto& cam = sd->media[1];
  auto h264 = cam.first_payload_type("H264");
  ASSERT_TRUE(h264);
  EXPECT_EQ(cam.codec(*h264)->param("packetization-mode"), "1");
  EXPECT_EQ(cam.codec(*h264)->param("profile-level-id"), "42e01f");
  EXPECT_TRUE(cam.first_payload_type("VP8"));
  EXPECT_TRUE(cam.first_payload_type("AV1"));
  for (const char* fb : {"nack pli", "ccm fir", "transport-cc"})
    EXPECT_NE(std::find(cam.codec(*h264)->rtcp_fb.begin(), cam.codec(*h264)->rtcp_fb.end(), fb),
              cam.codec(*h264)->rtcp_fb.end())
        << fb;
  // Nothing is retransmitted, so no peer is led to wait for it.
  EXPECT_EQ(std::find(cam.codec(*h264)->rtcp_fb.begin(), cam.codec(*h264)->rtcp_fb.end(), "nack"),
            cam.codec(*h264)->rtcp_fb.end());
  ASSERT_EQ(cam.rids.size(), 3u);
  EXPECT_TRUE(cam.rids[0].send);
  ASSERT_TRUE(cam.simulcast);
  EXPECT_EQ(cam.simulcast->send, (std::vector<std::string>{"h", "m", "l"}));
  EXPECT_TRUE(cam.ssrcs.empty());  // layers are told apart by rid
  EXPECT_TRUE(cam.extmap_id(ext::rid));

  const auto& app = sd->media[4];
  EXPECT_EQ(app.protocol, "UDP/DTLS/SCTP");
  EXPECT_EQ(app.formats, std::vector<std::string>{"webrtc-datachannel"});
  EXPECT_EQ(app.sctp_port, 5000);
}

TEST(ConnectionSdp, AnswerNegotiatesCodecsSimulcastAndRejectsWhatItCannotCarry) {
  // A forwarding-unit style offer: it receives our simulcast, offers only a codec we lack on
  // one line and has a line disabled.
  auto remote = std::move(*Connection::create());
  add_session_media(*remote);
  auto offer_text = *remote->create_offer();
  auto offer = *SessionDescription::parse(offer_text);
  // Remote wants to receive the camera layers: flip its simulcast to recv.
  offer.media[1].simulcast = Simulcast{{}, {"h", "m", "l"}};
  // The rids and the direction must turn round together with the simulcast list, or the line would
  // contradict itself: it now says that the offerer receives h, m and l and sends nothing.
  for (auto& r : offer.media[1].rids) r.send = false;
  offer.media[1].direction = Direction::recvonly;
  // Codecs and formats are replaced as a pair, since formats lists the payload types on the m=
  // line and codecs says what each one means.
  offer.media[2].codecs = {Codec{98, "VP9", 90000, 1, "", {}}};
  offer.media[2].formats = {"98"};
  // Port 0 is how SDP marks a line as disabled.
  offer.media[3].port = 0;

  auto c = std::move(*Connection::create());
  add_session_media(*c);
  auto answer_text = c->accept_offer(offer.to_string());
  ASSERT_TRUE(answer_text) << answer_text.error();
  auto answer = *SessionDescription::parse(*answer_text);
  ASSERT_EQ(answer.media.size(), 4u);
  EXPECT_EQ(answer.bundle_groups.at(0), (std::vector<std::string>{"0", "1"}));
  // The offer said actpass, so the answerer takes the client role and starts the DTLS handshake.
  EXPECT_EQ(answer.media[0].setup, Setup::active);
  EXPECT_EQ(answer.media[0].direction, Direction::sendrecv);
  // Payload types are the offerer's.
  EXPECT_EQ(answer.media[0].first_payload_type("opus"), offer.media[0].first_payload_type("opus"));
  // The offerer's recvonly turns into sendonly as seen from this side, and its received layers
  // become the ones sent here.
  EXPECT_EQ(answer.media[1].direction, Direction::sendonly);
  ASSERT_TRUE(answer.media[1].simulcast);
  EXPECT_EQ(answer.media[1].simulcast->send, (std::vector<std::string>{"h", "m", "l"}));
  EXPECT_TRUE(answer.media[2].disabled());
  EXPECT_EQ(answer.media[2].formats, std::vector<std::string>{"98"});
  EXPECT_TRUE(answer.media[3].disabled());

  auto cam = c->media("1");
  ASSERT_TRUE(cam);
  EXPECT_EQ(cam->send_rids, (std::vector<std::string>{"h", "m", "l"}));
  // The codec is asked for in lower case and offered as H264, so the lookup has to ignore case.
  EXPECT_EQ(c->payload_type("1", "h264"), offer.media[1].first_payload_type("H264"));
  EXPECT_TRUE(c->media("2")->stopped);
  EXPECT_FALSE(c->payload_type("2", "VP8"));
}

// A peer's offer under the direct call's limits with many codecs, wildcard feedback and
// session-level extensions: each codec negotiates the feedback it did before, and nothing a
// line repeats is kept once per codec.
TEST(ConnectionSdp, ManyCodecsAndSharedValuesNegotiateAsBefore) {
  auto remote = std::move(*Connection::create());
  ASSERT_TRUE(remote->add_media({MediaKind::audio, "0", Direction::sendrecv, {}, false}));
  ASSERT_TRUE(remote->add_media({MediaKind::video, "1", Direction::sendrecv, {}, false}));
  auto offer = *SessionDescription::parse(*remote->create_offer());
  // The mid extension is given once for the whole description.
  for (auto& m : offer.media)
    std::erase_if(m.extmaps, [](const Extmap& e) { return e.uri == ext::mid; });
  // With the mid extension gone from the lines, id 7 can come only from the session level. The
  // unknown extension beside it must not stop the negotiation.
  offer.session_extmaps = {{7, std::string(ext::mid), {}}, {8, "urn:x:unknown", {}}};
  MediaSection& cam = offer.media[1];
  cam.codecs.clear();
  cam.formats.clear();
  // Payload types 0 to 119 all name VP8, and each lists only goog-remb for itself. Whatever else a
  // codec ends up with must come from the wildcard list.
  for (uint8_t pt = 0; pt < 120; ++pt) {
    cam.codecs.push_back(Codec{pt, "VP8", 90000, 1, "", {"goog-remb"}});
    cam.formats.push_back(std::to_string(pt));
  }
  // The wildcard list has 1005 values: these four, a thousand unknown ones and nack pli at the
  // very end, so a reader that stopped early would lose the last. Copied to each of 120 codecs it
  // would make 120,600 strings.
  cam.rtcp_fb_all = {"goog-remb", "transport-cc", "ccm fir", "nack"};
  for (int i = 0; i < 1000; ++i) cam.rtcp_fb_all.push_back(fmt::format("x-{}", i));
  cam.rtcp_fb_all.push_back("nack pli");
  const std::string text = offer.to_string();
  // The text must stay under the direct call's size cap, so that the test is about negotiation and
  // not about an oversized description.
  ASSERT_LT(text.size(), direct::kMaxPeerDescriptionBytes);

  ConnectionConfig config;
  // The limits belong to the configuration and so have to be set before the connection is created.
  config.remote_limits = direct::kPeerSdpLimits;
  auto c = std::move(*Connection::create(config));
  auto answer = c->accept_offer(text);
  ASSERT_TRUE(answer) << answer.error();
  auto video = c->media("1");
  ASSERT_TRUE(video);
  ASSERT_EQ(video->codecs.size(), 120u);
  // The offered order is kept: goog-remb, plain nack and the x- values fall out and the other
  // three remain.
  for (const auto& codec : video->codecs)
    EXPECT_EQ(codec.rtcp_fb, (std::vector<std::string>{"transport-cc", "ccm fir", "nack pli"})) << int(codec.payload_type);
  for (const char* mid : {"0", "1"}) {
    auto m = c->media(mid);
    ASSERT_TRUE(m);
    auto id = std::ranges::find(m->extmaps, std::string(ext::mid), &Extmap::uri);
    ASSERT_NE(id, m->extmaps.end()) << mid;
    // Both lines inherit the session's id, and the count below makes sure it was merged in once
    // and not added again.
    EXPECT_EQ(id->id, 7) << mid;
    EXPECT_EQ(std::ranges::count(m->extmaps, std::string(ext::mid), &Extmap::uri), 1) << mid;
  }
  // The answer states each codec's feedback on its own, as before.
  auto parsed = SessionDescription::parse(*answer);
  ASSERT_TRUE(parsed) << parsed.error();
  const MediaSection& a = parsed->media.at(1);
  // The wildcard is not echoed; the last codec, index 119, must still state its three values by
  // itself.
  EXPECT_TRUE(a.rtcp_fb_all.empty());
  ASSERT_EQ(a.codecs.size(), 120u);
  EXPECT_EQ(a.feedback(a.codecs[119]), (std::vector<std::string>{"transport-cc", "ccm fir", "nack pli"}));
  EXPECT_EQ(a.extmap_id(ext::mid), 7);
}

TEST(ConnectionSdp, BadRemoteDescriptionsAreRefused) {
  auto remote = std::move(*Connection::create());
  add_session_media(*remote);
  auto offer = *SessionDescription::parse(*remote->create_offer());
  // Each case spoils one thing in a fresh copy of a valid offer, so a refusal can be put down to
  // that one edit.
  struct Case {
    const char* why;
    std::function<void(SessionDescription&)> edit;
  } cases[] = {
      {"no ICE credentials", [](SessionDescription& s) { for (auto& m : s.media) m.ice_pwd.clear(); }},
      {"no fingerprint", [](SessionDescription& s) { for (auto& m : s.media) m.fingerprint.reset(); }},
      {"no mid", [](SessionDescription& s) { s.media[1].mid.clear(); }},
      {"no rtcp-mux", [](SessionDescription& s) { s.media[0].rtcp_mux = false; }},
  };
  for (const auto& c : cases) {
    auto sd = offer;
    c.edit(sd);
    auto conn = std::move(*Connection::create());
    EXPECT_FALSE(conn->accept_offer(sd.to_string())) << c.why;
  }
  auto conn = std::move(*Connection::create());
  EXPECT_FALSE(conn->accept_offer("v=0\r\nnonsense"));
  // This text is a well-formed description. It is turned away because the connection has made no
  // offer that it could answer.
  EXPECT_FALSE(conn->accept_answer(offer.to_string())) << "no offer pending";
}

// The errors are logged: a mid or kind the other party chose is quoted short and without
// control characters, however long it was.
TEST(ConnectionSdp, RefusalsQuoteThePeersMidAndKindShort) {
  auto remote = std::move(*Connection::create());
  add_session_media(*remote);
  auto offer = *SessionDescription::parse(*remote->create_offer());
  // An escape sequence for terminal colour followed by 4000 letters, 4005 characters in all. It
  // checks both promises at once: the length must be cut and the escape character must go.
  const std::string odd = "\x1b[31m" + std::string(4000, 'x');
  // Three refusals with the peer's own text at hand: a kind that does not exist, a named line
  // without rtcp-mux, and one mid used on two lines.
  struct Case {
    const char* why;
    std::function<void(SessionDescription&)> edit;
  } cases[] = {
      {"kind", [&](SessionDescription& s) { s.media[0].kind = odd; }},
      {"rtcp-mux", [&](SessionDescription& s) { s.media[0].mid = odd; s.media[0].rtcp_mux = false; }},
      {"twice", [&](SessionDescription& s) { s.media[0].mid = odd; s.media[1].mid = odd; }},
  };
  for (const auto& c : cases) {
    auto sd = offer;
    c.edit(sd);
    auto conn = std::move(*Connection::create());
    auto refused = conn->accept_offer(sd.to_string());
    ASSERT_FALSE(refused) << c.why;
    // The bound covers the whole message, not only the quoted part. On failure just the first 300
    // characters are printed, to keep the test log readable.
    EXPECT_LT(refused.error().size(), 200u) << c.why << ": " << refused.error().substr(0, 300);
    EXPECT_EQ(refused.error().find('\x1b'), std::string::npos) << c.why;
  }
}

TEST_F(Connected, OpusFramesFlowBothWaysWithAudioLevels) {
  send_opus(h.a, 5, 1000);
  send_opus(h.b, 5, 7000);
  h.run_for(100ms);
  for (Peer* p : {&h.a, &h.b}) {
    ASSERT_EQ(p->media.size(), 5u);
    for (int i = 0; i < 5; ++i) {
      const auto& m = p->media[size_t(i)];
      EXPECT_EQ(m.mid, "0");
      EXPECT_EQ(m.codec, "opus");
      EXPECT_EQ(m.clock_rate, 48000u);
      EXPECT_EQ(m.payload, Bytes(size_t(40 + i), uint8_t(i)));
      // The first frame counts as contiguous too, although nothing came before it.
      EXPECT_TRUE(m.contiguous);
      ASSERT_TRUE(m.audio_level);
      EXPECT_EQ(m.audio_level->voice, i % 2 == 0);
      EXPECT_EQ(m.audio_level->level, 30 + i);
      // Steps are compared and not absolute values, so the first frame, which has no predecessor,
      // is left out.
      if (i) {
        EXPECT_EQ(m.rtp_time - p->media[size_t(i - 1)].rtp_time, 960u);
        EXPECT_EQ(m.sequence - p->media[size_t(i - 1)].sequence, 1u);  // extended, for the jitter buffer
      }
    }
  }
}

TEST_F(Connected, LostPacketMarksTheNextOneNotContiguous) {
  h.cut = false;
  uint8_t pt = *h.a.conn->payload_type("0", "opus");
  Bytes f(10, 1);
  ASSERT_TRUE(h.a.conn->write_media(h.now, "0", pt, 0, f));
  h.run_for(50ms);
  // Only the second of three packets is written while the link is cut. The receiver sees a jump in
  // the sequence numbers and flags the third, which arrives as its second.
  h.cut = true;
  ASSERT_TRUE(h.a.conn->write_media(h.now, "0", pt, 960, f));
  // The link has to meet the packet while cut is still set, so time moves on a little before the
  // link is restored.
  h.run_for(1ms);
  h.cut = false;
  ASSERT_TRUE(h.a.conn->write_media(h.now, "0", pt, 1920, f));
  h.run_for(50ms);
  ASSERT_EQ(h.b.media.size(), 2u);
  EXPECT_TRUE(h.b.media[0].contiguous);
  EXPECT_FALSE(h.b.media[1].contiguous);
}

TEST_F(Connected, KeyframeRequestsReachTheSender) {
  // A request names the SSRC it is meant for, so b must first have received something on the line.
  send_opus(h.a, 1, 0);
  auto r = h.b.conn->request_keyframe("0");
  ASSERT_TRUE(r) << r.error();
  // The call above gave no kind and arrives as PLI; FIR has to be asked for. The requests are then
  // expected in the order they were made.
  ASSERT_TRUE(h.b.conn->request_keyframe("0", std::nullopt, KeyframeKind::fir));
  h.run_for(100ms);
  auto reqs = h.a.all<event::KeyframeRequest>();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].mid, "0");
  EXPECT_EQ(reqs[0].kind, KeyframeKind::pli);
  EXPECT_EQ(reqs[1].kind, KeyframeKind::fir);
  // Nothing received on mid 1 yet, so there is no SSRC to ask.
  EXPECT_FALSE(h.b.conn->request_keyframe("1"));
}

TEST_F(Connected, RoundTripTimeComesFromReports) {
  // Both sides send a frame in every round, which gives each of them a stream to report on, and
  // the extra second leaves time for reports to cross.
  for (int i = 0; i < 3; ++i) {
    send_opus(h.a, 1, uint32_t(i) * 960);
    send_opus(h.b, 1, uint32_t(i) * 960);
    h.run_for(1s);
  }
  auto rtts = h.a.all<event::RoundTripTime>();
  ASSERT_FALSE(rtts.empty());
  // 20 ms each way.
  EXPECT_NEAR(double(rtts.back().rtt.count()), 40'000.0, 1'000.0);
  ASSERT_TRUE(h.a.conn->rtt());
  auto stats = h.a.all<event::Stats>();
  ASSERT_FALSE(stats.empty());
  bool outbound = false;
  for (const auto& m : stats.back().media)
    if (m.outbound && m.mid == "0") {
      outbound = true;
      // The counter runs over the whole connection: three rounds of one frame each give 3.
      EXPECT_EQ(m.packets, 3u);
    }
  EXPECT_TRUE(outbound);
}

TEST_F(Connected, SilenceShowsDisconnectedAndRecovers) {
  // The cut stops traffic both ways, so each side has to notice the silence by itself.
  h.cut = true;
  h.run_for(3s);
  // Looks through all recorded states, so a state counts even if the peer has moved on from it.
  auto has = [](const Peer& p, IceState s) {
    return std::find(p.ice_states.begin(), p.ice_states.end(), s) != p.ice_states.end();
  };
  EXPECT_TRUE(has(h.a, IceState::disconnected));
  EXPECT_TRUE(has(h.b, IceState::disconnected));
  h.cut = false;
  h.run_for(2s);
  // Here the current state matters and not the history: the same connection must come back without
  // a new negotiation.
  EXPECT_EQ(h.a.conn->ice_state(), IceState::connected);
  EXPECT_EQ(h.b.conn->ice_state(), IceState::connected);
}

TEST_F(Connected, WritesThatCannotGoOutAreRefused) {
  uint8_t pt = *h.a.conn->payload_type("0", "opus");
  Bytes f(10, 1);
  EXPECT_FALSE(h.a.conn->write_media(h.now, "9", pt, 0, f));                 // unknown mid
  EXPECT_FALSE(h.a.conn->write_media(h.now, "0", 77, 0, f));                 // unknown payload type
  EXPECT_FALSE(h.a.conn->write_media(h.now, "0", pt, 0, Bytes(1500, 0)));    // too big
  // b added only the microphone, so it merely receives the screen audio line.
  auto b_pt = h.b.conn->payload_type("3", "opus");
  // The payload type is known at b, which shows that the refusal below comes from the line's
  // direction and not from a missing codec.
  ASSERT_TRUE(b_pt);
  auto refused = h.b.conn->write_media(h.now, "3", *b_pt, 0, f);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "mid 3 does not send");
  auto av1 = h.a.conn->payload_type("1", "AV1");
  // AV1 is negotiated and has a payload type, so the write gets past that lookup and fails only
  // for want of a packetizer.
  ASSERT_TRUE(av1);
  auto r = h.a.conn->write_media(h.now, "1", *av1, 0, f, "h");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "no packetizer for AV1");  // AV1 is received only
  // The remaining two use VP8, where mid, payload type and one layer are valid, so that only the
  // empty frame or the layer x is at fault.
  auto vp8 = *h.a.conn->payload_type("1", "VP8");
  EXPECT_FALSE(h.a.conn->write_media(h.now, "1", vp8, 0, Bytes{}, "h"));
  EXPECT_FALSE(h.a.conn->write_media(h.now, "1", vp8, 0, f, "x"));  // not a negotiated layer
}

TEST_F(Connected, ClosingTellsThePeer) {
  h.a.conn->close();
  // Allows for the 20 ms link, so that b has heard of the close before its state is read.
  h.run_for(100ms);
  ASSERT_TRUE(h.b.fatal);
  EXPECT_EQ(*h.b.fatal, "closed by the peer");
  // After a close neither side writes any more, neither the one that closed nor the one that was
  // told.
  EXPECT_FALSE(h.a.conn->write_media(h.now, "0", 111, 0, Bytes(10, 1)));
  EXPECT_FALSE(h.b.conn->write_media(h.now, "0", 111, 0, Bytes(10, 1)));
}

TEST(ConnectionDtls, WrongFingerprintFailsTheConnection) {
  Harness h{*SocketAddr::parse("10.0.0.1:5000"), *SocketAddr::parse("10.0.0.2:6000")};
  h.memory_link(5ms);
  add_session_media(*h.a.conn);
  // The certificate shown in the DTLS handshake must match the fingerprint from the description.
  // Here it does not, so the handshake must end in an error that says so and neither side may
  // report a connection.
  h.negotiate_with_foreign_fingerprint();
  h.run_for(3s);
  EXPECT_FALSE(h.a.connected);
  EXPECT_FALSE(h.b.connected);
  ASSERT_TRUE(h.a.fatal);
  EXPECT_NE(h.a.fatal->find("fingerprint"), std::string::npos) << *h.a.fatal;
}

TEST(ConnectionRenegotiation, RemoteOffersAddChangeAndDisableLines) {
  Harness h{*SocketAddr::parse("10.0.0.1:5000"), *SocketAddr::parse("10.0.0.2:6000")};
  h.memory_link(5ms);
  add_session_media(*h.a.conn);
  // b answers this first offer with no lines of its own, so the line added below is the first that
  // b brings in.
  h.negotiate();
  h.run_for(2s);
  ASSERT_TRUE(h.a.connected);

  // b (the forwarding unit here) adds a line that sends a participant's microphone.
  ASSERT_TRUE(h.b.conn->add_media({MediaKind::audio, "4", Direction::sendonly, {}, false}));
  auto offer = h.b.conn->create_offer();
  ASSERT_TRUE(offer) << offer.error();
  auto answer = h.a.conn->accept_offer(*offer);
  ASSERT_TRUE(answer) << answer.error();
  ASSERT_TRUE(h.b.conn->accept_answer(*answer));
  auto sd = *SessionDescription::parse(*answer);
  ASSERT_EQ(sd.media.size(), 5u);
  EXPECT_EQ(sd.media[4].mid, "4");
  EXPECT_EQ(sd.media[4].direction, Direction::recvonly);
  // A fresh answer to actpass would be active. Here b took that role in the first exchange, so a
  // has to stay passive, because the DTLS session already running would not survive a swap.
  EXPECT_EQ(sd.media[0].setup, Setup::passive);  // roles stay as first negotiated
  auto line = h.a.conn->media("4");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->direction, Direction::recvonly);
  ASSERT_TRUE(h.a.conn->payload_type("4", "opus"));

  uint8_t pt = *h.b.conn->payload_type("4", "opus");
  ASSERT_TRUE(h.b.conn->write_media(h.now, "4", pt, 0, Bytes(20, 4)));
  h.run_for(50ms);
  // Nothing was sent before this packet, so a single entry proves that it came over the new line.
  ASSERT_EQ(h.a.media.size(), 1u);
  EXPECT_EQ(h.a.media[0].mid, "4");

  // The next offer disables the line and changes the microphone line to send only.
  auto next = *SessionDescription::parse(*h.b.conn->create_offer());
  // The edits are made on the parsed text only. b itself does not learn of them and is never
  // handed the second answer, so the checks that follow concern a alone.
  next.media[4].port = 0;
  next.media[0].direction = Direction::sendonly;
  auto answer2 = h.a.conn->accept_offer(next.to_string());
  ASSERT_TRUE(answer2) << answer2.error();
  EXPECT_TRUE(h.a.conn->media("4")->stopped);
  EXPECT_EQ(h.a.conn->media("0")->direction, Direction::recvonly);
  auto sd2 = *SessionDescription::parse(*answer2);
  EXPECT_TRUE(sd2.media[4].disabled());
  // The disabled line keeps its index in the answer but drops out of the bundle, as in a first
  // negotiation.
  EXPECT_EQ(sd2.bundle_groups.at(0), (std::vector<std::string>{"0", "1", "2", "3"}));
}

// A refused description must leave the send streams and the index reports are looked up in as
// they were: the peer's next reports and keyframe requests name the SSRCs it still receives.
TEST(ConnectionRenegotiation, RefusedDescriptionsLeaveTheSendStreamsIntact) {
  auto other_cert = *Certificate::generate();
  auto recv_only_h = [](SessionDescription& sd) {
    auto& m = sd.media[0];
    ASSERT_TRUE(m.simulcast);
    m.simulcast->recv = {"h"};
    std::erase_if(m.rids, [](const Rid& r) { return !r.send && r.id != "h"; });
  };
  struct Case {
    const char* why;
    // Chooses the way in: true has b offer and a refuse the offer, false has a offer and refuse
    // the answer.
    bool remote_offers;
    std::function<void(SessionDescription&)> edit;
  } cases[] = {
      {"answer restarts ICE", false,
       [&](SessionDescription& sd) {
         recv_only_h(sd);
         for (auto& m : sd.media) m.ice_ufrag = "changed";
       }},
      {"answer changes the certificate", false,
       [&](SessionDescription& sd) {
         recv_only_h(sd);
         for (auto& m : sd.media) m.fingerprint = other_cert->fingerprint();
       }},
      {"offer changes the kind of a live line", true,
       [&](SessionDescription& sd) {
         recv_only_h(sd);
         sd.media[1].kind = "audio";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Harness h{*SocketAddr::parse("10.0.0.1:5000"), *SocketAddr::parse("10.0.0.2:6000")};
    h.memory_link(5ms);
    ASSERT_TRUE(h.a.conn->add_media({MediaKind::audio, "0", Direction::sendrecv, {"h", "m", "l"}, false}));
    ASSERT_TRUE(h.a.conn->add_media({MediaKind::video, "1", Direction::sendrecv, {}, false}));
    h.negotiate();
    h.run_for(2s);
    ASSERT_TRUE(h.a.connected && h.b.connected);
    uint8_t pt = *h.a.conn->payload_type("0", "opus");
    auto send_layers = [&](uint32_t ts) {
      for (const char* rid : {"h", "m", "l"}) {
        auto r = h.a.conn->write_media(h.now, "0", pt, ts, Bytes(30, 7), rid);
        ASSERT_TRUE(r) << r.error();
      }
    };
    // b must hold a stream for each of the three layers before the refused description arrives.
    send_layers(0);
    h.run_for(50ms);

    if (c.remote_offers) {
      auto offer = *SessionDescription::parse(*h.b.conn->create_offer());
      c.edit(offer);
      EXPECT_FALSE(h.a.conn->accept_offer(offer.to_string()));
    } else {
      // b's real answer is edited only afterwards, so b keeps expecting all three layers.
      auto answer = *SessionDescription::parse(*h.b.conn->accept_offer(*h.a.conn->create_offer()));
      c.edit(answer);
      EXPECT_FALSE(h.a.conn->accept_answer(answer.to_string()));
    }
    EXPECT_EQ(h.a.conn->media("0")->send_rids, (std::vector<std::string>{"h", "m", "l"}));
    // Clears what came before, so that the requests counted below are all from after the refusal.
    h.a.events.clear();
    send_layers(960);
    // Without a rid the request goes to every layer received on the line, so three are expected
    // from one call.
    ASSERT_TRUE(h.b.conn->request_keyframe("0"));
    h.run_for(1200ms);  // the peer's receiver reports on all three layers
    std::vector<std::string> asked;
    // A request that could not be tied to a layer shows up as a dash and fails the comparison
    // instead of vanishing.
    for (const auto& k : h.a.all<event::KeyframeRequest>()) asked.push_back(k.rid.value_or("-"));
    // The order of arrival is not under test; sorted, the layers read h, l, m.
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{"h", "l", "m"}));
    EXPECT_FALSE(h.a.fatal);
  }
}

TEST(ConnectionDtls, RecordsFromAStrangerAreDroppedUnanswered) {
  Harness h{*SocketAddr::parse("10.0.0.1:5000"), *SocketAddr::parse("10.0.0.2:6000")};
  const SocketAddr stranger = *SocketAddr::parse("10.0.0.9:7000");
  std::vector<SocketAddr> destinations;
  h.memory_link(5ms);
  // Keeps the function that memory_link installed and wraps it, noting every destination before
  // passing the packet on. memory_link therefore has to run first.
  auto link = h.send;
  h.send = [&](Peer& to, Transmit t) {
    destinations.push_back(t.destination);
    link(to, std::move(t));
  };
  add_session_media(*h.a.conn);
  h.negotiate();  // a is the DTLS server: b answers active
  // A throwaway client yields a genuine first handshake record. Being well formed, it would draw a
  // reply from a DTLS server, so only its source address can be the reason to drop it.
  auto hello = [&] {
    auto cert = *Certificate::generate();
    DtlsTransport client(cert, true);
    client.start(h.now);
    return *client.poll_transmit();
  }();
  // Before ICE has selected a pair, and after.
  h.a.conn->handle_receive(h.now, hello, stranger, h.a.addr);
  h.run_for(2s);
  ASSERT_TRUE(h.a.connected) << h.a.fatal.value_or("");
  ASSERT_TRUE(h.b.connected) << h.b.fatal.value_or("");
  h.a.conn->handle_receive(h.now, hello, stranger, h.a.addr);
  h.run_for(1s);
  EXPECT_FALSE(h.a.fatal);
  // Covers both attempts: no packet of any sort, DTLS or ICE, may have gone to that address.
  EXPECT_EQ(std::count(destinations.begin(), destinations.end(), stranger), 0);
}

TEST(ConnectionDtls, OnlySha256OrStrongerFingerprintsAreAccepted) {
  auto offerer = std::move(*Connection::create());
  add_session_media(*offerer);
  auto answerer = std::move(*Connection::create());
  auto answer = *SessionDescription::parse(*answerer->accept_offer(*offerer->create_offer()));
  // The certificate named by a SHA-1 digest alone.
  for (auto& m : answer.media) m.fingerprint.reset();
  std::string text = answer.to_string();
  std::string digest;
  // A SHA-1 digest has 20 bytes; this writes 00:01 and so on up to 13, with a colon before each
  // byte but the first.
  for (int i = 0; i < 20; ++i) digest += fmt::format("{}{:02X}", i ? ":" : "", i);
  // Placed before the first m= line, the fingerprint stands at session level and so applies to
  // every line, none of which has its own any more.
  text.insert(text.find("m="), "a=fingerprint:sha-1 " + digest + "\r\n");
  auto r = offerer->accept_answer(text);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("SHA-256"), std::string::npos) << r.error();
  // Offered beside a SHA-2 digest, SHA-1 is never the one taken, whatever the order.
  auto both = *SessionDescription::parse(
      "v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
      "a=fingerprint:sha-384 AB:CD\r\na=fingerprint:sha-1 " + digest + "\r\na=mid:0\r\n");
  ASSERT_TRUE(both.media.at(0).fingerprint);
  // SHA-1 comes second in the text, so a parser that simply kept the last fingerprint would fail
  // here.
  EXPECT_EQ(both.media[0].fingerprint->algorithm, "sha-384");
}

}  // namespace
}  // namespace zuna::rtc

namespace zuna::rtc {
namespace {

// Both sides offer the forwarding unit's lines; the test then plays a peer that sends RTP on
// SSRCs its description never listed.
struct ReceiveStreams : ::testing::Test {
  Harness h{*SocketAddr::parse("10.0.0.1:5000"), *SocketAddr::parse("10.0.0.2:6000")};
  // One counter serves all SSRCs and lines, so no two injected packets share a sequence number.
  uint16_t seq = 0;
  void SetUp() override {
    h.memory_link(20ms);
    add_session_media(*h.a.conn);
    add_session_media(*h.b.conn);
    h.negotiate();
    h.run_for(2s);
    ASSERT_TRUE(h.a.connected && h.b.connected);
  }
  // One packet to b on `mid`, named by the mid extension.
  void inject(const char* mid, uint32_t ssrc) {
    auto m = h.b.conn->media(mid);
    ASSERT_TRUE(m);
    uint8_t mid_id = 0;
    // The id is negotiated and has to be looked up. Extension ids start at 1, which leaves 0 free
    // to mean not found.
    for (const auto& e : m->extmaps)
      if (e.uri == ext::mid) mid_id = e.id;
    ASSERT_NE(mid_id, 0);
    RtpHeader rh;
    rh.payload_type = m->codecs.at(0).payload_type;
    rh.sequence = seq++;
    rh.timestamp = 960u * seq;
    rh.ssrc = ssrc;
    // No description lists these SSRCs, so the mid extension is the only thing that ties the
    // packet to its line.
    rh.extensions.push_back(text_extension(mid_id, mid));
    Bytes payload(20, 0x10);
    ConnectionProbe::receive(*h.b.conn, h.now, write_rtp(rh, payload));
  }
  bool delivered(uint32_t ssrc) {
    // The packet went straight into the connection, so the harness must run once before b's list
    // shows it.
    h.run_for(1ms);
    return std::any_of(h.b.media.begin(), h.b.media.end(), [&](const auto& m) { return m.ssrc == ssrc; });
  }
};

TEST_F(ReceiveStreams, NewSsrcsAreCappedPerLineAndInTotalWhileSignalledOnesStillArrive) {
  for (uint32_t i = 0; i < 40; ++i) inject("0", 0x1000 + i);
  EXPECT_EQ(ConnectionProbe::streams(*h.b.conn, "0"), 6u) << "three layers and their repair streams";
  EXPECT_TRUE(delivered(0x1000));
  // The first six SSRCs, 0x1000 to 0x1005, take the places and later ones are dropped, so the
  // fortieth, 0x1027, is never delivered.
  EXPECT_FALSE(delivered(0x1000 + 39));
  for (const char* mid : {"1", "2", "3"})
    for (uint32_t i = 0; i < 40; ++i) inject(mid, 0x2000 + 0x100 * uint32_t(mid[0] - '0') + i);
  EXPECT_EQ(ConnectionProbe::streams(*h.b.conn), 16u);
  for (const char* mid : {"1", "2", "3"}) EXPECT_LE(ConnectionProbe::streams(*h.b.conn, mid), 6u) << mid;

  // The peer's own microphone stream, listed in its offer, is not shut out.
  size_t before = h.b.media.size();
  // Both caps are full by now, which is the point: a stream the description announced must get in
  // all the same.
  uint8_t pt = *h.a.conn->payload_type("0", "opus");
  for (uint32_t i = 0; i < 3; ++i) {
    Bytes frame(30, uint8_t(i));
    ASSERT_TRUE(h.a.conn->write_media(h.now, "0", pt, 960 * i, frame));
    h.run_for(20ms);
  }
  h.run_for(100ms);
  size_t from_mic = 0;
  // Injected SSRCs all lie from 0x1000 up to but not including 0x3000, so anything else that
  // arrived since the mark is a's microphone.
  for (size_t i = before; i < h.b.media.size(); ++i)
    if (h.b.media[i].ssrc < 0x1000 || h.b.media[i].ssrc >= 0x3000) ++from_mic;
  EXPECT_EQ(from_mic, 3u);
}

TEST_F(ReceiveStreams, AQuietStreamGivesWayToANewSsrc) {
  // Fills the line up to its cap, so that a newcomer can enter only if another stream leaves.
  for (uint32_t i = 0; i < 6; ++i) inject("0", 0x1000 + i);
  ASSERT_EQ(ConnectionProbe::streams(*h.b.conn, "0"), 6u);
  // 0x1000 keeps sending; the others fall silent.
  for (int step = 0; step < 3; ++step) {
    h.run_for(2s);
    // The live stream speaks before each newcomer, so it is never the one idle longest.
    inject("0", 0x1000);
    inject("0", 0x2000 + uint32_t(step));
    // The silent streams have been quiet for 2, 4 and then 6 s. 0x2000 and 0x2001 are turned away
    // and 0x2002 gets in, so the idle limit lies between the last two.
    bool idle_enough = step == 2;  // 6 s after the silent ones last spoke
    EXPECT_EQ(ConnectionProbe::has(*h.b.conn, 0x2000 + uint32_t(step)), idle_enough) << step;
  }
  EXPECT_TRUE(delivered(0x2002));
  EXPECT_TRUE(ConnectionProbe::has(*h.b.conn, 0x1000)) << "a live stream is never dropped";
  // Still six: the newcomer replaced one silent stream and the rest were left in place.
  EXPECT_EQ(ConnectionProbe::streams(*h.b.conn, "0"), 6u);
}

}  // namespace
}  // namespace zuna::rtc
