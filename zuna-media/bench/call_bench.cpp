// A whole call between two engines through the loopback unit on 127.0.0.1 (WAV devices, real
// threads): mouth-to-ear latency from the cross-correlation lag of A's microphone signal in B's
// speaker recording, and the process CPU time per second of call.
#include "tools/fake-sfu/src/fake_sfu.hpp"
#include "zuna-media/src/audio/media_engine.hpp"
#include "zuna-media/src/dsp/wav.hpp"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <filesystem>
#include <random>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using namespace zuna;

std::string token_for(const std::string& user) {
  static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  const std::string in = R"({"room":"sala","user":")" + user + R"("})";
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (unsigned char c : in) {
    acc = (acc << 8) | c;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out.push_back(a[(acc >> bits) & 63]);
    }
  }
  if (bits > 0) out.push_back(a[(acc << (6 - bits)) & 63]);
  return out + ".sig";
}

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// The program's threads by id: name and CPU seconds so far (from /proc, in clock ticks).
struct ThreadCpu {
  std::string name;
  double cpu_s = 0;
};
std::map<long, ThreadCpu> threads_now() {
  std::map<long, ThreadCpu> out;
  const double tick = double(::sysconf(_SC_CLK_TCK));
  for (const auto& e : fs::directory_iterator("/proc/self/task")) {
    std::ifstream f(e.path() / "stat");
    std::string line;
    std::getline(f, line);
    const auto open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    std::vector<std::string> fields;
    while (rest >> field) fields.push_back(field);
    if (fields.size() < 13) continue;  // utime and stime are the 14th and 15th fields
    ThreadCpu t{line.substr(open + 1, close - open - 1), (std::stod(fields[11]) + std::stod(fields[12])) / tick};
    out[std::stol(e.path().filename().string())] = t;
  }
  return out;
}

// Band-limited noise in 300 ms bursts: never repeats within the file, so the lag is unique.
std::vector<float> speechlike(double seconds) {
  std::mt19937 rng(7);
  std::normal_distribution<float> n(0.0f, 1.0f);
  std::vector<float> out(size_t(seconds * 48000));
  float lp = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    lp += 0.15f * (n(rng) - lp);
    const bool on = (i / 14400) % 2 == 0;
    out[i] = on ? 0.5f * lp : 0.0f;
  }
  return out;
}

