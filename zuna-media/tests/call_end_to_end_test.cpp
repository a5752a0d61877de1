// Two whole engines in one process meet through the loopback unit over UDP on 127.0.0.1 (ICE,
// DTLS-SRTP, Opus), each on its own WAV microphone and WAV speaker, with real threads.
#include "audio_test_support.hpp"
#include "tools/fake-sfu/src/fake_sfu.hpp"
#include "zuna-media/src/dsp/wav.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <thread>

namespace zuna::audio {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::b64url;

std::string token_for(std::string_view user) {
  return b64url(R"({"room":"sala","user":")" + std::string(user) + R"("})") + ".sig";
}

// Bursts of a tone: `on` ms of sound, then as long of silence, over `seconds`.
std::vector<float> bursts(double hz, int on_ms, double seconds, float amplitude) {
  std::vector<float> out(static_cast<size_t>(seconds * 48000));
  const size_t period = static_cast<size_t>(on_ms) * 48 * 2;
  for (size_t i = 0; i < out.size(); ++i) {
    const bool on = (i % period) < period / 2;
    out[i] = on ? amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / 48000))
                : 0.0f;
  }
  return out;
}

void write_mono(const fs::path& path, const std::vector<float>& samples) {
  auto w = dsp::WavWriter::create(path, 1, 48000);
  ASSERT_TRUE(w) << w.error();
  w->write(samples);
  ASSERT_TRUE(w->finish());
}

double rms(std::span<const float> x) {
  double e = 0;
  for (float v : x) e += double(v) * v;
  return x.empty() ? 0 : std::sqrt(e / double(x.size()));
}

// How closely what was heard follows what was said, one window of `period` samples at a time
// over heard[from, to). Both signals repeat every `period` samples, so each window looks for its
// own lag within one period: after a stall the receiver trims or drops whole frames to keep its
// delay, which moves the alignment mid-call (a loaded machine, the sanitizers), and a single lag
// for the whole call would measure those moves rather than the sound.
struct Window {
  double peak = 0;  // best normalised cross-correlation
  double db = 0;    // level against what was said
};
std::vector<Window> window_matches(const std::vector<float>& said, size_t period, const std::vector<float>& heard,
                                   size_t from, size_t to) {
  constexpr size_t kBlock = 96;  // the envelope's step for the first, coarse search
  // said[0, 2 period): any shift of one period is a contiguous run.
  const std::vector<float> ref(said.begin(), said.begin() + static_cast<std::ptrdiff_t>(2 * period));
  const double said_rms = rms({ref.data(), period});
  auto ncc = [&](const float* h, const float* r, size_t n) {
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = 0; i < n; ++i) {
      xy += double(r[i]) * h[i];
      xx += double(r[i]) * r[i];
      yy += double(h[i]) * h[i];
    }
    return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0.0;
  };
  auto envelope = [&](const float* x, size_t n) {
    std::vector<float> e(n / kBlock);
    for (size_t b = 0; b < e.size(); ++b) e[b] = static_cast<float>(rms({x + b * kBlock, kBlock}));
    return e;
  };
  const auto eref = envelope(ref.data(), 2 * period);
  std::vector<Window> out;
  for (size_t h = from; h + period <= std::min(to, heard.size()); h += period) {
    // heard[h + k] follows ref[(h + k - lag) mod period]: the run starts at (h - lag) mod period.
    const auto eh = envelope(heard.data() + h, period);
    size_t coarse = 0;
    double best = -1;
    for (size_t b = 0; b < period / kBlock; ++b) {
      const double c = ncc(eh.data(), eref.data() + b, eh.size());
      if (c > best) best = c, coarse = b * kBlock;
    }
    Window w;
    for (size_t d = 0; d <= 2 * kBlock; ++d) {
      const size_t start = (coarse + period + d - kBlock) % period;
      w.peak = std::max(w.peak, ncc(heard.data() + h, ref.data() + start, period));
    }
    w.db = 20 * std::log10(rms({heard.data() + h, period}) / said_rms);
    out.push_back(w);
  }
  return out;
}

// The value `q` of the way up the sorted values (0.5: the median).
double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

struct Side {
  std::string user;
  fs::path in, out;
  testing::ThreadTracker threads;
  testing::EventLog log;
  std::optional<MediaEngine> engine;

