// Two connections over real UDP sockets on 127.0.0.1 that the test owns, under a virtual clock:
// loopback delivery is complete when sendto returns, so reading right after each drain sees
// every datagram and the run does not depend on real time.
#include "zuna-media/tests/rtc_harness.hpp"
#include "zuna-media/src/rtc/video.hpp"

#include <gtest/gtest.h>

#include <map>


namespace zuna::rtc {
namespace {

using namespace std::chrono_literals;
using testing::Harness;
using testing::Peer;
using testing::UdpSocket;

// Joins the harness to two real sockets. The sockets are declared before the harness because their
// addresses initialise it, and the callbacks capture this, so the object has to stay where it was
// constructed.
struct UdpHarness {
  UdpSocket sa, sb;
  Harness h{sa.addr, sb.addr};
  bool unplugged = false;

  UdpHarness() {
    h.send = [this](Peer& to, Transmit t) {
      if (unplugged) return;
      // The callback is given the receiver, so the datagram leaves through the other peer's
      // socket: one meant for b is sent from sa. The source named by the connection must be that
      // same socket.
      const UdpSocket& from = &to == &h.b ? sa : sb;
      EXPECT_EQ(t.source, from.addr);
      from.send_to(t.destination, t.data);
    };
    h.poll_network = [this] {
      for (auto [sock, peer] : {std::pair{&sa, &h.a}, std::pair{&sb, &h.b}})
        for (auto& [src, data] : sock->receive_all())
          if (!unplugged) peer->conn->handle_receive(h.now, data, src, sock->addr);
    };
  }
};

TEST(ConnectionUdp, LoopbackCallEndToEnd) {
  UdpHarness u;
  Harness& h = u.h;
  for (Peer* p : {&h.a, &h.b})
    ASSERT_TRUE(p->conn->add_media({MediaKind::audio, "0", Direction::sendrecv, {}, false}));
  ASSERT_TRUE(h.a.conn->add_media({MediaKind::video, "1", Direction::sendrecv, {"h", "m", "l"}, false}));
  h.negotiate();
  h.run_for(2s);
  ASSERT_TRUE(h.a.connected) << h.a.fatal.value_or("");
  ASSERT_TRUE(h.b.connected) << h.b.fatal.value_or("");
  EXPECT_EQ(h.a.conn->ice_state(), IceState::connected);

  for (int i = 0; i < 50; ++i) {
    for (Peer* p : {&h.a, &h.b}) {
      uint8_t pt = *p->conn->payload_type("0", "opus");
      // 960 ticks are 20 ms at the 48 kHz clock of Opus, matching the virtual time run after each
      // round. The payload is filled with the round number, so the last packet received must be 60
      // bytes of 49.
      ASSERT_TRUE(p->conn->write_media(h.now, "0", pt, uint32_t(i) * 960, Bytes(60, uint8_t(i)),
                                       std::nullopt, AudioLevel{true, 40}));
    }
    h.run_for(20ms);
  }
  for (Peer* p : {&h.a, &h.b}) {
    ASSERT_EQ(p->media.size(), 50u);
    EXPECT_EQ(p->media.back().payload, Bytes(60, 49));
    EXPECT_EQ(p->media.back().audio_level, (AudioLevel{true, 40}));
  }

  ASSERT_TRUE(h.b.conn->request_keyframe("0"));
  h.run_for(1s);
  EXPECT_EQ(h.a.all<event::KeyframeRequest>().size(), 1u);
  EXPECT_FALSE(h.a.all<event::RoundTripTime>().empty());
  EXPECT_FALSE(h.b.all<event::RoundTripTime>().empty());

  // Three seconds without traffic must bring both ends to disconnected, not to an end of the
  // connection: once traffic returns, a recovers with no new negotiation.
  u.unplugged = true;
  h.run_for(3s);
  EXPECT_EQ(h.a.conn->ice_state(), IceState::disconnected);
  EXPECT_EQ(h.b.conn->ice_state(), IceState::disconnected);
  u.unplugged = false;
  h.run_for(2s);
  EXPECT_EQ(h.a.conn->ice_state(), IceState::connected);
}

TEST(ConnectionUdp, WrongFingerprintFails) {
  UdpHarness u;
  Harness& h = u.h;
  ASSERT_TRUE(h.a.conn->add_media({MediaKind::audio, "0", Direction::sendrecv, {}, false}));
  // The offer and answer complete, but the certificate presented does not match the announced
  // fingerprint. The call must end with an error that names the fingerprint, not just stay
  // unconnected until time runs out.
  h.negotiate_with_foreign_fingerprint();
  h.run_for(3s);
  EXPECT_FALSE(h.a.connected);
  ASSERT_TRUE(h.a.fatal);
  EXPECT_NE(h.a.fatal->find("fingerprint"), std::string::npos);
}

// Builds a frame from its arguments alone, so the receiving side can call it again with the same
// values and compare bytes. Frames 0, 5, 10 and so on are keyframes.
Bytes video_frame(const std::string& codec, int i, size_t size) {
  Bytes f;
  if (codec == "H264") {
    auto nal = [&](uint8_t header, size_t n) {
      f.insert(f.end(), {0, 0, 1, header, 0x88});
      // The filler stays within 1 to 250. Without zero bytes, no start code can appear inside a
      // NAL and split it.
      for (size_t k = 2; k < n; ++k) f.push_back(uint8_t(1 + (k * 13 + size_t(i)) % 250));
    };
    // A keyframe carries its parameter sets, types 7 and 8, ahead of the IDR slice.
    if (i % 5 == 0) {
      nal(0x67, 10);
      nal(0x68, 4);
    }
    nal(i % 5 == 0 ? 0x65 : 0x41, size);
    f.insert(f.begin(), 0);  // the first start code has four bytes
  } else {
    f.resize(size);
    for (size_t k = 0; k < size; ++k) f[k] = uint8_t(k + size_t(i));
    // In VP8 the lowest bit of the first byte is 0 for a keyframe and 1 for a delta frame.
    f[0] = i % 5 == 0 ? 0x10 : 0x11;
  }
  return f;
}

// Simulcast VP8 and H.264 both ways, a keyframe request per layer and the channel "zuna".
TEST(ConnectionUdp, LoopbackVideoAndDataChannel) {
  UdpHarness u;
  Harness& h = u.h;
  const std::vector<std::string> layers{"h", "m", "l"};
  for (Peer* p : {&h.a, &h.b}) {  // a's offer asks for b's layers too
    ASSERT_TRUE(p->conn->add_media({MediaKind::video, "0", Direction::sendrecv, layers, false, layers}));
    ASSERT_TRUE(p->conn->add_media({MediaKind::video, "1", Direction::sendrecv, layers, false, layers}));
  }
  ASSERT_TRUE(h.a.conn->add_data_channel({"zuna", 0, true, true}));
  h.negotiate();
  // Both ends declare the channel themselves, and b does so after the negotiation, so the channel
  // has to work without having been present on b's side at that time.
  ASSERT_TRUE(h.b.conn->add_data_channel({"zuna", 0, true, true}));
  h.run_for(2s);
  ASSERT_TRUE(h.a.connected && h.b.connected);
  // Copied here, before media flows, and compared at the end of the test.
  const std::vector<std::string> b_layers = h.b.conn->media("0")->send_rids;

  for (int i = 0; i < 10; ++i) {
    for (Peer* p : {&h.a, &h.b})
      for (const auto& [mid, codec] : {std::pair{"0", std::string("VP8")}, std::pair{"1", std::string("H264")}}) {
        auto rids = p->conn->media(mid)->send_rids;
        // An empty string stands for a sender without layers. It is turned into no rid at all for
        // write_media, and the receiving side below uses the same empty string as its map key.
        if (rids.empty()) rids.push_back("");
        for (const auto& rid : rids) {
          // 3000 ticks are a thirtieth of a second at 90 kHz, close to the 33 ms run after each
          // round.
          auto r = p->conn->write_media(h.now, mid, *p->conn->payload_type(mid, codec), uint32_t(3000 * i),
                                        video_frame(codec, i, rid == "h" || rid.empty() ? 6000 : 1500),
                                        rid.empty() ? std::nullopt : std::optional<std::string_view>(rid));
          ASSERT_TRUE(r) << r.error();
        }
      }
    h.run_for(33ms);
  }
  if (h.a.conn->media("0")->send_rids.size() == 3) {
    ASSERT_TRUE(h.b.conn->request_keyframe("0", "m"));
    ASSERT_TRUE(h.b.conn->request_keyframe("1", "l"));
  }
  ASSERT_TRUE(h.a.conn->send_text(0, R"({"t":"layer","mid":"0","rid":"m"})"));
  ASSERT_TRUE(h.b.conn->send_text(0, R"({"t":"layer","mid":"1","rid":"l"})"));
  h.run_for(200ms);

  for (Peer* p : {&h.a, &h.b}) {
    const Peer& sender = &h.other(*p) == &h.a ? h.a : h.b;
    std::map<std::pair<std::string, std::string>, std::vector<const event::VideoFrameReceived*>> by_stream;
    // The map holds pointers into p->video, which stay valid because the connection is not run
    // again and the vector no longer grows.
    for (const auto& v : p->video) by_stream[{v.mid, v.rid.value_or("")}].push_back(&v);
    size_t layers_sent = sender.conn->media("0")->send_rids.size();
    // Two media sections times the layers of the sending side: with three layers, six streams. A
    // sender without layers still counts as one stream for each section.
    EXPECT_EQ(by_stream.size(), 2 * std::max<size_t>(1, layers_sent));
    for (const auto& [key, frames] : by_stream) {
      ASSERT_EQ(frames.size(), 10u) << key.first << key.second;
      std::string codec = key.first == "0" ? "VP8" : "H264";
      for (int i = 0; i < 10; ++i) {
        const auto& v = *frames[size_t(i)];
        EXPECT_EQ(v.keyframe, i % 5 == 0);
        EXPECT_TRUE(v.contiguous);
        Bytes expected = video_frame(codec, i, key.second == "h" || key.second.empty() ? 6000 : 1500);
        // Frames were built with one 4-byte start code followed by 3-byte ones, so the expected
        // bytes have to be rebuilt before the comparison.
        if (codec == "H264") {  // start codes come out with four bytes
          Bytes four;
          for (auto n : split_annex_b(expected)) {
            four.insert(four.end(), {0, 0, 0, 1});
            four.insert(four.end(), n.begin(), n.end());
          }
          expected = four;
        }
        EXPECT_EQ(v.data, expected) << key.first << key.second << i;
      }
    }
  }
  EXPECT_EQ(h.a.conn->media("0")->send_rids, layers);
  EXPECT_EQ(b_layers, layers);
  std::vector<std::string> asked;
  for (const auto& k : h.a.all<event::KeyframeRequest>()) asked.push_back(k.mid + ":" + k.rid.value_or("-"));
  // The rid has to survive the trip, so that the sender knows which encoder to ask. The order is
  // that in which b made its two requests.
  EXPECT_EQ(asked, (std::vector<std::string>{"0:m", "1:l"}));
  auto texts = [](const Peer& p) {
    std::vector<std::string> out;
    for (const auto& m : p.all<event::DataChannelMessage>()) out.push_back(m.text);
    return out;
  };
  EXPECT_EQ(texts(h.b), (std::vector<std::string>{R"({"t":"layer","mid":"0","rid":"m"})"}));
  EXPECT_EQ(texts(h.a), (std::vector<std::string>{R"({"t":"layer","mid":"1","rid":"l"})"}));
}

}  // namespace
}  // namespace zuna::rtc
