/*
 * Drives Music and mix_block one block at a time and compares gains, samples and track state with
 * values worked out by hand. A block is 480 frames at 48 kHz, or 10 ms, so block counts stand for
 * time: 100 blocks are one second. FakePlayers hands Music tracks whose rings are already filled
 * and keeps their shared state, which lets a test see a stop or pretend that decoding ended. One
 * test uses real decoder threads on a file it writes first. The MixBlock tests put the same Music
 * beside jitter buffers and interface sounds in a MixFixture.
 */
#include "zuna-media/src/music/mixer.hpp"
#include "zuna-media/src/music/music.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

using namespace std::chrono_literals;
using namespace zuna::music;

namespace {

struct Spawned {
  std::string path;
  bool looping;
  double start;
  // The same object the player holds: tests read stop from it and set length or finished as a
  // decoder thread would.
  std::shared_ptr<TrackShared> shared;
};

// Players whose rings hold `frames` frames of (1.0, 0.5) and never end on their own.
struct FakePlayers {
  std::vector<Spawned> spawned;
  size_t frames = 48000 * 5;
  // The lambda keeps a pointer to this object, so FakePlayers must outlive the Music built from it
  // and must not move. It reads frames at each spawn, so a test has to change frames before it
  // starts a track.
  Spawner spawner() {
    return [this](const std::string& path, bool looping, double start) {
      auto sh = std::make_shared<TrackShared>();
      for (size_t i = 0; i < frames; ++i) {
        // The ring is interleaved, left then right, and counts samples: two pushes for each frame.
        sh->queue.push_back(1.0f);
        sh->queue.push_back(0.5f);
      }
      spawned.push_back({path, looping, start, sh});
      return TrackPlayer(sh, start);
    };
  }
};

struct Block {
  std::array<float, kBlock> l{}, r{};
};

// Returns only the last block. The buffers are cleared before each call, so nothing from earlier
// blocks shows in it.
Block mix(Music& m, int blocks = 1, bool speaking = false, bool suppress = false, bool deafened = false) {
  Block b;
  for (int i = 0; i < blocks; ++i) {
    b.l.fill(0.0f);
    b.r.fill(0.0f);
    m.mix(b.l, b.r, speaking, suppress, deafened);
  }
  return b;
}

}  // namespace

TEST(Music, NewLobbyTrackCrossFadesWithTheOldOne) {
  FakePlayers fp;
  Music m(fp.spawner());
  m.play_lobby("a.ogg", true, 0.5f, 0.25f);
  mix(m, 50);
  ASSERT_NEAR(m.lobby->second.gain, 1.0f, 1e-3f);  // f32 steps land a hair short of the end
  // The new track rises over 1.0 s while the one it replaces falls over 0.2 s. After 10 blocks the
  // old one is therefore at 0.5 and the new one at 0.1.
  m.play_lobby("b.ogg", false, 1.0f, 0.2f);
  ASSERT_EQ(m.lobby_fading.size(), 1u);
  EXPECT_EQ(m.lobby->first, "b.ogg");
  EXPECT_FALSE(fp.spawned[1].looping);
  mix(m, 10);  // 0.1 s: both are sounding
  EXPECT_NEAR(m.lobby_fading[0].gain, 0.5f, 1e-3f);
  EXPECT_NEAR(m.lobby->second.gain, 0.1f, 1e-3f);
  // 21 blocks in all, one more than the 0.2 s fade needs, because rounded steps may leave a trace
  // of gain after the 20th. Removal from the fading list also stops the player.
  mix(m, 11);
  EXPECT_TRUE(m.lobby_fading.empty());
  EXPECT_TRUE(fp.spawned[0].shared->stop);
  mix(m, 80);
  EXPECT_NEAR(m.lobby->second.gain, 1.0f, 1e-3f);
}

TEST(Music, ZeroFadeInReachesFullVolumeWithinOneBlock) {
  FakePlayers fp;
  Music m(fp.spawner());
  m.play_lobby("a.ogg", true, 0.0f, 0.0f);
  // A fade of zero is stretched over one block of 480 frames, which avoids a division by zero and
  // a jump in level.
  EXPECT_FLOAT_EQ(m.lobby->second.step, 1.0f / 480.0f);
  mix(m, 1);
  EXPECT_NEAR(m.lobby->second.gain, 1.0f, 1e-5f);
  mix(m, 1);
  EXPECT_EQ(m.lobby->second.gain, 1.0f);
}

