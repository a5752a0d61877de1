// The track player and the event-sound loader on files libsndfile writes here.
#include "zuna-media/src/music/decoder.hpp"
#include "zuna-media/src/music/event_sounds.hpp"
#include "zuna-media/src/music/music.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace std::chrono_literals;

namespace zuna::music {
namespace {

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    char tmpl[] = "/tmp/zuna-track-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};

// Frame i of channel c holds (i + 1) * 1e-5 + c * 0.1 until it wraps; distinct per channel.
float ramp(size_t i, int c) { return float((i % 4000) + 1) * 1e-4f * 0.5f + float(c) * 0.1f; }

std::string write(const std::filesystem::path& p, int format, int rate, int channels, size_t frames,
                  float (*value)(size_t, int) = ramp) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
  EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
  if (!f) return p.string();
  std::vector<float> data(frames * size_t(channels));
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) data[i * size_t(channels) + size_t(c)] = value(i, c);
  sf_writef_float(f, data.data(), sf_count_t(frames));
  sf_close(f);
  return p.string();
}

constexpr int kWav = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
constexpr int kOgg = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
constexpr int kMp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;

struct TrackRun {
  std::expected<void, std::string> result;
  std::vector<float> queued;
  uint64_t length = 0;
};

TrackRun run(const std::string& address, bool looping, double offset, const HttpGet& get = nullptr) {
  TrackShared sh;
  TrackRun r{run_track(address, looping, get, offset, sh), {}, sh.length.load()};
  r.queued.resize(sh.queue.size());
  sh.queue.pop_front(r.queued);
  return r;
}

TEST(TrackPlayer, AddressHints) {
  struct Case {
    const char* address;
    const char* hint;
  };
  for (auto c : {Case{"https://h/m/orbita-v2.OGG?x=1#y", "ogg"}, Case{"/a/b/c.wav", "wav"},
                 Case{"faixa", "faixa"}, Case{"http://h/a.Mp3#frag", "mp3"}, Case{"x.tar.FLAC?", "flac"}})
    EXPECT_EQ(address_hint(c.address), c.hint) << c.address;
}

TEST(TrackPlayer, FormatsRatesAndChannels) {
  TempDir d;
  struct Case {
    const char* name;
    int format, rate, channels;
    size_t frames;
    uint64_t length;
  };
  // Lengths are the frame counts at 48 kHz; lossy coders may pad, so Ogg and MP3 are checked
  // against the output length only loosely.
  for (auto c : {Case{"mono.wav", kWav, 48000, 1, 24000, 24000}, Case{"six.wav", kWav, 48000, 6, 4800, 4800},
                 Case{"r44.wav", kWav, 44100, 2, 44100, 48000}, Case{"mono.ogg", kOgg, 44100, 1, 22050, 24000},
                 Case{"st.mp3", kMp3, 48000, 2, 48000, 48000}}) {
    SCOPED_TRACE(c.name);
    const auto path = write(d.path / c.name, c.format, c.rate, c.channels, c.frames);
    auto r = run(path, false, 0);
    ASSERT_TRUE(r.result) << r.result.error();
    if (c.format == kWav) {
      EXPECT_EQ(r.length, c.length);
      // Whole output at 48 kHz, short by at most the converter's delay and last partial chunk.
      EXPECT_NEAR(double(r.queued.size() / 2), double(c.length), c.rate == 48000 ? 544.0 : 1200.0);
    } else {
      EXPECT_NEAR(double(r.length), double(c.length), 2400.0);
      EXPECT_GT(r.queued.size(), c.length);  // most of it arrives
    }
    if (c.channels == 1) {
      for (size_t i = 0; i + 1 < r.queued.size(); i += 2) ASSERT_EQ(r.queued[i], r.queued[i + 1]);
    }
    if (c.format == kWav && c.rate == 48000 && c.channels == 6) {
      // The first two of six channels, unchanged at the same rate.
      ASSERT_GE(r.queued.size(), 4000u);
      for (size_t i = 1000; i < 1100; ++i) {
        EXPECT_NEAR(r.queued[2 * i], ramp(i, 0), 2e-3f);
        EXPECT_NEAR(r.queued[2 * i + 1], ramp(i, 1), 2e-3f);
      }
    }
  }
}

TEST(TrackPlayer, StartOffsets) {
  TempDir d;
  // One second of 48 kHz mono: a start at 1.25 s wraps to 0.25 s; 0 or below starts at 0.
  const auto path = write(d.path / "t.wav", kWav, 48000, 1, 48000);
  auto first_value = [](const TrackRun& r) { return r.queued.empty() ? -1.0f : r.queued[0]; };
  auto full = run(path, false, 0);
  ASSERT_TRUE(full.result);
  for (double off : {0.0, -3.0}) {
    auto r = run(path, false, off);
    EXPECT_EQ(r.queued.size(), full.queued.size()) << off;
  }
  for (double off : {0.25, 1.25}) {
    auto r = run(path, false, off);
    ASSERT_TRUE(r.result);
    EXPECT_NEAR(double(r.queued.size() / 2), 36000.0, 600.0) << off;
    // The converter smooths the first frames; a little further in the ramp matches.
    EXPECT_NEAR(r.queued[2 * 200], ramp(12000 + 200, 0), 2e-3f) << off;
    (void)first_value;
  }
}

