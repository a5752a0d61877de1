#include "zuna-media/src/turn/codec.hpp"
#include "zuna-media/src/rtc/wire.hpp"

#include <openssl/rand.h>

#include <algorithm>

namespace zuna::turn {
namespace stun = rtc::stun;
using namespace rtc::wire;

namespace {

stun::Attribute peer_attribute(const SocketAddr& peer, const TransactionId& id) {
  return {stun::attr::xor_peer_address, stun::encode_xor_address(peer, id)};
}

void append_utf8(std::string& s, uint32_t cp) {
  if (cp < 0x80) {
    s.push_back(char(cp));
  } else if (cp < 0x800) {
    s.push_back(char(0xC0 | (cp >> 6)));
    s.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    s.push_back(char(0xE0 | (cp >> 12)));
    s.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    s.push_back(char(0xF0 | (cp >> 18)));
    s.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    s.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(char(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::string lossy_utf8(std::span<const uint8_t> b) {
  std::string out;
  out.reserve(b.size());
  size_t i = 0;
  while (i < b.size()) {
    uint8_t c = b[i];
    if (c < 0x80) {
      out.push_back(char(c));
      ++i;
      continue;
    }
    size_t need = 0;
    uint32_t cp = 0, min = 0;
    if (c >= 0xC2 && c <= 0xDF) need = 1, cp = c & 0x1F, min = 0x80;
    else if (c >= 0xE0 && c <= 0xEF) need = 2, cp = c & 0x0F, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4) need = 3, cp = c & 0x07, min = 0x10000;
    size_t j = i + 1;
    bool ok = need > 0;
    // A bad sequence is replaced by one U+FFFD for its longest valid prefix, as decoders do.
    for (size_t k = 0; ok && k < need; ++k, ++j) {
      if (j >= b.size() || (b[j] & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (b[j] & 0x3F);
      if (k == 0) {
        uint32_t partial = cp << (6 * (need - 1));
        if (partial < min || (partial >= 0xD800 && partial <= 0xDFFF) || partial > 0x10FFFF) {
          ok = false;
          break;
        }
      }
    }
    if (ok) {
      append_utf8(out, cp);
      i = j;
    } else {
      out.append("\xEF\xBF\xBD");
      i = std::max(j, i + 1);
    }
  }
  return out;
}

TurnCredentials make_credentials(std::string username, Bytes realm, Bytes nonce, std::string_view password) {
  TurnCredentials c;
  c.key = stun::long_term_key(username, lossy_utf8(realm), password);
  c.username = std::move(username);
  c.realm = std::move(realm);
  c.nonce = std::move(nonce);
  return c;
}

Bytes allocate_request(const TurnCredentials* creds) {
  stun::Attribute transport{stun::attr::requested_transport, {0x11, 0, 0, 0}};
  return stun::encode_message(stun::method::allocate, stun::Class::request, stun::new_transaction_id(),
                              {transport}, creds);
}

Bytes create_permission_request(const SocketAddr& peer, const TurnCredentials& creds) {
  auto id = stun::new_transaction_id();
  return stun::encode_message(stun::method::create_permission, stun::Class::request, id,
                              {peer_attribute(peer, id)}, &creds);
}

Bytes channel_bind_request(const SocketAddr& peer, const TurnCredentials& creds) {
  auto id = stun::new_transaction_id();
  stun::Attribute channel{stun::attr::channel_number, {uint8_t(kChannel >> 8), uint8_t(kChannel), 0, 0}};
  return stun::encode_message(stun::method::channel_bind, stun::Class::request, id,
                              {channel, peer_attribute(peer, id)}, &creds);
}

Bytes refresh_request(uint32_t lifetime, const TurnCredentials& creds) {
  return stun::encode_message(stun::method::refresh, stun::Class::request, stun::new_transaction_id(),
                              {stun::u32_attribute(stun::attr::lifetime, lifetime)}, &creds);
}

Bytes binding_probe(const TransactionId& id) {
  return stun::encode_message(stun::method::binding, stun::Class::request, id, {});
}

void append_padded_probe(Bytes& out, const TransactionId& id) {
  constexpr size_t body = 4 + kProbePadding;
  put16(out, stun::message_type(stun::method::binding, stun::Class::request));
  put16(out, uint16_t(body));
  put32(out, stun::kMagicCookie);
  out.insert(out.end(), id.begin(), id.end());
  put16(out, stun::attr::padding);
  put16(out, uint16_t(kProbePadding));
  out.resize(out.size() + kProbePadding, 0);
}

Bytes padded_probe(const TransactionId& id) {
  Bytes b;
  append_padded_probe(b, id);
  return b;
}

// Send indications take their ids from a per-thread pool of secure random bytes: one OpenSSL
// call per 64 datagrams rather than one each (it costs about 2 µs a call).
TransactionId pooled_transaction_id() {
  thread_local std::array<uint8_t, 12 * 64> pool;
  thread_local size_t used = pool.size();
  if (used == pool.size()) {
    RAND_bytes(pool.data(), int(pool.size()));
    used = 0;
  }
  TransactionId id;
  std::copy_n(pool.begin() + long(used), id.size(), id.begin());
  used += id.size();
  return id;
}

void append_send_indication(Bytes& out, const SocketAddr& peer, std::span<const uint8_t> data) {
  auto id = pooled_transaction_id();
  size_t start = out.size();
  put16(out, stun::message_type(stun::method::send, stun::Class::indication));
  put16(out, 0);
  put32(out, stun::kMagicCookie);
  out.insert(out.end(), id.begin(), id.end());
  // The XOR address is built in place: this runs once per relayed datagram.
  put16(out, stun::attr::xor_peer_address);
  put16(out, peer.v6 ? 20 : 8);
  out.push_back(0);
  out.push_back(peer.v6 ? 2 : 1);
  put16(out, uint16_t(peer.port ^ (stun::kMagicCookie >> 16)));
  const uint8_t cookie[4] = {0x21, 0x12, 0xA4, 0x42};
  for (size_t i = 0; i < (peer.v6 ? 16u : 4u); ++i)
    out.push_back(uint8_t(peer.ip[i] ^ (i < 4 ? cookie[i] : id[i - 4])));
  stun::append_attribute(out, stun::attr::data, data);
  size_t len = out.size() - start - stun::kHeaderSize;
  out[start + 2] = uint8_t(len >> 8);
  out[start + 3] = uint8_t(len);
}

void append_channel_data(Bytes& out, std::span<const uint8_t> data) {
  put16(out, kChannel);
  put16(out, uint16_t(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  while (out.size() % 4) out.push_back(0);
}

TransactionId tagged_id(ProbeTag tag, uint64_t micros) {
  TransactionId id{};
  std::string_view t = tag == ProbeTag::keepalive ? "znrt" : "zntn";
  std::copy(t.begin(), t.end(), id.begin());
  for (int i = 0; i < 8; ++i) id[4 + i] = uint8_t(micros >> (56 - 8 * i));
  return id;
}

std::optional<TaggedId> read_tagged_id(const TransactionId& id) {
  std::string_view t(reinterpret_cast<const char*>(id.data()), 4);
  ProbeTag tag;
  if (t == "znrt") tag = ProbeTag::keepalive;
  else if (t == "zntn") tag = ProbeTag::train;
  else return std::nullopt;
  uint64_t us = 0;
  for (int i = 0; i < 8; ++i) us = (us << 8) | id[4 + i];
  return TaggedId{tag, us};
}

std::optional<uint32_t> probe_rtt_ms(uint64_t sent_micros, uint64_t now_micros) {
  if (sent_micros > now_micros) return std::nullopt;
  return uint32_t(std::min<uint64_t>((now_micros - sent_micros) / 1000, 60000));
}

uint32_t train_probe_count(uint64_t bytes) {
  uint64_t n = (bytes + kProbePadding - 1) / kProbePadding;
  return uint32_t(std::clamp<uint64_t>(n, 2, 256));
}

size_t frame_rest(std::span<const uint8_t, 4> head) {
  size_t len = rd16(&head[2]);
  if ((head[0] & 0xC0) == 0x40) return (len + 3) & ~size_t(3);
  return len + 16;
}

bool is_channel_data(std::span<const uint8_t> frame) {
  return !frame.empty() && (frame[0] & 0xC0) == 0x40;
}

}  // namespace zuna::turn
