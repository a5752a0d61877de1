// Runs the fuzz target bodies over seeded mutations of valid messages, so that every build
// exercises the parsers against malformed input (under the asan preset, too).
#include "zuna-media/tests/rtc_fuzz/targets.hpp"

#include "zuna-media/src/rtc/connection.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace zuna::rtc {
namespace {

// Makes one to four edits, each at a position in the result of the edits before: flip a bit,
// overwrite, truncate, insert or delete. Truncating at 0 empties the buffer, and the loop
// condition then stops before rng() % 0.
Bytes mutate(const Bytes& in, std::mt19937& rng) {
  Bytes b = in;
  int edits = 1 + int(rng() % 4);
  for (int i = 0; i < edits && !b.empty(); ++i) {
    size_t at = rng() % b.size();
    switch (rng() % 5) {
      case 0: b[at] ^= uint8_t(1u << (rng() % 8)); break;
      case 1: b[at] = uint8_t(rng()); break;
      case 2: b.resize(at); break;
      case 3: b.insert(b.begin() + long(at), uint8_t(rng())); break;
      case 4: b.erase(b.begin() + long(at)); break;
    }
  }
  return b;
}

// The fixed seed gives the same series of edits in every run. Every mutation starts from the
// unchanged seed message, so damage does not pile up. The target must return true for malformed
// input too, so true does not mean that the input parsed. A failed ASSERT leaves only this
// function; the caller goes on with the next target.
void run(const char* name, const std::vector<Bytes>& seeds, const std::function<bool(std::span<const uint8_t>)>& target) {
  std::mt19937 rng(12345);
  for (const auto& s : seeds) {
    ASSERT_TRUE(target(s)) << name << " seed";
    for (int i = 0; i < 3000; ++i) {
      Bytes m = mutate(s, rng);
      ASSERT_TRUE(target(m)) << name << " mutation " << i;
    }
  }
}

TEST(ParserMutations, StunRtpRtcpAndSdpSurviveMalformedInput) {
  stun::Message m;
  m.transaction = stun::new_transaction_id();
  m.attributes.push_back(stun::text_attribute(stun::attr::username, "abc:def"));
  m.attributes.push_back(stun::u64_attribute(stun::attr::ice_controlling, 7));
  // The transaction id must be set by now, because an IPv6 address is XORed with it.
  m.attributes.push_back({stun::attr::xor_mapped_address,
                          stun::encode_xor_address(*SocketAddr::parse("[::1]:9"), m.transaction)});
  const std::string key = "pwd";
  run("stun", {stun::encode(m, {reinterpret_cast<const uint8_t*>(key.data()), key.size()}, true)},
      fuzz::stun);

  RtpHeader h;
  h.csrcs = {1, 2};
  h.extensions = {text_extension(4, "0"), audio_level_extension(1, {true, 3})};
  RtpHeader two = h;
  // Id 30 does not fit the one-byte extension form, so this second seed brings in the two-byte
  // form.
  two.extensions.push_back(text_extension(30, "long"));
  run("rtp", {write_rtp(h, Bytes(20, 1)), write_rtp(two, Bytes(3, 2))}, fuzz::rtp);

  run("rtcp",
      {write_rtcp(std::vector<RtcpPacket>{SenderReport{1, 2, 3, 4, 5, {ReportBlock{}}},
                                          Sdes{{{1, "cname"}}}, Nack{1, 2, {5, 9}}, Fir{1, {{2, 3}}},
                                          Remb{1, 300000, {2}}, Bye{{1}}})},
      fuzz::rtcp);

  auto c = std::move(*Connection::create());
  ASSERT_TRUE(c->add_media({MediaKind::audio, "0", Direction::sendrecv, {}, false}));
  ASSERT_TRUE(c->add_media({MediaKind::video, "1", Direction::sendrecv, {"h", "m", "l"}, false}));
  ASSERT_TRUE(c->add_media({MediaKind::application, "2", Direction::sendrecv, {}, false}));
  // Gives the connection a candidate before the offer is made.
  Candidate host;
  host.address = *SocketAddr::parse("10.0.0.1:9");
  ASSERT_TRUE(c->add_local_candidate(host));
  std::string offer = *c->create_offer();
  run("sdp", {Bytes(offer.begin(), offer.end())}, fuzz::sdp);
}

}  // namespace
}  // namespace zuna::rtc
