/*
 * Checks MediaEngine from the outside: each setter is called, then its traces are read back from
 * the snapshot, the shared state, the event log and the session channel. The fixture tests run on
 * one thread with a fake clock, so a wake or a command is already there when the call returns. The
 * later tests build their own engine to cover the video callbacks, Opus screen audio, and the
 * audio threads with their start and end. Wakes and session commands are used up by reading them,
 * so the order of the checks within a test matters.
 */
#include "audio_fake_host.hpp"
#include "audio_test_support.hpp"

#include <gtest/gtest.h>
#include <opus/opus.h>
#include <sndfile.h>
#include <pthread.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include <cmath>
#include <limits>

namespace zuna::audio {
namespace {

using namespace std::chrono_literals;
using testing::EventLog;
using testing::FakeHost;
using testing::RecordingSpawner;
using testing::receive_buffer;
using testing::ThreadTracker;

// An engine without threads (the starter refuses), on a fake clock, with recording stand-ins;
// the device thread's parker is installed by hand so wakes can be observed.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { build(true); }

  // Can be called again in a test to replace the engine that SetUp made. Calls, the parker slot
  // and the session channel are then tied to the new engine, so checks after a second build see
  // nothing of the first one.
  void build(bool with_runtime) {
    RecordingSpawner music;
    // The list of calls is shared, so it can still be read through the fixture after the local
    // spawner has gone out of scope.
    calls = music.calls;
    EngineOptions o;
    o.clock = clock;
    o.host = std::make_shared<FakeHost>();
    o.start_thread = [](const std::string&, std::function<void()>) { return std::nullopt; };
    o.spawn_music = music.spawner();
    // With the flag off the engine gets a null runtime, which is how the tests reach the paths
    // that must do without one.
    o.make_runtime = [this, with_runtime] { return with_runtime ? runtime : nullptr; };
    engine.emplace(MediaEngine::create(events.callback(), std::nullopt, std::move(o)));
    *engine->shared()->device_thread.lock() = parker;
    // The sending half goes into the slot the engine posts to and the receiving half stays in the
    // fixture, so the test plays the part of a running session.
    auto [tx, rx] = channel<SessionCmd>();
    *engine->shared()->session_cmds.lock() = tx;
    session = std::move(rx);
  }

  // A zero timeout asks for a pending wake without waiting, and taking it clears it. A test that
  // wants to tie a wake to one call must first use up those left by earlier calls.
  bool woken() { return parker->park_timeout(0ms); }
  // Draining empties the channel, so the result counts the Sync commands since the last call.
  // Commands of other kinds are thrown away with them.
  size_t syncs() {
    size_t n = 0;
    for (auto& c : session.drain()) n += std::holds_alternative<SessionCmd::Sync>(c.value);
    return n;
  }
  EngineShared& shared() { return *engine->shared(); }

