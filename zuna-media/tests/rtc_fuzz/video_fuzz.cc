// Depacketizers and frame assembly on arbitrary packets. Byte 0 picks the codec; then packets,
// each a flags byte (bit 0 marker, bits 1-3 a step added to the sequence number, bit 4 a new
// RTP time), a length byte and the payload.
#include "zuna-media/src/rtc/video.hpp"

#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zuna::rtc;
  if (size == 0) return 0;
  VideoCodec codec = data[0] % 3 == 0 ? VideoCodec::h264 : data[0] % 3 == 1 ? VideoCodec::vp8 : VideoCodec::av1;
  FrameAssembler assembler(codec);
  std::vector<Bytes> all;
  uint64_t seq = 70000;
  uint32_t ts = 0;
  size_t pos = 1;
  while (pos + 2 <= size) {
    uint8_t flags = data[pos];
    size_t len = std::min<size_t>(data[pos + 1], size - pos - 2);
    std::span<const uint8_t> payload(data + pos + 2, len);
    pos += 2 + len;
    seq += uint64_t((flags >> 1) & 7) - 1;  // may repeat or go back
    if (flags & 0x10) ts += 3000;
    starts_frame(codec, payload);
    vp8_picture_id(payload);
    all.emplace_back(payload.begin(), payload.end());
    for (const auto& f : assembler.push(seq, ts, flags & 1, payload))
      if (f.data.size() > kMaxFrameBytes + 65536) __builtin_trap();
  }
  depacketize(codec, all);
  // What the packetizers make of the bytes must come back unchanged.
  std::span<const uint8_t> rest(data + 1, size - 1);
  if (codec == VideoCodec::vp8 && !rest.empty()) {
    auto back = depacketize(codec, packetize_vp8(rest, 77));
    if (!back || !std::equal(back->data.begin(), back->data.end(), rest.begin(), rest.end())) __builtin_trap();
  }
  return 0;
}
