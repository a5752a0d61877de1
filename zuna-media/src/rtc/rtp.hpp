// RTP packets (RFC 3550) with one- and two-byte header extensions (RFC 8285), and the values of
// the extensions we route and report by: sdes:mid, rtp-stream-id, ssrc-audio-level (RFC 6464)
// and the transport-wide sequence number.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zuna::rtc {

using Bytes = std::vector<uint8_t>;

struct HeaderExtension {
  uint8_t id = 0;
  Bytes value;
  bool operator==(const HeaderExtension&) const = default;
};

struct RtpHeader {
  bool marker = false;
  uint8_t payload_type = 0;
  uint16_t sequence = 0;
  uint32_t timestamp = 0;
  uint32_t ssrc = 0;
  std::vector<uint32_t> csrcs;
  std::vector<HeaderExtension> extensions;

  const HeaderExtension* extension(uint8_t id) const;
};

struct RtpPacket {
  RtpHeader header;
  std::span<const uint8_t> payload;  // into the parsed buffer, padding removed
};

// RFC 5761 demultiplexing: RTCP packet types 192-223 in the second byte.
bool looks_like_rtcp(std::span<const uint8_t> data);
bool looks_like_rtp(std::span<const uint8_t> data);

std::optional<RtpPacket> parse_rtp(std::span<const uint8_t> data);
// One-byte extension form when every id is 1-14 and every value 1-16 bytes long, else two-byte.
Bytes write_rtp(const RtpHeader& h, std::span<const uint8_t> payload);

// ssrc-audio-level: the voice flag and the level in -dBov (0 loudest, 127 silence).
struct AudioLevel {
  bool voice = false;
  uint8_t level = 127;
  bool operator==(const AudioLevel&) const = default;
};
HeaderExtension audio_level_extension(uint8_t id, AudioLevel level);
std::optional<AudioLevel> parse_audio_level(const HeaderExtension& e);
HeaderExtension text_extension(uint8_t id, std::string_view text);
std::string_view extension_text(const HeaderExtension& e);
HeaderExtension transport_sequence_extension(uint8_t id, uint16_t seq);
std::optional<uint16_t> parse_transport_sequence(const HeaderExtension& e);

// Sequence number arithmetic over the 16-bit wrap.
inline bool seq_newer(uint16_t a, uint16_t b) { return a != b && uint16_t(a - b) < 0x8000; }

}  // namespace zuna::rtc