  // The clock, runtime, parker and event log are declared ahead of the engine, so they are
  // destroyed after it and still exist while it shuts down.
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<Runtime> runtime = Runtime::create({.workers = 1, .blocking_threads = 1}).value();
  std::shared_ptr<Parker> parker = std::make_shared<Parker>();
  std::shared_ptr<std::vector<RecordingSpawner::Call>> calls;
  EventLog events;
  std::optional<MediaEngine> engine;
  Receiver<SessionCmd> session;
};

// A new engine has to equal a default snapshot with version 0, and building it must not announce a
// status change. Later tests count versions and events from this zero.
TEST_F(EngineTest, StartsAtRest) {
  EXPECT_EQ(engine->snapshot(), MediaSnapshot{});
  EXPECT_FALSE(engine->fake_audio());
  EXPECT_EQ(engine->session_seq()->load(), 0u);
  EXPECT_EQ(shared().sfx_volume.load(), 0.7f);
  EXPECT_TRUE(shared().echo_cancel.load());
  EXPECT_EQ(shared().duck_gain.copy(), 1.0f);
  EXPECT_EQ(events.status_changes(), 0u);
}

// Engine time is the number of whole milliseconds since the start plus one: 0 us gives 1, 999 us
// still gives 1, and 1000 us gives 2.
TEST_F(EngineTest, EngineTimeIsNeverZero) {
  EXPECT_EQ(shared().now_ms(), 1u);
  clock->advance(999us);
  EXPECT_EQ(shared().now_ms(), 1u);
  clock->advance(1us);
  EXPECT_EQ(shared().now_ms(), 2u);
  // A moment 5 s before the start also gives 1, so a negative difference neither wraps round nor
  // reaches zero.
  EXPECT_EQ(engine_time_ms(shared().started, shared().started - 5s), 1u);
}

// The version and the event count move together, and just on a real change: the six steps leave
// the version at 1, 1, 2, 2, 3 and 4. Each step still sends one Sync, even the two that repeat a
// value.
TEST_F(EngineTest, MuteAndDeafenAnnounceOnlyChangesButAlwaysTellTheSession) {
  struct Step {
    bool deafen;
    bool value;
    bool bumps;
  };
  // Muted and deafened are separate flags. Step five unmutes while deafened and counts as a
  // change, and step six then undoes the deafening by itself.
  const Step steps[] = {{false, true, true}, {false, true, false}, {true, true, true},
                        {true, true, false}, {false, false, true}, {true, false, true}};
  uint64_t version = 0;
  for (const auto& s : steps) {
    s.deafen ? engine->set_deafened(s.value) : engine->set_muted(s.value);
    version += s.bumps;
    auto snap = engine->snapshot();
    EXPECT_EQ(snap.version, version);
    EXPECT_EQ(events.status_changes(), version);
    EXPECT_EQ(syncs(), 1u);
    // The value is checked twice, in the snapshot that callers see and in the atomic flag of the
    // shared state, since a setter has to keep both in step.
    EXPECT_EQ(s.deafen ? snap.deafened : snap.muted, s.value);
    EXPECT_EQ(s.deafen ? shared().deafened.load() : shared().muted.load(), s.value);
  }
}

// Switching the test on wakes the device thread without a new version, while each switch off
// raises the version by one. The level and the speaking flag are cleared by a switch off outside a
// call, and left alone during one because the call is still using the microphone.
TEST_F(EngineTest, MicTestOffResetsLevelsOutsideACallOnly) {
  engine->set_mic_test(true);
  EXPECT_TRUE(shared().mic_test.load());
  EXPECT_TRUE(woken());
  EXPECT_EQ(engine->snapshot().version, 0u);

  engine->set_mic_test(false);  // already at rest: still announced
  EXPECT_TRUE(woken());
  EXPECT_EQ(engine->snapshot().version, 1u);
  EXPECT_EQ(events.status_changes(), 1u);

  // Publishing rounds the level to hundredths, 0.456 to 0.46, and leaves the version alone: it
  // goes from 1 to 2 through the switch off that follows.
  publish_mic_level(shared(), true, 0.456f);
  EXPECT_EQ(engine->snapshot().mic_level, 0.46f);
  shared().in_call = true;
  engine->set_mic_test(false);
  auto in_call = engine->snapshot();
  EXPECT_EQ(in_call.version, 2u);
  EXPECT_TRUE(in_call.speaking);

  shared().in_call = false;
  engine->set_mic_test(false);
  auto after = engine->snapshot();
  EXPECT_EQ(after.version, 3u);
  EXPECT_EQ(after.mic_level, 0.0f);
  EXPECT_FALSE(after.speaking);
}

// The generation tells a changed choice from a repeated one: default, "USB Mic", "USB Mic",
// default gives 0, 1, 1, 2. Input and output count separately, so the second pass starts at 0
// again although the first ended at 2.
TEST_F(EngineTest, DeviceChoiceBumpsGenerationOnlyOnChangeAndAlwaysWakes) {
  for (bool input : {true, false}) {
    SCOPED_TRACE(input);
    auto set = [&](std::optional<std::string> n) {
      input ? engine->set_input_device(std::move(n)) : engine->set_output_device(std::move(n));
    };
    // Copies the settings under the lock and lets it go when the inner lambda returns. The
    // comparison then works on the copy, and the next setter finds the lock free.
    auto state = [&] {
      EngineSettings s = [&] {
        auto l = shared().settings.lock();
        // The fields are filled by position, and the three empty braces stand for settings this
        // test does not look at. A field added or moved in EngineSettings has to be followed here.
        return EngineSettings{l->input_device, l->output_device, {}, {}, {},
                              l->input_generation, l->output_generation};
      }();
      return input ? std::pair(s.input_device, s.input_generation)
                   : std::pair(s.output_device, s.output_generation);
    };
    set(std::nullopt);
    EXPECT_EQ(state(), std::pair(std::optional<std::string>(), uint64_t{0}));
    EXPECT_TRUE(woken());
    set("USB Mic");
    EXPECT_EQ(state(), std::pair(std::optional<std::string>("USB Mic"), uint64_t{1}));
    EXPECT_TRUE(woken());
    set("USB Mic");
    EXPECT_EQ(state().second, 1u);
    EXPECT_TRUE(woken());
    set(std::nullopt);
    EXPECT_EQ(state(), std::pair(std::optional<std::string>(), uint64_t{2}));
  }
  // Choosing a device is not a status change, so after eight calls the version is still 0.
  EXPECT_EQ(engine->snapshot().version, 0u);
}

// Volumes are held to the range 0 to 2. NaN becomes 0 and infinity becomes 2, so neither reaches
// the gain of a buffer or the stored settings.
TEST_F(EngineTest, VolumesAreLimitedAndReachLiveBuffers) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::pair<float, float> rows[] = {{3.5f, 2.0f}, {-1.0f, 0.0f}, {nan, 0.0f},
                                          {0.5f, 0.5f}, {inf, 2.0f},   {2.0f, 2.0f}};
  shared().peers.lock()->emplace("ana", receive_buffer());
  shared().streams.lock()->emplace("ana", receive_buffer());
  for (auto [in, out] : rows) {
    SCOPED_TRACE(in);
    engine->set_user_volume("ana", in);
    // The stream gets half of the row's value, so a mix-up of the two maps would show: in the
    // first row the user volume is cut from 3.5 to 2.0, while the stream stays within the limit at
    // 1.75.
    engine->set_stream_volume("ana", in * 0.5f);
    EXPECT_EQ(shared().peers.lock()->at("ana").gain, out);
    EXPECT_EQ(shared().streams.lock()->at("ana").gain, clamp_volume(in * 0.5f));
    // This guard lives to the end of the loop body, so it is taken after the setters have run and
    // released before the next row calls them again.
    auto st = shared().settings.lock();
    EXPECT_EQ(st->user_volumes.at("ana"), out);
    EXPECT_EQ(st->stream_volumes.at("ana"), clamp_volume(in * 0.5f));
  }
  engine->set_user_volume("bia", 1.5f);  // no buffer yet: only the setting
  EXPECT_EQ(shared().settings.lock()->user_volumes.at("bia"), 1.5f);
  EXPECT_EQ(events.status_changes(), 0u);
  EXPECT_EQ(syncs(), 0u);
}

