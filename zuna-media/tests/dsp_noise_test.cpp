/*
 * Checks how noise suppression picks between a neural and a recurrent suppressor, when it gives up
 * on the neural one, and what the recurrent one does to real signals. The first half replaces both
 * suppressors with fakes that scale by known factors and run on a fake clock, so routing, timing
 * and log lines can be predicted exactly. The second half uses the real recurrent suppressor,
 * reached through mode 1 or through mode 0 when no neural model loads. Blocks are processed in
 * place, so tests that compare keep a copy or take the input's energy first.
 */
#include "zuna-media/src/dsp/noise_suppression.hpp"

#include "zuna-base/src/log.hpp"
#include "zuna-base/tests/child_env.hpp"
#include "zuna-media/src/dsp/wav.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using namespace zuna::dsp;

namespace {

// Filled in by the fakes through a pointer and read by the tests. It lives outside the suppressors
// because NoiseSuppression owns those, and because it must survive a second make().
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
    // Moving the fake clock inside the call makes the block appear to take exactly *cost_,
    // whatever the machine's speed. The pointer lets a test change the cost between blocks.
    clock_->advance(*cost_);
    // A first sample of 9 is the agreed signal for a failing frame; the call is already counted
    // and the output is left unwritten.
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
    // Works in place, with a factor different from the neural fake's 0.25, so an input of 0.5
    // tells the path taken: 0.125 neural, 0.25 recurrent, 0.5 untouched.
    for (float& x : f) x *= 0.5f;
  }

 private:
  Calls* c_;
};

// The order of the members matters: ns is initialised last, and make() uses calls, clock, cost and
// log_text, which must exist by then. The fakes keep pointers to calls and cost, so a Rig must
// stay where it was built.
struct Rig {
  Calls calls;
  std::shared_ptr<zuna::FakeClock> clock = std::make_shared<zuna::FakeClock>();
  std::chrono::microseconds cost{1000};
  std::string log_text;
  NoiseSuppression ns = make(true);

