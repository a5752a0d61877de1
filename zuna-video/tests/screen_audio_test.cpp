#include "zuna-video/src/linux_audio/screen_audio.hpp"
#include "zuna-video/src/linux_audio/audio_pod.h"

#include <gtest/gtest.h>
#include <pipewire/pipewire.h>

#include "zuna-video/tests/codec_support.hpp"
#include "zuna-video/tests/pipewire_daemon.hpp"
#include "zuna-video/tests/private_bus.hpp"
#include "zuna-base/tests/thread_names.hpp"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

using namespace zuna;
using namespace zuna::video;
using zuna::test_support::threads_named_exactly;
using namespace zuna::video::test_pw;
using namespace std::chrono_literals;

namespace {

// 16-bit PCM, 48 kHz, a 1 kHz tone at half scale on every channel.
void write_tone(const std::filesystem::path& p, uint16_t channels, double seconds) {
  const uint32_t frames = uint32_t(48000 * seconds);
  const uint32_t data = frames * channels * 2;
  std::vector<uint8_t> w;
  auto le = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) w.push_back(uint8_t(v >> (8 * i)));
  };
  auto tag = [&](const char* t) { w.insert(w.end(), t, t + 4); };
  tag("RIFF"); le(36 + data, 4); tag("WAVE"); tag("fmt "); le(16, 4); le(1, 2); le(channels, 2);
  le(48000, 4); le(48000 * channels * 2, 4); le(channels * 2, 2); le(16, 2); tag("data"); le(data, 4);
  for (uint32_t f = 0; f < frames; ++f) {
    const auto s = int16_t(16384 * std::sin(2 * M_PI * 1000 * f / 48000.0));
    for (uint16_t c = 0; c < channels; ++c) le(uint16_t(s), 2);
  }
  test::write_file(p, w);
}

struct Received {
  std::mutex m;
  std::vector<float> samples;
  uint32_t rate = 0, channels = 0;
  size_t calls = 0;
  std::shared_ptr<const ScreenAudioSink> sink() {
    return std::make_shared<const ScreenAudioSink>(
        [this](std::span<const float> s, int32_t r, uint16_t c) {
          std::lock_guard l(m);
          samples.insert(samples.end(), s.begin(), s.end());
          rate = uint32_t(r);
          channels = c;
          ++calls;
        });
  }
  size_t count() {
    std::lock_guard l(m);
    return samples.size();
  }
};

// Sign changes of one channel over 0.1 s in the middle of what came: a 1 kHz tone has 200.
int crossings(const std::vector<float>& s, uint32_t channels, uint32_t channel) {
  const size_t frames = s.size() / channels, window = 4800;
  if (frames < window) return 0;
  const size_t start = (frames - window) / 2;
  int n = 0;
  for (size_t f = start + 1; f < start + window; ++f)
    n += (s[(f - 1) * channels + channel] < 0) != (s[f * channels + channel] < 0);
  return n;
}

// The output ports linked to our capture stream's input ports, from `pw-link -l`.
std::vector<std::string> feeding_us(const std::string& listing) {
  std::vector<std::string> out;
  std::istringstream in(listing);
  std::string line;
  bool ours = false;
  while (std::getline(in, line)) {
    if (line.rfind("  |", 0) != 0) {
      ours = line.rfind("tavro-vimo-screen-audio:input_", 0) == 0;
    } else if (ours && line.rfind("  |<- ", 0) == 0) {
      out.push_back(line.substr(6));
    }
  }
  return out;
}

// The threads named `name` once none has been seen for 150 ms, waiting up to 10 s: PipeWire's
// own threads, started from ours, take its name and end on their own a little later, so one
// empty look is not yet the end.
int settled_threads_named(const std::string& name) {
  int quiet = 0;
  for (int i = 0; i < 1000 && quiet < 3; ++i) {
    quiet = threads_named_exactly(name) == 0 ? quiet + 1 : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(quiet > 0 ? 50 : 10));
  }
  return threads_named_exactly(name);
}

// A playback stream of this very process (as the client's own sounds would be), linked to the
// null sink by the session manager: a tone at full scale that must never be captured.
class OwnPlayback {
 public:
  OwnPlayback() {
    pw_init(nullptr, nullptr);
    loop_ = pw_thread_loop_new("own-playback", nullptr);
    pw_properties* props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY,
                                             "Playback", PW_KEY_NODE_NAME, "own-playback", nullptr);
    events_.version = PW_VERSION_STREAM_EVENTS;
    events_.process = [](void* data) {
      auto* self = static_cast<OwnPlayback*>(data);
      pw_buffer* b = pw_stream_dequeue_buffer(self->stream_);
      if (b == nullptr) return;
      spa_data& d = b->buffer->datas[0];
      if (d.data != nullptr) {
        auto* f = static_cast<float*>(d.data);
        const uint32_t n = d.maxsize / 8;
        for (uint32_t i = 0; i < n; ++i) f[2 * i] = f[2 * i + 1] = (i / 24) % 2 ? 1.0f : -1.0f;
        d.chunk->offset = 0;
        d.chunk->stride = 8;
        d.chunk->size = n * 8;
      }
      pw_stream_queue_buffer(self->stream_, b);
    };
    stream_ = pw_stream_new_simple(pw_thread_loop_get_loop(loop_), "own-playback", props, &events_, this);
    alignas(8) uint8_t buf[1024];
    const spa_pod* params[1] = {zuna_audio_format_pod(buf, sizeof buf)};
    pw_stream_connect(stream_, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                      static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                                   PW_STREAM_FLAG_RT_PROCESS),
                      params, 1);
    pw_thread_loop_start(loop_);
  }
  ~OwnPlayback() {
    pw_thread_loop_stop(loop_);
    pw_stream_destroy(stream_);
    pw_thread_loop_destroy(loop_);
  }

 private:
  pw_thread_loop* loop_ = nullptr;
  pw_stream* stream_ = nullptr;
  pw_stream_events events_{};
};


}  // namespace

