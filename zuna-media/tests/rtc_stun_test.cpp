/*
 * Runs the STUN codec against the fixed RFC 5769 messages and against messages it encodes itself.
 * Raw bytes go through decoding for their fields and, separately, through the structure, integrity
 * and fingerprint checks, because decoding can succeed on input that the checks refuse. The
 * vectors are shared constants, so a test that damages one works on a copy. Later tests build
 * messages with the encoder or by hand to pin down bit layout, padding and the length field.
 */
#include "zuna-media/src/rtc/stun.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zuna::rtc::stun {
namespace {

using B = std::vector<uint8_t>;

// RFC 5769 section 2.1: request with short-term integrity and fingerprint.
const B kRequest = {
    0x00, 0x01, 0x00, 0x58, 0x21, 0x12, 0xa4, 0x42, 0xb7, 0xe7, 0xa7, 0x01, 0xbc, 0x34, 0xd6, 0x86,
    0xfa, 0x87, 0xdf, 0xae, 0x80, 0x22, 0x00, 0x10, 0x53, 0x54, 0x55, 0x4e, 0x20, 0x74, 0x65, 0x73,
    0x74, 0x20, 0x63, 0x6c, 0x69, 0x65, 0x6e, 0x74, 0x00, 0x24, 0x00, 0x04, 0x6e, 0x00, 0x01, 0xff,
    0x80, 0x29, 0x00, 0x08, 0x93, 0x2f, 0xf9, 0xb1, 0x51, 0x26, 0x3b, 0x36, 0x00, 0x06, 0x00, 0x09,
    0x65, 0x76, 0x74, 0x6a, 0x3a, 0x68, 0x36, 0x76, 0x59, 0x20, 0x20, 0x20, 0x00, 0x08, 0x00, 0x14,
    0x9a, 0xea, 0xa7, 0x0c, 0xbf, 0xd8, 0xcb, 0x56, 0x78, 0x1e, 0xf2, 0xb5, 0xb2, 0xd3, 0xf2, 0x49,
    0xc1, 0xb5, 0x71, 0xa2, 0x80, 0x28, 0x00, 0x04, 0xe5, 0x7a, 0x3b, 0xcf};

// Section 2.2: IPv4 response.
const B kResponse4 = {
    0x01, 0x01, 0x00, 0x3c, 0x21, 0x12, 0xa4, 0x42, 0xb7, 0xe7, 0xa7, 0x01, 0xbc, 0x34, 0xd6, 0x86,
    0xfa, 0x87, 0xdf, 0xae, 0x80, 0x22, 0x00, 0x0b, 0x74, 0x65, 0x73, 0x74, 0x20, 0x76, 0x65, 0x63,
    0x74, 0x6f, 0x72, 0x20, 0x00, 0x20, 0x00, 0x08, 0x00, 0x01, 0xa1, 0x47, 0xe1, 0x12, 0xa6, 0x43,
    0x00, 0x08, 0x00, 0x14, 0x2b, 0x91, 0xf5, 0x99, 0xfd, 0x9e, 0x90, 0xc3, 0x8c, 0x74, 0x89, 0xf9,
    0x2a, 0xf9, 0xba, 0x53, 0xf0, 0x6b, 0xe7, 0xd7, 0x80, 0x28, 0x00, 0x04, 0xc0, 0x7d, 0x4c, 0x96};

// Section 2.3: IPv6 response.
const B kResponse6 = {
    0x01, 0x01, 0x00, 0x48, 0x21, 0x12, 0xa4, 0x42, 0xb7, 0xe7, 0xa7, 0x01, 0xbc, 0x34, 0xd6, 0x86,
    0xfa, 0x87, 0xdf, 0xae, 0x80, 0x22, 0x00, 0x0b, 0x74, 0x65, 0x73, 0x74, 0x20, 0x76, 0x65, 0x63,
    0x74, 0x6f, 0x72, 0x20, 0x00, 0x20, 0x00, 0x14, 0x00, 0x02, 0xa1, 0x47, 0x01, 0x13, 0xa9, 0xfa,
    0xa5, 0xd3, 0xf1, 0x79, 0xbc, 0x25, 0xf4, 0xb5, 0xbe, 0xd2, 0xb9, 0xd9, 0x00, 0x08, 0x00, 0x14,
    0xa3, 0x82, 0x95, 0x4e, 0x4b, 0xe6, 0x7b, 0xf1, 0x17, 0x84, 0xc9, 0x7c, 0x82, 0x92, 0xc2, 0x75,
    0xbf, 0xe3, 0xed, 0x41, 0x80, 0x28, 0x00, 0x04, 0xc8, 0xfb, 0x0b, 0x4c};

// Section 2.4: request with long-term credentials.
const B kLongTerm = {
    0x00, 0x01, 0x00, 0x60, 0x21, 0x12, 0xa4, 0x42, 0x78, 0xad, 0x34, 0x33, 0xc6, 0xad, 0x72, 0xc0,
    0x29, 0xda, 0x41, 0x2e, 0x00, 0x06, 0x00, 0x12, 0xe3, 0x83, 0x9e, 0xe3, 0x83, 0x88, 0xe3, 0x83,
    0xaa, 0xe3, 0x83, 0x83, 0xe3, 0x82, 0xaf, 0xe3, 0x82, 0xb9, 0x00, 0x00, 0x00, 0x15, 0x00, 0x1c,
    0x66, 0x2f, 0x2f, 0x34, 0x39, 0x39, 0x6b, 0x39, 0x35, 0x34, 0x64, 0x36, 0x4f, 0x4c, 0x33, 0x34,
    0x6f, 0x4c, 0x39, 0x46, 0x53, 0x54, 0x76, 0x79, 0x36, 0x34, 0x73, 0x41, 0x00, 0x14, 0x00, 0x0b,
    0x65, 0x78, 0x61, 0x6d, 0x70, 0x6c, 0x65, 0x2e, 0x6f, 0x72, 0x67, 0x00, 0x00, 0x08, 0x00, 0x14,
    0xf6, 0x70, 0x24, 0x65, 0x6d, 0xd6, 0x4a, 0x3e, 0x02, 0xb8, 0xe0, 0x71, 0x2e, 0x85, 0xc9, 0xa2,
    0x8c, 0xa8, 0x96, 0x66};

// Returns a view into the string, not a copy, so the string must outlive the span. A temporary, as
// in key("wrong"), lives until the end of the full expression, which is long enough for a check
// made in the same statement.
std::span<const uint8_t> key(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Short-term credentials use the password bytes themselves as the HMAC key, so this string is
// passed through key() with no derivation step.
const std::string kPassword = "VOgYmcXo6WrTqBz/QlBxDz";

TEST(StunVectors, RequestDecodesAndVerifies) {
  auto m = decode_message(kRequest);
  ASSERT_TRUE(m);
  EXPECT_TRUE(is_well_formed(kRequest));
  EXPECT_EQ(m->method, method::binding);
  EXPECT_EQ(m->cls, Class::request);
  // The attribute states a length of 9 and is followed by three 0x20 padding bytes. The text must
  // therefore be cut by the length field: cutting at the padded size would leave three spaces at
  // the end.
  EXPECT_EQ(m->text(attr::username), "evtj:h6vY");
  EXPECT_EQ(m->u32(attr::priority), 0x6e0001ffu);
  EXPECT_EQ(m->u64(attr::ice_controlled), 0x932ff9b151263b36ull);
  EXPECT_TRUE(check_integrity(kRequest, key(kPassword)));
  EXPECT_TRUE(check_fingerprint(kRequest, true));
  EXPECT_FALSE(check_integrity(kRequest, key("wrong")));
}

TEST(StunVectors, ResponsesCarryMappedAddresses) {
  // Both addresses are stored XORed with the magic cookie 0x2112a442. The port bytes a1 47 become
  // 0x8055, which is 32853, and e1 12 a6 43 becomes c0 00 02 01, which is 192.0.2.1.
  struct Case {
    const B* raw;
    const char* addr;
  } cases[] = {{&kResponse4, "192.0.2.1:32853"},
               {&kResponse6, "[2001:db8:1234:5678:11:2233:4455:6677]:32853"}};
  for (const auto& c : cases) {
    auto m = decode_message(*c.raw);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->cls, Class::success);
    auto a = m->xor_address(attr::xor_mapped_address);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->to_string(), c.addr);
    EXPECT_TRUE(check_integrity(*c.raw, key(kPassword)));
    EXPECT_TRUE(check_fingerprint(*c.raw, true));
    // Encoding the decoded address must give back the exact bytes of the vector. The transaction
    // id is needed because an IPv6 address is XORed with the cookie followed by that id; IPv4 uses
    // the cookie alone.
    EXPECT_EQ(encode_xor_address(*a, m->transaction), m->find(attr::xor_mapped_address)->value);
  }
}

