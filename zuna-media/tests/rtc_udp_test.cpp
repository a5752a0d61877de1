// Two connections over real UDP sockets on 127.0.0.1 that the test owns, under a virtual clock:
// loopback delivery is complete when sendto returns, so reading right after each drain sees
// every datagram and the run does not depend on real time.
#include "zuna-media/tests/rtc_harness.hpp"

#include <gtest/gtest.h>


namespace zuna::rtc {
namespace {

using namespace std::chrono_literals;
using testing::Harness;
using testing::Peer;
using testing::UdpSocket;

struct UdpHarness {
  UdpSocket sa, sb;
  Harness h{sa.addr, sb.addr};
  bool unplugged = false;

  UdpHarness() {
    h.send = [this](Peer& to, Transmit t) {
      if (unplugged) return;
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
  h.negotiate_with_foreign_fingerprint();
  h.run_for(3s);
  EXPECT_FALSE(h.a.connected);
  ASSERT_TRUE(h.a.fatal);
  EXPECT_NE(h.a.fatal->find("fingerprint"), std::string::npos);
}

}  // namespace
}  // namespace zuna::rtc
