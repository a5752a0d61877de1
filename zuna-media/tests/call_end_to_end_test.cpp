// Two whole engines in one process meet through the loopback unit over UDP on 127.0.0.1 (ICE,
// DTLS-SRTP, Opus), each on its own WAV microphone and WAV speaker, with real threads.
#include "audio_test_support.hpp"
#include "tools/fake-sfu/src/fake_sfu.hpp"
#include "zuna-media/src/dsp/wav.hpp"

#include <gtest/gtest.h>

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

// The best normalised cross-correlation of `heard` against `said` over lags of 0..max_lag
// samples, on the block envelope first, then sample by sample around its peak.
struct Match {
  double peak = 0;
  size_t lag = 0;
};
Match best_match(const std::vector<float>& said, const std::vector<float>& heard, size_t max_lag) {
  auto ncc = [&](size_t lag, size_t from, size_t n) {
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = from; i < from + n && i + lag < heard.size() && i < said.size(); ++i) {
      xy += double(said[i]) * heard[i + lag];
      xx += double(said[i]) * said[i];
      yy += double(heard[i + lag]) * heard[i + lag];
    }
    return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0.0;
  };
  auto envelope = [](const std::vector<float>& x) {
    std::vector<float> e(x.size() / 480);
    for (size_t b = 0; b < e.size(); ++b) e[b] = static_cast<float>(rms({x.data() + b * 480, 480}));
    return e;
  };
  const auto es = envelope(said), eh = envelope(heard);
  size_t best_block = 0;
  double best = -1;
  for (size_t lag = 0; lag <= max_lag / 480 && lag < eh.size(); ++lag) {
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = 0; i + lag < eh.size() && i < es.size(); ++i) {
      xy += double(es[i]) * eh[i + lag];
      xx += double(es[i]) * es[i];
      yy += double(eh[i + lag]) * eh[i + lag];
    }
    const double c = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0.0;
    if (c > best) {
      best = c;
      best_block = lag;
    }
  }
  Match m;
  const size_t centre = best_block * 480;
  const size_t from = said.size() / 4, n = 48000;
  for (size_t lag = centre > 480 ? centre - 480 : 0; lag <= centre + 480; ++lag) {
    const double c = ncc(lag, from, n);
    if (c > m.peak) m = {c, lag};
  }
  return m;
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
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));

  // Muting A silences A at B within 300 ms.
  a.engine->set_muted(true);
  a.engine->notify_session();
  const auto muted_at = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(1500ms);

  // The recording's first sample is the file input's start.
  const auto b_started = b.engine->audio_stats().file_input_started.value_or(Instant{});
  a.engine->leave();
  ASSERT_TRUE(sfu->wait_ended(1, 5s));
  EXPECT_TRUE(sfu->closed_by_client("ana"));
  a.engine.reset();
  b.engine.reset();
  ASSERT_TRUE(a.threads.wait_all_ended());
  ASSERT_TRUE(b.threads.wait_all_ended());

  for (auto [said, side] : {std::pair{&said_a, &b}, std::pair{&said_b, &a}}) {
    const auto heard = side->heard();
    ASSERT_GT(heard.size(), said->size()) << side->user;
    // The recording runs from the engine's start; the call begins later. Compare the second
    // loop of the microphone file against what was heard.
    std::vector<float> ref(said->begin(), said->end());
    ref.insert(ref.end(), said->begin(), said->end());
    const Match m = best_match(ref, heard, 2 * 48000);
    EXPECT_GE(m.peak, 0.5) << side->user << " heard at lag " << m.lag;
    const size_t from = said->size() / 4, n = said->size() / 2;
    if (m.lag + from + n <= heard.size()) {
      const double db = 20 * std::log10(rms({heard.data() + m.lag + from, n}) / rms({ref.data() + from, n}));
      EXPECT_LT(std::fabs(db), 6.0) << side->user << ": " << db << " dB";
    }
  }
  // What B heard of A: at least 20 dB quieter from 300 ms after the mute on.
  {
    const auto heard = b.heard();
    auto index = [&](std::chrono::steady_clock::duration d) {
      return static_cast<size_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()) * 48;
    };
    const size_t mute = index(muted_at - b_started);
    ASSERT_GT(heard.size(), mute + index(1200ms));
    const double before = rms({heard.data() + mute - index(1000ms), index(1000ms)});
    const double after = rms({heard.data() + mute + index(300ms), index(900ms)});
    EXPECT_GT(before, 0.0);
    EXPECT_LT(after, before * 0.1) << before << " then " << after;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zuna::audio