// The mute is stored by name, apart from the receive buffer. "caio" has no buffer and is still
// remembered, and unmuting "nobody", who was never muted, changes nothing and adds no entry.
TEST_F(EngineTest, PeerMuteUpdatesSettingAndBufferSilently) {
  shared().peers.lock()->emplace("ana", receive_buffer());
  auto muted = [&] { return shared().peers.lock()->at("ana").muted; };
  engine->set_peer_muted("ana", true);
  engine->set_peer_muted("caio", true);
  EXPECT_TRUE(muted());
  EXPECT_EQ(shared().settings.lock()->muted_peers, (std::set<std::string>{"ana", "caio"}));
  engine->set_peer_muted("ana", false);
  engine->set_peer_muted("nobody", false);
  EXPECT_FALSE(muted());
  EXPECT_EQ(shared().settings.lock()->muted_peers, (std::set<std::string>{"caio"}));
  EXPECT_EQ(events.status_changes(), 0u);
  EXPECT_EQ(syncs(), 0u);
}

// Wishes are kept per pair of user and source. For source 0, layer 1 is news once, its repeat is
// not, and dropping to no layer is news again. Source 1 then sends its own Sync for layer 2
// although source 0 already asks for the same.
TEST_F(EngineTest, VideoLayerTellsTheSessionOnlyWhenTheWishChanges) {
  struct Step {
    uint8_t source;
    std::optional<uint8_t> layer;
    size_t syncs;
  };
  const Step steps[] = {{0, 1, 1}, {0, 1, 0}, {0, std::nullopt, 1}, {0, std::nullopt, 0},
                        {0, 2, 1}, {1, 2, 1}, {1, std::nullopt, 1}};
  for (const auto& s : steps) {
    engine->set_video_layer("ana", s.source, s.layer);
    EXPECT_EQ(syncs(), s.syncs);
  }
  // a first request that wants nothing is still news to the session
  engine->set_video_layer("bia", 0, std::nullopt);
  EXPECT_EQ(syncs(), 1u);
  // Source 0 still wants layer 2 after source 1 gave up its layer, which shows that the two
  // entries do not overwrite each other.
  EXPECT_EQ(shared().video_layers.lock()->at({"ana", 0}), std::optional<uint8_t>(2));
}

