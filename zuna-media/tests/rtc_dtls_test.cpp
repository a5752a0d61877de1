/*
 * Runs a DTLS client and server against each other in memory, then checks the handshake, its
 * resends and timeouts, and the SRTP sessions keyed from it. DtlsPair carries the datagrams and
 * owns the clock, which moves only inside run_for, so nothing waits in real time. A test sets drop
 * or replaces a fingerprint before its first run_for, because that call starts the client. Later
 * calls go on from the same clock value and datagram counters.
 */
#include "zuna-media/src/rtc/dtls.hpp"
#include "zuna-media/src/rtc/rtcp.hpp"
#include "zuna-media/src/rtc/rtp.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace zuna::rtc {
namespace {

using namespace std::chrono_literals;

struct DtlsPair {
  std::shared_ptr<Certificate> ca = *Certificate::generate();
  std::shared_ptr<Certificate> cb = *Certificate::generate();
  std::unique_ptr<DtlsTransport> client;
  std::unique_ptr<DtlsTransport> server;
  Instant now = Instant{} + 1h;
  // Returns true to lose a datagram. index counts one direction from 0 and includes lost
  // datagrams, so a resend gets a new index. An empty function loses nothing.
  std::function<bool(bool from_client, int index)> drop;
  int sent[2] = {0, 0};