  NoiseSuppression make(bool model) {
    // Setup logs to standard output, so the capture surrounds it, and the flush below comes before
    // the capture ends so that pending lines are in the text. Captures cannot be nested, so a test
    // starts its own one after the Rig is complete.
    testing::internal::CaptureStdout();
    auto n = NoiseSuppression::setup(
        clock,
        [&](const NeuralConfig& cfg) -> std::expected<std::unique_ptr<NeuralSuppressor>, std::string> {
          EXPECT_EQ(cfg.atten_lim_db, 40.0f);
          EXPECT_EQ(cfg.post_filter_beta, 0.02f);
          if (!model) return std::unexpected("modelo ausente");
          // The time the load appears to take, which the log line reports as 12 ms.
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
  // Modes 2 and 7 both leave the block alone, so a mode without a meaning of its own counts as
  // off. Without a model, mode 0 takes the recurrent path.
  for (Case c : {Case{true, 0, 0.125f, 1, 0}, Case{true, 1, 0.25f, 0, 1}, Case{true, 2, 0.5f, 0, 0},
                 Case{true, 7, 0.5f, 0, 0}, Case{false, 0, 0.25f, 0, 1}, Case{false, 1, 0.25f, 0, 1}}) {
    Rig r;
    // The Rig already made one instance with a model; this replaces it. The counters still stand
    // at zero, since setup processes no block.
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
}

TEST(NoiseSuppression, MaximumSwitchSetsTheLimitOnTheNextNeuralBlockOnly) {
  Rig r;
  r.run(0);
  EXPECT_TRUE(r.calls.limits.empty());  // created at 40 dB
  r.run(1, true);
  EXPECT_TRUE(r.calls.limits.empty());
  // The first of these sends 100, the second finds the limit already set and sends nothing, and
  // the third returns to 40. The mode 1 call before them left current_limit alone.
  r.run(0, true);
  r.run(0, true);
  r.run(0, false);
  EXPECT_EQ(r.calls.limits, (std::vector<float>{100.0f, 40.0f}));
  EXPECT_EQ(r.ns.current_limit, 40.0f);
}

TEST(NoiseSuppression, SlowNeuralSuppressorFallsBackAtBlock194) {
  Rig r;
  // The average starts at 0 and takes in 1% of each new time, so after n blocks it is 7000 x (1 -
  // 0.99^n): about 5994 at n = 193 and 6004 at n = 194, the first value over 6000.
  r.cost = 7000us;
  testing::internal::CaptureStdout();
  for (int i = 1; i <= 193; ++i) r.run(0);
  EXPECT_FALSE(r.ns.fallen_back);
  auto b = r.run(0);  // the 194th keeps the neural result
  EXPECT_TRUE(r.ns.fallen_back);
  EXPECT_EQ(b[0], 0.125f);
  EXPECT_GT(r.ns.time_average, 6000.0f);
  // Once fallen back, mode 0 goes straight to the recurrent suppressor, so the neural count stays
  // at 194.
  for (int i = 0; i < 10; ++i) r.run(0);
  zuna::log::flush();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(r.calls.neural, 194);
  EXPECT_EQ(r.calls.recurrent, 10);
  size_t first = out.find("DeepFilterNet3 lento demais (6");
  EXPECT_NE(first, std::string::npos) << out;
  EXPECT_NE(out.find("µs por quadro): usando RNNoise"), std::string::npos);
  // The search starts 20 characters after the match, already inside its own "lento demais", so it
  // can find nothing but a second message.
  EXPECT_EQ(out.find("lento demais", first + 20), std::string::npos);  // once
}

TEST(NoiseSuppression, OneSlowBlockAmongFastOnesRaisesTheAverageBy500Us) {
  Rig r;
  r.cost = 0us;
  r.run(0);
  r.cost = 50000us;
  r.run(0);
  // 0.99 x 0 + 0.01 x 50000 = 500, far below the limit of 6000: a single stall does not cost the
  // user the neural suppressor.
  EXPECT_NEAR(r.ns.time_average, 500.0f, 0.01f);
  EXPECT_FALSE(r.ns.fallen_back);
}

TEST(NoiseSuppression, FailingNeuralFramePassesUnsuppressed) {
  Rig r;
  auto b = r.run(0, false, 9.0f);
  // The block comes back as it went in, neither muted nor filled from the output the failed call
  // left unwritten.
  EXPECT_EQ(b[0], 9.0f);
}

TEST(NoiseSuppression, LightPathScalesTo16BitRangeWithoutClipping) {
  Rig r;
  auto b = r.run(1, false, 1.5f);
  // 1.5 x 32768 = 49152, beyond the largest 16-bit value of 32767, yet passed on whole. Halved and
  // divided by 32768 again it gives 0.75; clipping would have given about 0.5.
  EXPECT_EQ(r.calls.recurrent_first_input.at(0), 49152.0f);
  EXPECT_EQ(b[0], 0.75f);
}

namespace {

// A Portuguese sentence spoken by espeak-ng at 48 kHz, mono, as floats.
std::vector<float> spoken_sentence() {
  // The process id keeps test runs going on at the same time out of each other's folder.
  auto dir = std::filesystem::temp_directory_path() / ("zuna-ns-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto raw = dir / "fala.wav", wav = dir / "fala48.wav";
  // sox brings the speech to 48 kHz and runs only if espeak-ng succeeded. If either fails the
  // result is an empty vector, which the caller has to check.
  std::string cmd = "espeak-ng -v pt-br -s 150 -w '" + raw.string() +
                    "' 'O rato roeu a roupa do rei de Roma, e a rainha resolveu remendar.' && sox '" +
                    raw.string() + "' -r 48000 '" + wav.string() + "'";
  std::vector<float> out;
  if (std::system(cmd.c_str()) == 0)
    if (auto w = zuna::dsp::read_wav(wav); w && w->sample_rate == 48000) out = mix_to_mono(w->samples, w->channels);
  std::filesystem::remove_all(dir);
  return out;
}

// Pink noise (a sum of first-order filters of white noise, flat within about 0.5 dB per octave).
std::vector<float> pink_noise(size_t n, float rms, uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> white(0.0f, 1.0f);
  std::vector<float> v(n);
  float b0 = 0, b1 = 0, b2 = 0;
  double e = 0;
  for (auto& x : v) {
    float w = white(rng);
    b0 = 0.99765f * b0 + w * 0.0990460f;
    b1 = 0.96300f * b1 + w * 0.2965164f;
    b2 = 0.57000f * b2 + w * 1.0526913f;
    x = b0 + b1 + b2 + w * 0.1848f;
    e += double(x) * x;
  }
  // Scales the whole signal to exactly the requested RMS, since the filters' own gain depends on
  // the noise drawn. The same seed gives the same signal again.
  float k = rms / float(std::sqrt(e / double(n)));
  for (auto& x : v) x *= k;
  return v;
}

double energy(std::span<const float> v) {
  double e = 0;
  for (float x : v) e += double(x) * x;
  return e;
}

}  // namespace

// One second of pause, the sentence, one second of pause, the sentence again: the pauses are
// scored after the first half second, the speech wherever the clean sentence is loud.
TEST(NoiseSuppression, RecurrentPathLowersNoiseInPausesAndKeepsSpeech) {
  std::vector<float> speech = spoken_sentence();
  ASSERT_GT(speech.size(), 48000u) << "espeak-ng and sox make the sentence";
  double peak = 0;
  for (float x : speech) peak = std::max(peak, double(std::abs(x)));
  // Sets the peak to 0.5, which fixes the speech level against the noise RMS of 0.01 whatever
  // volume the synthesiser chose.
  for (auto& x : speech) x = float(x * 0.5 / peak);

  std::vector<float> clean(48000, 0.0f);
  clean.insert(clean.end(), speech.begin(), speech.end());
  clean.insert(clean.end(), 48000, 0.0f);
  clean.insert(clean.end(), speech.begin(), speech.end());
  // Cut to whole frames, so that the last subspan in the loop below is a full one.
  clean.resize(clean.size() / kNsFrame * kNsFrame);
  std::vector<float> noise = pink_noise(clean.size(), 0.01f, 7);
  std::vector<float> mixed(clean.size());
  for (size_t i = 0; i < clean.size(); ++i) mixed[i] = clean[i] + noise[i];

  auto ns = NoiseSuppression::setup(std::make_shared<zuna::FakeClock>());
  std::vector<float> out = mixed;
  for (size_t at = 0; at < out.size(); at += kNsFrame) ns.suppress(std::span(out).subspan(at, kNsFrame), 1, false);

  // The suppressor's output lags its input by one frame; blocks are scored on the output shifted
  // back by that delay.
  constexpr size_t kDelay = kNsFrame;
  double noise_in = 0, noise_out = 0, speech_in = 0, speech_out = 0;
  size_t pause_blocks = 0, speech_blocks = 0;
  // A quarter of the average block energy, pauses included: blocks over it count as speech, and
  // the quiet edges of words are scored neither way.
  double loud = energy(clean) / double(clean.size()) * double(kNsFrame) * 0.25;
  for (size_t at = 0; at + kDelay + kNsFrame <= out.size(); at += kNsFrame) {
    auto c = std::span<const float>(clean).subspan(at, kNsFrame);
    auto o = std::span<const float>(out).subspan(at + kDelay, kNsFrame);
    double ce = energy(c);
    // The pauses are literal zeros, so comparing with 0.0 is exact. The following block must be
    // silent too, because the output is read one frame later and speech could otherwise leak into
    // the pause score.
    bool pause = ce == 0.0 && energy(std::span<const float>(clean).subspan(at + kDelay, kNsFrame)) == 0.0;
    if (pause && at >= 24000) {
      noise_in += energy(std::span<const float>(noise).subspan(at + kDelay, kNsFrame));
      noise_out += energy(o);
      ++pause_blocks;
    } else if (ce > loud) {
      // The reference is the clean speech and not the mixture, so the ratio shows what became of
      // the voice; 3 dB either way is between half and twice the energy.
      speech_in += ce;
      speech_out += energy(o);
      ++speech_blocks;
    }
  }
  ASSERT_GT(pause_blocks, 100u);
  ASSERT_GT(speech_blocks, 100u);
  double noise_db = 10 * std::log10(noise_out / noise_in);
  double speech_db = 10 * std::log10(speech_out / speech_in);
  EXPECT_LE(noise_db, -6.0);
  EXPECT_NEAR(speech_db, 0.0, 3.0);
  std::printf("noise in pauses %.1f dB, speech %.1f dB\n", noise_db, speech_db);
}

TEST(NoiseSuppression, MissingModelWarnsOnceAndModeZeroRunsTheRecurrentPath) {
  // Set up before the capture begins, and flushed, so that its own warning about the missing model
  // is not counted with that of the second instance.
  auto light = NoiseSuppression::setup(std::make_shared<zuna::FakeClock>());
  zuna::log::flush();
  testing::internal::CaptureStdout();
  auto ns = NoiseSuppression::setup(std::make_shared<zuna::FakeClock>());
  EXPECT_FALSE(ns.has_neural());
  std::vector<float> noise = pink_noise(kNsFrame * 200, 0.05f, 3);
  bool same = true, changed = false;
  for (size_t at = 0; at < noise.size(); at += kNsFrame) {
    std::vector<float> in(noise.begin() + long(at), noise.begin() + long(at + kNsFrame)), a = in, b = in;
    // The maximum switch differs between the two calls as well, so equal output also shows that it
    // has no effect on the recurrent path.
    ns.suppress(a, 0, true);
    light.suppress(b, 1, false);
    same = same && a == b;
    changed = changed || a != in;
  }
  zuna::log::flush();
  std::string out = testing::internal::GetCapturedStdout();
  std::string line = "DeepFilterNet3 não carregou: " + std::string(kNeuralMissing);
  size_t first = out.find(line);
  ASSERT_NE(first, std::string::npos) << out;
  // Searching on from the end of the first line proves that 200 blocks in mode 0 repeat neither
  // the warning nor any other message about the model.
  EXPECT_EQ(out.find("DeepFilterNet3", first + line.size()), std::string::npos) << out;
  EXPECT_TRUE(same) << "mode 0 without the model is the light path, to the bit";
  // Without this check, two instances that both passed the signal through would count as equal.
  EXPECT_TRUE(changed);
}

TEST(NoiseSuppression, RealSuppressorModeTwoLeavesTheBlockUnchanged) {
  auto ns = NoiseSuppression::setup(std::make_shared<zuna::FakeClock>());
  std::vector<float> noise = pink_noise(kNsFrame * 20, 0.05f, 5);
  for (uint32_t mode : {2u, 3u}) {
    std::vector<float> b = noise;
    for (size_t at = 0; at < b.size(); at += kNsFrame) ns.suppress(std::span(b).subspan(at, kNsFrame), mode, true);
    EXPECT_EQ(b, noise) << "mode " << mode;
  }
}

// Instances on two threads at once keep their own state: each gives what it gives alone.
TEST(NoiseSuppression, RecurrentInstancesOnTwoThreadsAreIndependent) {
  std::vector<float> noise = pink_noise(kNsFrame * 100, 0.05f, 11);
  auto run = [&] {
    auto r = make_recurrent_suppressor();
    std::vector<float> b = noise;
    for (size_t at = 0; at < b.size(); at += kNsFrame) {
      auto f = std::span(b).subspan(at, kNsFrame);
      // Called directly, the recurrent suppressor expects floats in the 16-bit range; suppress()
      // does this scaling for its callers.
      for (float& x : f) x *= 32768.0f;
      r->process(f);
    }
    return b;
  };
  std::vector<float> alone = run(), a, b;
  // Each thread writes its own vector and builds its own suppressor; the noise is shared but only
  // read. The results are compared after both joins.
  std::thread ta([&] { a = run(); }), tb([&] { b = run(); });
  ta.join();
  tb.join();
  EXPECT_EQ(a, alone);
  EXPECT_EQ(b, alone);
}

// The module's 16 MiB of memory refused: no suppressor, and no crash writing into it. The limit
// is set in a fresh run of this test alone, whose heap holds no freed memory to serve it from.
TEST(NoiseSuppression, RecurrentSuppressorWithoutItsMemoryIsNullNotACrash) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address-space limit";
#else
  // The test runs in two roles: the variable is set in the child started below, which takes this
  // branch and reports by exit code: 0 for a null result, 1 for a suppressor after all, 3 if the
  // limit could not be set.
  if (std::getenv("ZUNA_RNNOISE_LIMITED")) {
    make_recurrent_suppressor();  // the module's one-time set-up, before the limit
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
      std::fclose(f);
    }
    // The first number in statm is the current address space in pages. 4 MiB on top leave room for
    // small allocations but not for the module's 16 MiB.
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (4u << 20);
    const rlimit lim{limit, limit};
    if (pages == 0 || setrlimit(RLIMIT_AS, &lim) != 0) _exit(3);
    _exit(make_recurrent_suppressor() == nullptr ? 0 : 1);
  }
  // Made before the fork: the child only calls exec.
  std::vector<std::string> env = zuna::test_support::child_environment({"ZUNA_RNNOISE_LIMITED=1"});
  // These pointers lead into the strings of env, which must stay alive and unchanged until execve;
  // the list has to end with a null pointer.
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char name[] = "zuna-media-tests";
  char filter[] = "--gtest_filter=NoiseSuppression.RecurrentSuppressorWithoutItsMemoryIsNullNotACrash";
  char* argv[] = {name, filter, nullptr};
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Starts this same binary again, with the filter choosing this one test. The call returns only
    // on failure, and exit code 4 then tells that apart from the results of the test.
    execve("/proc/self/exe", argv, envp.data());
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A crash would end the child by a signal and not by an exit code, so this is checked before the
  // status is read.
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

// Steady room noise (pink, the way rooms and fans sound) alone.
TEST(NoiseSuppression, RealLightSuppressorReducesSteadyNoise) {
  auto ns = NoiseSuppression::setup(std::make_shared<zuna::FakeClock>());
  std::vector<float> noise = pink_noise(kNsFrame * 300, 0.02f, 3);
  double in_e = 0, out_e = 0;
  for (size_t b = 0; b < 300; ++b) {
    std::vector<float> block(noise.begin() + long(b * kNsFrame), noise.begin() + long((b + 1) * kNsFrame));
    // Taken before the call, which overwrites the block.
    double e = energy(block);
    ns.suppress(block, 0, false);
    // The first 150 blocks give the suppressor time to adapt; the limit of -6 dB means that about
    // a quarter of the noise energy may remain.
    if (b >= 150) {
      in_e += e;
      out_e += energy(block);
    }
  }
  EXPECT_LT(10 * std::log10(out_e / in_e), -6.0);
}