TEST(Music, RadioRestartsOnlyWhenItDriftsMoreThanTwoSeconds) {
  FakePlayers fp;
  Music m(fp.spawner());
  m.play_radio("r.ogg", 10.0);
  ASSERT_EQ(fp.spawned.size(), 1u);
  EXPECT_TRUE(fp.spawned[0].looping);
  mix(m, 100);  // one second: at 11 s, volume 0.5 after the 2 s fade-in
  // The track is at 11 s, so 12.5 is 1.5 s away and the player stays; 13.5 is 2.5 s away and a new
  // one starts there.
  m.play_radio("r.ogg", 12.5);
  EXPECT_EQ(fp.spawned.size(), 1u);
  m.play_radio("r.ogg", 13.5);
  ASSERT_EQ(fp.spawned.size(), 2u);
  EXPECT_DOUBLE_EQ(fp.spawned[1].start, 13.5);
  EXPECT_TRUE(fp.spawned[0].shared->stop);  // replaced without overlap
  EXPECT_TRUE(m.radio_fading.empty());
  EXPECT_NEAR(m.radio->second.gain, 0.5f, 1e-3f);
  // The restarted player takes over the gain of 0.5 and covers the rest in 0.3 s, so 15 blocks
  // bring it to 0.75.
  mix(m, 15);
  EXPECT_NEAR(m.radio->second.gain, 0.75f, 1e-3f);
  mix(m, 15);
  EXPECT_NEAR(m.radio->second.gain, 1.0f, 3e-4f);
}

TEST(Music, RadioDriftIsMeasuredWithinTheLoopButNotAroundIt) {
  struct Case {
    double played_s, wanted_s;
    bool restarts;
  };
  // With a 60 s loop, 119 s played is position 59, half a second from 59.5. A wanted 60.6 likewise
  // becomes 0.6, close to 0.5. But 59.9 and 0.1 count as 59.8 s apart, although only 0.2 s lie
  // between them across the seam, so that case restarts.
  for (Case c : {Case{119.0, 59.5, false}, Case{59.9, 0.1, true}, Case{0.5, 60.6, false}}) {
    FakePlayers fp;
    Music m(fp.spawner());
    m.play_radio("r.ogg", 0.0);
    fp.spawned[0].shared->length = 60 * 48000;
    m.radio->second.frames_played = uint64_t(c.played_s * 48000);
    m.play_radio("r.ogg", c.wanted_s);
    EXPECT_EQ(fp.spawned.size(), c.restarts ? 2u : 1u) << c.played_s << " " << c.wanted_s;
  }
}

TEST(Music, AnotherRadioTrackFadesTheOldOneOverOneAndAHalfSeconds) {
  FakePlayers fp;
  Music m(fp.spawner());
  m.play_radio("a.ogg", 0.0);
  mix(m, 200);
  m.play_radio("b.ogg", 3.0);
  ASSERT_EQ(m.radio_fading.size(), 1u);
  EXPECT_FLOAT_EQ(m.radio_fading[0].step, 1.0f / 72000.0f);
  mix(m, 151);
  EXPECT_TRUE(m.radio_fading.empty());
  // No track means fade out: the current player moves to the fading list and radio is empty at
  // once.
  m.play_radio(std::nullopt, 0.0);
  EXPECT_FALSE(m.radio);
  EXPECT_EQ(m.radio_fading.size(), 1u);
}

TEST(Music, AmbienceLayersStartLevelAndFadeOutToRemoval) {
  FakePlayers fp;
  Music m(fp.spawner());
  // Level 0 for a layer that isn't playing must not spawn a player.
  m.set_ambient("rain.ogg", 0.0f);
  EXPECT_TRUE(m.ambience.empty());
  EXPECT_TRUE(fp.spawned.empty());
  m.set_ambient("rain.ogg", 0.6f);
  mix(m, 100);
  EXPECT_NEAR(m.ambience.at("rain.ogg").gain, 0.6f, 1e-4f);
  m.set_ambient("rain.ogg", 0.0f);
  // The fade to 0 takes one second. At 99 blocks the layer must still exist, and two blocks later
  // it is erased and its player stopped.
  mix(m, 99);
  ASSERT_EQ(m.ambience.size(), 1u);
  mix(m, 2);
  EXPECT_TRUE(m.ambience.empty());
  EXPECT_TRUE(fp.spawned[0].shared->stop);
  m.set_ambient("sea.ogg", 3.0f);  // clamped to 1
  EXPECT_FLOAT_EQ(m.ambience.at("sea.ogg").target, 1.0f);
}