TEST(StunVectors, LongTermKeyVerifies) {
  // "マトリックス", after SASLprep of the RFC's user name.
  const std::string user = "\xe3\x83\x9e\xe3\x83\x88\xe3\x83\xaa\xe3\x83\x83\xe3\x82\xaf\xe3\x82\xb9";
  // Long-term credentials hash user, realm and password into the key, so all three must match byte
  // for byte. The user name is 18 bytes of UTF-8, three for each of its six characters.
  auto k = long_term_key(user, "example.org", "TheMatrIX");
  EXPECT_TRUE(check_integrity(kLongTerm, k));
  auto m = decode_message(kLongTerm);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->text(attr::username), user);
  EXPECT_EQ(m->text(attr::realm), "example.org");
  // This vector has no FINGERPRINT, so the flag alone decides the result: a missing one passes
  // when it is optional and fails when it is required.
  EXPECT_TRUE(check_fingerprint(kLongTerm, false));
  EXPECT_FALSE(check_fingerprint(kLongTerm, true));
}

TEST(StunCodec, TamperedBytesFailChecks) {
  // Index 9 lies in the transaction id and 30 in the text of the first attribute. Index 50 is the
  // high byte of an attribute length: flipping it turns 8 into 264, which runs past the end of the
  // 108-byte message.
  for (size_t i : {size_t(9), size_t(30), size_t(50), kRequest.size() - 1}) {
    B bad = kRequest;
    bad[i] ^= 0x01;
    bool integrity = check_integrity(bad, key(kPassword));
    bool fingerprint = check_fingerprint(bad, true);
    // The last byte lies in FINGERPRINT, which MESSAGE-INTEGRITY does not cover.
    EXPECT_EQ(integrity, i == kRequest.size() - 1) << i;
    EXPECT_FALSE(fingerprint) << i;
  }
}

