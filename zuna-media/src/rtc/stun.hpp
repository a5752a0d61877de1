// STUN message codec (RFC 8489) shared by ICE and the TURN client: header, attributes, XOR
// addresses, MESSAGE-INTEGRITY (HMAC-SHA1, short- and long-term keys) and FINGERPRINT.
//
// The decoder is lenient about what follows a truncated attribute (it keeps what it read), so
// a TURN stream reader can use it as is; ICE additionally calls `is_well_formed` on datagrams.
#pragma once

#include "zuna-media/src/rtc/addr.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zuna::rtc::stun {

inline constexpr uint32_t kMagicCookie = 0x2112A442;
inline constexpr size_t kHeaderSize = 20;

using TransactionId = std::array<uint8_t, 12>;
using Bytes = std::vector<uint8_t>;

enum class Class : uint8_t { request = 0, indication = 1, success = 2, error = 3 };

namespace method {
inline constexpr uint16_t binding = 0x001;
inline constexpr uint16_t allocate = 0x003;
inline constexpr uint16_t refresh = 0x004;
inline constexpr uint16_t send = 0x006;
inline constexpr uint16_t data = 0x007;
inline constexpr uint16_t create_permission = 0x008;
inline constexpr uint16_t channel_bind = 0x009;
}  // namespace method

namespace attr {
inline constexpr uint16_t mapped_address = 0x0001;
inline constexpr uint16_t username = 0x0006;
inline constexpr uint16_t message_integrity = 0x0008;
inline constexpr uint16_t error_code = 0x0009;
inline constexpr uint16_t unknown_attributes = 0x000A;
inline constexpr uint16_t channel_number = 0x000C;
inline constexpr uint16_t lifetime = 0x000D;
inline constexpr uint16_t xor_peer_address = 0x0012;
inline constexpr uint16_t data = 0x0013;
inline constexpr uint16_t realm = 0x0014;
inline constexpr uint16_t nonce = 0x0015;
inline constexpr uint16_t xor_relayed_address = 0x0016;
inline constexpr uint16_t requested_transport = 0x0019;
inline constexpr uint16_t xor_mapped_address = 0x0020;
inline constexpr uint16_t padding = 0x0026;
inline constexpr uint16_t priority = 0x0024;
inline constexpr uint16_t use_candidate = 0x0025;
inline constexpr uint16_t software = 0x8022;
inline constexpr uint16_t fingerprint = 0x8028;
inline constexpr uint16_t ice_controlled = 0x8029;
inline constexpr uint16_t ice_controlling = 0x802A;
}  // namespace attr

struct Attribute {
  uint16_t kind = 0;
  Bytes value;  // unpadded
  bool operator==(const Attribute&) const = default;
};

struct Message {
  uint16_t method = method::binding;
  Class cls = Class::request;
  TransactionId transaction{};
  std::vector<Attribute> attributes;  // wire order

  const Attribute* find(uint16_t kind) const;
  std::optional<std::string_view> text(uint16_t kind) const;
  std::optional<uint32_t> u32(uint16_t kind) const;
  std::optional<uint64_t> u64(uint16_t kind) const;
  // ERROR-CODE as class * 100 + number; 0 when the value is shorter than 4 bytes.
  std::optional<int> error_code() const;
  std::optional<SocketAddr> xor_address(uint16_t kind) const;
};

// Long-term credentials (TURN): the HMAC key is MD5(username:realm:password).
struct LongTermCredentials {
  std::string username;
  std::array<uint8_t, 16> key{};
  Bytes realm;
  Bytes nonce;
};
std::array<uint8_t, 16> long_term_key(std::string_view username, std::string_view realm,
                                      std::string_view password);

TransactionId new_transaction_id();

// True when the first bytes look like a STUN message (RFC 7983 range plus cookie).
bool looks_like_stun(std::span<const uint8_t> data);

uint16_t message_type(uint16_t method, Class cls);
void append_attribute(Bytes& buf, uint16_t kind, std::span<const uint8_t> value);

// Header plus attributes; the length field is set. With `long_term`, USERNAME, REALM, NONCE and
// MESSAGE-INTEGRITY are appended.
Bytes encode_message(uint16_t method, Class cls, const TransactionId& id,
                     const std::vector<Attribute>& attributes,
                     const LongTermCredentials* long_term = nullptr);
// Serialises `m`; when `integrity_key` is given MESSAGE-INTEGRITY is appended, then FINGERPRINT
// when asked. The short-term key of ICE is the password itself.
Bytes encode(const Message& m, std::span<const uint8_t> integrity_key = {}, bool fingerprint = false);

// Attributes after MESSAGE-INTEGRITY, except FINGERPRINT, are dropped: the integrity does not
// cover them, so whoever is on the path could have added them.
std::optional<Message> decode_message(std::span<const uint8_t> data);
// Length field matches, attributes end exactly at the end, FINGERPRINT (if any) is last.
bool is_well_formed(std::span<const uint8_t> data);

// Checks MESSAGE-INTEGRITY over the raw message: false when absent or wrong.
bool check_integrity(std::span<const uint8_t> raw, std::span<const uint8_t> key);
// Checks FINGERPRINT when present; `required` makes its absence a failure.
bool check_fingerprint(std::span<const uint8_t> raw, bool required);

Bytes encode_xor_address(const SocketAddr& a, const TransactionId& id);
std::optional<SocketAddr> decode_xor_address(std::span<const uint8_t> value, const TransactionId& id);
std::optional<SocketAddr> decode_plain_address(std::span<const uint8_t> value);

Attribute u32_attribute(uint16_t kind, uint32_t v);
Attribute u64_attribute(uint16_t kind, uint64_t v);
Attribute text_attribute(uint16_t kind, std::string_view v);
Attribute error_attribute(int code, std::string_view reason);

uint32_t crc32(std::span<const uint8_t> data);

}  // namespace zuna::rtc::stun