TEST(Music, DuckingDeafenAndLevelsShapeTheGains) {
  FakePlayers fp;
  Music m(fp.spawner());
  m.play_lobby("l.ogg", true, 0.0f, 0.0f);
  m.play_radio("r.ogg", 0.0);
  // Skips the radio's 2 s fade-in so the sum below can be checked at full gain.
  m.radio->second.gain = m.radio->second.target = 1.0f;
  auto b = mix(m, 2);
  // Lobby at 0.9 x 0.5 plus radio at 0.5, both reading 1.0 on the left.
  EXPECT_NEAR(b.l[479], 0.95f, 1e-4f);
  mix(m, 100, true);
  EXPECT_NEAR(m.gains[0], 0.35f, 0.01f);
  m.duck = false;
  mix(m, 300, true);
  EXPECT_NEAR(m.gains[0], 1.0f, 0.01f);
  // Deafened: 80 ms time constant towards 0; back with 0.3 s.
  mix(m, 8, false, false, true);
  // 8 blocks are 80 ms, exactly one time constant, which leaves e^-1, about 0.37. The way back is
  // checked the same way: 30 blocks are 0.3 s and reach about 0.63.
  EXPECT_NEAR(m.gains[3], std::exp(-1.0f), 0.01f);
  mix(m, 100, false, false, true);
  EXPECT_LT(m.gains[3], 1e-4f);
  mix(m, 30);
  EXPECT_NEAR(m.gains[3], 1.0f - std::exp(-1.0f), 0.01f);
}

TEST(Music, SuppressionFadesTheLobbyOutAndTheNonLoopingTrackReportsFinished) {
  FakePlayers fp;
  fp.frames = 4800;
  Music m(fp.spawner());
  m.play_lobby("l.ogg", false, 0.0f, 0.0f);
  EXPECT_EQ(m.position()->path, "l.ogg");
  mix(m, 5);
  // Decoding has ended but 5 of the 10 blocks are still in the ring, so position() must not report
  // the end yet.
  fp.spawned[0].shared->finished = true;
  EXPECT_FALSE(m.position()->finished);
  mix(m, 6);
  auto st = m.position();
  ASSERT_TRUE(st);
  EXPECT_TRUE(st->finished);
  // 11 blocks were mixed, yet the position stops at 4800 frames, 0.1 s: only frames taken from the
  // ring count.
  EXPECT_DOUBLE_EQ(st->position, 0.1);
  EXPECT_FALSE(st->duration);
  ASSERT_TRUE(m.lobby);  // stays in place, silent

  FakePlayers fp2;
  Music m2(fp2.spawner());
  m2.play_lobby("l.ogg", true, 0.0f, 0.0f);
  mix(m2, 2);
  mix(m2, 1, false, true);
  // Suppression moves the track to the fading list in the very block that sees it, so position()
  // is already empty while the sound still fades.
  EXPECT_FALSE(m2.lobby);
  EXPECT_FALSE(m2.position());
  mix(m2, 25);
  EXPECT_TRUE(m2.lobby_fading.empty());
}

