#include "zuna-media/src/sfx/play.hpp"
#include "zuna-media/src/sfx/synth.hpp"
#include "zuna-media/tests/audio_fake_host.hpp"
#include "zuna-media/tests/audio_test_support.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <thread>

namespace zuna::sfx {
namespace {

using namespace std::chrono_literals;

constexpr uint64_t kSeed = 0x9e3779b97f4a7c15ull;

float peak_of(const std::vector<float>& v) {
  float m = 0;
  for (float s : v) m = std::max(m, std::fabs(s));
  return m;
}

TEST(SfxSynthesis, EverySoundingIdGivesAClipAndTheSilentOnesNone) {
  for (int id = 0; id <= 35; ++id) {
    SCOPED_TRACE(id);
    const auto clip = render_clip(uint8_t(id), kSeed);
    if (is_silent(uint8_t(id))) {
      EXPECT_TRUE(clip.empty());
      continue;
    }
    ASSERT_FALSE(clip.empty());
    EXPECT_EQ(clip.size() % 2, 0u);
    if (auto db = peak_db(uint8_t(id))) {
      EXPECT_NEAR(20 * std::log10(peak_of(clip)), *db, 0.01);
    }
  }
  EXPECT_TRUE(render_clip(36, kSeed).empty());
}

TEST(SfxSynthesis, ReverbLengthensTheSoundAndDryOnesKeepTheirLength) {
  struct Case {
    uint8_t id;
    bool reverb;
  };
  for (auto c : {Case{11, false}, Case{12, false}, Case{17, false}, Case{0, true}, Case{7, true},
                 Case{28, true}, Case{35, true}}) {
    SCOPED_TRACE(int(c.id));
    SfxBuffers b;
    b.state = kSeed;
    synthesize(c.id, b);
    const size_t n = b.dry.size();
    const auto s = process(b, c.id);
    EXPECT_EQ(s.left.size(), n + (c.reverb ? kReverbLen : 0));
    const auto clip = trim_interleave(s);
    EXPECT_LE(clip.size() / 2, s.left.size());
    if (!c.reverb) {
      // The dry voices end 0.05 s after their duration: 0.14 s for 11 and 12, 0.12 + 0.21 for 17.
      const double last_end = c.id == 17 ? 0.12 + 0.21 + 0.05 : 0.14 + 0.05;
      EXPECT_LE(double(clip.size() / 2) / kRate, last_end + 1e-3);
      EXPECT_GT(double(clip.size() / 2) / kRate, last_end - 0.1);
    }
  }
}

TEST(SfxSynthesis, OneSeedOneClipAndNoiseVariesWithTheSeed) {
  EXPECT_EQ(render_clip(28, kSeed), render_clip(28, kSeed));
  EXPECT_NE(render_clip(28, kSeed), render_clip(28, kSeed + 2));
  // Tones without noise differ between seeds only in the reverb tail, whose level is low.
  const auto a = render_clip(11, kSeed), b = render_clip(11, kSeed + 2);
  EXPECT_EQ(a, b);
}

TEST(SfxSynthesis, ClapsStartWithinThirtyMillisecondsOfTheirBeat) {
  for (uint64_t seed : {kSeed, uint64_t(12345), uint64_t(0xffffffffffffffffull), uint64_t(7)}) {
    SfxBuffers b;
    b.state = seed | 1;
    synthesize(28, b);
    ASSERT_EQ(b.voice_starts.size(), 9u);
    bool some_late = false;
    for (size_t k = 0; k < 9; ++k) {
      const float beat = 0.11f * float(k);
      EXPECT_GE(b.voice_starts[k], beat - 1e-6f);
      EXPECT_LE(b.voice_starts[k], beat + 0.03f + 1e-6f);
      some_late |= b.voice_starts[k] > beat + 1e-4f;
    }
    EXPECT_TRUE(some_late);
  }
}

// A clip's fingerprint: its length, its energy and its projections on four fixed random +-1
// sequences. A projection moves by about sqrt(n) times a change per sample, so matching them
// within a small fraction of sqrt(n) * peak keeps every sample where it was.
struct Fingerprint {
  uint8_t id;
  size_t frames;
  double energy;
  std::array<double, 4> proj;
};

Fingerprint fingerprint(uint8_t id, const std::vector<float>& clip) {
  Fingerprint f{id, clip.size() / 2, 0, {}};
  std::array<uint64_t, 4> st{0x243f6a8885a308d3ull, 0x13198a2e03707344ull, 0xa4093822299f31d0ull,
                             0x082efa98ec4e6c89ull};
  for (float s : clip) {
    f.energy += double(s) * double(s);
    for (size_t k = 0; k < 4; ++k) {
      st[k] ^= st[k] << 13;
      st[k] ^= st[k] >> 7;
      st[k] ^= st[k] << 17;
      f.proj[k] += (st[k] >> 63) ? double(s) : -double(s);
    }
  }
  return f;
}

// Taken from the renderer as it was before its loops were specialised and its buffers pooled:
// the faster renderer must give the same sounds.
constexpr Fingerprint kReference[] = {
#include "zuna-media/tests/sfx_reference.inc"
};

TEST(SfxSynthesis, EverySoundMatchesItsReferenceRendering) {
  if (std::getenv("ZUNA_SFX_PRINT_REFERENCE")) {
    for (int id = 0; id <= 35; ++id) {
      if (is_silent(uint8_t(id))) continue;
      const auto f = fingerprint(uint8_t(id), render_clip(uint8_t(id), kSeed));
      std::printf("    {%d, %zu, %.12g, {%.12g, %.12g, %.12g, %.12g}},\n", id, f.frames, f.energy, f.proj[0],
                  f.proj[1], f.proj[2], f.proj[3]);
    }
    GTEST_SKIP() << "printed the reference table";
  }
  ASSERT_EQ(std::size(kReference), 30u);
  for (const auto& ref : kReference) {
    SCOPED_TRACE(int(ref.id));
    const auto clip = render_clip(ref.id, kSeed);
    const auto got = fingerprint(ref.id, clip);
    // The silent tail is cut at a fixed level: a sample's last bits may move the cut by one.
    EXPECT_NEAR(double(got.frames), double(ref.frames), 2.0);
    const double peak = double(peak_of(clip));
    const double scale = std::sqrt(double(clip.size())) * peak;
    EXPECT_NEAR(got.energy, ref.energy, 1e-5 * ref.energy);
    for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(got.proj[k], ref.proj[k], 1e-5 * scale) << k;
  }
}

// A fixed-frequency voice has a loop of its own; the same voice with a glide to its own
// frequency takes the general loop, whose every value it must give.
TEST(SfxSynthesis, FixedFrequencyVoicesMatchTheGeneralLoop) {
  struct Case {
    Wave wave;
    float attack, duration;
    int32_t lowpass;
    bool reverb;
  };
  const Case cases[] = {
      {Wave::triangle, 0.08f, 2.2f, 1, true},   // the long triangles of the rumble
      {Wave::sine, 0.003f, 0.8f, 1, true},      // a bell partial
      {Wave::sawtooth, 0.03f, 0.38f, 1, false},
      {Wave::sine, 0.0f, 0.3f, 1, true},        // no attack: the decay starts at once
      {Wave::triangle, 0.5f, 0.2f, 1, true},    // attack past the end: attack, then the floor
      {Wave::sine, 0.01f, 0.25f, 0, false},     // unfiltered
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.wave) << " " << c.attack << " " << c.duration);
    ToneVoice v;
    v.wave = c.wave;
    v.freq = 293.66f;
    v.start = 0.01f;
    v.peak = 0.05f;
    v.attack = c.attack;
    v.duration = c.duration;
    v.cutoff = 1800;
    v.lowpass = c.lowpass;
    v.reverb = c.reverb;
    ToneVoice general = v;
    general.glide = true;
    general.end_freq = v.freq;
    SfxBuffers a, b;
    tone(a, v);
    tone(b, general);
    ASSERT_EQ(a.dry.size(), b.dry.size());
    EXPECT_EQ(a.dry, b.dry);
    EXPECT_EQ(a.send, b.send);
    EXPECT_EQ(c.reverb, std::any_of(a.send.begin(), a.send.end(), [](float x) { return x != 0; }));
  }
}

