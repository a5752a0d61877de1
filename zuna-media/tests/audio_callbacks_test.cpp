/*
 * Drives the device callbacks directly with hand-made sample blocks, without a sound card or an
 * audio thread. Input blocks are mixed down to mono into the capture queue; output blocks are
 * filled from a playback queue that holds interleaved left/right pairs whatever the device's
 * channel count. Both directions work on the shared io state, which the tests fill beforehand and
 * read afterwards under its lock. Most expected values are exact floats, chosen so that the
 * arithmetic can be compared with equality.
 */
#include "zuna-media/src/audio/device_callbacks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace zuna::audio {
namespace {

std::shared_ptr<EngineShared> make_shared_state() {
  return std::make_shared<EngineShared>(std::make_shared<FakeClock>(), nullptr);
}

// Unsigned formats are centred on half their range, so u8 128 is silence. Division is by the
// negative full scale: the lowest value gives exactly -1, while the highest stays just short of 1,
// as 255 gives 127/128.
TEST(AudioSampleConversion, DeviceSamplesToFloat) {
  EXPECT_EQ(SampleTraits<uint8_t>::to_f32(128), 0.0f);
  EXPECT_EQ(SampleTraits<uint8_t>::to_f32(0), -1.0f);
  EXPECT_EQ(SampleTraits<uint8_t>::to_f32(255), 127.0f / 128.0f);
  EXPECT_EQ(SampleTraits<uint16_t>::to_f32(0), -1.0f);
  EXPECT_EQ(SampleTraits<uint16_t>::to_f32(32768), 0.0f);
  EXPECT_EQ(SampleTraits<int16_t>::to_f32(-32768), -1.0f);
  EXPECT_EQ(SampleTraits<int16_t>::to_f32(32767), 32767.0f / 32768.0f);
  EXPECT_EQ(SampleTraits<int32_t>::to_f32(INT32_MIN), -1.0f);
  EXPECT_EQ(SampleTraits<int32_t>::to_f32(1 << 30), 0.5f);
  EXPECT_EQ(SampleTraits<double>::to_f32(0.1), 0.1f);
  EXPECT_EQ(SampleTraits<float>::to_f32(-0.25f), -0.25f);
}

TEST(AudioSampleConversion, FloatToDeviceSamplesSaturatesAndTruncates) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Row {
    float in;
    int16_t i16;
    int32_t i32;
    uint16_t u16;
    uint8_t u8;
  };
  // For unsigned formats the signed value is truncated first and the midpoint added after. With
  // -1.99 steps of 16 bits, i16 gets -1 and u16 gets 32768 - 1 = 32767; adding first would give
  // 32766.01 and so 32766. NaN becomes silence, which is the midpoint and not 0 in the unsigned
  // formats.
  const Row rows[] = {
      {1.0f, 32767, INT32_MAX, 65535, 255},
      {-1.0f, -32768, INT32_MIN, 0, 0},
      {1.5f, 32767, INT32_MAX, 65535, 255},
      {-1.5f, -32768, INT32_MIN, 0, 0},
      {0.0f, 0, 0, 32768, 128},
      {0.5f, 16384, 1 << 30, 49152, 192},
      // truncation toward zero, on both sides
      {0.99f / 32768.0f, 0, 64880, 32768, 128},
      {-1.99f / 32768.0f, -1, -130416, 32767, 128},
      {inf, 32767, INT32_MAX, 65535, 255},
      {-inf, -32768, INT32_MIN, 0, 0},
      {nan, 0, 0, 32768, 128},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.in);
    EXPECT_EQ(SampleTraits<int16_t>::from_f32(r.in), r.i16);
    EXPECT_EQ(SampleTraits<int32_t>::from_f32(r.in), r.i32);
    EXPECT_EQ(SampleTraits<uint16_t>::from_f32(r.in), r.u16);
    EXPECT_EQ(SampleTraits<uint8_t>::from_f32(r.in), r.u8);
  }
  EXPECT_EQ(SampleTraits<double>::from_f32(0.1f), static_cast<double>(0.1f));
  EXPECT_TRUE(std::isnan(SampleTraits<float>::from_f32(nan)));
}

