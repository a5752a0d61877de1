// Video RTP payloads and frame assembly: H.264 packetization mode 1 (RFC 6184: single NAL
// unit, STAP-A, FU-A), VP8 (RFC 7741) and AV1 (the AV1 RTP payload format).
//
// Decisions:
// - Frames go in and out whole: H.264 as Annex B access units (3- or 4-byte start codes in,
//   4-byte out), VP8 as one frame, AV1 as a temporal unit of OBUs with size fields, led by a
//   temporal delimiter, as dav1d takes it.
// - The H.264 packetizer puts consecutive small NAL units into STAP-A packets and splits
//   large ones into FU-A; no packet payload exceeds the limit given (about 1,200 bytes, so
//   datagrams fit the relay and direct paths).
// - The VP8 descriptor always carries a 15-bit picture id.
// - AV1 is received only; its packetizer exists for tests (W = 0: every OBU element carries
//   its length).
// - A frame is assembled from the packets with one RTP time, from a first packet to the one
//   with the marker, with no sequence number missing. The first packet is known by the
//   packet before it (another RTP time) or by the codec's start flag. A frame over 4 MiB or
//   2,048 packets, or still incomplete when a later one completes, is dropped; the frame after
//   a loss or a drop is not contiguous.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zuna::rtc {

using Bytes = std::vector<uint8_t>;

enum class VideoCodec { h264, vp8, av1 };
std::optional<VideoCodec> video_codec(std::string_view name);

inline constexpr size_t kVideoPayloadLimit = 1200;
inline constexpr size_t kMaxFrameBytes = 4 * 1024 * 1024;
inline constexpr size_t kMaxFramePackets = 2048;

// One frame as packet payloads, in order; the last one carries the marker.
std::vector<Bytes> packetize_h264(std::span<const uint8_t> annex_b, size_t limit = kVideoPayloadLimit);
std::vector<Bytes> packetize_vp8(std::span<const uint8_t> frame, uint16_t picture_id,
                                 size_t limit = kVideoPayloadLimit);
// Test tooling: `temporal_unit` is OBUs with size fields, as an encoder writes them.
std::vector<Bytes> packetize_av1(std::span<const uint8_t> temporal_unit, size_t limit = kVideoPayloadLimit);

// The NAL units of an Annex B stream, without their start codes.
std::vector<std::span<const uint8_t>> split_annex_b(std::span<const uint8_t> data);

struct DepacketizedFrame {
  Bytes data;
  bool keyframe = false;
};
// Joins the payloads of one frame; nothing when they do not form one (a fragment without its
// start, a malformed descriptor or aggregation header).
std::optional<DepacketizedFrame> depacketize(VideoCodec codec, std::span<const Bytes> payloads);
// Whether a payload can be the first of a frame.
bool starts_frame(VideoCodec codec, std::span<const uint8_t> payload);
// The 15- or 7-bit picture id of a VP8 payload descriptor.
std::optional<uint16_t> vp8_picture_id(std::span<const uint8_t> payload);

// A sequence number extended to 64 bits from the highest one seen (RFC 3550 A.1 style).
uint64_t extend_sequence(std::optional<uint64_t> highest, uint16_t seq);

struct AssembledFrame {
  uint32_t rtp_time = 0;
  Bytes data;
  bool keyframe = false;
  bool contiguous = true;
};

// Assembly of one stream (SSRC).
class FrameAssembler {
 public:
  explicit FrameAssembler(VideoCodec codec) : codec_(codec) {}
  // A packet by its extended sequence number; returns the frames it completes.
  std::vector<AssembledFrame> push(uint64_t seq, uint32_t rtp_time, bool marker, std::span<const uint8_t> payload);
  VideoCodec codec() const { return codec_; }
  size_t pending_packets() const { return packets_.size(); }

 private:
  struct Packet {
    uint32_t rtp_time;
    bool marker;
    Bytes payload;
  };
  void drop_time(uint32_t rtp_time);

  VideoCodec codec_;
  std::map<uint64_t, Packet> packets_;
  std::optional<uint64_t> delivered_;  // last sequence number of the last frame delivered
  bool lost_ = false;                  // a frame was dropped since then
  std::optional<uint32_t> dropped_time_;
};

}  // namespace zuna::rtc