void CallLatencyAndCpu(benchmark::State& state) {
  auto sfu = *fake::FakeSfu::start();
  const fs::path dir = fs::temp_directory_path() / ("zuna-call-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const auto said = speechlike(20.0);
  {
    auto w = dsp::WavWriter::create(dir / "a-in.wav", 1, 48000);
    w->write(said);
    w->finish();
    auto s = dsp::WavWriter::create(dir / "b-in.wav", 1, 48000);
    s->write(std::vector<float>(48000, 0.0f));
    s->finish();
  }
  for (auto _ : state) {
    std::set<long> before_a, before_b;
    for (const auto& [tid, t] : threads_now()) before_a.insert(tid);
    auto a = audio::MediaEngine::create(nullptr, audio::FakeAudio{(dir / "a-in.wav").string(), std::nullopt, true});
    for (const auto& [tid, t] : threads_now()) before_b.insert(tid);
    auto b = audio::MediaEngine::create(nullptr, audio::FakeAudio{(dir / "b-in.wav").string(),
                                                                 (dir / "b-out.wav").string(), true});
    a.shared()->noise_mode = 2;
    a.connect_sfu(sfu->url(), token_for("ana"));
    b.connect_sfu(sfu->url(), token_for("bia"));
    sfu->wait_ice("ana", 10s);
    sfu->wait_ice("bia", 10s);
    std::this_thread::sleep_for(1s);
    const double cpu0 = cpu_seconds();
    const auto threads0 = threads_now();
    const auto t0 = std::chrono::steady_clock::now();
    // Where the delay sits: the audio each queue on the path holds, sampled every 2 ms (by
    // Little's law a queue's mean content is the mean time a sample spends in it).
    std::atomic<bool> stop{false};
    double held[4] = {0, 0, 0, 0};  // A's capture queue, B's jitter buffer (stored, decoded), B's playback queue
    size_t samples = 0;
    std::thread watch([&] {
      while (!stop.load()) {
        held[0] += double(a.shared()->io.lock()->capture_queue.size()) / 48.0;
        {
          auto peers = b.shared()->peers.lock();
          for (const auto& [user, jb] : *peers) {
            held[1] += double(jb.packets.size()) * double(jb.frame_ms());
            held[2] += double(jb.decoder.decoded.size()) / 48.0;
          }
        }
        held[3] += double(b.shared()->io.lock()->playback_queue.size()) / 2.0 / 48.0;
        ++samples;
        std::this_thread::sleep_for(2ms);
      }
    });
    std::this_thread::sleep_for(8s);
    stop = true;
    watch.join();
    const double call_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const auto threads1 = threads_now();
    const double per = samples ? 1.0 / double(samples) : 0.0;
    state.counters["held_ms_capture_queue"] = held[0] * per;
    state.counters["held_ms_jitter_packets"] = held[1] * per;
    state.counters["held_ms_jitter_decoded"] = held[2] * per;
    state.counters["held_ms_playback_queue"] = held[3] * per;
    state.counters["cpu_ms_per_call_s"] = (cpu_seconds() - cpu0) * 1000.0 / call_s;
    // Per client: the threads each engine started (the sender A, the listener B); the rest is
    // the unit and this program. By thread name, summed over both clients.
    double client_ms[2] = {0, 0};
    std::map<std::string, double> by_name;
    for (const auto& [tid, t] : threads1) {
      if (before_a.count(tid)) continue;
      const auto was = threads0.find(tid);
      const double ms = (t.cpu_s - (was == threads0.end() ? 0.0 : was->second.cpu_s)) * 1000.0 / call_s;
      client_ms[before_b.count(tid) ? 0 : 1] += ms;
      by_name[t.name] += ms / 2;
    }
    state.counters["cpu_ms_per_call_s_sender"] = client_ms[0];
    state.counters["cpu_ms_per_call_s_listener"] = client_ms[1];
    state.counters["cpu_ms_per_call_s_per_client"] = (client_ms[0] + client_ms[1]) / 2;
    for (const auto& [name, ms] : by_name) state.counters["cpu_ms_" + name] = ms;
    const auto a_start = a.audio_stats().file_input_started.value_or(Instant{});
    const auto b_start = b.audio_stats().file_input_started.value_or(Instant{});
    a.leave();
    b.leave();
    // The recording is complete once B's file-input thread has ended.
    { auto gone = std::move(b); }
    std::this_thread::sleep_for(500ms);
    auto heard = audio::read_wav_mono((dir / "b-out.wav").string());
    if (!heard) {
      state.SkipWithError("no recording");
      break;
    }
    // heard[j] = said[j - offset - latency]: search the lag over 0..1 s past the start offset.
    const double offset_ms = std::chrono::duration<double, std::milli>(b_start - a_start).count();
    const auto& h = heard->samples;
    const size_t from = 2 * 48000, n = 4 * 48000;
    double best = -1;
    long best_lag = 0;
    for (long lag = -48000; lag <= 48000; lag += 24) {
      double xy = 0, xx = 0, yy = 0;
      for (size_t j = from; j < from + n && j < h.size(); j += 4) {
        const long i = long(j) + long(offset_ms * 48) - lag;
        if (i < 0 || size_t(i) >= said.size()) continue;
        xy += double(said[size_t(i)]) * h[j];
        xx += double(said[size_t(i)]) * said[size_t(i)];
        yy += double(h[j]) * h[j];
      }
      const double c = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
      if (c > best) {
        best = c;
        best_lag = lag;
      }
    }
    state.counters["latency_ms"] = double(best_lag) / 48.0;
    state.counters["correlation"] = best;
  }
  fs::remove_all(dir);
}
BENCHMARK(CallLatencyAndCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
