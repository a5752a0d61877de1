#include "zuna-media/src/dsp/noise_suppression.hpp"

#include "zuna-base/src/log.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

using namespace std::chrono_literals;
using namespace zuna::dsp;

namespace {

struct Calls {
  int neural = 0, recurrent = 0;
  std::vector<float> limits;
  std::vector<float> recurrent_first_input;
};

class FakeNeural final : public NeuralSuppressor {
 public:
  FakeNeural(Calls* c, std::shared_ptr<zuna::FakeClock> clock, std::chrono::microseconds* cost)
      : c_(c), clock_(std::move(clock)), cost_(cost) {}
  void set_atten_lim(float db) override { c_->limits.push_back(db); }
  std::expected<void, std::string> process(std::span<const float> in, std::span<float> out) override {
    ++c_->neural;
    clock_->advance(*cost_);
    if (in[0] == 9.0f) return std::unexpected("bad frame");
    for (size_t i = 0; i < in.size(); ++i) out[i] = in[i] * 0.25f;
    return {};
  }

 private:
  Calls* c_;
  std::shared_ptr<zuna::FakeClock> clock_;
  std::chrono::microseconds* cost_;
};

class FakeRecurrent final : public RecurrentSuppressor {
 public:
  explicit FakeRecurrent(Calls* c) : c_(c) {}
  void process(std::span<float> f) override {
    ++c_->recurrent;
    c_->recurrent_first_input.push_back(f[0]);
    for (float& x : f) x *= 0.5f;
  }

 private:
  Calls* c_;
};

struct Rig {
  Calls calls;
  std::shared_ptr<zuna::FakeClock> clock = std::make_shared<zuna::FakeClock>();
  std::chrono::microseconds cost{1000};
  std::string log_text;
  NoiseSuppression ns = make(true);

  NoiseSuppression make(bool model) {
    testing::internal::CaptureStdout();
    auto n = NoiseSuppression::setup(
        clock,
        [&](const NeuralConfig& cfg) -> std::expected<std::unique_ptr<NeuralSuppressor>, std::string> {
          EXPECT_EQ(cfg.atten_lim_db, 40.0f);
          EXPECT_EQ(cfg.post_filter_beta, 0.02f);
          if (!model) return std::unexpected("modelo ausente");
          clock->advance(12ms);
          return std::make_unique<FakeNeural>(&calls, clock, &cost);
        },
        std::make_unique<FakeRecurrent>(&calls));
    zuna::log::flush();
    log_text = testing::internal::GetCapturedStdout();
    return n;
  }
  std::vector<float> run(uint32_t mode, bool max = false, float value = 0.5f) {
    std::vector<float> b(480, value);
    ns.suppress(b, mode, max);
    return b;
  }
};

}  // namespace

TEST(NoiseSuppression, ModesChooseTheSuppressor) {
  struct Case {
    bool model;
    uint32_t mode;
    float out;
    int neural, recurrent;
  };
  for (Case c : {Case{true, 0, 0.125f, 1, 0}, Case{true, 1, 0.25f, 0, 1}, Case{true, 2, 0.5f, 0, 0},
                 Case{true, 7, 0.5f, 0, 0}, Case{false, 0, 0.25f, 0, 1}, Case{false, 1, 0.25f, 0, 1}}) {
    Rig r;
    r.ns = r.make(c.model);
    EXPECT_EQ(r.ns.has_neural(), c.model);
    auto b = r.run(c.mode);
    EXPECT_EQ(b[0], c.out) << c.model << " mode " << c.mode;
    EXPECT_EQ(r.calls.neural, c.neural);
    EXPECT_EQ(r.calls.recurrent, c.recurrent);
  }
}

TEST(NoiseSuppression, LoadOutcomeIsLogged) {
  Rig r;
  EXPECT_NE(r.log_text.find("DeepFilterNet3 pronto em 12 ms"), std::string::npos) << r.log_text;
  r.ns = r.make(false);
  EXPECT_NE(r.log_text.find("DeepFilterNet3 não carregou: modelo ausente"), std::string::npos) << r.log_text;
  auto real = NoiseSuppression::setup(r.clock);
  EXPECT_FALSE(real.has_neural());
}

TEST(NoiseSuppression, MaximumSwitchSetsTheLimitOnTheNextNeuralBlockOnly) {
  Rig r;
  r.run(0);
  EXPECT_TRUE(r.calls.limits.empty());  // created at 40 dB
  r.run(1, true);
  EXPECT_TRUE(r.calls.limits.empty());
  r.run(0, true);
  r.run(0, true);
  r.run(0, false);
  EXPECT_EQ(r.calls.limits, (std::vector<float>{100.0f, 40.0f}));
  EXPECT_EQ(r.ns.current_limit, 40.0f);
}

TEST(NoiseSuppression, SlowNeuralSuppressorFallsBackAtBlock194) {
  Rig r;
  r.cost = 7000us;
  testing::internal::CaptureStdout();
  for (int i = 1; i <= 193; ++i) r.run(0);
  EXPECT_FALSE(r.ns.fallen_back);
  auto b = r.run(0);  // the 194th keeps the neural result
  EXPECT_TRUE(r.ns.fallen_back);
  EXPECT_EQ(b[0], 0.125f);
  EXPECT_GT(r.ns.time_average, 6000.0f);
  for (int i = 0; i < 10; ++i) r.run(0);
  zuna::log::flush();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(r.calls.neural, 194);
  EXPECT_EQ(r.calls.recurrent, 10);
  size_t first = out.find("DeepFilterNet3 lento demais (6");
  EXPECT_NE(first, std::string::npos) << out;
  EXPECT_NE(out.find("µs por quadro): usando RNNoise"), std::string::npos);
  EXPECT_EQ(out.find("lento demais", first + 20), std::string::npos);  // once
}

TEST(NoiseSuppression, OneSlowBlockAmongFastOnesRaisesTheAverageBy500Us) {
  Rig r;
  r.cost = 0us;
  r.run(0);
  r.cost = 50000us;
  r.run(0);
  EXPECT_NEAR(r.ns.time_average, 500.0f, 0.01f);
  EXPECT_FALSE(r.ns.fallen_back);
}

TEST(NoiseSuppression, FailingNeuralFramePassesUnsuppressed) {
  Rig r;
  auto b = r.run(0, false, 9.0f);
  EXPECT_EQ(b[0], 9.0f);
}

TEST(NoiseSuppression, LightPathScalesTo16BitRangeWithoutClipping) {
  Rig r;
  auto b = r.run(1, false, 1.5f);
  EXPECT_EQ(r.calls.recurrent_first_input.at(0), 49152.0f);
  EXPECT_EQ(b[0], 0.75f);
}

TEST(NoiseSuppression, RealLightSuppressorReducesSteadyNoise) {
  auto ns = NoiseSuppression::setup(std::make_shared<zuna::FakeClock>());
  std::mt19937 rng(3);
  std::normal_distribution<float> n(0.0f, 0.02f);
  double in_e = 0, out_e = 0;
  for (int b = 0; b < 300; ++b) {
    std::vector<float> block(480);
    for (auto& x : block) x = n(rng);
    double e = 0;
    for (float x : block) e += double(x) * x;
    ns.suppress(block, 0, false);
    if (b >= 150) {
      in_e += e;
      for (float x : block) out_e += double(x) * x;
    }
  }
  EXPECT_LT(10 * std::log10(out_e / in_e), -6.0);
}
