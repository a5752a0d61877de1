/*
 * Drives a capture chain with half a second of a 300 Hz tone and checks the recordings it leaves
 * at four stages. process() works on the block in place, so after the call the block holds what
 * the encoder was given, and the test collects it to compare with the sent tap. The taps are
 * finished before the WAV files are read back.
 */
#include "zuna-media/src/dsp/capture_chain.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

namespace fs = std::filesystem;
using namespace zuna::dsp;

namespace {

CaptureChain make_chain(std::optional<TapSet> taps) {
  auto enc = zuna::opus::VoiceEncoder::create();
  auto aec = EchoCanceller::create();
  return CaptureChain(std::move(*enc), NoiseSuppression::setup(std::make_shared<zuna::FakeClock>()), *aec,
                      std::move(taps));
}

}  // namespace

TEST(CaptureChain, TapsRecordEachStageAndAecEqualsRawWhenEchoCancellationIsOff) {
  char tmpl[] = "/tmp/zuna-chain-XXXXXX";
  fs::path dir = ::mkdtemp(tmpl);
  auto chain = make_chain(TapSet::open(dir));
  ASSERT_TRUE(chain.taps);
  ChainInputs in;
  in.echo_cancel = false;
  // Mode 2 suppresses nothing, which leaves the high-pass as the one difference between the aec
  // and ns taps.
  in.noise_mode = 2;
  int packets = 0, reports = 0;
  std::vector<float> sent;
  for (int b = 0; b < 50; ++b) {
    std::array<float, 480> block;
    for (size_t i = 0; i < 480; ++i)
      block[i] = 0.3f * float(std::sin(2 * std::numbers::pi * 300.0 * double(b * 480 + i) / 48000.0));
    auto r = chain.process(block, in);
    sent.insert(sent.end(), block.begin(), block.end());
    packets += r.packet.has_value();
    reports += r.gate.has_value();
  }
  chain.finish_taps();
  // The 50 blocks last 10 ms each: two make a packet (50 / 2 = 25) and three a gate report (50 / 3
  // = 16, two blocks left over).
  EXPECT_EQ(packets, 25);
  EXPECT_EQ(reports, 16);
  auto raw = read_wav(dir / "raw.wav"), aec = read_wav(dir / "aec.wav"), ns = read_wav(dir / "ns.wav"),
       tx = read_wav(dir / "sent.wav");
  ASSERT_TRUE(raw && aec && ns && tx);
  EXPECT_EQ(raw->samples.size(), 24000u);
  EXPECT_EQ(raw->samples, aec->samples);
  EXPECT_NE(ns->samples, aec->samples);  // the high-pass ran
  EXPECT_EQ(tx->samples, sent);          // what the encoder received
  EXPECT_EQ(tx->samples[0], 0.0f);       // the gate starts closed
  EXPECT_NEAR(std::fabs(tx->samples[23999]), std::fabs(ns->samples[23999]), 1e-3f);
  fs::remove_all(dir);
}
