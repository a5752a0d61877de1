/*
 * Builds, parses and checks STUN messages as raw bytes. Encoding writes a header with a zero
 * length, appends padded attributes, then optionally the integrity and fingerprint attributes, in
 * that order, because each covers the bytes before it. Decoding copies attributes into a `Message`
 * and verifies nothing cryptographic: `check_integrity` and `check_fingerprint` do that on the raw
 * bytes, which a caller must therefore keep. Both sides patch the header length before hashing,
 * since the hashed length has to count the attribute being computed.
 */
#include "zuna-media/src/rtc/stun.hpp"
#include "zuna-media/src/rtc/wire.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstring>

namespace zuna::rtc::stun {
namespace {

constexpr uint32_t kFingerprintXor = 0x5354554e;

using namespace wire;
// The STUN length field sits in bytes 2 and 3 and leaves out the header, so callers subtract
// `kHeaderSize`.
void set_length(Bytes& b, size_t len) {
  b[2] = uint8_t(len >> 8);
  b[3] = uint8_t(len);
}

std::array<uint8_t, 20> hmac_sha1(std::span<const uint8_t> key, std::span<const uint8_t> data) {
  std::array<uint8_t, 20> out{};
  unsigned len = 0;
  HMAC(EVP_sha1(), key.data(), int(key.size()), data.data(), data.size(), out.data(), &len);
  return out;
}

// Offset of the first attribute of `kind`, walking the raw message strictly.
std::optional<size_t> attribute_offset(std::span<const uint8_t> raw, uint16_t kind) {
  size_t off = kHeaderSize;
  while (off + 4 <= raw.size()) {
    uint16_t t = rd16(&raw[off]);
    size_t len = rd16(&raw[off + 2]);
    if (off + 4 + len > raw.size()) return std::nullopt;
    if (t == kind) return off;
    // Values are padded to 4 bytes but `len` is not: a length of 5 moves on by 4 + 8 = 12.
    off += 4 + ((len + 3) & ~size_t(3));
  }
  return std::nullopt;
}

}  // namespace

const Attribute* Message::find(uint16_t kind) const {
  for (const auto& a : attributes)
    if (a.kind == kind) return &a;
  return nullptr;
}

// The view points into the message's own attribute, so it must not outlive the message or a change
// to `attributes`.
std::optional<std::string_view> Message::text(uint16_t kind) const {
  const Attribute* a = find(kind);
  if (!a) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(a->value.data()), a->value.size());
}

std::optional<uint32_t> Message::u32(uint16_t kind) const {
  const Attribute* a = find(kind);
  if (!a || a->value.size() != 4) return std::nullopt;
  return rd32(a->value.data());
}

std::optional<uint64_t> Message::u64(uint16_t kind) const {
  const Attribute* a = find(kind);
  if (!a || a->value.size() != 8) return std::nullopt;
  return (uint64_t(rd32(a->value.data())) << 32) | rd32(a->value.data() + 4);
}

std::optional<int> Message::error_code() const {
  const Attribute* a = find(attr::error_code);
  if (!a) return std::nullopt;
  // A value too short to hold a code gives 0, which keeps it apart from an absent attribute.
  // Otherwise byte 2 holds the hundreds and byte 3 the rest: 4 and 38 give 438.
  if (a->value.size() < 4) return 0;
  return (a->value[2] & 7) * 100 + a->value[3];
}

std::optional<SocketAddr> Message::xor_address(uint16_t kind) const {
  const Attribute* a = find(kind);
  if (!a) return std::nullopt;
  return decode_xor_address(a->value, transaction);
}

// MD5 over `username:realm:password`, the HMAC key of STUN's long-term credentials.
std::array<uint8_t, 16> long_term_key(std::string_view username, std::string_view realm,
                                      std::string_view password) {
  std::string s;
  s.append(username).append(":").append(realm).append(":").append(password);
  std::array<uint8_t, 16> out{};
  unsigned len = 0;
  EVP_Digest(s.data(), s.size(), out.data(), &len, EVP_md5(), nullptr);
  return out;
}

TransactionId new_transaction_id() {
  TransactionId id{};
  RAND_bytes(id.data(), int(id.size()));
  return id;
}

bool looks_like_stun(std::span<const uint8_t> data) {
  // The size test must come first, as it guards the reads after it. A first byte below 4 keeps out
  // DTLS (20 to 63) and RTP (128 to 191) arriving on the same socket.
  return data.size() >= kHeaderSize && data[0] < 4 && rd32(&data[4]) == kMagicCookie;
}

// The two class bits go to bits 4 and 8 of the type, and the method's bits are spread around them.
// Method 1 with class 2 gives 0x0101; `decode_message` undoes this.
uint16_t message_type(uint16_t m, Class cls) {
  uint16_t c = uint16_t(cls);
  return uint16_t((m & 0x000f) | ((m & 0x0070) << 1) | ((m & 0x0f80) << 2) | ((c & 1) << 4) |
                  ((c & 2) << 7));
}