TEST(AudioInputCallback, MixesFramesToMonoAndCountsFrames) {
  auto shared = make_shared_state();
  InputCallbackState st{shared, 2};
  // Seven samples on two channels make three whole frames and a lone 100. The lone sample reaches
  // the queue but is not counted in frames_captured.
  const std::vector<int16_t> block{16384, -16384, 32767, 32767, -32768, 0, 100};
  on_input_block<int16_t>(st, block);
  auto io = shared->io.lock();
  EXPECT_EQ(io->frames_captured, 3u);
  // the trailing lone sample still counts as half a frame's sum
  EXPECT_EQ(io->capture_queue.to_vector(),
            (std::vector<float>{0.0f, 32767.0f / 32768.0f, -0.5f, 100.0f / 32768.0f / 2.0f}));
}

// Both callbacks append to the same capture queue, so the single mixed sample of the six-channel
// frame comes first. Four of its channels are silent, but the sum is still divided by all six.
TEST(AudioInputCallback, SixChannelU8AndMonoF64) {
  auto shared = make_shared_state();
  InputCallbackState six{shared, 6};
  on_input_block<uint8_t>(six, std::vector<uint8_t>{128, 128, 128, 128, 0, 255});
  InputCallbackState mono{shared, 1};
  on_input_block<double>(mono, std::vector<double>{0.25, -0.5});
  auto io = shared->io.lock();
  EXPECT_EQ(io->capture_queue.to_vector(),
            (std::vector<float>{(-1.0f + 127.0f / 128.0f) / 6.0f, 0.25f, -0.5f}));
}

// The queue is capped at input_rate samples and loses its oldest first. 60 blocks of 1000 make
// 60000 samples, so the first 12000 go and the front holds 12000.0.
TEST(AudioInputCallback, QueueKeepsTheNewestSecond) {
  auto shared = make_shared_state();
  shared->io.lock()->input_rate = 48000;
  InputCallbackState st{shared, 1};
  std::vector<float> block(1000);
  for (int b = 0; b < 60; ++b) {
    for (int i = 0; i < 1000; ++i) block[i] = static_cast<float>(b * 1000 + i);
    on_input_block<float>(st, block);
  }
  auto io = shared->io.lock();
  ASSERT_EQ(io->capture_queue.size(), 48000u);
  EXPECT_EQ(io->capture_queue[0], 12000.0f);
  EXPECT_EQ(io->capture_queue[47999], 59999.0f);
  // A rate of 0 makes the cap 0: the next block leaves nothing queued, not even the older samples.
  io->input_rate = 0;
  io.unlock();
  on_input_block<float>(st, block);
  EXPECT_TRUE(shared->io.lock()->capture_queue.empty());
}

// Steps of 1/1024 are exact in a float, so a sample's value tells its position in the queue.
void queue_ramp(EngineShared& shared, size_t n) {
  auto io = shared.io.lock();
  for (size_t i = 0; i < n; ++i) io->playback_queue.push_back(static_cast<float>(i) / 1024.0f);
}

TEST(AudioOutputCallback, EnoughSamplesTakesTwoPerFrameWithoutUnderrun) {
  auto shared = make_shared_state();
  queue_ramp(*shared, 1000);
  OutputCallbackState st{shared, 2, 0, 0};
  // 960 samples are 480 stereo frames; they leave 40 of the 1000 queued.
  std::vector<float> block(960);
  on_output_block<float>(st, block);
  auto io = shared->io.lock();
  EXPECT_EQ(io->playback_queue.size(), 40u);
  EXPECT_EQ(io->underruns, 0u);
  EXPECT_EQ(io->callback_frames, 480u);
  EXPECT_EQ(io->frames_played, 480u);
  EXPECT_EQ(block[959], 959.0f / 1024.0f);
}