// Joining sets a hold of 8000 ms from the current engine time and moves the lobby track from its
// slot to the fading list, where it can run out.
TEST_F(EngineTest, JoiningARoomHoldsTheMicAndFadesLobbyMusic) {
  engine->play_lobby_music("lobby.ogg", 3.0f, 0.5f, true);
  ASSERT_EQ(calls->size(), 1u);
  // Uses up the wake from starting the music, so the one checked below can come from the join
  // alone.
  woken();
  clock->advance(100ms);
  engine->on_join_room();
  // Engine time starts at 1, so 100 ms after the start it reads 101 and the hold ends at 8101.
  EXPECT_EQ(shared().warmup_until_ms.load(), 101u + 8000u);
  EXPECT_TRUE(woken());
  auto m = shared().music.lock();
  EXPECT_FALSE(m->lobby.has_value());
  EXPECT_EQ(m->lobby_fading.size(), 1u);
  EXPECT_EQ(calls->size(), 1u);  // fading starts nothing new
}

TEST_F(EngineTest, LobbyMusicIsRefusedDuringTheJoinHoldAndCallsButStopsAlways) {
  engine->on_join_room();
  engine->play_lobby_music("lobby.ogg", 3.0f, 0.5f, true);
  EXPECT_TRUE(calls->empty());

  // The join at time 1 set the hold to end at 8001, and this step brings the time to exactly 8001.
  // Music is accepted again at the limit itself, not one millisecond later.
  clock->advance(8000ms);
  engine->play_lobby_music("lobby.ogg", 3.0f, 0.5f, true);
  ASSERT_EQ(calls->size(), 1u);
  EXPECT_EQ((*calls)[0].path, "lobby.ogg");
  EXPECT_TRUE((*calls)[0].looping);
  EXPECT_TRUE(woken());

  shared().in_call = true;
  engine->play_lobby_music("other.ogg", 3.0f, 0.5f, true);
  EXPECT_EQ(calls->size(), 1u);
  engine->play_lobby_music(std::nullopt, 0.0f, 0.5f, false);  // stopping is never refused
  EXPECT_FALSE(shared().music.lock()->lobby.has_value());
}

// A start position that is negative or NaN becomes 0, so the spawner is given a usable offset.
// Each track makes one spawner call, while an empty path or a silent layer makes none.
TEST_F(EngineTest, RadioAndAmbience) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  engine->play_radio_track("a.ogg", -3.0);
  engine->play_radio_track("b.ogg", nan);
  engine->play_radio_track("c.ogg", 12.5);
  ASSERT_EQ(calls->size(), 3u);
  EXPECT_EQ((*calls)[0].start, 0.0);
  EXPECT_EQ((*calls)[1].start, 0.0);
  EXPECT_EQ((*calls)[2].start, 12.5);
  engine->play_radio_track("", 4.0);  // an empty path stops the radio
  EXPECT_FALSE(shared().music.lock()->radio.has_value());
  engine->set_ambient_layer("rain.ogg", 0.0f);  // silent: nothing to start
  EXPECT_EQ(calls->size(), 3u);
  engine->set_ambient_layer("rain.ogg", 0.5f);
  ASSERT_EQ(calls->size(), 4u);
  EXPECT_EQ((*calls)[3].path, "rain.ogg");
  EXPECT_TRUE(woken());
}

TEST_F(EngineTest, MusicCallsDoNothingWithoutARuntime) {
  // Replaces the engine from SetUp with one whose runtime is null. The calls below must return
  // quietly and leave the new call list empty.
  build(false);
  engine->on_join_room();
  engine->play_lobby_music(std::nullopt, 0, 0.5f, false);
  engine->play_radio_track("song.ogg", 0);
  engine->set_ambient_layer("rain.ogg", 1);
  EXPECT_TRUE(calls->empty());
  EXPECT_EQ(shared().warmup_until_ms.load(), 8001u);  // the hold itself does not need it
}

TEST_F(EngineTest, AudioStatsWithoutPeersIsAllZero) {
  AudioStats a = engine->audio_stats();
  EXPECT_EQ(a.voice_pushed + a.voice_late + a.stream_pushed + a.underruns + a.process_ms, 0u);
  EXPECT_EQ(a.max_jitter_ms + a.max_target_ms + a.max_buffered_ms + a.max_frame_ms, 0.0f);
  // The start time stays unset because this engine has no file input, which is how a reader can
  // tell "not started" from a time.
  EXPECT_FALSE(a.file_input_started.has_value());
}