  void start(const fs::path& dir, const std::vector<float>& mic) {
    in = dir / (user + "-in.wav");
    out = dir / (user + "-out.wav");
    write_mono(in, mic);
    EngineOptions o;
    o.start_thread = threads.starter();
    engine = MediaEngine::create(log.callback(), FakeAudio{in.string(), out.string(), true}, std::move(o));
    engine->shared()->noise_mode = 2;  // suppression off: the tone is the signal
  }
  std::vector<float> heard() {
    auto r = read_wav_mono(out.string());
    EXPECT_TRUE(r) << (r ? "" : r.error());
    return r ? r->samples : std::vector<float>{};
  }
};

TEST(CallEndToEnd, TwoEnginesHearEachOtherThroughTheUnit) {
  auto sfu = *fake::FakeSfu::start();
  const fs::path dir = fs::temp_directory_path() / ("zuna-call-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const double seconds = 6.0;
  const auto said_a = bursts(700, 200, seconds, 0.3f);
  const auto said_b = bursts(450, 150, seconds, 0.3f);
  Side a{"ana"}, b{"bia"};
  a.start(dir, said_a);
  b.start(dir, said_b);
  a.engine->connect_sfu(sfu->url(), token_for("ana"));
  b.engine->connect_sfu(sfu->url(), token_for("bia"));
  ASSERT_TRUE(sfu->wait_ice("ana", 10s));
  ASSERT_TRUE(sfu->wait_ice("bia", 10s));

  // B sees A talking while A's bursts play.
  bool talking = false;
  const auto until = std::chrono::steady_clock::now() + 4s;
  while (!talking && std::chrono::steady_clock::now() < until) {
    for (const auto& p : b.engine->snapshot().peers) talking = talking || (p.user == "ana" && p.talking);
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(talking);
  const auto talking_at = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));

  // Muting A silences A at B.
  a.engine->set_muted(true);
  a.engine->notify_session();
  const auto muted_at = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(2500ms);

  // A recording's first sample is its engine's file input start.
  const auto a_started = a.engine->audio_stats().file_input_started.value_or(Instant{});
  const auto b_started = b.engine->audio_stats().file_input_started.value_or(Instant{});
  a.engine->leave();
  ASSERT_TRUE(sfu->wait_ended(1, 5s));
  EXPECT_TRUE(sfu->closed_by_client("ana"));
  a.engine.reset();
  b.engine.reset();
  ASSERT_TRUE(a.threads.wait_all_ended());
  ASSERT_TRUE(b.threads.wait_all_ended());
  auto index = [&](std::chrono::steady_clock::duration d) {
    return static_cast<size_t>(std::max<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count(), 0)) *
           48;
  };

  // Between B seeing A talk and A's mute each hears the other's bursts, at the level said. A
  // quarter of the windows must match closely: on a loaded machine the rest may hold a trim, where
  // a wrong, garbled or missing signal matches in none.
  struct Heard {
    const std::vector<float>* said;
    size_t period;  // both the burst and the tone repeat after it
    Side* side;
    Instant started;
  };
  for (const auto& c : {Heard{&said_a, 400 * 48, &b, b_started}, Heard{&said_b, 300 * 48, &a, a_started}}) {
    const auto heard = c.side->heard();
    ASSERT_GT(heard.size(), c.said->size()) << c.side->user;
    const auto windows =
        window_matches(*c.said, c.period, heard, index(talking_at - c.started), index(muted_at - c.started));
    ASSERT_GE(windows.size(), 10u) << c.side->user;
    std::vector<double> peaks, levels;
    std::string shown;
    for (const auto& w : windows) {
      peaks.push_back(w.peak);
      if (w.peak >= 0.6) levels.push_back(std::fabs(w.db));
      shown += fmt::format(" {:.2f}/{:.1f}dB", w.peak, w.db);
    }
    EXPECT_GE(quantile(peaks, 0.75), 0.6) << c.side->user << " heard:" << shown;
    EXPECT_LT(quantile(levels, 0.5), 6.0) << c.side->user << " heard:" << shown;
  }
  // What B heard of A: at least 20 dB quieter once what was on its way has played out. How soon
  // is a matter of the receiver's delay, which grows on a loaded machine: the bound leaves it a
  // second and a half.
  {
    const auto heard = b.heard();
    const size_t mute = index(muted_at - b_started);
    ASSERT_GT(heard.size(), mute + index(2400ms));
    const double before = rms({heard.data() + mute - index(1000ms), index(1000ms)});
    const double after = rms({heard.data() + mute + index(1500ms), index(900ms)});
    EXPECT_GT(before, 0.0);
    EXPECT_LT(after, before * 0.1) << before << " then " << after;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zuna::audio
