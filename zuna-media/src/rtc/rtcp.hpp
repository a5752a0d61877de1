// RTCP (RFC 3550, 4585, 5104): sender and receiver reports, SDES CNAME, BYE, NACK, PLI, FIR and
// REMB, in compound or reduced-size (RFC 5506) form. Packets we do not model (APP, XR, TWCC
// feedback) are kept whole as `RtcpOther` so that nothing aborts a compound.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace zuna::rtc {

using Bytes = std::vector<uint8_t>;

namespace rtcp_type {
inline constexpr uint8_t sr = 200, rr = 201, sdes = 202, bye = 203, app = 204, rtpfb = 205,
                         psfb = 206;
}

struct ReportBlock {
  uint32_t ssrc = 0;
  uint8_t fraction_lost = 0;
  int32_t cumulative_lost = 0;  // 24-bit signed on the wire
  uint32_t highest_sequence = 0;
  uint32_t jitter = 0;
  uint32_t last_sr = 0;   // middle 32 bits of the NTP time of the last SR
  uint32_t delay_since_last_sr = 0;  // 1/65536 s
  bool operator==(const ReportBlock&) const = default;
};

struct SenderReport {
  uint32_t ssrc = 0;
  uint64_t ntp_time = 0;
  uint32_t rtp_time = 0;
  uint32_t packet_count = 0;
  uint32_t octet_count = 0;
  std::vector<ReportBlock> reports;
  bool operator==(const SenderReport&) const = default;
};

struct ReceiverReport {
  uint32_t ssrc = 0;
  std::vector<ReportBlock> reports;
  bool operator==(const ReceiverReport&) const = default;
};

struct Sdes {
  struct Chunk {
    uint32_t ssrc = 0;
    std::string cname;
    bool operator==(const Chunk&) const = default;
  };
  std::vector<Chunk> chunks;
  bool operator==(const Sdes&) const = default;
};

struct Bye {
  std::vector<uint32_t> ssrcs;
  bool operator==(const Bye&) const = default;
};

struct Nack {
  uint32_t sender_ssrc = 0;
  uint32_t media_ssrc = 0;
  std::vector<uint16_t> lost;  // ascending order as written
  bool operator==(const Nack&) const = default;
};

struct Pli {
  uint32_t sender_ssrc = 0;
  uint32_t media_ssrc = 0;
  bool operator==(const Pli&) const = default;
};

struct Fir {
  struct Entry {
    uint32_t ssrc = 0;
    uint8_t sequence = 0;
    bool operator==(const Entry&) const = default;
  };
  uint32_t sender_ssrc = 0;
  std::vector<Entry> entries;
  bool operator==(const Fir&) const = default;
};

struct Remb {
  uint32_t sender_ssrc = 0;
  uint64_t bitrate = 0;  // bits per second, as the mantissa and exponent can express it
  std::vector<uint32_t> ssrcs;
  bool operator==(const Remb&) const = default;
};

struct RtcpOther {
  uint8_t type = 0;
  uint8_t count = 0;  // the 5-bit field (count or FMT)
  Bytes body;         // after the 4-byte header
  bool operator==(const RtcpOther&) const = default;
};

using RtcpPacket = std::variant<SenderReport, ReceiverReport, Sdes, Bye, Nack, Pli, Fir, Remb, RtcpOther>;

// Every packet of a compound (or a single reduced-size packet). Fails on a length that does not
// fit or a version other than 2; a malformed body of a known type also fails.
std::expected<std::vector<RtcpPacket>, std::string> parse_rtcp(std::span<const uint8_t> data);
void write_rtcp(const RtcpPacket& p, Bytes& out);
Bytes write_rtcp(std::span<const RtcpPacket> packets);

// Transport-wide congestion control feedback (RTPFB FMT 15), carried as an RtcpOther.
struct TransportFeedback {
  uint32_t sender_ssrc = 0;
  uint32_t media_ssrc = 0;
  uint16_t base_sequence = 0;
  int32_t reference_time = 0;  // 24 bits, in 64 ms
  uint8_t feedback_count = 0;
  // One entry per sequence number from the base: the arrival delta in 250 us from the previous
  // received packet (the first from the reference time), or nothing when not received.
  std::vector<std::optional<int16_t>> deltas;
  bool operator==(const TransportFeedback&) const = default;
};
inline constexpr uint8_t kTransportFeedbackFormat = 15;
// Written with two-bit status vector chunks.
RtcpOther write_transport_feedback(const TransportFeedback& fb);
// Reads every chunk form; nothing when the body is short or inconsistent.
std::optional<TransportFeedback> parse_transport_feedback(const RtcpOther& p);

// NTP helpers: the middle 32 bits used by LSR, and the RTT from a report block.
inline uint32_t ntp_middle(uint64_t ntp) { return uint32_t(ntp >> 16); }
// Round trip in 1/65536 s, or nothing when the block carries no LSR or the result is negative.
std::optional<uint32_t> rtt_from_report(const ReportBlock& rb, uint64_t ntp_now);

}  // namespace zuna::rtc