// Counters are added up over the peers, while the millisecond figures take the largest peer. The
// two buffers are chosen so that neither supplies all the maxima: one wins on buffered audio and
// the other on target delay.
TEST_F(EngineTest, AudioStatsSumsAndMaxima) {
  // pushed, late, jitter, delay spread, late boost, samples per packet, packets, decoded samples
  auto meters = [](jitter::JitterBuffer& jb, uint64_t pushed, uint64_t late, float jitter_ms,
                   float spread_ms, float boost_ms, uint64_t frame_samples, uint64_t packets,
                   size_t decoded) {
    jb.pushed = pushed;
    jb.late = late;
    jb.jitter_ms = jitter_ms;
    jb.delay_spread_ms = spread_ms;
    jb.late_boost_ms = boost_ms;
    jb.decoder.frame_samples = frame_samples;
    // The packets carry no data, since their number times the frame length is enough to work out
    // the buffered time. The index serves as a distinct key for each.
    for (uint64_t i = 0; i < packets; ++i) jb.packets.emplace(i, jitter::AudioPacket{});
    jb.decoder.decoded.push_back(std::vector<float>(decoded, 0.0f));
  };
  auto a = receive_buffer();
  meters(a, 10, 2, 12.0f, 5.0f, 0.0f, 960, 3, 480);
  auto b = receive_buffer();
  // This buffer brings the awkward values: a NaN jitter that must lose against 12, and a spread of
  // 500 ms that must be cut to 400 before its boost of 20 is added.
  meters(b, 5, 1, std::numeric_limits<float>::quiet_NaN(), 500.0f, 20.0f, 480, 1, 0);
  auto st = receive_buffer();
  st.pushed = 7;
  shared().peers.lock()->emplace("a", std::move(a));
  shared().peers.lock()->emplace("b", std::move(b));
  shared().streams.lock()->emplace("a", std::move(st));
  *shared().playout_stats.lock() =
      RecvStats{.lost = 1, .concealed = 2, .fec_rebuilt = 3, .dred_rebuilt = 4, .dropped = 5};
  {
    // The guard ends with this block, so the lock is free again before audio_stats reads the same
    // counters.
    auto io = shared().io.lock();
    io->underruns = 6;
    io->frames_played = 7;
    io->frames_captured = 8;
  }
  // One nanosecond short of 3 ms, so the expected 2 shows that the time is cut down to whole
  // milliseconds and not rounded.
  shared().process_ns = 2'999'999;
  shared().audio_written = 11;
  shared().media_written = 12;
  shared().frames_sent = 13;

  AudioStats s = engine->audio_stats();
  EXPECT_EQ(s.voice_pushed, 15u);
  EXPECT_EQ(s.voice_late, 3u);
  // Packets of the stream buffer are counted apart, so its 7 does not appear in the voice total of
  // 15.
  EXPECT_EQ(s.stream_pushed, 7u);
  EXPECT_EQ(s.max_jitter_ms, 12.0f);        // the NaN never wins
  EXPECT_EQ(s.max_frame_ms, 20.0f);
  EXPECT_EQ(s.max_target_ms, 400.0f + 20.0f);  // capped spread plus the late boost
  // The first peer holds three packets of 960 samples, 60 ms at 48 kHz, plus 480 decoded samples,
  // 10 ms, so 70 ms in all. The second has a single packet of 10 ms.
  EXPECT_EQ(s.max_buffered_ms, 3 * 20.0f + 10.0f);
  EXPECT_EQ(std::tuple(s.lost, s.concealed, s.fec_rebuilt, s.dred_rebuilt, s.dropped),
            std::tuple(1u, 2u, 3u, 4u, 5u));
  EXPECT_EQ(std::tuple(s.underruns, s.frames_played, s.frames_captured), std::tuple(6u, 7u, 8u));
  EXPECT_EQ(std::tuple(s.process_ms, s.audio_written, s.media_written, s.frames_sent),
            std::tuple(2u, 11u, 12u, 13u));
}