// A gliding voice has a loop of its own too; a vibrato of no depth sends the same voice through
// the general loop.
TEST(SfxSynthesis, GlidingVoicesMatchTheGeneralLoop) {
  struct Case {
    Wave wave;
    float freq, end_freq, attack, duration;
    bool glide_time_set;
    float glide_time;
    int32_t lowpass;
  };
  const Case cases[] = {
      {Wave::sine, 41.2f, 61.74f, 0.5f, 2.6f, false, 0, 1},    // the rumble's glide (0.6 of its length)
      {Wave::triangle, 261.63f, 392, 0.002f, 0.14f, true, 0.05f, 1},
      {Wave::sine, 720, 560, 0.001f, 0.09f, true, 0.03f, 0},   // unfiltered
      {Wave::sawtooth, 280, 520, 0.03f, 0.38f, true, 0.5f, 1},  // the glide outlasts the voice
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.wave) << " " << c.freq << " " << c.end_freq);
    ToneVoice v;
    v.wave = c.wave;
    v.freq = c.freq;
    v.glide = true;
    v.end_freq = c.end_freq;
    v.glide_time_set = c.glide_time_set;
    v.glide_time = c.glide_time;
    v.start = 0.02f;
    v.peak = 0.16f;
    v.attack = c.attack;
    v.duration = c.duration;
    v.cutoff = 180;
    v.lowpass = c.lowpass;
    v.reverb = true;
    ToneVoice general = v;
    general.vibrato = true;
    general.vib_rate = 5;
    general.vib_depth = 0;
    SfxBuffers a, b;
    tone(a, v);
    tone(b, general);
    ASSERT_EQ(a.dry.size(), b.dry.size());
    EXPECT_EQ(a.dry, b.dry);
    EXPECT_EQ(a.send, b.send);
  }
}

