/*
 * Pins the TURN client's wire format without a network. Messages are built by the codec, then
 * compared with raw bytes or read back through stun::decode_message, so encoder and decoder are
 * held to fixed numbers as well as to each other. Further tests cover stream framing, the times
 * carried in probe ids, probe sizes and counts, and the choice of a turns: server from an ICE
 * list. The tests share no state.
 */
#include "zuna-media/src/turn/codec.hpp"
#include "zuna-media/src/turn/server.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace zuna::turn {
namespace {

namespace stun = rtc::stun;
using rtc::SocketAddr;

// The class bits 0x0010 and 0x0100 sit among the method bits. Success sets 0x0100, so Allocate (3)
// becomes 0x0103; an error sets both, so CreatePermission (8) becomes 0x0118.
TEST(TurnCodec, MessageTypesOfTheTurnMethods) {
  struct Case {
    uint16_t method;
    stun::Class cls;
    uint16_t type;
  } cases[] = {
      {stun::method::channel_bind, stun::Class::request, 0x0009},
      {stun::method::allocate, stun::Class::success, 0x0103},
      {stun::method::data, stun::Class::indication, 0x0017},
      {stun::method::create_permission, stun::Class::error, 0x0118},
  };
  for (const auto& c : cases) EXPECT_EQ(stun::message_type(c.method, c.cls), c.type) << c.type;
}

TEST(TurnCodec, XorPeerAddressOfADocumentationAddress) {
  // Port 3478 is 0x0D96, and XORed with 0x2112 it gives 0x2C84; the address is XORed with 21 12 A4
  // 42. IPv4 uses the magic cookie alone, so a random transaction id still gives fixed bytes.
  auto v = stun::encode_xor_address(SocketAddr::v4(192, 0, 2, 1, 3478), stun::new_transaction_id());
  EXPECT_EQ(v, (Bytes{0x00, 0x01, 0x2C, 0x84, 0xE1, 0x12, 0xA6, 0x43}));
}

TEST(TurnCodec, RequestsCarryTheirAttributesInOrderWithPadding) {
  // A 5-byte user name is padded with 3 zero bytes; the 8-byte XOR address needs none.
  auto creds = make_credentials("ana_x", Bytes{'r'}, Bytes{'n', 'o'}, "pw");
  SocketAddr peer = SocketAddr::v4(10, 0, 0, 7, 5000);
  Bytes bind = channel_bind_request(peer, creds);
  auto m = stun::decode_message(bind);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->method, stun::method::channel_bind);
  std::vector<uint16_t> kinds;
  for (const auto& a : m->attributes) kinds.push_back(a.kind);
  EXPECT_EQ(kinds, (std::vector<uint16_t>{stun::attr::channel_number, stun::attr::xor_peer_address,
                                          stun::attr::username, stun::attr::realm, stun::attr::nonce,
                                          stun::attr::message_integrity}));
  EXPECT_EQ(m->find(stun::attr::channel_number)->value, (Bytes{0x40, 0, 0, 0}));
  EXPECT_EQ(m->xor_address(stun::attr::xor_peer_address), peer);
  // USERNAME sits right after CHANNEL-NUMBER (8) and XOR-PEER-ADDRESS (12): value 5, then 3 zeros.
  size_t user = 20 + 8 + 12;
  EXPECT_EQ(bind[user + 3], 5);
  EXPECT_EQ(Bytes(bind.begin() + long(user) + 9, bind.begin() + long(user) + 12), (Bytes{0, 0, 0}));
  EXPECT_EQ(bind.size() % 4, 0u);
  EXPECT_EQ(size_t((bind[2] << 8) | bind[3]), bind.size() - 20);

