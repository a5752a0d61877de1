// The TURN side of the STUN codec (RFC 5766 over TLS, RFC 7065): request builders, ChannelData,
// tagged probe transaction ids and the frame lengths that split the TLS byte stream.
//
// The relay never sends FINGERPRINT: over TLS it adds nothing, and the server does not need it.
#pragma once

#include "zuna-media/src/rtc/addr.hpp"
#include "zuna-media/src/rtc/stun.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zuna::turn {

using rtc::Bytes;
using rtc::SocketAddr;
using TurnCredentials = rtc::stun::LongTermCredentials;
using rtc::stun::TransactionId;

// The only channel the relay ever binds.
inline constexpr uint16_t kChannel = 0x4000;
inline constexpr size_t kProbePadding = 1100;

// Bytes read as UTF-8 with every invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::span<const uint8_t> bytes);
// The long-term credentials of an allocation: the key is MD5(username:realm:password), with the
// realm as received read as (lossy) UTF-8.
TurnCredentials make_credentials(std::string username, Bytes realm, Bytes nonce, std::string_view password);

// Requests, each with a fresh random transaction id.
Bytes allocate_request(const TurnCredentials* creds);
Bytes create_permission_request(const SocketAddr& peer, const TurnCredentials& creds);
Bytes channel_bind_request(const SocketAddr& peer, const TurnCredentials& creds);
Bytes refresh_request(uint32_t lifetime, const TurnCredentials& creds);
// A Binding request with no attributes (keepalive probe) or with one PADDING of 1100 zero bytes
// (train probe), under the given id.
Bytes binding_probe(const TransactionId& id);
Bytes padded_probe(const TransactionId& id);
void append_padded_probe(Bytes& out, const TransactionId& id);

// Appended to the writer's batch: a Send indication (no credentials) or a ChannelData message
// on kChannel, padded to 4 bytes as over TCP.
void append_send_indication(Bytes& out, const SocketAddr& peer, std::span<const uint8_t> data);
void append_channel_data(Bytes& out, std::span<const uint8_t> data);

// Probe ids: a 4-byte tag ("znrt" keepalive, "zntn" last probe of a train) then microseconds
// from the relay's reference instant, big-endian.
enum class ProbeTag { keepalive, train };
TransactionId tagged_id(ProbeTag tag, uint64_t micros);
struct TaggedId {
  ProbeTag tag;
  uint64_t micros;
};
std::optional<TaggedId> read_tagged_id(const TransactionId& id);
// Round trip in ms of a probe answered at `now_micros`, capped at 60000; nothing when the probe
// claims a later time than now.
std::optional<uint32_t> probe_rtt_ms(uint64_t sent_micros, uint64_t now_micros);

// Number of probes a train of `bytes` asks for: ceil(bytes / 1100), 2 to 256.
uint32_t train_probe_count(uint64_t bytes);

// How many bytes follow the first four of a frame on the stream: a ChannelData message (first
// byte 0x40-0x7F) carries its data padded to 4; anything else is read as a STUN message.
size_t frame_rest(std::span<const uint8_t, 4> head);
bool is_channel_data(std::span<const uint8_t> frame);

}  // namespace zuna::turn
