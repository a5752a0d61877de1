/*
 * Runs the H.264 and VP8 encoders on test-camera pictures and feeds their output to the matching
 * decoders, checking picture quality, keyframe placement and when an encoder starts over. The
 * round trip keeps one encoder and one decoder per camera layer for the whole run, since
 * interframes depend on the pictures before them. Other tests drive a single encoder through size
 * and rate changes, or give decoders forged, damaged and random bytes. Results are checked in two
 * steps: first for an error, then for whether a picture came out.
 */
#include "zuna-video/src/decode/video_decoder.hpp"
#include "zuna-video/src/encode/video_encoder.hpp"
#include "zuna-video/src/encoder_types.hpp"
#include "zuna-video/src/linux/camera.hpp"
#include "zuna-video/tests/codec_support.hpp"

#include <gtest/gtest.h>

#include <random>

using namespace zuna::video;
using namespace zuna::video::test;

namespace {

// Any codec byte other than VP8 gives an OpenH264 encoder, and only that one receives the screen
// and temporal flags.
std::unique_ptr<VideoEncoder> make_encoder(uint8_t codec, uint32_t w, uint32_t h, uint32_t bitrate,
                                           uint32_t fps, bool screen = false, bool temporal = true) {
  if (codec == kCodecVp8) return std::move(*Vp8Encoder::create(w, h, bitrate, fps));
  return std::move(*OpenH264Encoder::create(w, h, bitrate, fps, screen, temporal));
}

// The three camera layer images of test-camera frame k.
std::array<I420Frame, 3> camera_layer_images(uint64_t k) {
  I420Frame full = fake_camera_frame(k);
  I420Frame half = half_size(full);
  // The quarter image is halved from the half image, giving 1280x720, 640x360 and 320x180; both
  // steps must come before the return moves their sources away.
  I420Frame quarter = half_size(half);
  return {std::move(full), std::move(half), std::move(quarter)};
}

// Encodes `frames` test-camera frames through the three camera layers at their rates (layer 2
// every second frame) and decodes each output; returns the lowest PSNR per layer after the 30th
// frame.
std::array<double, 3> camera_round_trip(uint8_t codec, int frames) {
  const LayerTable layers = camera_layers();
  std::array<std::unique_ptr<VideoEncoder>, 3> enc;
  std::array<std::unique_ptr<VideoDecoder>, 3> dec;
  for (int l = 0; l < 3; ++l) {
    // These sizes have to match the images of camera_layer_images, as a VP8 encoder refuses a
    // picture of another size.
    const uint32_t w = 1280 / layers[l].scale_divisor, h = 720 / layers[l].scale_divisor;
    enc[l] = make_encoder(codec, w, h, layers[l].bitrate, layers[l].frame_rate);
    dec[l] = std::move(*create_decoder_for_codec(codec));
  }
  // A run of 30 frames or fewer measures nothing and leaves these at 99, which would pass any
  // threshold here.
  std::array<double, 3> worst{99, 99, 99};
  std::array<int, 3> count{};
  for (int k = 0; k < frames; ++k) {
    auto images = camera_layer_images(k);
    for (int l = 0; l < 3; ++l) {
      // Layer 2 sees frames 0, 2, 4 and so on, which halves its rate; in a 45-frame run that is 23
      // pictures.
      if (l == 2 && k % 2 == 1) continue;
      auto out = enc[l]->encode(images[l], k == 0);
      EXPECT_TRUE(out) << out.error();
      // An encoder may succeed without giving a picture; such a frame is skipped and not counted
      // as an output.
      if (!out || !*out) continue;
      // H.264 restarts with an IDR picture when it turns on temporal layers after the first.
      const int nth = count[l]++;
      if ((*out)->keyframe) {
        EXPECT_TRUE(nth == 0 || (codec == kCodecH264 && nth == 1)) << k;
      }
      if (k == 0) {
        EXPECT_TRUE((*out)->keyframe);
      }
      auto pic = dec[l]->decode((*out)->bytes, k);
      EXPECT_TRUE(pic && *pic) << "layer " << l << " frame " << k;
      if (!pic || !*pic) continue;
      // The source image is converted to BGRA as well, because psnr compares the decoder's BGRA
      // output byte by byte.
      const double q = psnr(**pic, i420_to_bgra(images[l], 0));
      // Earlier frames must decode but their quality is not judged. With 45 frames this leaves 15
      // pictures for layers 0 and 1, and 8 for layer 2.
      if (k >= 30) worst[l] = std::min(worst[l], q);
    }
  }
  return worst;
}

}  // namespace

