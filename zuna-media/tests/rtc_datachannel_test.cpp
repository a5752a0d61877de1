/*
 * Checks text channels over SCTP between two connected peers, then the SCTP association on its
 * own. open_zuna_channel does the whole set-up: channel and offer at a, answer and channel at b,
 * then time for the connection to come up; after it a test sends text, runs the harness and reads
 * the arrivals with texts. The usrsctp library is shared by the whole process, so two tests run
 * several connections side by side to show that they stay apart.
 */
#include "zuna-media/tests/rtc_harness.hpp"

#include <gtest/gtest.h>
#include <usrsctp.h>

#include <thread>

namespace zuna::rtc {
namespace {

using namespace std::chrono_literals;
using testing::Harness;
using testing::Peer;

// Keeps the order of arrival, so comparing the whole list also checks ordering and duplicates.
std::vector<std::string> texts(const Peer& p, uint16_t stream) {
  std::vector<std::string> out;
  for (const auto& m : p.all<event::DataChannelMessage>())
    if (m.stream_id == stream) out.push_back(m.text);
  return out;
}

// The offerer adds the channel before its offer; the answerer after accepting it.
void open_zuna_channel(Harness& h, DataChannelConfig extra = {}) {
  ASSERT_TRUE(h.a.conn->add_media({MediaKind::audio, "0", Direction::sendrecv, {}, false}));
  ASSERT_TRUE(h.a.conn->add_data_channel({"zuna", 0, true, true}));
  // An empty label, the default, means that no second channel is wanted.
  if (!extra.label.empty()) {
    ASSERT_TRUE(h.a.conn->add_data_channel(extra));
  }
  auto offer = h.a.conn->create_offer();
  ASSERT_TRUE(offer) << offer.error();
  EXPECT_NE(offer->find("m=application 9 UDP/DTLS/SCTP webrtc-datachannel"), std::string::npos);
  auto answer = h.b.conn->accept_offer(*offer);
  ASSERT_TRUE(answer) << answer.error();
  // b can add the channel only now, because accepting the offer is what gave it a line to carry
  // one.
  ASSERT_TRUE(h.b.conn->add_data_channel({"zuna", 0, true, true}));
  if (!extra.label.empty()) {
    ASSERT_TRUE(h.b.conn->add_data_channel(extra));
  }
  ASSERT_TRUE(h.a.conn->accept_answer(*answer));
  // The channel is known but not yet up: text sent now is refused, not queued.
  EXPECT_FALSE(h.a.conn->send_text(0, "too early"));
  h.run_for(3s);
  ASSERT_TRUE(h.a.connected && h.b.connected);
}

TEST(DataChannel, PreNegotiatedChannelOpensOnBothSidesAndCarriesTextBothWays) {
  Harness h{*SocketAddr::parse("10.0.0.1:5000"), *SocketAddr::parse("10.0.0.2:6000")};
  h.memory_link(10ms);
  open_zuna_channel(h, {"lossy", 7, false, false});
  for (Peer* p : {&h.a, &h.b}) {
    auto opened = p->all<event::DataChannelOpen>();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].stream_id, 0);
    EXPECT_EQ(opened[0].label, "zuna");
  }
  // Far larger than a packet, so it has to be split on the way and put together again.
  const std::string big(60'000, 'x');
  // The empty text must arrive as a message of its own, and the accented one must come through
  // byte for byte.
  const std::vector<std::string> from_a = {R"({"t":"layer","rid":"h"})", "", big, "é ünïcode"};
  for (const auto& t : from_a) ASSERT_TRUE(h.a.conn->send_text(0, t));
  ASSERT_TRUE(h.b.conn->send_text(0, R"({"t":"layer","rid":"l"})"));
  ASSERT_TRUE(h.b.conn->send_text(7, "unordered"));
  h.run_for(1s);
  EXPECT_EQ(texts(h.b, 0), from_a);
  EXPECT_EQ(texts(h.a, 0), (std::vector<std::string>{R"({"t":"layer","rid":"l"})"}));
  EXPECT_EQ(texts(h.a, 7), (std::vector<std::string>{"unordered"}));
  // Refusals: an unknown channel, a message over the peer's limit, a duplicate id.
  EXPECT_FALSE(h.a.conn->send_text(3, "x"));
  EXPECT_FALSE(h.a.conn->send_text(0, std::string(300'000, 'y')));
  // The label is new but stream id 0 is taken, and the id decides.
  EXPECT_FALSE(h.a.conn->add_data_channel({"again", 0, true, true}));
}

TEST(DataChannel, SeveralConnectionsShareTheSctpStackWithoutCrossTalk) {
  Harness one{*SocketAddr::parse("10.0.0.1:5000"), *SocketAddr::parse("10.0.0.2:6000")};
  Harness two{*SocketAddr::parse("10.0.1.1:5000"), *SocketAddr::parse("10.0.1.2:6000")};
  one.memory_link(5ms);
  two.memory_link(5ms);
  open_zuna_channel(one);
  open_zuna_channel(two);
  // Both pairs use stream 0 but send in opposite directions, so a message that strayed would turn
  // up at one.a or two.b, which must stay empty.
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(one.a.conn->send_text(0, "one " + std::to_string(i)));
    ASSERT_TRUE(two.b.conn->send_text(0, "two " + std::to_string(i)));
    one.run_for(20ms);
    two.run_for(20ms);
  }
  one.run_for(300ms);
  two.run_for(300ms);
  EXPECT_EQ(texts(one.b, 0).size(), 5u);
  EXPECT_TRUE(texts(one.a, 0).empty());
  EXPECT_EQ(texts(two.a, 0).size(), 5u);
  EXPECT_EQ(texts(two.a, 0).back(), "two 4");
  EXPECT_TRUE(texts(two.b, 0).empty());
}

// Connections on two threads at once: every usrsctp call is serialised and callbacks only
// touch the association they name.
TEST(DataChannel, ConnectionsOnTwoThreadsAtOnce) {
  auto call = [](int n, std::vector<std::string>* got) {
    // The thread's number goes into the addresses and into each message, so text from the other
    // call would be noticed.
    Harness h{*SocketAddr::parse(("10.0." + std::to_string(n) + ".1:5000").c_str()),
              *SocketAddr::parse(("10.0." + std::to_string(n) + ".2:6000").c_str())};
    h.memory_link(5ms);
    open_zuna_channel(h);
    for (int i = 0; i < 50; ++i) {
      ASSERT_TRUE(h.a.conn->send_text(0, std::to_string(n) + ":" + std::to_string(i)));
      h.run_for(10ms);
    }
    h.run_for(500ms);
    *got = texts(h.b, 0);
  };
  std::vector<std::string> one, two;
  std::thread t1(call, 1, &one), t2(call, 2, &two);
  // The result vectors are written on the threads, so they may be read only after both joins.
  t1.join();
  t2.join();
  ASSERT_EQ(one.size(), 50u);
  ASSERT_EQ(two.size(), 50u);
  EXPECT_EQ(one.back(), "1:49");
  EXPECT_EQ(two.back(), "2:49");
}

// An INIT whose parameter has length 0 (usrsctp would walk it for ever) is dropped, and the
// association goes on.
TEST(DataChannel, MalformedSctpPacketsAreDropped) {
  auto a = std::move(*SctpAssociation::create(65536));
  auto b = std::move(*SctpAssociation::create(65536));
  const Bytes bad = {0x13, 0x88, 0x13, 0x88, 0, 0, 0, 0, 0, 0, 0, 0,                   // common header
                     0x01, 0x00, 0x00, 0x18, 0x11, 0x22, 0x32, 0x44, 0, 2, 0, 0,       // INIT
                     0x04, 0x00, 0x04, 0x00, 0, 0, 0, 1, 0xc0, 0x00, 0x00, 0x00};     // a 0-length parameter
  // Carries packets by hand between the two associations. Several rounds are needed because each
  // reply can call for another, as in the SCTP handshake.
  auto pump = [&] {
    for (int i = 0; i < 20; ++i) {
      for (auto& p : a->take_packets()) b->handle_packet(p);
      for (auto& p : b->take_packets()) a->handle_packet(p);
    }
  };
  a->connect();
  b->connect();
  pump();
  ASSERT_TRUE(a->up() && b->up());
  // This switch holds for all of usrsctp, so it is turned back off straight after the one packet,
  // before pump moves real traffic again.
  usrsctp_enable_crc32c_offload();  // a checksum of 0 passes, as a peer's right one would
  a->handle_packet(bad);
  usrsctp_disable_crc32c_offload();
  const Bytes hello = {'h', 'i'};
  // Sent towards a, the side that was given the malformed packet, to show that it still receives.
  ASSERT_TRUE(b->send(0, kSctpPpidText, hello, true, true));
  pump();
  auto got = a->take_messages();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].data, hello);
}

TEST(DataChannel, NoLineMeansNoChannelAfterNegotiation) {
  Harness h{*SocketAddr::parse("10.0.0.1:5000"), *SocketAddr::parse("10.0.0.2:6000")};
  h.memory_link(5ms);
  ASSERT_TRUE(h.a.conn->add_media({MediaKind::audio, "0", Direction::sendrecv, {}, false}));
  h.negotiate();
  // The offer had only an audio line, so once it is negotiated there is nothing to carry a channel
  // and adding one fails at once.
  EXPECT_FALSE(h.b.conn->add_data_channel({"zuna", 0, true, true}));
}

}  // namespace
}  // namespace zuna::rtc
