// SDP (RFC 8866) as WebRTC offers and answers use it (RFC 8829): BUNDLE, ICE and DTLS
// attributes, codecs with rtcp-fb and fmtp, extmap, rid and simulcast, msid, ssrc, candidates
// and the SCTP application line.
//
// Parsing keeps attributes it does not model in `other`, so writing a parsed description gives
// the same lines back in a canonical order. Session-level ICE credentials, fingerprint and setup
// are folded into every media section on parse (each is one short value, at most
// `kMaxSdpValue` bytes); the writer puts them on each media section, as browsers do.
//
// A description comes from the other party, so parsing keeps what it stores proportional to
// the text: values that apply to many entries are held once where they were written, never
// copied onto each. The wildcard `a=rtcp-fb:*` values stay on their media line
// (`MediaSection::rtcp_fb_all`, read per codec with `MediaSection::feedback`), session-level
// `a=ice-options` and `a=extmap` on the description (`SessionDescription::session_ice_options`,
// `session_extmaps`), and the writer gives them back where they were.
#pragma once

#include "zuna-media/src/rtc/addr.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuna::rtc {

enum class Direction { sendrecv, sendonly, recvonly, inactive };
std::string_view to_string(Direction d);
std::optional<Direction> parse_direction(std::string_view s);
Direction reverse(Direction d);
bool sends(Direction d);
bool receives(Direction d);

enum class Setup { actpass, active, passive };

enum class CandidateType { host, srflx, prflx, relay };
std::string_view to_string(CandidateType t);

struct Candidate {
  std::string foundation;
  uint16_t component = 1;
  std::string transport = "udp";  // lower case
  uint32_t priority = 0;
  SocketAddr address;
  CandidateType type = CandidateType::host;
  std::optional<SocketAddr> related;
  std::vector<std::pair<std::string, std::string>> extensions;  // e.g. generation 0

  // "candidate:..." without "a="; a leading "a=" is accepted by `parse`.
  static std::expected<Candidate, std::string> parse(std::string_view text);
  std::string to_sdp() const;
};

struct Codec {
  uint8_t payload_type = 0;
  std::string name;  // as written: "opus", "VP8", "H264", "AV1"
  uint32_t clock_rate = 0;
  uint8_t channels = 1;
  std::string fmtp;                  // raw parameters, "" when none
  // This payload type's own a=rtcp-fb values: "nack", "nack pli", "ccm fir", "transport-cc", ...
  // (the wildcard ones are the media line's `rtcp_fb_all`).
  std::vector<std::string> rtcp_fb;

  // Parameter of the fmtp line ("profile-level-id"), case-insensitive key.
  std::optional<std::string> param(std::string_view key) const;
  bool is(std::string_view codec_name) const;  // case-insensitive name compare
};

struct Extmap {
  uint8_t id = 0;
  std::string uri;
  std::optional<Direction> direction;
};

struct Rid {
  std::string id;
  bool send = true;      // "send" or "recv"
  std::string params;    // after the direction, "" when none
};

struct Simulcast {
  // Alternatives are flattened: "h;m;l" gives {"h","m","l"}; a leading "~" (paused) is kept.
  std::vector<std::string> send;
  std::vector<std::string> recv;
};

struct SsrcLine {
  uint32_t ssrc = 0;
  std::string attribute;  // "cname", "msid", ...
  std::string value;
};

struct SsrcGroup {
  std::string semantics;
  std::vector<uint32_t> ssrcs;
};

struct Fingerprint {
  std::string algorithm;  // "sha-256"
  std::string value;      // upper-case hex with colons
};

struct MediaSection {
  std::string kind;  // "audio", "video", "application"
  uint16_t port = 9;
  std::string protocol = "UDP/TLS/RTP/SAVPF";
  std::vector<std::string> formats;  // payload types, or "webrtc-datachannel"
  std::string connection = "IN IP4 0.0.0.0";

