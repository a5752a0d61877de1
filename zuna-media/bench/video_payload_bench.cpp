// Packetize and depacketize throughput of the video payloads: a 1080p-sized H.264 keyframe
// (SPS, PPS and a 250 kB IDR) and a 60 kB VP8 frame, through packets of about 1,200 bytes and
// the frame assembler.
#include "zuna-media/src/rtc/video.hpp"

#include <benchmark/benchmark.h>

using namespace zuna::rtc;

namespace {

Bytes h264_keyframe() {
  Bytes au;
  // Appends one NAL unit behind a four-byte start code. n counts the header and the 0x88 byte but
  // not the start code, so nal(0x67, 16) adds 20 bytes.
  auto nal = [&](uint8_t header, size_t n) {
    au.insert(au.end(), {0, 0, 0, 1, header, 0x88});
    // The filler stays within 1..250 (i = 2 gives 63). Without zero bytes, no start code can
    // appear inside a unit and split it.
    for (size_t i = 2; i < n; ++i) au.push_back(uint8_t(1 + (i * 31) % 250));
  };
  nal(0x67, 16);
  nal(0x68, 6);
  nal(0x65, 250'000);
  return au;
}

Bytes vp8_frame() {
  Bytes f(60'000);
  for (size_t i = 0; i < f.size(); ++i) f[i] = uint8_t(i * 7);
  // Bit 0 of a VP8 frame's first byte is clear for a key frame, as it is in 0x10.
  f[0] = 0x10;
  return f;
}

void Packetize(benchmark::State& state, VideoCodec codec) {
  Bytes frame = codec == VideoCodec::h264 ? h264_keyframe() : vp8_frame();
  for (auto _ : state) {
    auto p = codec == VideoCodec::h264 ? packetize_h264(frame) : packetize_vp8(frame, 7);
    benchmark::DoNotOptimize(p.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations() * frame.size()));
}

void Assemble(benchmark::State& state, VideoCodec codec) {
  Bytes frame = codec == VideoCodec::h264 ? h264_keyframe() : vp8_frame();
  auto packets = codec == VideoCodec::h264 ? packetize_h264(frame) : packetize_vp8(frame, 7);
  FrameAssembler assembler(codec);
  // The sequence number runs on across iterations and the timestamp advances by 3000, 1/30 s on a
  // 90 kHz clock, so the reused packets arrive as consecutive new frames.
  uint64_t seq = 100;
  uint32_t ts = 0;
  for (auto _ : state) {
    ts += 3000;
    for (size_t i = 0; i < packets.size(); ++i) {
      auto out = assembler.push(seq++, ts, i + 1 == packets.size(), packets[i]);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations() * frame.size()));
}

}  // namespace

BENCHMARK_CAPTURE(Packetize, H264Keyframe1080p, VideoCodec::h264);
BENCHMARK_CAPTURE(Packetize, Vp8Frame, VideoCodec::vp8);
BENCHMARK_CAPTURE(Assemble, H264Keyframe1080p, VideoCodec::h264);
BENCHMARK_CAPTURE(Assemble, Vp8Frame, VideoCodec::vp8);