// Clearing an error counts as a change just as setting one does: none, busy, busy, format, none,
// none gives the versions 0, 1, 1, 2, 3, 3.
TEST_F(EngineTest, AudioErrorAnnouncesOnlyChanges) {
  const std::optional<std::string> seq[] = {std::nullopt, "busy", "busy", "format", std::nullopt,
                                            std::nullopt};
  const uint64_t versions[] = {0, 1, 1, 2, 3, 3};
  for (size_t i = 0; i < std::size(seq); ++i) {
    set_audio_error(shared(), seq[i]);
    EXPECT_EQ(engine->snapshot().audio_error, seq[i]);
    EXPECT_EQ(engine->snapshot().version, versions[i]);
    EXPECT_EQ(events.status_changes(), versions[i]);
  }
}

TEST_F(EngineTest, TeardownStopsTheSessionRuntimeAndThreads) {
  // The runtime is made on its first use, not with the engine.
  EXPECT_FALSE(engine->runtime_started());
  // Has to be the very runtime of the fixture, because the check after the teardown looks at that
  // object to see whether it was stopped.
  ASSERT_EQ(engine->runtime(), runtime);
  EXPECT_TRUE(engine->runtime_started());
  bool stopped = false;
  *engine->session_stop().lock() = [&] { stopped = true; };
  // Keeps the shared state readable after the engine is gone. Holding it does not delay the
  // teardown, which depends on the copies of MediaEngine alone.
  auto keep = engine->shared();
  {
    // Copies share one engine. Resetting the fixture's handle leaves this one, and the teardown
    // runs when it goes out of scope at the closing brace.
    MediaEngine copy = *engine;
    engine.reset();
    EXPECT_FALSE(keep->shutdown.load());  // a copy still holds the engine
    EXPECT_FALSE(stopped);
  }
  EXPECT_TRUE(keep->shutdown.load());
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(runtime->io().stopped());
  EXPECT_TRUE(woken());
}

// The sinks are held past the engine's life, as a video thread might hold them. While the engine
// lives they pass frames to the session channel, and afterwards a call must return without sending
// or touching the engine.
TEST(AudioEngineVideoLink, CallbacksForwardWhileTheEngineLivesAndDoNothingAfter) {
  int made = 0;
  EngineOptions o;
  o.host = std::make_shared<FakeHost>();
  o.start_thread = [](const std::string&, std::function<void()>) { return std::nullopt; };
  o.make_video = [&made] {
    ++made;
    return video::VideoEngine::create();
  };
  auto [tx, rx] = channel<SessionCmd>();
  std::shared_ptr<const video::EncodedVideoSink> frame_sink;
  std::shared_ptr<const video::ScreenAudioSink> audio_sink;
  {
    auto engine = MediaEngine::create(nullptr, std::nullopt, o);
    // The video engine is made together with the media engine, unlike the runtime, which waits for
    // its first use.
    EXPECT_EQ(made, 1);
    *engine.shared()->session_cmds.lock() = tx;
    // The sinks as the video engine's own threads take them out of its slots.
    frame_sink = engine.shared()->video.encoded_video_sink();
    audio_sink = engine.shared()->video.screen_audio_sink();
    ASSERT_TRUE(frame_sink && audio_sink);
    EncodedVideoFrame frame;
    frame.payload = {0, 0, 1, 0x65};
    frame.layer = 1;
    (*frame_sink)(frame);
    // These 1920 floats are 960 samples for each of two channels, just enough for one screen audio
    // frame. Of the three calls below, the first yields that frame, while the rate of 44100 and
    // the channel count of 0 are ignored, so two commands arrive in all.
    std::vector<float> block(1920, 0.1f);  // 20 ms of stereo
    (*audio_sink)(block, 48000, 2);
    (*audio_sink)(block, 44100, 2);
    (*audio_sink)(block, 48000, 0);
    auto cmds = rx.drain();
    ASSERT_EQ(cmds.size(), 2u);
    const auto& sent = std::get<SessionCmd::Video>(cmds[0].value).frame;
    EXPECT_EQ(sent.payload, frame.payload);
    EXPECT_EQ(sent.layer, 1);
    EXPECT_EQ(std::get<SessionCmd::ScreenAudio>(cmds[1].value).rtp_ts, 0u);
  }
  tx.reset();
  (*frame_sink)(EncodedVideoFrame{});
  // Again a full frame's worth of samples, so an empty channel means the sink did nothing and not
  // that it was waiting for more.
  std::vector<float> block(1920);
  (*audio_sink)(block, 48000, 2);
  EXPECT_TRUE(rx.drain().empty());
}