// The session manager gives the streams their ports and links the player to the null sink; the
// links into our capture stream are ours. It also maps the player's channels to the sink's
// stereo, so mono and 5.1 arrive here as two ports: the per-channel rules are the table tests'.
TEST(ScreenAudio, OtherProgramsPlaybackReachesTheSinkAsStereoFloatsAndStopRemovesOurLinks) {
  if (!have_daemon_tools()) GTEST_SKIP() << "pipewire and pipewire-bin are not installed";
  for (uint16_t channels : {2, 1, 6}) {
    SCOPED_TRACE(channels);
    Daemon d;
    ASSERT_TRUE(d.up());
    OwnPlayback own;
    Received got;
    auto started = start_screen_audio(got.sink());
    ASSERT_TRUE(started) << started.error();
    std::optional<ScreenAudio> audio;
    audio.emplace(std::move(*started));
    EXPECT_GE(threads_named_exactly("zuna-screen-aud"), 1);  // with PipeWire's data thread, named after it
    const auto wav = d.dir.path / "tone.wav";
    // A long tone and a generous wait: on a loaded machine the session manager may take seconds
    // to give the streams their ports; the loop ends as soon as a second of sound arrived.
    write_tone(wav, channels, 20);
    test::Child player({"pw-cat", "--playback", wav.string()}, d.env);
    for (int i = 0; i < 1500 && got.count() < 48000 * 2; ++i) std::this_thread::sleep_for(10ms);
    const std::string links = d.run("pw-link -l");
    {
      std::lock_guard l(got.m);
      ASSERT_GE(got.samples.size(), 48000u * 2) << links;
      EXPECT_EQ(got.rate, 48000u);
      EXPECT_EQ(got.channels, 2u);
      EXPECT_NEAR(crossings(got.samples, 2, 0), 200, 10);
      EXPECT_NEAR(crossings(got.samples, 2, 1), 200, 10);
      // Our own full-scale square wave never mixed in: the tone stays near its half scale.
      float peak = 0;
      for (float v : got.samples) peak = std::max(peak, std::abs(v));
      EXPECT_LT(peak, channels == 6 ? 1.5f : 0.55f);
    }
    // Only the player's ports feed us, FL/FR (or its one mono port) and never a monitor.
    EXPECT_NE(links.find("own-playback:output_FL"), std::string::npos) << links;  // it does play
    const auto feeding = feeding_us(links);
    EXPECT_EQ(feeding.size(), 2u) << links;
    for (const auto& f : feeding) EXPECT_EQ(f.rfind("pw-cat:output_", 0), 0u) << links;
    EXPECT_EQ(links.find("monitor"), std::string::npos) << links;
    const auto t0 = std::chrono::steady_clock::now();
    audio.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 500ms);  // one 50 ms iteration, with room for a loaded machine
    // PipeWire's data thread took our thread's name and ends on its own, just after.
    // The late thread ends once PipeWire answers it, which a loaded machine delays.
    EXPECT_EQ(settled_threads_named("zuna-screen-aud"), 0);
    std::string after;
    for (int i = 0; i < 50; ++i) {
      after = d.run("pw-link -l");
      if (after.find("tavro-vimo") == std::string::npos) break;
      std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(after.find("tavro-vimo"), std::string::npos) << after;
    EXPECT_TRUE(feeding_us(after).empty()) << after;
  }
}

TEST(ScreenAudio, AStartThatGivesUpStopsTheLateThreadSoItNeverSends) {
  if (!have_daemon_tools()) GTEST_SKIP() << "pipewire and pipewire-bin are not installed";
  Daemon d;
  ASSERT_TRUE(d.up());
  const auto wav = d.dir.path / "tone.wav";
  write_tone(wav, 2, 3);
  test::Child player({"pw-cat", "--playback", wav.string()}, d.env);
  Received got;
  auto audio = start_screen_audio(got.sink(), 0ms);
  ASSERT_FALSE(audio);
  EXPECT_EQ(audio.error(), "pipewire: sem resposta");
  // The late thread ends once PipeWire answers it, which a loaded machine delays.
  EXPECT_EQ(settled_threads_named("zuna-screen-aud"), 0);
  std::this_thread::sleep_for(1s);  // long enough for a running capture to be linked and fed
  EXPECT_EQ(got.count(), 0u);
  EXPECT_EQ(d.run("pw-link -l").find("tavro-vimo"), std::string::npos);
}

TEST(ScreenAudio, WithoutADaemonTheStartFailsWithPipeWiresError) {
  test::TempDir dir;
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  const std::string keep = old ? old : "";
  ::setenv("XDG_RUNTIME_DIR", dir.path.c_str(), 1);
  Received got;
  auto audio = start_screen_audio(got.sink());
  if (keep.empty()) ::unsetenv("XDG_RUNTIME_DIR");
  else ::setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
  ASSERT_FALSE(audio);
  EXPECT_EQ(audio.error().rfind("pipewire: pw_context_connect: ", 0), 0u) << audio.error();
}