  auto perm = stun::decode_message(create_permission_request(peer, creds));
  ASSERT_TRUE(perm);
  EXPECT_EQ(perm->attributes.front().kind, stun::attr::xor_peer_address);
  auto refresh = stun::decode_message(refresh_request(600, creds));
  EXPECT_EQ(refresh->u32(stun::attr::lifetime), 600u);
  // Without credentials the request holds just REQUESTED-TRANSPORT: 0x11 is 17, the protocol
  // number of UDP, followed by three reserved bytes.
  auto alloc = stun::decode_message(allocate_request(nullptr));
  ASSERT_EQ(alloc->attributes.size(), 1u);
  EXPECT_EQ(alloc->attributes[0].value, (Bytes{0x11, 0, 0, 0}));
  // No FINGERPRINT on anything the relay sends.
  EXPECT_EQ(m->find(stun::attr::fingerprint), nullptr);
}

TEST(TurnCodec, AuthenticatedAllocateVerifiesWithAnIndependentHmac) {
  Bytes realm{'z', 'u', 'n', 'a', 0xFF};  // an invalid byte is read as U+FFFD for the key
  auto creds = make_credentials("ana", realm, Bytes{'n', '1'}, "senha");
  Bytes msg = allocate_request(&creds);
  EXPECT_EQ(size_t((msg[2] << 8) | msg[3]), msg.size() - 20);

  // The long-term key is MD5 over user:realm:password, and the realm's byte 0xFF enters it as EF
  // BF BD, the UTF-8 form of U+FFFD. Hashing the raw realm bytes would give another key.
  std::string joined = "ana:zuna\xEF\xBF\xBD:senha";
  uint8_t key[16];
  unsigned klen = 0;
  EVP_Digest(joined.data(), joined.size(), key, &klen, EVP_md5(), nullptr);
  ASSERT_EQ(klen, 16u);
  // HMAC-SHA1 over everything before MESSAGE-INTEGRITY, the length field already counting it.
  size_t mi = msg.size() - 24;
  ASSERT_EQ((msg[mi] << 8) | msg[mi + 1], stun::attr::message_integrity);
  uint8_t mac[20];
  unsigned mlen = 0;
  HMAC(EVP_sha1(), key, 16, msg.data(), mi, mac, &mlen);
  EXPECT_EQ(Bytes(mac, mac + 20), Bytes(msg.begin() + long(mi) + 4, msg.end()));
}