void append_attribute(Bytes& buf, uint16_t kind, std::span<const uint8_t> value) {
  put16(buf, kind);
  // The length written is the unpadded one. The padding below counts from the start of the buffer,
  // which works because the header is 20 bytes, itself a multiple of 4.
  put16(buf, uint16_t(value.size()));
  buf.insert(buf.end(), value.begin(), value.end());
  while (buf.size() % 4) buf.push_back(0);
}

namespace {
Bytes header(uint16_t m, Class cls, const TransactionId& id) {
  Bytes b;
  b.reserve(128);
  put16(b, message_type(m, cls));
  put16(b, 0);
  put32(b, kMagicCookie);
  b.insert(b.end(), id.begin(), id.end());
  return b;
}

void append_integrity(Bytes& b, std::span<const uint8_t> key) {
  // 24 is the attribute's 4-byte header plus the 20-byte HMAC. The length has to be in place
  // before hashing, as the receiver hashes it too.
  set_length(b, b.size() - kHeaderSize + 24);
  auto mac = hmac_sha1(key, b);
  append_attribute(b, attr::message_integrity, mac);
}

void append_fingerprint(Bytes& b) {
  // 8 is the attribute header plus the CRC. This must be the last attribute: the CRC covers all
  // that precedes it, and `is_well_formed` refuses anything after it.
  set_length(b, b.size() - kHeaderSize + 8);
  uint32_t crc = crc32(b) ^ kFingerprintXor;
  uint8_t v[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
  append_attribute(b, attr::fingerprint, v);
}
}  // namespace

Bytes encode_message(uint16_t m, Class cls, const TransactionId& id,
                     const std::vector<Attribute>& attributes, const LongTermCredentials* lt) {
  Bytes b = header(m, cls, id);
  for (const auto& a : attributes) append_attribute(b, a.kind, a.value);
  // The credentials go in ahead of the integrity attribute so that the HMAC covers them.
  if (lt) {
    append_attribute(b, attr::username,
                     {reinterpret_cast<const uint8_t*>(lt->username.data()), lt->username.size()});
    append_attribute(b, attr::realm, lt->realm);
    append_attribute(b, attr::nonce, lt->nonce);
    append_integrity(b, lt->key);
  }
  set_length(b, b.size() - kHeaderSize);
  return b;
}

Bytes encode(const Message& m, std::span<const uint8_t> integrity_key, bool fingerprint) {
  Bytes b = header(m.method, m.cls, m.transaction);
  for (const auto& a : m.attributes) append_attribute(b, a.kind, a.value);
  if (!integrity_key.empty()) append_integrity(b, integrity_key);
  if (fingerprint) append_fingerprint(b);
  // Without integrity or fingerprint this is the only place the length is filled in; with them it
  // writes the same value again.
  set_length(b, b.size() - kHeaderSize);
  return b;
}

std::optional<Message> decode_message(std::span<const uint8_t> data) {
  if (data.size() < kHeaderSize || rd32(&data[4]) != kMagicCookie) return std::nullopt;
  uint16_t type = rd16(&data[0]);
  Message m;
  m.method = uint16_t((type & 0x000f) | ((type >> 1) & 0x0070) | ((type >> 2) & 0x0f80));
  m.cls = Class(((type >> 4) & 1) | ((type >> 7) & 2));
  std::memcpy(m.transaction.data(), &data[8], 12);
  size_t off = kHeaderSize;
  bool after_integrity = false;
  while (off + 4 <= data.size()) {
    uint16_t t = rd16(&data[off]);
    size_t len = rd16(&data[off + 2]);
    // An attribute running past the data ends the walk, and those read so far are kept.
    // `is_well_formed` is the strict test.
    if (off + 4 + len > data.size()) break;
    auto v = data.subspan(off + 4, len);
    // Attributes after the integrity one are not covered by its HMAC, so they are dropped, except
    // the fingerprint.
    if (!after_integrity || t == attr::fingerprint) m.attributes.push_back({t, Bytes(v.begin(), v.end())});
    after_integrity = after_integrity || t == attr::message_integrity;
    off += 4 + ((len + 3) & ~size_t(3));
  }
  return m;
}

bool is_well_formed(std::span<const uint8_t> data) {
  if (!looks_like_stun(data) || data.size() % 4) return false;
  // The stated length must match the data exactly, with no bytes left over.
  if (rd16(&data[2]) + kHeaderSize != data.size()) return false;
  size_t off = kHeaderSize;
  bool seen_fingerprint = false;
  while (off < data.size()) {
    if (seen_fingerprint || off + 4 > data.size()) return false;
    uint16_t t = rd16(&data[off]);
    size_t len = rd16(&data[off + 2]);
    size_t next = off + 4 + ((len + 3) & ~size_t(3));
    if (next > data.size()) return false;
    seen_fingerprint = t == attr::fingerprint;
    off = next;
  }
  return true;
}

bool check_integrity(std::span<const uint8_t> raw, std::span<const uint8_t> key) {
  auto off = attribute_offset(raw, attr::message_integrity);
  if (!off || rd16(&raw[*off + 2]) != 20) return false;
  Bytes copy(raw.begin(), raw.begin() + long(*off));
  // The length is rewritten as if the message ended with the integrity attribute, since a
  // fingerprint may have been added later. With integrity at offset 40 the hashed length is 44,
  // though the full message with fingerprint says 52.
  set_length(copy, *off - kHeaderSize + 24);
  auto mac = hmac_sha1(key, copy);
  // Compares in constant time, so timing does not tell how many bytes matched.
  return CRYPTO_memcmp(mac.data(), &raw[*off + 4], 20) == 0;
}

bool check_fingerprint(std::span<const uint8_t> raw, bool required) {
  auto off = attribute_offset(raw, attr::fingerprint);
  if (!off) return !required;
  // The fingerprint has to hold 4 bytes and end the message. A missing one passes only when
  // `required` is false.
  if (rd16(&raw[*off + 2]) != 4 || *off + 8 != raw.size()) return false;
  Bytes copy(raw.begin(), raw.begin() + long(*off));
  set_length(copy, *off - kHeaderSize + 8);
  return (crc32(copy) ^ kFingerprintXor) == rd32(&raw[*off + 4]);
}

Bytes encode_xor_address(const SocketAddr& a, const TransactionId& id) {
  Bytes v;
  v.push_back(0);
  v.push_back(a.v6 ? 2 : 1);
  put16(v, a.port ^ uint16_t(kMagicCookie >> 16));
  // The mask is the magic cookie followed by the transaction id; IPv4 uses only the cookie part.
  // The port is XORed with the cookie's upper half, so 0x1234 becomes 0x3326.
  uint8_t mask[16] = {0x21, 0x12, 0xA4, 0x42};
  std::memcpy(mask + 4, id.data(), 12);
  for (int i = 0; i < (a.v6 ? 16 : 4); ++i) v.push_back(a.ip[i] ^ mask[i]);
  return v;
}

std::optional<SocketAddr> decode_xor_address(std::span<const uint8_t> v, const TransactionId& id) {
  // XOR leaves the layout unchanged, so the plain decoder does the length and family checks and
  // the mask is then removed in place.
  auto a = decode_plain_address(v);
  if (!a) return std::nullopt;
  a->port ^= uint16_t(kMagicCookie >> 16);
  uint8_t mask[16] = {0x21, 0x12, 0xA4, 0x42};
  std::memcpy(mask + 4, id.data(), 12);
  for (int i = 0; i < (a->v6 ? 16 : 4); ++i) a->ip[i] ^= mask[i];
  return a;
}

std::optional<SocketAddr> decode_plain_address(std::span<const uint8_t> v) {
  // 8 bytes is the IPv4 form: a zero byte, family, port and 4 address bytes. IPv6 needs 20.
  if (v.size() < 8) return std::nullopt;
  SocketAddr a;
  a.port = rd16(&v[2]);
  if (v[1] == 1) {
    std::memcpy(a.ip.data(), &v[4], 4);
  } else if (v[1] == 2 && v.size() >= 20) {
    a.v6 = true;
    std::memcpy(a.ip.data(), &v[4], 16);
  } else {
    return std::nullopt;
  }
  return a;
}

Attribute u32_attribute(uint16_t kind, uint32_t v) {
  Attribute a{kind, {}};
  put32(a.value, v);
  return a;
}

Attribute u64_attribute(uint16_t kind, uint64_t v) {
  Attribute a{kind, {}};
  put32(a.value, uint32_t(v >> 32));
  put32(a.value, uint32_t(v));
  return a;
}

Attribute text_attribute(uint16_t kind, std::string_view v) {
  return {kind, Bytes(v.begin(), v.end())};
}

Attribute error_attribute(int code, std::string_view reason) {
  // Splits the code as `error_code` reads it: 401 is stored as 4 and 1.
  Attribute a{attr::error_code, {0, 0, uint8_t(code / 100), uint8_t(code % 100)}};
  a.value.insert(a.value.end(), reason.begin(), reason.end());
  return a;
}

// The reflected CRC-32 also used by zlib, with a table built on first use; "123456789" gives
// 0xCBF43926.
uint32_t crc32(std::span<const uint8_t> data) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t c = 0xffffffffu;
  for (uint8_t b : data) c = table[(c ^ b) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

}  // namespace zuna::rtc::stun