// Screen audio with real libopus: a 1 kHz tone comes back as 1 kHz, frames are timed every
// 960 samples, mono is doubled, and nothing is cut or timed while no session runs.
TEST(ScreenAudioPath, ToneSurvivesAndFramesAreTimed) {
  // The encoder works on the shared state alone, so no engine, thread or runtime is needed here.
  EngineShared s(std::make_shared<FakeClock>(), nullptr);
  std::vector<float> tone(48000 / 2);  // 0.5 s mono
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 1000.0 * double(i) / 48000.0));
  encode_screen_audio(s, tone, 48000, 1);  // no session: dropped
  // The clock must not move for dropped audio, or the first frame of the later session would not
  // be stamped 0.
  EXPECT_EQ(s.screen_audio.lock()->clock, 0u);
  auto [tx, rx] = channel<SessionCmd>();
  *s.session_cmds.lock() = tx;
  // The cut at 1000 makes the encoder carry samples over: one frame uses 960 and 40 remain, which
  // with the next 23000 make 24 more frames. Without the carry the second call would give 23 and
  // the total would be 24.
  encode_screen_audio(s, std::span<const float>(tone).first(1000), 48000, 1);
  encode_screen_audio(s, std::span<const float>(tone).subspan(1000), 48000, 1);
  auto cmds = rx.drain();
  ASSERT_EQ(cmds.size(), 25u);  // 24000 samples = 25 frames of 960
  int err = 0;
  // The decoder is opened for two channels because the mono input is sent as stereo.
  OpusDecoder* dec = opus_decoder_create(48000, 2, &err);
  ASSERT_EQ(err, OPUS_OK);
  std::vector<float> left;
  for (size_t k = 0; k < cmds.size(); ++k) {
    const auto& f = std::get<SessionCmd::ScreenAudio>(cmds[k].value);
    EXPECT_EQ(f.rtp_ts, 960u * k);
    std::vector<float> pcm(960 * 2);
    int n = opus_decode_float(dec, f.data.data(), int(f.data.size()), pcm.data(), 960, 0);
    ASSERT_EQ(n, 960);
    // The decoded samples are interleaved, so the even positions are the left channel.
    for (int i = 0; i < n; ++i) left.push_back(pcm[2 * i]);
  }
  opus_decoder_destroy(dec);
  // Goertzel power at 1 kHz against 2 kHz and 500 Hz, over the settled second half.
  auto power = [&](double hz) {
    // The recurrence measures a single frequency. The second half of 24000 samples is 12000, a
    // quarter of a second, which holds 250 whole cycles of 1000 Hz, 500 of 2000 Hz and 125 of 500
    // Hz, so the tone hardly leaks into the other two readings.
    double w = 2 * M_PI * hz / 48000.0, c = 2 * std::cos(w), s1 = 0, s2 = 0;
    for (size_t i = left.size() / 2; i < left.size(); ++i) {
      double s0 = left[i] + c * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
  };
  // A factor of 100 in power is 20 dB, enough to tell a clean tone from a distorted one while
  // leaving room for the losses of the codec.
  EXPECT_GT(power(1000), 100 * power(2000));
  EXPECT_GT(power(1000), 100 * power(500));
}

// Both rows must start three threads in the same order. Just the first one differs, since file
// input takes the place of the device thread.
TEST(AudioEngineThreads, StartsTheDeviceThreadOrTheFileInputThreadInItsPlace) {
  struct Row {
    bool fake;
    const char* name;
  };
  for (Row r : {Row{false, "zuna-aparelhos"}, Row{true, "zuna-arquivos"}}) {
    SCOPED_TRACE(r.name);
    ThreadTracker threads;
    EngineOptions o;
    o.host = std::make_shared<FakeHost>();
    o.start_thread = threads.starter();
    std::optional<FakeAudio> fake;
    // The input file need not exist for this test, which looks at the names and the end of the
    // threads and not at sound.
    if (r.fake) fake = FakeAudio{"/nonexistent/mic.wav", std::nullopt, true};
    {
      auto engine = MediaEngine::create(nullptr, fake, o);
      EXPECT_EQ(engine.fake_audio(), r.fake);
      // Nothing runs before the first sound or call asks for the audio threads.
      EXPECT_TRUE(threads.names.empty());
      EXPECT_EQ(*engine.shared()->device_thread.lock(), nullptr);
      engine.start_audio();
      engine.start_audio();  // once
      EXPECT_NE(*engine.shared()->device_thread.lock(), nullptr);
      // With fake audio the device list is empty. With the fake host it is not, although the host
      // lists no inputs or outputs of its own.
      EXPECT_EQ(engine.list_audio_devices() == AudioDeviceList{}, r.fake);
    }
    EXPECT_EQ(threads.names, (std::vector<std::string>{r.name, "zuna-saida", "zuna-microfone"}));
    // The engine went out of scope above, and that alone has to bring the started threads to an
    // end.
    EXPECT_TRUE(threads.wait_all_ended());
  }
}