  explicit DtlsPair(std::vector<SrtpProfile> server_profiles = {SrtpProfile::aead_aes_128_gcm,
                                                                SrtpProfile::aes128_cm_sha1_80}) {
    client = std::make_unique<DtlsTransport>(ca, true);
    server = std::make_unique<DtlsTransport>(cb, false, server_profiles);
    client->set_remote_fingerprint(cb->fingerprint());
    server->set_remote_fingerprint(ca->fingerprint());
  }
  void pump() {
    bool moved = true;
    // Handling a datagram can queue a reply on the other side, so this repeats until a full pass
    // finds no output on either. Delivery takes no virtual time.
    while (moved) {
      moved = false;
      while (auto d = client->poll_transmit()) {
        moved = true;
        int i = sent[0]++;
        if (!(drop && drop(true, i))) server->handle_datagram(now, *d);
      }
      while (auto d = server->poll_transmit()) {
        moved = true;
        int i = sent[1]++;
        if (!(drop && drop(false, i))) client->handle_datagram(now, *d);
      }
    }
  }
  void run_for(Instant::duration d) {
    Instant end = now + d;
    // Runs on each call, so a test with two run_for calls relies on the second start leaving the
    // handshake intact.
    client->start(now);
    while (now < end) {
      client->handle_timeout(now);
      server->handle_timeout(now);
      pump();
      // Jumps to the earlier timeout, but at least 1 ms ahead so that an overdue one cannot stall
      // the loop: from 0 ms, a timeout at 50 ms gives 50 ms and one at 0 ms gives 1 ms.
      Instant next = end;
      for (auto* t : {client.get(), server.get()})
        if (auto x = t->next_timeout(); x && *x < next) next = std::max(*x, now + 1ms);
      now = next;
    }
  }
};

TEST(Dtls, HandshakeExportsMatchingSrtpKeysForEitherProfile) {
  for (auto profile : {SrtpProfile::aead_aes_128_gcm, SrtpProfile::aes128_cm_sha1_80}) {
    // Only the server's list is narrowed to one profile, so it decides what is negotiated.
    DtlsPair p({profile});
    p.run_for(1s);
    ASSERT_EQ(p.client->state(), DtlsTransport::State::connected) << p.client->error();
    ASSERT_EQ(p.server->state(), DtlsTransport::State::connected) << p.server->error();
    const auto& ck = *p.client->srtp_keys();
    const auto& sk = *p.server->srtp_keys();
    EXPECT_EQ(ck.profile, profile);
    EXPECT_EQ(sk.profile, profile);
    EXPECT_EQ(ck.local, sk.remote);
    EXPECT_EQ(ck.remote, sk.local);
    EXPECT_NE(ck.local, ck.remote);
    // Key and salt lie back to back: 16 + 12 = 28 bytes for AES-128-GCM, 16 + 14 = 30 for
    // AES-128-CM.
    EXPECT_EQ(ck.local.size(), srtp_key_length(profile) + srtp_salt_length(profile));
  }
}

TEST(Dtls, FingerprintMismatchFailsBothEnds) {
  DtlsPair p;
  auto other = *Certificate::generate();
  p.client->set_remote_fingerprint(other->fingerprint());
  p.run_for(2s);
  EXPECT_EQ(p.client->state(), DtlsTransport::State::failed);
  EXPECT_NE(p.client->error().find("fingerprint"), std::string::npos) << p.client->error();
  // Which state the server ends in is left open, as long as it does not connect.
  EXPECT_NE(p.server->state(), DtlsTransport::State::connected);
  EXPECT_FALSE(p.client->srtp_keys());
}

TEST(Dtls, LostFlightsAreResentOnTheCallersClock) {
  // Lose the client's first hello and the server's first flight once each.
  DtlsPair p;
  // Ignores the direction, so the first datagram each way is lost; resends have index 1 or more
  // and get through.
  p.drop = [](bool, int i) { return i == 0; };
  p.run_for(300ms);
  EXPECT_EQ(p.client->state(), DtlsTransport::State::handshaking);
  p.run_for(3s);
  EXPECT_EQ(p.client->state(), DtlsTransport::State::connected) << p.client->error();
  EXPECT_EQ(p.server->state(), DtlsTransport::State::connected) << p.server->error();
  // A connected client must leave no timer behind, or its caller would keep waking for it.
  EXPECT_FALSE(p.client->next_timeout());
}

TEST(Dtls, LostFinalFlightIsResentWhenTheClientRepeatsItself) {
  // The server is done once its last flight is out; if that is lost, only the client's
  // retransmission can make the server send it again.
  int server_datagrams = 0;
  {
    DtlsPair clean;
    clean.run_for(1s);
    server_datagrams = clean.sent[1];
  }
  DtlsPair p;
  // If the clean run took 4 server datagrams, index 3 is lost here; the resend has index 4 or more
  // and passes.
  p.drop = [&](bool from_client, int i) { return !from_client && i == server_datagrams - 1; };
  p.run_for(300ms);
  EXPECT_EQ(p.server->state(), DtlsTransport::State::connected);
  EXPECT_EQ(p.client->state(), DtlsTransport::State::handshaking);
  p.run_for(2s);
  EXPECT_EQ(p.client->state(), DtlsTransport::State::connected) << p.client->error();
}

TEST(Dtls, SilentPeerTimesOut) {
  DtlsPair p;
  p.drop = [](bool, int) { return true; };
  p.run_for(120s);
  EXPECT_EQ(p.client->state(), DtlsTransport::State::failed);
  EXPECT_EQ(p.client->error(), "handshake timed out");
}

TEST(Dtls, ApplicationDataFlowsAfterHandshake) {
  DtlsPair p;
  p.run_for(1s);
  Bytes msg = {1, 2, 3};
  ASSERT_TRUE(p.client->send(msg));
  // Carries the record across without moving the clock.
  p.pump();
  EXPECT_EQ(p.server->poll_data(), msg);
}

TEST(Srtp, RoundTripsRejectReplaysAndTampering) {
  for (auto profile : {SrtpProfile::aead_aes_128_gcm, SrtpProfile::aes128_cm_sha1_80}) {
    DtlsPair p({profile});
    p.run_for(1s);
    ASSERT_TRUE(p.client->srtp_keys());
    auto out = *SrtpSession::create(profile, p.client->srtp_keys()->local, true);
    auto in = *SrtpSession::create(profile, p.server->srtp_keys()->remote, false);

    RtpHeader h;
    h.payload_type = 111;
    h.ssrc = 42;
    h.sequence = 7;
    h.extensions = {audio_level_extension(1, {true, 20})};
    Bytes payload(160, 0xab);
    Bytes rtp = write_rtp(h, payload);
    auto srtp = out->protect_rtp(rtp);
    ASSERT_TRUE(srtp) << srtp.error();
    EXPECT_GT(srtp->size(), rtp.size());
    auto back = in->unprotect_rtp(*srtp);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, rtp);
    EXPECT_FALSE(in->unprotect_rtp(*srtp)) << "replay";

    // A fresh sequence number keeps the replay check out of it, so the flipped bit itself must
    // cause the refusal.
    h.sequence = 8;
    auto second = *out->protect_rtp(write_rtp(h, payload));
    second[second.size() / 2] ^= 1;
    EXPECT_FALSE(in->unprotect_rtp(second)) << "tampered";

    Bytes rtcp = write_rtcp(std::vector<RtcpPacket>{ReceiverReport{42, {}}, Pli{42, 9}});
    auto srtcp = out->protect_rtcp(rtcp);
    ASSERT_TRUE(srtcp);
    auto rtcp_back = in->unprotect_rtcp(*srtcp);
    ASSERT_TRUE(rtcp_back) << rtcp_back.error();
    EXPECT_EQ(*rtcp_back, rtcp);
    EXPECT_FALSE(in->unprotect_rtcp(*srtcp)) << "replayed RTCP";

    // Keys of the other direction do not open it.
    auto wrong = *SrtpSession::create(profile, p.server->srtp_keys()->local, false);
    // This number is new to both sessions, so only the key can be the reason for the refusal.
    h.sequence = 9;
    EXPECT_FALSE(wrong->unprotect_rtp(*out->protect_rtp(write_rtp(h, payload))));
  }
}

TEST(Srtp, WrongKeyLengthIsRefused) {
  // 28 bytes fit AES-128-GCM exactly but are two short for AES-128-CM.
  EXPECT_FALSE(SrtpSession::create(SrtpProfile::aes128_cm_sha1_80, Bytes(28), true));
  EXPECT_TRUE(SrtpSession::create(SrtpProfile::aead_aes_128_gcm, Bytes(28), true));
}

}  // namespace
}  // namespace zuna::rtc
