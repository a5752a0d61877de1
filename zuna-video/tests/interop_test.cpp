// Our streams against independent programs: ffmpeg decodes our H.264 and VP8 to the same
// pictures as our decoders, and aomenc's AV1 decodes through ours.
#include "zuna-video/src/decode/video_decoder.hpp"
#include "zuna-video/src/encode/video_encoder.hpp"
#include "zuna-video/src/linux/camera.hpp"
#include "zuna-video/tests/codec_support.hpp"

#include <gtest/gtest.h>

using namespace zuna::video;
using namespace zuna::video::test;

namespace {

// Must equal the size source_frame returns; the encoders and the raw file offsets rely on it, and
// the Y4M header repeats it as text.
constexpr uint32_t kW = 640, kH = 360;
constexpr int kFrames = 20;

// Depends on k alone, so the same picture can be made again later for comparison. Taking every
// third pattern frame gives more change between pictures.
I420Frame source_frame(int k) { return half_size(fake_camera_frame(uint64_t(k) * 3)); }

// Zero means the program ran and succeeded; its output is discarded.
int run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

}  // namespace

// H.264 and VP8 define decoding exactly, so the two decoders must agree on every byte and no
// tolerance is allowed.
TEST(Interop, FfmpegDecodesOurH264AndVp8ToTheSamePictures) {
  if (!have_program("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed (scripts/deps)";
  TempDir dir;
  for (uint8_t codec : {kCodecH264, kCodecVp8}) {
    std::unique_ptr<VideoEncoder> enc;
    if (codec == kCodecH264)
      enc = std::move(*OpenH264Encoder::create(kW, kH, 500000, 30, false, true));
    else
      enc = std::move(*Vp8Encoder::create(kW, kH, 500000, 30));
    auto dec = std::move(*create_decoder_for_codec(codec));
    std::vector<std::vector<uint8_t>> packets;
    std::vector<BgraImage> ours;
    for (int k = 0; k < kFrames; ++k) {
      // A key frame is requested for the first picture alone, so the later ones can test
      // prediction from earlier pictures.
      auto out = enc->encode(source_frame(k), k == 0);
      ASSERT_TRUE(out && *out);
      packets.push_back((*out)->bytes);
      auto pic = dec->decode((*out)->bytes, 0);
      ASSERT_TRUE(pic && *pic);
      ours.push_back(std::move(**pic));
    }
    const auto in = dir.path / (codec == kCodecH264 ? "s.h264" : "s.ivf");
    const auto yuv = dir.path / "s.yuv";
    if (codec == kCodecH264) {
      // Start codes separate the H.264 units, so the packets can simply be joined. VP8 packets
      // carry no such marks and need the IVF container to keep their bounds.
      std::vector<uint8_t> annexb;
      for (const auto& p : packets) annexb.insert(annexb.end(), p.begin(), p.end());
      write_file(in, annexb);
    } else {
      write_file(in, ivf_file("VP80", kW, kH, packets));
    }
    ASSERT_EQ(run("ffmpeg -y -v error -i " + in.string() + " -f rawvideo -pix_fmt yuv420p " +
                  yuv.string()),
              0);
    const auto raw = read_file(yuv);
    const size_t frame_bytes = size_t{kW} * kH * 3 / 2;
    // Must hold before the loop, which indexes the buffer by frame: 640 * 360 * 3 / 2 = 345600
    // bytes each.
    ASSERT_EQ(raw.size(), frame_bytes * kFrames) << int(codec);
    for (int k = 0; k < kFrames; ++k) {
      const uint8_t* base = raw.data() + frame_bytes * k;
      std::span<const uint8_t> y(base, size_t{kW} * kH);
      std::span<const uint8_t> u(base + y.size(), y.size() / 4);
      std::span<const uint8_t> v(base + y.size() * 5 / 4, y.size() / 4);
      // Their planes pass through our own colour conversion, so a difference can come just from
      // decoding.
      BgraImage theirs = planes_to_bgra(kW, kH, {y, kW}, {u, kW / 2}, {v, kW / 2}, 0);
      EXPECT_EQ(theirs.pixels, ours[k].pixels) << "codec " << int(codec) << " frame " << k;
    }
  }
}

TEST(Interop, AomencAv1DecodesThroughOurAv1Decoder) {
  if (!have_program("aomenc")) GTEST_SKIP() << "aomenc is not installed (aom-tools, scripts/deps)";
  TempDir dir;
  // The pattern as a Y4M file for the encoder.
  std::vector<uint8_t> y4m;
  const std::string header = "YUV4MPEG2 W640 H360 F30:1 Ip A1:1 C420jpeg\n";
  y4m.insert(y4m.end(), header.begin(), header.end());
  for (int k = 0; k < kFrames; ++k) {
    const std::string fh = "FRAME\n";
    y4m.insert(y4m.end(), fh.begin(), fh.end());
    I420Frame f = source_frame(k);
    // Planes go in Y, U, V order without row padding, as Y4M expects.
    for (auto* p : {&f.y, &f.u, &f.v}) y4m.insert(y4m.end(), p->begin(), p->end());
  }
  write_file(dir.path / "s.y4m", y4m);
  const auto ivf = dir.path / "s.ivf";
  ASSERT_EQ(run("aomenc --rt --cpu-used=10 --lag-in-frames=0 --end-usage=q --cq-level=20 --ivf "
                "--limit=" + std::to_string(kFrames) + " -o " + ivf.string() + " " +
                (dir.path / "s.y4m").string()),
            0);
  auto frames = ivf_frames(read_file(ivf));
  // One packet per picture is needed, since the index below pairs packets with source frames; zero
  // lag keeps the encoder from holding frames back.
  ASSERT_EQ(frames.size(), size_t(kFrames));
  // The same AV1 stream must decode under each of these codec numbers.
  for (uint8_t codec : {2, 3, 255}) {
    auto dec = std::move(*create_decoder_for_codec(codec));
    double worst = 99;
    int pictures = 0;
    for (int k = 0; k < kFrames; ++k) {
      auto pic = dec->decode(frames[k], k);
      ASSERT_TRUE(pic) << pic.error();
      // A packet without a picture is passed over here and caught by the count after the loop.
      if (!*pic) continue;
      ++pictures;
      EXPECT_EQ((*pic)->id, uint64_t(k));
      worst = std::min(worst, psnr(**pic, i420_to_bgra(source_frame(k), 0)));
    }
    EXPECT_EQ(pictures, kFrames);
    // AV1 at this setting is lossy, so the source is matched by PSNR, and the worst picture
    // counts, not the average.
    EXPECT_GE(worst, 30) << int(codec);
    if (codec == 2) std::printf("AV1 lowest PSNR: %.2f dB\n", worst);
  }
}