TEST(AudioOutputCallback, ShortQueueCountsOneUnderrunAndFades) {
  auto shared = make_shared_state();
  {
    auto io = shared->io.lock();
    // 449 silent frames and one loud one make 450, which is 30 short of the 480 the block asks
    // for. The shortage counts as one underrun for the whole block, not one per missing frame.
    for (int i = 0; i < 449; ++i) {
      io->playback_queue.push_back(0.0f);
      io->playback_queue.push_back(0.0f);
    }
    io->playback_queue.push_back(1.0f);
    io->playback_queue.push_back(-1.0f);
  }
  OutputCallbackState st{shared, 2, 0, 0};
  std::vector<float> block(960);
  on_output_block<float>(st, block);
  {
    auto io = shared->io.lock();
    EXPECT_EQ(io->underruns, 1u);
    EXPECT_TRUE(io->playback_queue.empty());
  }
  // frame 449 is the last queued one; the 30 after it fade from it by 0.95 each
  EXPECT_EQ(block[898], 1.0f);
  // Multiplying step by step repeats the callback's own float rounding, which the exact comparison
  // needs; a power computed in one go could differ in the last bit.
  float held = 1.0f;
  for (int f = 450; f < 480; ++f) {
    held *= 0.95f;
    ASSERT_EQ(block[2 * f], held) << f;
    ASSERT_EQ(block[2 * f + 1], -held) << f;
  }
  // the fade carries over into the next callback, after 100 frames about 0.0059
  std::vector<float> next(140);
  on_output_block<float>(st, next);
  // Index 138 is the left sample of the 70th frame here, and 30 + 70 makes it the 100th faded
  // frame. The queue was empty from the start, so this block is a second underrun.
  EXPECT_NEAR(next[138], std::pow(0.95, 100), 1e-4);
  EXPECT_EQ(shared->io.lock()->underruns, 2u);
}

TEST(AudioOutputCallback, LoneLeftOverSampleIsDiscarded) {
  auto shared = make_shared_state();
  shared->io.lock()->playback_queue.push_back(0.5f);
  OutputCallbackState st{shared, 2, 0.2f, 0.4f};
  std::vector<float> block(2);
  on_output_block<float>(st, block);
  EXPECT_TRUE(shared->io.lock()->playback_queue.empty());
  EXPECT_EQ(block[0], 0.2f * 0.95f);
  EXPECT_EQ(block[1], 0.4f * 0.95f);
}

TEST(AudioOutputCallback, MonoAndSixChannelLayouts) {
  auto shared = make_shared_state();
  {
    auto io = shared->io.lock();
    // The first pair goes to the mono device as its average, (1.0 + 0.5) / 2 = 0.75. The second
    // goes to the six-channel device, where 1.5 saturates at 32767.
    io->playback_queue.push_back(std::vector<float>{1.0f, 0.5f, -1.0f, 1.5f});
  }
  OutputCallbackState mono{shared, 1, 0, 0};
  std::vector<int16_t> m(1);
  on_output_block<int16_t>(mono, m);
  EXPECT_EQ(m[0], static_cast<int16_t>(0.75f * 32768.0f));

  OutputCallbackState six{shared, 6, 0, 0};
  // The prefill of 99 shows that the four channels beyond left and right are written with silence
  // and not left alone.
  std::vector<int16_t> s(6, 99);
  on_output_block<int16_t>(six, s);
  EXPECT_EQ(s, (std::vector<int16_t>{-32768, 32767, 0, 0, 0, 0}));
}

// With an empty queue and a held frame of zero, the output must be the midpoint; a plain 0 would
// be full negative level in these formats.
TEST(AudioOutputCallback, UnsignedFormatsWriteSilenceAsMidpoint) {
  auto shared = make_shared_state();
  OutputCallbackState st{shared, 2, 0, 0};
  std::vector<uint8_t> b8(4, 7);
  on_output_block<uint8_t>(st, b8);
  EXPECT_EQ(b8, (std::vector<uint8_t>{128, 128, 128, 128}));
  std::vector<uint16_t> b16(2, 7);
  on_output_block<uint16_t>(st, b16);
  EXPECT_EQ(b16, (std::vector<uint16_t>{32768, 32768}));
}

}  // namespace
}  // namespace zuna::audio