TEST(TrackPlayer, LoopingFillsToTheBoundAndStopEndsTheWait) {
  TempDir d;
  const auto path = write(d.path / "short.ogg", kOgg, 48000, 2, 9600);
  auto sh = std::make_shared<TrackShared>();
  std::expected<void, std::string> result;
  std::thread t([&] { result = run_track(path, true, nullptr, 0, *sh); });
  for (int i = 0; i < 500; ++i) {
    {
      std::lock_guard l(sh->queue_mu);
      if (sh->queue.size() >= kRingHigh) break;
    }
    std::this_thread::sleep_for(10ms);
  }
  std::this_thread::sleep_for(100ms);
  {
    std::lock_guard l(sh->queue_mu);
    EXPECT_GE(sh->queue.size(), kRingHigh);
    EXPECT_LT(sh->queue.size(), kRingHigh + 8192);  // one packet over the bound at most
  }
  const auto stopped = std::chrono::steady_clock::now();
  sh->stop = true;
  t.join();
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, 200ms);
  EXPECT_TRUE(result);
}

TEST(TrackPlayer, ALoopThatYieldsNothingEnds) {
  TempDir d;
  const auto path = write(d.path / "empty.wav", kWav, 48000, 1, 0);
  auto r = run(path, true, 0);
  EXPECT_TRUE(r.result);
  EXPECT_TRUE(r.queued.empty());
}

TEST(TrackPlayer, Failures) {
  TempDir d;
  std::ofstream(d.path / "text.ogg") << "isto não é áudio, só texto comprido o bastante";
  auto missing = run((d.path / "none.ogg").string(), false, 0);
  ASSERT_FALSE(missing.result);
  EXPECT_TRUE(missing.result.error().starts_with("abrir " + (d.path / "none.ogg").string() + ": "));
  auto text = run((d.path / "text.ogg").string(), false, 0);
  ASSERT_FALSE(text.result);
  EXPECT_TRUE(text.result.error().starts_with("formato: "));
  HttpGet refuse = [](const std::string&, const std::atomic<bool>&) -> std::expected<std::vector<uint8_t>, std::string> {
    return std::unexpected(std::string("HTTP 404"));
  };
  auto http = run("https://h/x.ogg", false, 0, refuse);
  ASSERT_FALSE(http.result);
  EXPECT_EQ(http.result.error(), "baixar: HTTP 404");
  EXPECT_TRUE(http.queued.empty());
}

TEST(TrackPlayer, HttpBodiesAreDecodedFromMemory) {
  TempDir d;
  const auto path = write(d.path / "t.ogg", kOgg, 48000, 2, 4800);
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  std::string asked;
  HttpGet get = [&](const std::string& url, const std::atomic<bool>&) -> std::expected<std::vector<uint8_t>, std::string> {
    asked = url;
    return bytes;
  };
  // Anything without a full URL prefix is a path.
  auto r = run("http://h/t.OGG?x#y", false, 0, get);
  ASSERT_TRUE(r.result) << r.result.error();
  EXPECT_EQ(asked, "http://h/t.OGG?x#y");
  EXPECT_GT(r.queued.size(), 8000u);
  asked.clear();
  auto local = run("https:/", false, 0, get);
  EXPECT_TRUE(asked.empty());
  EXPECT_FALSE(local.result);
}

TEST(TrackPlayer, SpawnedThreadSetsFinished) {
  TempDir d;
  const auto path = write(d.path / "t.wav", kWav, 48000, 1, 4800);
  TrackPlayer p = spawn_radio_thread(path, false, nullptr, 0);
  for (int i = 0; i < 500 && !p.shared->finished; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(p.shared->finished);
  EXPECT_EQ(p.shared->length, 4800u);
}

// ---- event sounds ----

TEST(EventSounds, DecodingLimitsAndReplacement) {
  TempDir d;
  EventSoundTable table;
  // Five seconds of mono at 44.1 kHz: about 480,000 samples at 48 kHz with equal sides.
  const auto five = write(d.path / "five.ogg", kOgg, 44100, 1, 5 * 44100);
  ASSERT_EQ(load_event_sound(7, five, table), "");
  auto clip = table.find(7);
  ASSERT_TRUE(clip);
  EXPECT_NEAR(double(clip->size()), 480000.0, 2000.0);
  for (size_t i = 0; i + 1 < clip->size(); i += 2) ASSERT_EQ((*clip)[i], (*clip)[i + 1]);

  // Exactly 960,000 samples (10 s stereo at 48 kHz) fits; one frame more does not.
  const auto ten = write(d.path / "ten.wav", kWav, 48000, 2, 480000);
  const auto over = write(d.path / "over.wav", kWav, 48000, 2, 480000 + 480);
  EXPECT_EQ(load_event_sound(20, ten, table), "");
  ASSERT_TRUE(table.find(20));
  EXPECT_EQ(table.find(20)->size(), 960000u);
  EXPECT_EQ(load_event_sound(7, over, table), "arquivo longo demais para som de evento");
  EXPECT_EQ(table.find(7), clip);  // the earlier entry stays

  // No extension: the container is still found from its contents.
  std::filesystem::copy_file(d.path / "five.ogg", d.path / "semextensao");
  EXPECT_EQ(load_event_sound(24, (d.path / "semextensao").string(), table), "");
  std::ofstream(d.path / "nada.ogg") << "não é som nenhum, apenas texto para o teste";
  EXPECT_TRUE(load_event_sound(27, (d.path / "nada.ogg").string(), table).starts_with("formato: "));
  EXPECT_TRUE(load_event_sound(27, (d.path / "falta.ogg").string(), table).starts_with("abrir "));
  EXPECT_FALSE(table.find(27));

  // A second decode replaces the entry; a clip taken before is untouched.
  ASSERT_EQ(load_event_sound(7, ten, table), "");
  EXPECT_EQ(table.find(7)->size(), 960000u);
  EXPECT_NEAR(double(clip->size()), 480000.0, 2000.0);
}

}  // namespace
}  // namespace zuna::music
