// Bodies of the parser fuzz targets, shared with the seeded mutation test. Each parses
// arbitrary bytes and, when they parse, checks that writing them back parses to the same
// value. They return false on an inconsistency; a crash is a crash.
#pragma once

#include "zuna-media/src/rtc/rtcp.hpp"
#include "zuna-media/src/rtc/rtp.hpp"
#include "zuna-media/src/rtc/sdp.hpp"
#include "zuna-media/src/rtc/stun.hpp"

#include <span>
#include <string_view>

namespace zuna::rtc::fuzz {

inline bool stun(std::span<const uint8_t> data) {
  static const std::string key = "VOkJxbRl1RmTxUk/WvJxBt";
  stun::is_well_formed(data);
  stun::check_integrity(data, {reinterpret_cast<const uint8_t*>(key.data()), key.size()});
  stun::check_fingerprint(data, true);
  auto m = stun::decode_message(data);
  if (!m) return true;
  for (const auto& a : m->attributes) {
    stun::decode_xor_address(a.value, m->transaction);
    m->error_code();
  }
  auto again = stun::decode_message(stun::encode(*m));
  return again && again->attributes == m->attributes && again->method == m->method &&
         again->cls == m->cls && again->transaction == m->transaction;
}

inline bool rtp(std::span<const uint8_t> data) {
  auto p = parse_rtp(data);
  if (!p) return true;
  for (const auto& e : p->header.extensions) {
    parse_audio_level(e);
    parse_transport_sequence(e);
    extension_text(e);
  }
  Bytes raw = write_rtp(p->header, p->payload);
  auto q = parse_rtp(raw);
  if (!q) return false;
  const auto& a = p->header;
  const auto& b = q->header;
  // At most 15 CSRCs fit the header.
  return a.marker == b.marker && a.payload_type == b.payload_type && a.sequence == b.sequence &&
         a.timestamp == b.timestamp && a.ssrc == b.ssrc && a.csrcs == b.csrcs &&
         a.extensions == b.extensions &&
         std::equal(p->payload.begin(), p->payload.end(), q->payload.begin(), q->payload.end());
}

inline bool rtcp(std::span<const uint8_t> data) {
  auto p = parse_rtcp(data);
  if (!p) return true;
  auto q = parse_rtcp(write_rtcp(*p));
  return q && q->size() == p->size();
}

// What a description keeps of the lists its text chooses the length of. Each entry takes two
// bytes of text at least (a word and a separator), so more than half the text's length means
// entries were copied per entry of another list: work that grows faster than the input.
inline size_t sdp_kept_entries(const SessionDescription& sd) {
  size_t n = sd.session_extmaps.size() + sd.session_ice_options.size();
  for (const auto& m : sd.media) {
    n += m.codecs.size() + m.rtcp_fb_all.size() + m.extmaps.size() + m.ice_options.size();
    for (const auto& c : m.codecs) n += c.rtcp_fb.size();
  }
  return n;
}

inline bool sdp(std::span<const uint8_t> data) {
  std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  Candidate::parse(text);
  auto sd = SessionDescription::parse(text);
  if (!sd) return true;
  if (sdp_kept_entries(*sd) > text.size() / 2) return false;
  std::string once = sd->to_string();
  auto again = SessionDescription::parse(once);
  return again && again->to_string() == once;
}

}  // namespace zuna::rtc::fuzz