TEST(CodecRoundTrip, CameraLayersKeepTheirQualityThroughH264AndVp8) {
  for (uint8_t codec : {kCodecH264, kCodecVp8}) {
    auto worst = camera_round_trip(codec, 45);
    std::printf("codec %d: lowest PSNR after frame 30: %.2f %.2f %.2f dB\n", codec, worst[0],
                worst[1], worst[2]);
    EXPECT_GE(worst[0], 34) << int(codec);
    EXPECT_GE(worst[1], 32) << int(codec);
    EXPECT_GE(worst[2], 28) << int(codec);
  }
}

TEST(OpenH264Encoder, InitialisesLazilyAndReappliesOnANewSize) {
  auto enc = std::move(*OpenH264Encoder::create(1280, 720, 1500000, 30, false, false));
  EXPECT_FALSE(enc->initialised_size());
  // No keyframe is asked for, so the one that comes out is due to the encoder's first
  // initialisation.
  auto a = enc->encode(fake_camera_frame(0), false);
  ASSERT_TRUE(a && *a);
  EXPECT_TRUE((*a)->keyframe);
  EXPECT_EQ(enc->initialised_size(), (std::pair<uint32_t, uint32_t>{1280, 720}));
  auto b = enc->encode(fake_camera_frame(1), false);
  ASSERT_TRUE(b && *b);
  EXPECT_FALSE((*b)->keyframe);
  EXPECT_EQ(enc->initialisations(), 1u);
  auto c = enc->encode(half_size(fake_camera_frame(2)), false);
  ASSERT_TRUE(c && *c);
  EXPECT_TRUE((*c)->keyframe);  // the new parameters start with an IDR picture
  EXPECT_EQ(enc->initialisations(), 2u);
  EXPECT_EQ(enc->initialised_size(), (std::pair<uint32_t, uint32_t>{640, 360}));
  // The size stays at 640x360, so this keyframe can only come from the request.
  auto forced = enc->encode(half_size(fake_camera_frame(3)), true);
  ASSERT_TRUE(forced && *forced);
  EXPECT_TRUE((*forced)->keyframe);
}

TEST(OpenH264Encoder, RefusesPicturesAboveFourK) {
  struct Row {
    uint32_t w, h;
    bool ok;
  };
  for (Row r : {Row{3840, 2160, true}, Row{4096, 2160, false}, Row{2160, 3840, true}}) {
    // Creation succeeds for all three sizes; the limit shows only when a picture is encoded.
    // 2160x3840 passes, so the longer side may be either one.
    auto enc = std::move(*OpenH264Encoder::create(r.w, r.h, 6000000, 30, true, false));
    auto out = enc->encode(new_black_i420_frame(r.w, r.h), false);
    EXPECT_EQ(out.has_value(), r.ok) << r.w << "x" << r.h;
  }
}

TEST(OpenH264Encoder, CameraTurnsOnTwoTemporalLayersAfterItsFirstPicture) {
  auto camera = std::move(*OpenH264Encoder::create(640, 360, 500000, 30, false, true));
  auto screen = std::move(*OpenH264Encoder::create(640, 360, 500000, 30, true, false));
  ASSERT_TRUE(camera->encode(half_size(fake_camera_frame(0)), false));
  ASSERT_TRUE(screen->encode(half_size(fake_camera_frame(0)), false));
  EXPECT_EQ(camera->temporal_layer_count(), 2);
  EXPECT_EQ(screen->temporal_layer_count(), 1);
  // A reconfigured encoder starts over with one layer and tries again.
  camera->reconfigure(400000, 30);
  // Reconfiguring drops the initialised state at once, and the next encode sets it up again, hence
  // the unforced keyframe below.
  EXPECT_FALSE(camera->initialised_size());
  auto again = camera->encode(half_size(fake_camera_frame(1)), false);
  ASSERT_TRUE(again && *again);
  EXPECT_TRUE((*again)->keyframe);
  EXPECT_EQ(camera->temporal_layer_count(), 2);
}

TEST(Vp8Encoder, CreationChecksRangesAndPicksThreadsByWidth) {
  // 999 is just under the lowest accepted bitrate; the calls below succeed with 1000.
  auto low = Vp8Encoder::create(640, 360, 999, 30);
  ASSERT_FALSE(low);
  EXPECT_TRUE(low.error().starts_with("vp8: ")) << low.error();
  EXPECT_FALSE(Vp8Encoder::create(640, 360, 500000, 0));
  EXPECT_EQ((*Vp8Encoder::create(1278, 720, 1000, 30))->threads(), 2u);
  EXPECT_EQ((*Vp8Encoder::create(1280, 720, 1000, 30))->threads(), 4u);
}