TEST(Music, RadioThreadStreamsARealFileAsStereoAt48k) {
  char tmpl[] = "/tmp/zuna-music-XXXXXX";
  std::filesystem::path dir = ::mkdtemp(tmpl);
  auto path = (dir / "tone.ogg").string();
  SF_INFO info{};
  info.channels = 1;
  info.samplerate = 44100;
  info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  std::vector<float> tone(22050);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(float(i) * 0.0626f);
  sf_write_float(f, tone.data(), sf_count_t(tone.size()));
  sf_close(f);

  TrackPlayer p = spawn_radio_thread(path, false, nullptr, 0.0);
  // Polls for up to 10 s. Nothing drains the ring, so the thread can finish only because the whole
  // file fits below the high mark.
  for (int i = 0; i < 1000 && !p.shared->finished; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(p.shared->finished);
  // 22050 frames at 44.1 kHz are 0.5 s, or 24000 frames at 48 kHz. The queue holds two samples per
  // frame, and the check below lets resampling lose up to 1000 frames.
  EXPECT_EQ(p.shared->length, 24000u);
  size_t n;
  {
    std::lock_guard l(p.shared->queue_mu);
    n = p.shared->queue.size();
    EXPECT_NEAR(double(p.shared->queue[20000]), double(p.shared->queue[20001]), 1e-6);  // mono on both sides
  }
  EXPECT_GT(n, 2u * 23000u);
  EXPECT_LE(n, 2u * 24000u);

  // Looping from 0.4 s into the 0.5 s file: it wraps and fills the ring to its high mark.
  TrackPlayer loop = spawn_radio_thread(path, true, nullptr, 0.4);
  for (int i = 0; i < 1000; ++i) {
    {
      std::lock_guard l(loop.shared->queue_mu);
      if (loop.shared->queue.size() >= kRingHigh) break;
    }
    std::this_thread::sleep_for(10ms);
  }
  {
    std::lock_guard l(loop.shared->queue_mu);
    EXPECT_GE(loop.shared->queue.size(), kRingHigh);
  }
  EXPECT_FALSE(loop.shared->finished);
  EXPECT_DOUBLE_EQ(loop.start_offset, 0.4);

  TrackPlayer bad = spawn_radio_thread((dir / "missing.ogg").string(), true, nullptr, 0.0);
  for (int i = 0; i < 1000 && !bad.shared->finished; ++i) std::this_thread::sleep_for(10ms);
  // A file that can't be opened shows up as a finished player with nothing to play, even when
  // looping was asked for.
  EXPECT_TRUE(bad.shared->finished);
  EXPECT_TRUE(bad.ran_out());
  std::filesystem::remove_all(dir);
}

// --- mix_block ---

namespace {

// One complete input for mix_block. fp comes before music because music is built from its spawner,
// and shared refers to the members above it, so what mix_block changes can be read back from
// duck_gain, sfx and the buffers. now stays fixed: successive runs advance by blocks, not by the
// clock.
struct MixFixture {
  std::mutex peers_mu, streams_mu, duck_mu, music_mu, sfx_mu;
  zuna::jitter::BufferMap peers, streams;
  float duck_gain = 1.0f;
  FakePlayers fp;
  Music music{fp.spawner()};
  std::vector<SfxEntry> sfx;
  MixShared shared{{peers_mu, peers}, {streams_mu, streams}, {duck_mu, duck_gain}, {music_mu, music}, {sfx_mu, sfx}};
  zuna::Instant now = zuna::Instant{} + 1h;
  zuna::jitter::RecvStats stats;

  zuna::jitter::JitterBuffer& add(zuna::jitter::BufferMap& map, const std::string& user) {
    auto jb = zuna::jitter::JitterBuffer::create(now);
    // emplace keeps an existing entry, so adding the same user twice returns the first buffer.
    return map.emplace(user, std::move(*jb)).first->second;
  }
  // Queues one block of value v in a buffer.
  static void feed(zuna::jitter::JitterBuffer& jb, float v) {
    // Goes straight into the decoder's output, so no packets or codec are involved and the samples
    // reach the mix exactly as given.
    for (size_t i = 0; i < kBlock; ++i) jb.decoder.decoded.push_back(v);
  }
  Block run(MixFlags flags = {}) {
    Block b;
    mix_block(shared, flags, b.l, b.r, now, stats);
    return b;
  }
};

}  // namespace

TEST(MixBlock, SoftClipKeepsMagnitudesBelowOne) {
  struct Case {
    float in, out;
  };
  // Up to a magnitude of 0.8 the sample passes unchanged; beyond that the expected values fit 0.8
  // + 0.2 * tanh((|x| - 0.8) / 0.2). For 1.0 that is 0.8 + 0.2 * 0.7616 = 0.95232. At 100 the
  // float result may round to 1.0 itself, hence the <= below.
  for (Case c : {Case{1.5f, 0.99963f}, Case{-0.8f, -0.8f}, Case{-1.0f, -0.95232f}, Case{0.5f, 0.5f},
                 Case{100.0f, 1.0f}}) {
    EXPECT_NEAR(soft_clip(c.in), c.out, 1e-5f) << c.in;
    EXPECT_LE(std::fabs(soft_clip(c.in)), 1.0f);
  }
  EXPECT_EQ(soft_clip(-0.8f), -0.8f);
}

TEST(MixBlock, VoiceGainsMuteAndDeafen) {
  struct Case {
    float gain;
    bool muted, deafened;
    float out;
  };
  for (Case c : {Case{1.0f, false, false, 0.3f}, Case{2.0f, false, false, 0.6f}, Case{0.0f, false, false, 0.0f},
                 Case{1.0f, true, false, 0.0f}, Case{1.0f, false, true, 0.0f}, Case{2.0f, false, false, 0.6f}}) {
    MixFixture fx;
    auto& jb = fx.add(fx.peers, "ana");
    jb.gain = c.gain;
    jb.muted = c.muted;
    MixFixture::feed(jb, 0.3f);
    MixFlags flags;
    flags.deafened = c.deafened;
    auto b = fx.run(flags);
    EXPECT_FLOAT_EQ(b.l[100], c.out) << c.gain << c.muted << c.deafened;
    EXPECT_FLOAT_EQ(b.r[100], c.out);
    // A muted or deafened voice is still drained, so old speech doesn't pile up and play once it
    // is audible again.
    EXPECT_EQ(jb.decoder.decoded.size(), 0u);  // pulled either way
    EXPECT_EQ(jb.pulls, 1u);
  }
  MixFixture fx;
  MixFixture::feed(fx.add(fx.peers, "a"), 0.75f);
  MixFixture::feed(fx.add(fx.peers, "b"), 0.75f);
  EXPECT_NEAR(fx.run().l[0], 0.99964f, 1e-5f);  // 1.5 soft-clipped
}

TEST(MixBlock, DeafenSilencesVoicesButNotInterfaceSounds) {
  MixFixture fx;
  MixFixture::feed(fx.add(fx.peers, "ana"), 0.3f);
  auto& st = fx.add(fx.streams, "bia");
  MixFixture::feed(st, 0.3f);
  // Sounds are interleaved stereo: the first block uses 960 of the 1000 samples, and the 40 left
  // are 20 frames.
  fx.sfx.push_back({std::make_shared<const std::vector<float>>(1000, 0.25f), 0});
  MixFlags flags;
  flags.deafened = true;
  flags.sfx_volume = 0.5f;
  auto b = fx.run(flags);
  EXPECT_FLOAT_EQ(b.l[0], 0.125f);
  EXPECT_FLOAT_EQ(b.r[479], 0.125f);
  EXPECT_EQ(st.pulls, 1u);
  // The sound of 1000 samples gives 20 more frames and is then gone.
  b = fx.run(flags);
  EXPECT_FLOAT_EQ(b.l[19], 0.125f);
  EXPECT_EQ(b.l[20], 0.0f);
  EXPECT_TRUE(fx.sfx.empty());
}

TEST(MixBlock, StreamsFollowTheVoiceMuteAndDuckWhileSomeoneTalks) {
  struct Case {
    bool has_voice, voice_muted, stream_muted;
    bool audible;
  };
  // If the user also has a voice buffer, its mute flag decides and the stream's own is ignored, as
  // the second case shows. The stream's flag counts only without a voice.
  for (Case c : {Case{true, true, false, false}, Case{true, false, true, true}, Case{false, false, true, false},
                 Case{false, false, false, true}}) {
    MixFixture fx;
    if (c.has_voice) fx.add(fx.peers, "ana").muted = c.voice_muted;
    auto& st = fx.add(fx.streams, "ana");
    st.muted = c.stream_muted;
    MixFixture::feed(st, 0.5f);
    auto b = fx.run();
    EXPECT_EQ(b.l[10] != 0.0f, c.audible) << c.has_voice << c.voice_muted << c.stream_muted;
  }
  // A muted peer who talks (level above 0.22) still ducks the stream towards 0.4.
  MixFixture fx;
  auto& talker = fx.add(fx.peers, "ana");
  talker.muted = true;
  talker.level = 0.3f;
  fx.add(fx.streams, "bia");
  fx.run();
  // One block of 480 frames against a time constant of 3840 frames (80 ms): 0.4 + 0.6 * 0.882,
  // about 0.93.
  EXPECT_NEAR(fx.duck_gain, 0.4f + 0.6f * std::exp(-480.0f / 3840.0f), 1e-4f);
  fx.music.duck = false;
  float before = fx.duck_gain;
  // The talker is still above the threshold, so the gain can rise only because ducking is off.
  fx.run();
  EXPECT_GT(fx.duck_gain, before);
}

TEST(MixBlock, LobbyHoldsOffDuringCallsAndWarmUp) {
  struct Case {
    bool in_call;
    uint64_t warmup_until, now;
    bool held;
  };
  // The warm-up's end is exclusive: at 99 of 100 the lobby is held, at 100 it plays. An end of 0
  // means no warm-up, and a call holds the lobby without one.
  for (Case c : {Case{true, 0, 5, true}, Case{false, 100, 99, true}, Case{false, 100, 100, false},
                 Case{false, 0, 5, false}}) {
    MixFixture fx;
    fx.music.play_lobby("l.ogg", true, 0.0f, 0.0f);
    MixFlags flags;
    flags.in_call = c.in_call;
    flags.warmup_until_ms = c.warmup_until;
    flags.engine_now_ms = c.now;
    fx.run(flags);
    EXPECT_EQ(!fx.music.lobby.has_value(), c.held);
  }
}