TEST(TurnCodec, LossyUtf8) {
  // The number of replacement characters matters, since the realm's text feeds the key. E2 82 is a
  // valid start cut short and becomes one U+FFFD; ED A0 is no valid start, so each byte is
  // replaced alone.
  struct Case {
    Bytes in;
    std::string out;
  } cases[] = {
      {{'a', 'b'}, "ab"},
      {{0xC3, 0xA9}, "\xC3\xA9"},
      {{0xFF}, "\xEF\xBF\xBD"},
      {{0xC3}, "\xEF\xBF\xBD"},
      {{0xE2, 0x82, 'x'}, "\xEF\xBF\xBDx"},
      {{0xED, 0xA0, 0x80}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate is invalid
  };
  for (const auto& c : cases) EXPECT_EQ(lossy_utf8(c.in), c.out);
}

TEST(TurnCodec, ChannelDataAndSendIndications) {
  Bytes out;
  // The header holds channel 0x4000 and length 5; the three padding zeros are not in the length,
  // so 9 bytes go out as 12.
  append_channel_data(out, Bytes{1, 2, 3, 4, 5});
  EXPECT_EQ(out, (Bytes{0x40, 0x00, 0x00, 0x05, 1, 2, 3, 4, 5, 0, 0, 0}));

  SocketAddr peer = SocketAddr::v4(127, 0, 0, 1, 40000);
  Bytes send;
  append_send_indication(send, peer, Bytes{9, 9, 9});
  auto m = stun::decode_message(send);
  ASSERT_TRUE(m);
  EXPECT_EQ(stun::message_type(m->method, m->cls), 0x0016);
  EXPECT_EQ(m->xor_address(stun::attr::xor_peer_address), peer);
  EXPECT_EQ(m->find(stun::attr::data)->value, (Bytes{9, 9, 9}));
  EXPECT_TRUE(stun::is_well_formed(send));
  // For IPv6 the XOR mask is the magic cookie followed by the transaction id, so this round trip
  // holds only if the address was encoded with the id written in the same message.
  auto v6 = *SocketAddr::parse("[2001:db8::5]:7");
  Bytes send6;
  append_send_indication(send6, v6, Bytes{1});
  EXPECT_EQ(stun::decode_message(send6)->xor_address(stun::attr::xor_peer_address), v6);
}

TEST(TurnCodec, FrameLengthsOnTheStream) {
  struct Case {
    // head is the first 4 bytes of a frame, rest how many more to read. ChannelData rounds its
    // length up to 4, so 5 gives 8; STUN adds the 16 header bytes still due, so 8 gives 24.
    std::array<uint8_t, 4> head;
    size_t rest;
  } cases[] = {
      {{0x40, 0x00, 0x00, 0x05}, 8},   // ChannelData padded to 4
      {{0x7F, 0xFF, 0x00, 0x04}, 4},
      {{0x40, 0x00, 0x00, 0x00}, 0},
      {{0x00, 0x01, 0x00, 0x00}, 16},  // STUN: the rest of the header
      {{0x01, 0x13, 0x00, 0x08}, 24},
      {{0x80, 0x00, 0x00, 0x04}, 20},  // top bits 10 and 11 read as STUN too
      {{0xC0, 0x00, 0x00, 0x00}, 16},
  };
  for (const auto& c : cases) EXPECT_EQ(frame_rest(c.head), c.rest) << int(c.head[0]);
}

TEST(TurnCodec, DecodingTruncatedInput) {
  auto id = stun::new_transaction_id();
  // 48 bytes in all: 20 of header, 12 for the address and 16 for DATA (4 + 10 + 2 of padding).
  // Cutting 4 below therefore takes two value bytes; cutting 2 would take just padding.
  Bytes full = stun::encode_message(stun::method::data, stun::Class::indication, id,
                                    {{stun::attr::xor_peer_address, stun::encode_xor_address(
                                                                         SocketAddr::v4(1, 2, 3, 4, 5), id)},
                                     {stun::attr::data, Bytes(10, 7)}});
  EXPECT_FALSE(stun::decode_message(std::span(full).first(19)));
  Bytes other = full;
  other[4] ^= 1;
  EXPECT_FALSE(stun::decode_message(std::span(other).first(20)));
  // The DATA attribute claims more than remains: the address before it still decodes.
  auto cut = stun::decode_message(std::span(full).first(full.size() - 4));
  ASSERT_TRUE(cut);
  ASSERT_EQ(cut->attributes.size(), 1u);
  EXPECT_EQ(cut->xor_address(stun::attr::xor_peer_address), SocketAddr::v4(1, 2, 3, 4, 5));
  // Address values: short, unknown family, IPv6 too short.
  EXPECT_FALSE(stun::decode_xor_address(Bytes{0, 1, 0, 0}, id));
  EXPECT_FALSE(stun::decode_xor_address(Bytes{0, 3, 0, 0, 0, 0, 0, 0}, id));
  EXPECT_FALSE(stun::decode_xor_address(Bytes{0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, id));
}

TEST(TurnCodec, ProbeIdsTrainsAndRoundTrips) {
  // A tagged id packs a 4-byte tag and a time in microseconds, big-endian, into the 12 bytes of a
  // transaction id, so the id that comes back with a reply carries the time itself.
  auto id = tagged_id(ProbeTag::keepalive, 0x0102030405060708ull);
  EXPECT_EQ(std::string(id.begin(), id.begin() + 4), "znrt");
  EXPECT_EQ(id[4], 0x01);
  EXPECT_EQ(id[11], 0x08);
  auto back = read_tagged_id(tagged_id(ProbeTag::train, 77));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->tag, ProbeTag::train);
  EXPECT_EQ(back->micros, 77u);
  EXPECT_FALSE(read_tagged_id(stun::TransactionId{}));

  // Microseconds in, whole milliseconds out: 51000 - 1000 gives 50. The result is capped at 60000,
  // and a reply earlier than its send gives no value instead of wrapping around.
  struct Rtt {
    uint64_t sent, now;
    std::optional<uint32_t> ms;
  } rtts[] = {{1000, 51000, 50}, {0, 70'000'000, 60000}, {5, 4, std::nullopt}, {7, 7, 0}};
  for (const auto& r : rtts) EXPECT_EQ(probe_rtt_ms(r.sent, r.now), r.ms);

  // A probe carries 1100 bytes of padding, and the count is held between 2 and 256: 2201 bytes
  // need a third probe, while 10,000,000 would need 9091 and stops at 256.
  struct Train {
    uint64_t bytes;
    uint32_t n;
  } trains[] = {{1, 2}, {1100, 2}, {1101, 2}, {2201, 3}, {3301, 4}, {10'000'000, 256}};
  for (const auto& t : trains) EXPECT_EQ(train_probe_count(t.bytes), t.n) << t.bytes;

  Bytes probe = padded_probe(stun::new_transaction_id());
  EXPECT_EQ(probe.size(), 1124u);
  EXPECT_EQ((probe[2] << 8) | probe[3], 1104);
  EXPECT_EQ(stun::decode_message(probe)->find(stun::attr::padding)->value, Bytes(1100, 0));
}

TEST(TurnServerChoice, FromIceServers) {
  using audio::IceServer;
  // A server qualifies with a lower-case turns: URL and a credential, and the first match in list
  // order wins. A port that is absent, unreadable or over 65535 falls back to 443 without dropping
  // the server.
  struct Case {
    const char* name;
    std::vector<IceServer> servers;
    std::optional<std::pair<std::string, uint16_t>> want;
  } cases[] = {
      {"turn: only", {{{"turn:t.example:3478"}, "u", "p"}}, std::nullopt},
      {"no port", {{{"turns:t.example"}, "u", "p"}}, std::pair{"t.example", 443}},
      {"port and query", {{{"turns:t.example:5349?transport=tcp"}, "u", "p"}}, std::pair{"t.example", 5349}},
      {"port not a number", {{{"turns:t.example:abc"}, "u", "p"}}, std::pair{"t.example", 443}},
      {"empty port", {{{"turns:t.example:"}, "u", "p"}}, std::pair{"t.example", 443}},
      {"plus sign", {{{"turns:t.example:+5349"}, "u", "p"}}, std::pair{"t.example", 5349}},
      {"lone sign", {{{"turns:t.example:+"}, "u", "p"}}, std::pair{"t.example", 443}},
      {"out of range", {{{"turns:t.example:70000"}, "u", "p"}}, std::pair{"t.example", 443}},
      {"upper case scheme", {{{"TURNS:t.example:5349"}, "u", "p"}}, std::nullopt},
      {"no credential, then a later entry",
       {{{"turns:a.example:1"}, "u", std::nullopt}, {{"stun:s.example", "turns:b.example:2"}, "u2", "p2"}},
       std::pair{"b.example", 2}},
      {"first qualifying url", {{{"stun:x", "turn:y", "turns:c.example:3", "turns:d.example:4"}, "u", "p"}},
       std::pair{"c.example", 3}},
  };
  for (const auto& c : cases) {
    auto got = TurnServer::from_ice_servers(c.servers);
    if (!c.want) {
      EXPECT_FALSE(got) << c.name;
      continue;
    }
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(got->host, c.want->first) << c.name;
    EXPECT_EQ(got->port, c.want->second) << c.name;
  }
  auto s = TurnServer::from_ice_servers({{{"turns:z.example"}, "ana", "senha"}});
  EXPECT_EQ(s->username, "ana");
  EXPECT_EQ(s->credential, "senha");
}

}  // namespace
}  // namespace zuna::turn
