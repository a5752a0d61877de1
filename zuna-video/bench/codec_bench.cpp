// Encode and decode time per 720p frame of the test camera, for H.264 and VP8, and one camera
// simulcast pass (the half and quarter images and the three layer encodes) on one thread: run it
// pinned to one core (taskset -c 0) for the 30 frames per second target of 33 ms.
#include "zuna-video/src/decode/video_decoder.hpp"
#include "zuna-video/src/encode/video_encoder.hpp"
#include "zuna-video/src/encoder_types.hpp"
#include "zuna-video/src/linux/camera.hpp"

#include <benchmark/benchmark.h>
#include <libyuv/convert_argb.h>

#include <cstdlib>
#include <fstream>

using namespace zuna::video;

namespace {

std::vector<I420Frame> camera_frames(int n) {
  std::vector<I420Frame> out;
  for (int k = 0; k < n; ++k) out.push_back(fake_camera_frame(k));
  return out;
}

std::unique_ptr<VideoEncoder> encoder(uint8_t codec, uint32_t w, uint32_t h, uint32_t bitrate,
                                      uint32_t fps) {
  if (codec == kCodecVp8) return std::move(*Vp8Encoder::create(w, h, bitrate, fps));
  return std::move(*OpenH264Encoder::create(w, h, bitrate, fps, false, true));
}

void Encode720p(benchmark::State& state) {
  const auto codec = static_cast<uint8_t>(state.range(0));
  auto frames = camera_frames(60);
  auto enc = encoder(codec, 1280, 720, 1500000, 30);
  size_t k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(enc->encode(frames[k++ % frames.size()], false));
}
BENCHMARK(Encode720p)->Arg(kCodecH264)->Arg(kCodecVp8)->Unit(benchmark::kMillisecond);

void Decode720p(benchmark::State& state) {
  const auto codec = static_cast<uint8_t>(state.range(0));
  auto frames = camera_frames(60);
  auto enc = encoder(codec, 1280, 720, 1500000, 30);
  std::vector<std::vector<uint8_t>> stream;
  for (size_t k = 0; k < frames.size(); ++k)
    if (auto out = enc->encode(frames[k], k == 0); out && *out) stream.push_back((*out)->bytes);
  auto dec = std::move(*create_decoder_for_codec(codec));
  size_t k = 0;
  for (auto _ : state) {
    if (k % stream.size() == 0) dec = std::move(*create_decoder_for_codec(codec));
    benchmark::DoNotOptimize(dec->decode(stream[k++ % stream.size()], k));
  }
}
BENCHMARK(Decode720p)->Arg(kCodecH264)->Arg(kCodecVp8)->Unit(benchmark::kMillisecond);

// AV1 of the same pattern, encoded by aomenc when it is installed.
void DecodeAv1720p(benchmark::State& state) {
  const std::string dir = "/tmp/zuna-video-bench-av1";
  std::system(("mkdir -p " + dir).c_str());
  {
    std::ofstream y4m(dir + "/s.y4m", std::ios::binary);
    y4m << "YUV4MPEG2 W1280 H720 F30:1 Ip A1:1 C420jpeg\n";
    for (const auto& f : camera_frames(30)) {
      y4m << "FRAME\n";
      for (auto* p : {&f.y, &f.u, &f.v}) y4m.write(reinterpret_cast<const char*>(p->data()), p->size());
    }
  }
  if (std::system(("aomenc --rt --cpu-used=10 --lag-in-frames=0 --ivf --limit=30 -o " + dir +
                   "/s.ivf " + dir + "/s.y4m >/dev/null 2>&1").c_str()) != 0) {
    state.SkipWithError("aomenc is not installed");
    return;
  }
  std::ifstream in(dir + "/s.ivf", std::ios::binary);
  std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::vector<uint8_t>> stream;
  for (size_t at = 32; at + 12 <= file.size();) {
    const size_t n = file[at] | file[at + 1] << 8 | file[at + 2] << 16 | size_t(file[at + 3]) << 24;
    at += 12;
    stream.emplace_back(file.begin() + at, file.begin() + at + n);
    at += n;
  }
  auto dec = std::move(*create_decoder_for_codec(2));
  size_t k = 0;
  for (auto _ : state) {
    if (k % stream.size() == 0) dec = std::move(*create_decoder_for_codec(2));
    benchmark::DoNotOptimize(dec->decode(stream[k++ % stream.size()], k));
  }
}
BENCHMARK(DecodeAv1720p)->Unit(benchmark::kMillisecond);

// One pass of the camera pipeline's work on one thread: both scalings and the three layers
// (layer 2 every second pass, as at 30 frames per second), H.264 as the engine encodes it.
void CameraSimulcastPass(benchmark::State& state) {
  auto frames = camera_frames(60);
  const LayerTable layers = camera_layers();
  std::array<std::unique_ptr<VideoEncoder>, 3> enc;
  for (int l = 0; l < 3; ++l)
    enc[l] = encoder(kCodecH264, 1280 / layers[l].scale_divisor, 720 / layers[l].scale_divisor,
                     layers[l].bitrate, layers[l].frame_rate);
  size_t k = 0;
  for (auto _ : state) {
    const I420Frame& f = frames[k % frames.size()];
    I420Frame half = half_size(f);
    benchmark::DoNotOptimize(enc[0]->encode(f, false));
    benchmark::DoNotOptimize(enc[1]->encode(half, false));
    if (k % 2 == 0) benchmark::DoNotOptimize(enc[2]->encode(half_size(half), false));
    ++k;
  }
}
BENCHMARK(CameraSimulcastPass)->Unit(benchmark::kMillisecond);

// Our BT.709 conversion against libyuv's (whose blue gain is off) at 4K.
void LibyuvI420ToBgra(benchmark::State& state) {
  I420Frame f = new_black_i420_frame(3840, 2160);
  for (size_t i = 0; i < f.y.size(); ++i) f.y[i] = static_cast<uint8_t>(16 + i % 200);
  std::vector<uint8_t> out(size_t{3840} * 2160 * 4);
  for (auto _ : state) {
    std::vector<uint8_t> px(out.size());
    libyuv::I420ToARGBMatrix(f.y.data(), 3840, f.u.data(), 1920, f.v.data(), 1920, px.data(),
                             3840 * 4, &libyuv::kYuvH709Constants, 3840, 2160);
    benchmark::DoNotOptimize(px);
  }
}
BENCHMARK(LibyuvI420ToBgra)->Unit(benchmark::kMillisecond);

}  // namespace