// The attributes cover a value that depends on the transaction id and a text whose length is not a
// multiple of four, so the decoder has to skip a padding byte without returning it.
TEST(StunCodec, EncodeRoundTripsWithIntegrityAndFingerprint) {
  Message m;
  m.cls = Class::success;
  m.transaction = new_transaction_id();
  auto addr = *SocketAddr::parse("10.1.2.3:4000");
  m.attributes.push_back({attr::xor_mapped_address, encode_xor_address(addr, m.transaction)});
  m.attributes.push_back(text_attribute(attr::username, "abc"));  // padded to 4
  auto raw = encode(m, key(kPassword), true);
  ASSERT_TRUE(is_well_formed(raw));
  auto back = decode_message(raw);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->cls, Class::success);
  EXPECT_EQ(back->transaction, m.transaction);
  EXPECT_EQ(back->xor_address(attr::xor_mapped_address), addr);
  EXPECT_EQ(back->text(attr::username), "abc");
  EXPECT_TRUE(check_integrity(raw, key(kPassword)));
  EXPECT_TRUE(check_fingerprint(raw, true));
}

// The two class bits sit at 0x0010 and 0x0100, among the method bits. Error sets both, so method 8
// with error gives 0x0008 + 0x0110 = 0x0118, and method 9 with success gives 0x0109.
TEST(StunCodec, MessageTypeBitsInterleave) {
  struct Case {
    uint16_t method;
    Class cls;
    uint16_t type;
  } cases[] = {{method::binding, Class::request, 0x0001},
               {method::binding, Class::success, 0x0101},
               {method::binding, Class::error, 0x0111},
               {method::binding, Class::indication, 0x0011},
               {method::allocate, Class::error, 0x0113},
               {method::send, Class::indication, 0x0016},
               {method::channel_bind, Class::success, 0x0109},
               {method::channel_bind, Class::request, 0x0009},
               {method::allocate, Class::success, 0x0103},
               {method::data, Class::indication, 0x0017},
               {method::create_permission, Class::error, 0x0118}};
  for (const auto& c : cases) {
    EXPECT_EQ(message_type(c.method, c.cls), c.type);
    auto raw = encode_message(c.method, c.cls, {}, {});
    auto m = decode_message(raw);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->method, c.method);
    EXPECT_EQ(m->cls, c.cls);
  }
}