// The whole fake-device path on real threads: the file feeds the capture chain while the call
// wants the microphone, voice frames reach the session's channel, and the recording is
// complete once the engine is gone.
TEST(AudioEngineThreads, FakeAudioFeedsTheMicAndRecordsTheSpeaker) {
  // The process id keeps test processes that run at the same time out of each other's files.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("zuna-engine-fake-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto in = dir / "in.wav", out = dir / "out.wav";
  {
    SF_INFO info{0, 48000, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0, 0};
    SNDFILE* f = sf_open(in.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    // This is only 0.1 s of sound, but the input loops, so it lasts for as long as the test waits.
    std::vector<float> tone(4800, 0.25f);
    sf_writef_float(f, tone.data(), static_cast<sf_count_t>(tone.size()));
    sf_close(f);
  }
  ThreadTracker threads;
  EngineOptions o;
  o.start_thread = threads.starter();
  std::vector<VoicePacket> got;
  uint64_t blocks = 0;
  {
    auto engine = MediaEngine::create(nullptr, FakeAudio{in.string(), out.string(), true}, o);
    auto [tx, rx] = channel<VoicePacket>();
    *engine.shared()->audio_tx.lock() = tx;
    // Marks the microphone as wanted before the threads start. Without it the file would play on,
    // but its blocks would not be queued for capture.
    engine.shared()->in_call = true;
    engine.start_audio();  // as a call's start does
    // Real threads run on real time here, so the test polls for three packets and gives up after
    // 10 s instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline && got.size() < 3) {
      for (auto& p : rx.drain()) got.push_back(std::move(p));
      std::this_thread::sleep_for(1ms);
    }
    blocks = engine.shared()->frames_sent.load();
    EXPECT_TRUE(engine.audio_stats().file_input_started.has_value());
  }
  // The recording may be opened only after the threads have ended, since until then it can still
  // be written to.
  ASSERT_TRUE(threads.wait_all_ended());
  ASSERT_GE(got.size(), 3u);
  // A 20 ms packet takes two 10 ms blocks, so three packets need a count of at least six. The
  // count is read after the packets were drained, so it can be ahead of them but not behind.
  EXPECT_GE(blocks, 2 * got.size());
  EXPECT_EQ(got[1].rtp_ts - got[0].rtp_ts, 960u);  // 20 ms frames at 48 kHz
  EXPECT_FALSE(got[0].data.empty());
  SF_INFO info{};
  SNDFILE* f = sf_open(out.c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(info.channels, 2);
  EXPECT_GT(info.frames, 0);
  EXPECT_EQ(info.frames % 480, 0);
  sf_close(f);
  std::filesystem::remove_all(dir);
}

// Linux allows 16 bytes for a thread name, including the closing zero, and refuses a longer one
// outright. The first name has 14 bytes and stays whole, while the second has 20 and is cut to
// "zuna-arquivos-e".
TEST(AudioEngineThreads, ThreadsCarryTheirNameCutTo15Bytes) {
  for (std::string name : {std::string("zuna-aparelhos"), std::string("zuna-arquivos-e-mais")}) {
    std::string seen;
    auto t = start_named_thread(name, [&] {
      char buf[32] = {};
      pthread_getname_np(pthread_self(), buf, sizeof buf);
      seen = buf;
    });
    ASSERT_TRUE(t.has_value());
    // Joining also makes the string written by the thread visible here, so it must come before the
    // comparison.
    t->join();
    EXPECT_EQ(seen, name.substr(0, 15));
  }
}

TEST(AudioEngineThreads, AThreadThatCannotStartIsSkipped) {
  ThreadTracker threads;
  // With a starter that refuses, the engine must still be created and its setters must still store
  // their values.
  threads.refuse = true;
  EngineOptions o;
  o.host = std::make_shared<FakeHost>();
  o.start_thread = threads.starter();
  auto engine = MediaEngine::create(nullptr, std::nullopt, o);
  EXPECT_EQ(*engine.shared()->device_thread.lock(), nullptr);
  engine.set_mic_test(true);  // waking nobody is fine
  EXPECT_TRUE(engine.shared()->mic_test.load());
}

}  // namespace
}  // namespace zuna::audio