TEST(Vp8Encoder, ReconfigureWithTheSameRatesKeepsTheEncoderAndForcedKeyframesAreFlagged) {
  auto enc = std::move(*Vp8Encoder::create(320, 180, 150000, 15));
  auto images = camera_layer_images(0);
  ASSERT_TRUE(enc->encode(images[2], false));
  ASSERT_TRUE(enc->encode(camera_layer_images(1)[2], false));
  EXPECT_EQ(enc->frame_counter(), 2u);
  enc->reconfigure(150000, 15);
  // A rebuild would have reset the counter to 0, so 2 shows that the equal rates were ignored.
  EXPECT_EQ(enc->frame_counter(), 2u);
  auto forced = enc->encode(camera_layer_images(2)[2], true);
  ASSERT_TRUE(forced && *forced);
  EXPECT_TRUE((*forced)->keyframe);
  enc->reconfigure(100000, 15);
  EXPECT_EQ(enc->frame_counter(), 0u);  // rebuilt
  // images[1] is 640x360 and the encoder was made for 320x180. Unlike OpenH264, which initialises
  // again for a new size, VP8 answers with an error.
  auto wrong = enc->encode(images[1], false);
  ASSERT_FALSE(wrong);
  EXPECT_TRUE(wrong.error().starts_with("vp8: "));
}

TEST(VideoDecoders, GarbageAndForgedSizesAreErrors) {
  // A VP8 keyframe header claiming 16383 × 16383 pixels (above 8192 × 8192 of area).
  std::vector<uint8_t> huge_vp8 = {0x50, 0x02, 0x00, 0x9d, 0x01, 0x2a, 0xff, 0x3f, 0xff, 0x3f};
  // The zeros stand in for picture data after the ten header bytes. Each size field is 0x3fff, low
  // byte first, so the claimed area is about four times the limit.
  huge_vp8.resize(64, 0);
  auto vp8 = std::move(*create_decoder_for_codec(kCodecVp8));
  auto r = vp8->decode(huge_vp8, 1);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("vp8: ")) << r.error();
  EXPECT_NE(r.error().find("grande demais"), std::string::npos) << r.error();

  auto av1 = std::move(*create_decoder_for_codec(2));
  auto empty = av1->decode({}, 1);
  ASSERT_TRUE(empty);
  EXPECT_FALSE(*empty);  // nothing sent, nothing held
  EXPECT_EQ(av1_error("dav1d_send_data", -11), "av1: dav1d_send_data() failed: code=-11 (EAGAIN)");
  EXPECT_EQ(av1_error("dav1d_data_create", -12),
            "av1: dav1d_data_create() failed: code=-12 (ENOMEM)");
  EXPECT_EQ(av1_error("dav1d_get_picture", -22), "av1: dav1d_get_picture() failed: code=-22");
}

// Seeded mutations of real streams: each decoder answers with an error or a picture, never a
// crash (run under the asan preset to catch reads out of bounds).
TEST(VideoDecoders, MutatedStreamsNeverCrash) {
  // The fixed seed repeats the same mutations on each run, so a failure can be reproduced.
  std::mt19937 rng(1234);
  for (uint8_t codec : {kCodecH264, kCodecVp8}) {
    auto enc = make_encoder(codec, 320, 180, 300000, 30);
    std::vector<std::vector<uint8_t>> stream;
    for (int k = 0; k < 12; ++k) {
      auto out = enc->encode(camera_layer_images(k)[2], k == 0);
      if (out && *out) stream.push_back((*out)->bytes);
    }
    ASSERT_FALSE(stream.empty());
    for (int round = 0; round < 40; ++round) {
      // Each round starts with a fresh decoder, while damage within a round carries over from one
      // frame to the next.
      auto dec = std::move(*create_decoder_for_codec(codec));
      // Taken by copy, so the mutations leave the stream intact for later rounds.
      for (auto bytes : stream) {
        const int flips = 1 + int(rng() % 8);
        // The XOR value is 1 to 255 and never 0, so each flip really changes its byte.
        for (int f = 0; f < flips && !bytes.empty(); ++f) bytes[rng() % bytes.size()] ^= uint8_t(1 + rng() % 255);
        // About one frame in four is cut to a random length from 0 to its full size; the + 1 makes
        // the full size possible and avoids a modulo by zero.
        if (rng() % 4 == 0) bytes.resize(rng() % (bytes.size() + 1));
        auto pic = dec->decode(bytes, 0);
        if (pic && *pic) {
          EXPECT_EQ((*pic)->pixels.size(), size_t{(*pic)->width} * (*pic)->height * 4);
        }
      }
    }
  }
  // AV1 gets random bytes, as make_encoder has no AV1 encoder to supply a stream. One decoder
  // takes all 200 buffers, so it must also survive its own earlier errors.
  auto av1 = std::move(*create_decoder_for_codec(9));
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> bytes(1 + rng() % 300);
    for (auto& b : bytes) b = uint8_t(rng());
    (void)av1->decode(bytes, 0);
  }
}