// Port 3478 is 0x0d96, and XOR with the upper half of the cookie, 0x2112, gives the 0x2c84
// expected below.
TEST(StunCodec, XorAddressesAndPadding) {
  // XOR-PEER-ADDRESS of 192.0.2.1:3478.
  EXPECT_EQ(encode_xor_address(*SocketAddr::parse("192.0.2.1:3478"), {}),
            (B{0x00, 0x01, 0x2C, 0x84, 0xE1, 0x12, 0xA6, 0x43}));
  EXPECT_FALSE(decode_xor_address(B{0, 1, 0, 0, 0, 0, 0}, {}));         // short
  EXPECT_FALSE(decode_xor_address(B{0, 2, 0, 0, 0, 0, 0, 0}, {}));      // IPv6 needs 20
  EXPECT_FALSE(decode_xor_address(B{0, 3, 0, 0, 0, 0, 0, 0}, {}));      // unknown family
  B buf;
  // The length field keeps the real size, 5, while three zero bytes fill the value up to a
  // multiple of four.
  append_attribute(buf, attr::username, B{1, 2, 3, 4, 5});
  EXPECT_EQ(buf, (B{0x00, 0x06, 0x00, 0x05, 1, 2, 3, 4, 5, 0, 0, 0}));
  buf.clear();
  // Eight bytes need no padding, so the result is the 4-byte attribute header plus the value.
  append_attribute(buf, attr::data, B(8, 7));
  EXPECT_EQ(buf.size(), 12u);
  // With long-term credentials the length field counts MESSAGE-INTEGRITY.
  LongTermCredentials lt{"user", long_term_key("user", "realm", "pass"), B{'r'}, B{'n'}};
  B raw = encode_message(method::allocate, Class::request, new_transaction_id(),
                         {u32_attribute(attr::requested_transport, 0x11000000)}, &lt);
  // Bytes 2 and 3 hold the big-endian length of what follows the 20-byte header.
  EXPECT_EQ(size_t((raw[2] << 8) | raw[3]), raw.size() - 20);
  EXPECT_TRUE(check_integrity(raw, lt.key));
}

TEST(StunCodec, MalformedInputIsRefused) {
  // One byte less than the fixed 20-byte header.
  EXPECT_FALSE(decode_message(B(19, 0)));
  B no_cookie = kResponse4;
  no_cookie[4] = 0;
  EXPECT_FALSE(decode_message(no_cookie));
  // A truncated attribute keeps what came before it but is not well formed.
  B cut(kResponse4.begin(), kResponse4.begin() + 44);
  // The 44 bytes are the header, one complete 16-byte attribute, and an address attribute that
  // announces 8 value bytes but has 4 left.
  auto m = decode_message(cut);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->attributes.size(), 1u);
  EXPECT_FALSE(is_well_formed(cut));
  EXPECT_FALSE(check_integrity(cut, key(kPassword)));
  // Attributes after FINGERPRINT.
  B trailing = kRequest;
  trailing.insert(trailing.end(), {0x80, 0x22, 0x00, 0x00});
  // The header length is raised by the four appended bytes, so the message size still agrees with
  // it and the position of the extra attribute is what is left to object to.
  trailing[3] += 4;
  EXPECT_FALSE(is_well_formed(trailing));
  EXPECT_FALSE(check_fingerprint(trailing, true));
}

// Only FINGERPRINT may follow MESSAGE-INTEGRITY: anything else there is not covered by it.
TEST(StunCodec, AttributesAfterIntegrityAreDropped) {
  const std::string pwd = "secret-password";
  // This local hides the key() function for the rest of the test.
  std::span<const uint8_t> key(reinterpret_cast<const uint8_t*>(pwd.data()), pwd.size());
  stun::Message m;
  m.transaction = stun::new_transaction_id();
  m.attributes.push_back(stun::text_attribute(stun::attr::username, "a:b"));
  // Encoded without a fingerprint so that the message ends in MESSAGE-INTEGRITY and more
  // attributes can be put directly behind it.
  Bytes raw = stun::encode(m, key, false);
  stun::append_attribute(raw, stun::attr::use_candidate, {});
  stun::append_attribute(raw, stun::attr::priority, Bytes{1, 2, 3, 4});
  // The length must already include the 8 bytes of the FINGERPRINT appended below, because the CRC
  // covers the header. Computed with the shorter length, the CRC would not match the finished
  // message.
  raw[2] = uint8_t((raw.size() - stun::kHeaderSize + 8) >> 8);
  raw[3] = uint8_t(raw.size() - stun::kHeaderSize + 8);
  uint32_t crc = stun::crc32(raw) ^ 0x5354554eu;
  stun::append_attribute(raw, stun::attr::fingerprint,
                         Bytes{uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
  // All three checks accept the message, so a missing attribute further down can be put down to
  // decode_message alone.
  ASSERT_TRUE(stun::is_well_formed(raw));
  ASSERT_TRUE(stun::check_integrity(raw, key));
  ASSERT_TRUE(stun::check_fingerprint(raw, true));
  auto d = stun::decode_message(raw);
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->find(stun::attr::username));
  EXPECT_TRUE(d->find(stun::attr::message_integrity));
  EXPECT_TRUE(d->find(stun::attr::fingerprint));
  EXPECT_FALSE(d->find(stun::attr::use_candidate));
  EXPECT_FALSE(d->find(stun::attr::priority));
}

}  // namespace
}  // namespace zuna::rtc::stun