// Voices rendered side by side give each voice's samples, added in the voices' order over what
// the buffers already held; voices that may not go side by side are rendered one by one.
TEST(SfxSynthesis, VoicesSideBySideMatchOneByOne) {
  const auto voice = [](Wave w, float f, float at, float peak, int32_t lowpass, bool reverb) {
    ToneVoice v;
    v.wave = w;
    v.freq = f;
    v.start = at;
    v.peak = peak;
    v.attack = 0.08f;
    v.duration = 0.9f;
    v.cutoff = 1800;
    v.lowpass = lowpass;
    v.reverb = reverb;
    return v;
  };
  struct Case {
    const char* what;
    std::vector<ToneVoice> voices;
  };
  const Case cases[] = {
      {"four triangles",
       {voice(Wave::triangle, 196, 0.25f, 0.045f, 1, true), voice(Wave::triangle, 293.66f, 0.34f, 0.045f, 1, true),
        voice(Wave::triangle, 392, 0.43f, 0.045f, 1, true), voice(Wave::triangle, 587.33f, 0.52f, 0.045f, 1, true)}},
      {"five sawtooths, unfiltered, dry",
       {voice(Wave::sawtooth, 110, 0.3f, 0.05f, 0, false), voice(Wave::sawtooth, 220, 0.1f, 0.05f, 0, false),
        voice(Wave::sawtooth, 330, 0.2f, 0.05f, 0, false), voice(Wave::sawtooth, 440, 0, 0.05f, 0, false),
        voice(Wave::sawtooth, 550, 0.05f, 0.05f, 0, false)}},
      {"a peak apart, a sine between",
       {voice(Wave::triangle, 196, 0.1f, 0.045f, 1, true), voice(Wave::triangle, 293.66f, 0.1f, 0.03f, 1, true),
        voice(Wave::sine, 440, 0.1f, 0.03f, 1, true), voice(Wave::triangle, 392, 0.2f, 0.03f, 1, true)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SfxBuffers a, b;
    for (auto* x : {&a, &b}) {
      x->state = 7;
      noise(*x, NoiseVoice{true, 0.1f, 0, 1.2f, 0.05f, 300, 900, 1, 0, true});  // something to add onto
    }
    tones(a, c.voices);
    for (const auto& v : c.voices) tone(b, v);
    ASSERT_EQ(a.dry.size(), b.dry.size());
    EXPECT_EQ(a.dry, b.dry);
    EXPECT_EQ(a.send, b.send);
    EXPECT_EQ(a.voice_starts, b.voice_starts);
  }
}

// A long sound renders on two threads: the tone voices apart from the noise voices, the
// reverb's blocks and the compressor shared out. The noise side must draw what all voices draw,
// and the clip must be the one-thread render's but for the order the voices are added in.
TEST(SfxSynthesis, VoiceKindsApartAddUpToAllVoices) {
  using enum SfxBuffers::Kinds;
  for (uint8_t id : {28, 29, 35}) {
    SCOPED_TRACE(int(id));
    SfxBuffers whole;
    whole.state = kSeed;
    synthesize(id, whole);
    std::array<SfxBuffers, 3> parts;
    const std::array kinds{noise, tones_alone, tones_side_by_side};
    for (size_t k = 0; k < parts.size(); ++k) {
      parts[k].state = kSeed;
      parts[k].kinds = kinds[k];
      synthesize(id, parts[k]);
    }
    EXPECT_EQ(parts[0].state, whole.state);
    size_t longest = 0;
    for (const auto& p : parts) longest = std::max(longest, p.dry.size());
    EXPECT_EQ(longest, whole.dry.size());
    float worst = 0;
    for (size_t i = 0; i < whole.dry.size(); ++i) {
      float dry = 0, send = 0;
      for (const auto& p : parts) {
        dry += i < p.dry.size() ? p.dry[i] : 0.0f;
        send += i < p.send.size() ? p.send[i] : 0.0f;
      }
      worst = std::max({worst, std::fabs(dry - whole.dry[i]), std::fabs(send - whole.send[i])});
    }
    EXPECT_LE(worst, 1e-6f * peak_of(whole.dry));
  }
}

TEST(SfxSynthesis, TheTwoThreadRenderGivesTheOneThreadClip) {
  for (uint64_t seed : {kSeed, uint64_t{3}, uint64_t{0x5bd1e995}}) {
    SCOPED_TRACE(seed);
    SfxBuffers b;
    b.state = seed | 1;
    synthesize(35, b);
    const auto one = trim_interleave(process(b, 35));
    // Several times: a stage read before the other thread finished it would not show every time.
    for (int k = 0; k < 3; ++k) {
      const auto two = render_clip(35, seed);
      ASSERT_NEAR(double(two.size()), double(one.size()), 4.0);
      float worst = 0;
      for (size_t i = 0; i < std::min(one.size(), two.size()); ++i) worst = std::max(worst, std::fabs(two[i] - one[i]));
      EXPECT_LE(worst, 1e-5f * peak_of(one));
    }
  }
}

TEST(SfxSynthesis, GeneratorFollowsTheXorshiftSteps) {
  SfxBuffers b;
  b.state = 1;
  // 1 ^ 1<<13 = 0x2001; ^ >>7 = 0x2001 ^ 0x40 = 0x2041; ^ <<17 = 0x2041 ^ 0x40820000.
  const float u = b.uniform();
  EXPECT_EQ(b.state, 0x40822041ull);
  EXPECT_FLOAT_EQ(u, float(0x40822041ull >> 40) / 16777216.0f * 2 - 1);
  EXPECT_GE(u, -1.0f);
  EXPECT_LT(u, 1.0f);
}

// ---- play ----

struct PlayFixture : ::testing::Test {
  audio::testing::ThreadTracker threads;
  audio::testing::ThreadTracker sound_threads;
  audio::MediaEngine engine = make();
  music::EventSoundTable table;
  audio::MediaEngine make() {
    audio::EngineOptions o;
    o.host = std::make_shared<audio::testing::FakeHost>();
    o.start_thread = threads.starter();
    return audio::MediaEngine::create(nullptr, std::nullopt, o);
  }
  PlayOptions options() {
    PlayOptions o;
    o.start_thread = sound_threads.starter();
    o.seed = [] { return kSeed; };
    o.table = &table;
    return o;
  }
  std::vector<audio::SfxVoice> queued() {
    // A bound for a hang only: a render under the sanitizers on a loaded machine takes seconds.
    EXPECT_TRUE(sound_threads.wait_all_ended(std::chrono::seconds(120)));
    return *engine.shared()->sfx_queue.lock();
  }
};

TEST_F(PlayFixture, GainZeroAndSilentIdsStartNoThread) {
  engine.shared()->sfx_volume = 0.0f;
  play(engine, 7, options());
  engine.shared()->sfx_volume = 0.7f;
  for (uint8_t id : {3, 13, 15, 16, 18, 19}) play(engine, id, options());
  EXPECT_TRUE(sound_threads.names.empty());
  EXPECT_EQ(engine.shared()->last_sfx_ms.load(), 0u);
  play(engine, 7, options());  // raising the gain again plays
  EXPECT_EQ(sound_threads.names, std::vector<std::string>{"zuna-som"});
  EXPECT_EQ(queued().size(), 1u);
  EXPECT_GT(engine.shared()->last_sfx_ms.load(), 0u);
}

TEST_F(PlayFixture, TwoDirectPlaysGiveTwoClips) {
  play(engine, 14, options());
  play(engine, 14, options());
  const auto q = queued();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_NE(q[0].samples, q[1].samples);
  EXPECT_EQ(*q[0].samples, render_clip(14, kSeed));
}

TEST_F(PlayFixture, ARecordedSoundPlaysUnchanged) {
  // Long enough that the output thread is still playing it when the test looks.
  auto recorded = std::make_shared<const std::vector<float>>(std::vector<float>(48000 * 20, 0.25f));
  table.insert(7, recorded);
  play(engine, 7, options());
  play(engine, 24, options());  // no recording for 24: synthesized
  const auto q = queued();
  ASSERT_EQ(q.size(), 2u);
  const auto& rec = q[0].samples == recorded ? q[0] : q[1];
  const auto& syn = q[0].samples == recorded ? q[1] : q[0];
  EXPECT_EQ(rec.samples, recorded);
  EXPECT_EQ(*syn.samples, render_clip(24, kSeed));
}

// A recording offered by its path is decoded by the first play of its id, on the sound's thread;
// one that does not decode gives the synthesized sound and is not tried again.
TEST_F(PlayFixture, AnOfferedRecordingDecodesOnItsFirstPlay) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / ("sfx-offer-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto wav = (dir / "join.wav").string();
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(wav.c_str(), SFM_WRITE, &info);
  ASSERT_TRUE(f);
  const std::vector<float> half_second(48000, 0.25f);
  ASSERT_EQ(sf_write_float(f, half_second.data(), sf_count_t(half_second.size())), sf_count_t(half_second.size()));
  sf_close(f);
  const auto bad = (dir / "screen-on.ogg").string();
  { std::FILE* b = std::fopen(bad.c_str(), "wb"); ASSERT_TRUE(b); std::fputs("not a sound", b); std::fclose(b); }

  table.offer(7, wav);
  table.offer(20, bad);
  EXPECT_FALSE(table.find(7));  // nothing decoded before a play
  play(engine, 7, options());
  play(engine, 20, options());
  const auto q = queued();
  ASSERT_EQ(q.size(), 2u);
  const auto& rec = q[0].samples->size() == half_second.size() ? q[0] : q[1];
  const auto& syn = &rec == &q[0] ? q[1] : q[0];
  ASSERT_EQ(rec.samples->size(), half_second.size());
  EXPECT_NEAR((*rec.samples)[1000], 0.25f, 1e-3f);
  EXPECT_EQ(table.find(7), rec.samples);  // kept: the next play needs no thread
  EXPECT_EQ(*syn.samples, render_clip(20, kSeed));
  EXPECT_FALSE(table.offered(20));
  EXPECT_FALSE(table.find(20));
  std::filesystem::remove_all(dir);
}

// The engine starts its audio threads with the first sound, once.
TEST_F(PlayFixture, TheFirstSoundStartsTheEngineThreads) {
  EXPECT_TRUE(threads.names.empty());
  EXPECT_FALSE(engine.audio_started());
  play(engine, 7, options());
  const std::vector<std::string> audio{"zuna-aparelhos", "zuna-saida", "zuna-microfone"};
  EXPECT_EQ(threads.names, audio);
  EXPECT_TRUE(engine.audio_started());
  play(engine, 14, options());
  EXPECT_EQ(threads.names, audio);
  EXPECT_FALSE(engine.runtime_started());  // sounds need no network
}

// The ring sounds every few seconds while a call rings: one render, replayed without a thread.
TEST_F(PlayFixture, TheRingIsRenderedOnceAndReplayed) {
  play(engine, 22, options());
  ASSERT_EQ(queued().size(), 1u);
  const size_t renders = sound_threads.names.size();
  EXPECT_LE(renders, 1u);  // none when an earlier test of this process rendered it
  play(engine, 22, options());
  play(engine, 22, options());
  const auto q = queued();
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(sound_threads.names.size(), renders);
  ASSERT_TRUE(kept_render(22));
  for (const auto& v : q) EXPECT_EQ(v.samples, kept_render(22));
  EXPECT_FALSE(kept_render(14));  // other sounds vary with their seed: never kept
}

TEST_F(PlayFixture, ARefusedThreadDropsTheSound) {
  sound_threads.refuse = true;
  play(engine, 7, options());
  EXPECT_TRUE(engine.shared()->sfx_queue.lock()->empty());
}

// A sound still rendering when its engine goes is waited for: nothing it reads is freed under it.
TEST(SfxPlay, TheEngineWaitsForItsSoundThreadsWhenItGoes) {
  audio::testing::ThreadTracker threads;
  threads.refuse = true;  // no engine threads of its own
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::weak_ptr<audio::EngineShared> shared;
  {
    audio::EngineOptions o;
    o.host = std::make_shared<audio::testing::FakeHost>();
    o.start_thread = threads.starter();
    o.make_runtime = [] { return nullptr; };
    auto engine = audio::MediaEngine::create(nullptr, std::nullopt, o);
    shared = engine.shared();
    ASSERT_TRUE(engine.start_owned_thread({}, "zuna-som", [done, s = engine.shared()] {
      std::this_thread::sleep_for(300ms);
      s->sfx_queue.lock()->clear();
      *done = true;
    }));
  }
  EXPECT_TRUE(done->load());
  EXPECT_TRUE(shared.expired());
}

// The whole path on real threads: outside a call the sound opens the output, and the recording
// holds the clip times the effects gain.
TEST(SfxPlayback, ASoundOutsideACallReachesTheSpeaker) {
  const auto dir = std::filesystem::temp_directory_path() / ("zuna-sfx-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto in = dir / "in.wav", out = dir / "out.wav";
  {
    SF_INFO info{0, 48000, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0, 0};
    SNDFILE* f = sf_open(in.c_str(), SFM_WRITE, &info);
    std::vector<float> silence(4800, 0.0f);
    sf_writef_float(f, silence.data(), sf_count_t(silence.size()));
    sf_close(f);
  }
  audio::testing::ThreadTracker threads;
  const auto clip = render_clip(7, kSeed);
  {
    audio::EngineOptions o;
    o.start_thread = threads.starter();
    auto engine = audio::MediaEngine::create(nullptr, audio::FakeAudio{in.string(), out.string(), true}, o);
    engine.shared()->sfx_volume = 0.5f;
    PlayOptions po;
    po.seed = [] { return kSeed; };
    music::EventSoundTable empty;
    po.table = &empty;
    play(engine, 7, po);
    // Queued by the sound thread, then played out by the output thread.
    bool seen = false;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      const bool empty = engine.shared()->sfx_queue.lock()->empty();
      if (seen && empty) break;
      seen |= !empty;
      std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(seen);
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(threads.wait_all_ended());
  SF_INFO info{};
  SNDFILE* f = sf_open(out.c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(info.channels, 2);
  std::vector<float> got(size_t(info.frames) * 2);
  sf_readf_float(f, got.data(), info.frames);
  sf_close(f);
  EXPECT_LT(audio::testing::worst_sounding_difference(got, clip, 0.5f), 1e-6f);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zuna::sfx