  std::string mid;
  Direction direction = Direction::sendrecv;
  std::string ice_ufrag;
  std::string ice_pwd;
  std::vector<std::string> ice_options;  // the line's own; see SessionDescription too
  std::optional<Fingerprint> fingerprint;
  std::optional<Setup> setup;
  bool rtcp_mux = false;
  bool rtcp_rsize = false;
  bool bundle_only = false;
  std::optional<std::string> msid;
  std::vector<Codec> codecs;
  std::vector<std::string> rtcp_fb_all;  // a=rtcp-fb:* values: feedback for every codec
  std::vector<Extmap> extmaps;  // the line's own; the session-level ones apply too
  std::vector<Rid> rids;
  std::optional<Simulcast> simulcast;
  std::vector<SsrcLine> ssrcs;
  std::vector<SsrcGroup> ssrc_groups;
  std::vector<Candidate> candidates;
  bool end_of_candidates = false;
  std::optional<uint16_t> sctp_port;
  std::optional<uint32_t> max_message_size;
  std::vector<std::string> other;  // unmodelled attribute lines without "a="

  // Port 0 rejects a line, unless it is bundle-only (RFC 8843): then it rides the bundle.
  bool disabled() const { return port == 0 && !bundle_only; }
  const Codec* codec(uint8_t pt) const;
  // A codec's feedback as the line states it: its own values, then the wildcard ones.
  std::vector<std::string> feedback(const Codec& c) const;
  std::optional<uint8_t> extmap_id(std::string_view uri) const;  // the line's own extmaps
  std::optional<uint8_t> first_payload_type(std::string_view codec_name) const;
};

// The longest ICE credential, fingerprint or setup value taken: those are copied onto every
// media line. ICE allows credentials of 256 characters; a SHA-512 digest is 191.
inline constexpr size_t kMaxSdpValue = 256;

// How much one description may ask the stack to keep. A description past a bound is refused
// whole, and one past `description_bytes` before any of it is read. Unbounded unless the caller
// sets them (the forwarding unit offers a line per track).
struct SdpLimits {
  size_t media_lines = SIZE_MAX;
  size_t ssrcs_per_line = SIZE_MAX;  // distinct SSRCs of a line's a=ssrc lines
  size_t description_bytes = SIZE_MAX;
};

struct SessionDescription {
  std::string origin_username = "-";
  uint64_t session_id = 0;
  uint64_t session_version = 2;
  std::string origin_address = "IN IP4 127.0.0.1";
  std::string session_name = "-";
  std::vector<std::vector<std::string>> bundle_groups;
  bool ice_lite = false;
  bool extmap_allow_mixed = false;
  std::optional<std::string> msid_semantic;
  // Session-level a=ice-options words and a=extmap lines: they apply to every media line,
  // before the line's own.
  std::vector<std::string> session_ice_options;
  std::vector<Extmap> session_extmaps;
  std::vector<std::string> other;  // unmodelled session attribute lines
  std::vector<MediaSection> media;

  static std::expected<SessionDescription, std::string> parse(std::string_view text, const SdpLimits& limits = {});
  std::string to_string() const;

  const MediaSection* find(std::string_view mid) const;
  MediaSection* find(std::string_view mid);
};

namespace ext {
inline constexpr std::string_view audio_level = "urn:ietf:params:rtp-hdrext:ssrc-audio-level";
inline constexpr std::string_view mid = "urn:ietf:params:rtp-hdrext:sdes:mid";
inline constexpr std::string_view rid = "urn:ietf:params:rtp-hdrext:sdes:rtp-stream-id";
inline constexpr std::string_view repaired_rid =
    "urn:ietf:params:rtp-hdrext:sdes:repaired-rtp-stream-id";
inline constexpr std::string_view transport_cc =
    "http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01";
inline constexpr std::string_view abs_send_time =
    "http://www.webrtc.org/experiments/rtp-hdrext/abs-send-time";
}  // namespace ext

}  // namespace zuna::rtc
