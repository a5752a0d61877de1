/*
 * Steps the output loop, the capture loop and the publishing of peer levels by hand on the test's
 * own thread. The tests play the sound device: through the shared state they open a stream, fill
 * or drain its queues and raise the stream epoch, then run a pass and read the counters, queues or
 * tap recordings it leaves. Time comes from a fake clock that the tests advance, so intervals are
 * exact.
 */
#include "audio_test_support.hpp"
#include "zuna-media/src/audio/engine_threads.hpp"
#include "zuna-media/src/dsp/wav.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace zuna::audio {
namespace {

using namespace std::chrono_literals;
using testing::receive_buffer;

TEST(OutputFill, TargetIsTwoCallbacksOrTwentyMilliseconds) {
  struct Row {
    uint32_t rate;
    uint64_t callback;
    uint64_t want;
  };
  // The larger of the two wins. At 44100 Hz, 20 ms is 882 frames, so a callback of 1024 gives
  // 2048; at 48000 Hz, 2 x 128 = 256 is below 960, so 960 stands, as it does for a callback of 0.
  for (Row r : {Row{44100, 441, 882}, Row{48000, 480, 960}, Row{48000, 128, 960},
                Row{44100, 1024, 2048}, Row{48000, 0, 960}}) {
    EXPECT_EQ(output_fill_target(r.rate, r.callback), r.want) << r.rate << "/" << r.callback;
  }
}

class OutputLoopTest : public ::testing::Test {
 protected:
  // Acts as the device opening: rate, callback size and the raised epoch change under one lock, so
  // they are seen together.
  void open_output(uint32_t rate, uint64_t callback) {
    auto io = shared->io.lock();
    io->output_open = true;
    io->output_rate = rate;
    io->callback_frames = callback;
    ++io->stream_epoch;
  }
  // A long interface sound: its read position counts the blocks mixed.
  void queue_sound() {
    // 96000 samples are 100 blocks of 960, far more than these tests mix, so the sound does not
    // run out and its position stays usable as a counter.
    auto samples = std::make_shared<std::vector<float>>(96000, 0.1f);
    shared->sfx_queue.lock()->push_back({samples, 0});
  }
  size_t blocks_mixed() {
    auto q = shared->sfx_queue.lock();
    return q->empty() ? 0 : q->front().pos / 960;
  }
  // Counts samples, two per frame: one mixed block of 960 is 480 frames at 48 kHz.
  size_t queued() { return shared->io.lock()->playback_queue.size(); }

  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<EngineShared> shared = std::make_shared<EngineShared>(clock, nullptr);
  // Members are initialised in declaration order, so the loop has to stay below `shared`, and
  // `shared` below `clock`.
  OutputLoop loop{shared, nullptr};
};

// A block counts both as waiting in the converter and as produced, so a pass from empty mixes
// one block; the next pass tops the queue up to the target and a full queue gets none.
TEST_F(OutputLoopTest, At48kHzTheQueueIsToppedUpTo960Frames) {
  // The target here is 960 frames, which is 1920 queued samples: two blocks fill it and the third
  // pass adds none.
  open_output(48000, 480);
  queue_sound();
  EXPECT_TRUE(loop.pass());
  EXPECT_EQ(blocks_mixed(), 1u);
  EXPECT_EQ(queued(), 960u);
  EXPECT_EQ(shared->io.lock()->playback_queue[0], 0.1f * 0.7f);  // the sound at its volume
  loop.pass();
  EXPECT_EQ(blocks_mixed(), 2u);
  EXPECT_EQ(queued(), 1920u);
  loop.pass();
  EXPECT_EQ(blocks_mixed(), 2u);
  shared->io.lock()->playback_queue.drop_front(960);  // the device took one callback
  loop.pass();
  EXPECT_EQ(blocks_mixed(), 3u);
  EXPECT_EQ(queued(), 1920u);
}

TEST_F(OutputLoopTest, At44100HzTheQueueIsToppedUpTo882Frames) {
  open_output(44100, 441);
  queue_sound();
  for (int i = 0; i < 5; ++i) {
    loop.pass();
    // the device takes what it asks for between passes
    auto io = shared->io.lock();
    // Halving turns samples into frames. At least 441 frames, one whole callback, must be waiting,
    // so the drop below takes no more than is there. The lock ends with each iteration, before the
    // next pass.
    EXPECT_GE(io->playback_queue.size() / 2, 882u - 441u) << i;
    io->playback_queue.drop_front(882);
  }
  EXPECT_LE(blocks_mixed(), 12u);  // never mixed far ahead of the device
}

TEST_F(OutputLoopTest, WithoutOutputItDrainsBuffersOncePer10msAndOnlyWithSources) {
  // The output is never opened here; the sound only serves to count mixes.
  queue_sound();
  EXPECT_FALSE(loop.pass());
  EXPECT_EQ(blocks_mixed(), 0u);  // no remote source: nothing is mixed
  shared->peers.lock()->emplace("ana", receive_buffer());
  // Although 20 ms go by, only one block is mixed: missed intervals are not made up for.
  clock->advance(20ms);
  loop.pass();
  EXPECT_EQ(blocks_mixed(), 1u);
  // 9 ms after the last mix is too early; the 1 ms that follows completes the 10.
  clock->advance(9ms);
  loop.pass();
  EXPECT_EQ(blocks_mixed(), 1u);
  clock->advance(1ms);
  loop.pass();
  EXPECT_EQ(blocks_mixed(), 2u);
  EXPECT_EQ(queued(), 0u);  // idle mixes are discarded
}

TEST(PeerLevels, SpeakingFollowsTheDecodedLevelWhileAudioFlowsElseTheUnitsList) {
  struct Row {
    const char* name;
    std::optional<std::chrono::milliseconds> decoded_ago;  // none: no receive buffer
    float level;
    bool in_speakers;
    bool listed;
    bool want;
  };
  // While audio flows, the level alone decides and must exceed 0.22, so the second row is false
  // even though the peer is in the speakers list. At 600 ms the audio counts as stopped, and the
  // list then decides, but only for a peer without a track.
  const Row rows[] = {
      {"flowing and loud", 100ms, 0.3f, false, false, true},
      {"flowing at the threshold", 100ms, 0.22f, true, false, false},
      {"stopped 600 ms ago, in the list, no track", 600ms, 0.3f, true, false, true},
      {"stopped 600 ms ago, not listed by the unit", 600ms, 0.3f, false, false, false},
      {"stopped, has a track", 600ms, 0.3f, true, true, false},
      {"no buffer, in the list", std::nullopt, 0, true, false, true},
      {"no buffer, in the list, has a track", std::nullopt, 0, true, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto clock = std::make_shared<FakeClock>();
    EngineShared s(clock, nullptr);
    s.status.lock()->peers = {PeerLevel{.user = "ana", .listed = r.listed}};
    if (r.decoded_ago) {
      auto jb = receive_buffer();
      jb.level = r.level;
      // Stamped with the current time first; advancing the clock afterwards makes the decode
      // exactly `decoded_ago` old.
      jb.last_decode = clock->now();
      s.peers.lock()->emplace("ana", std::move(jb));
      clock->advance(*r.decoded_ago);
    }
    if (r.in_speakers) *s.speakers.lock() = {"ana"};
    publish_peer_levels(s);
    auto st = s.status.copy();
    EXPECT_EQ(st.peers.at(0).talking, r.want);
  }
}

TEST(PeerLevels, SmallMovesAreNotRepublished) {
  auto clock = std::make_shared<FakeClock>();
  EngineShared s(clock, nullptr);
  s.status.lock()->peers = {PeerLevel{.user = "ana"}};
  auto jb = receive_buffer();
  // Levels are compared after rounding to 0.01: 0.104 is published as 0.10. The later move to
  // 0.106 is only 0.002, but it rounds to 0.11 and so raises the version.
  jb.level = 0.104f;
  s.peers.lock()->emplace("ana", std::move(jb));
  publish_peer_levels(s);
  EXPECT_EQ(s.status.copy().version, 1u);
  EXPECT_FLOAT_EQ(s.status.copy().peers[0].level, 0.10f);
  s.peers.lock()->at("ana").level = 0.106f;  // 0.11: a step of 0.01 counts
  publish_peer_levels(s);
  EXPECT_EQ(s.status.copy().version, 2u);
  // A loss change of 0.005 is too small to publish, so the version stays at 2.
  s.peers.lock()->at("ana").loss_ratio = 0.005f;
  publish_peer_levels(s);
  EXPECT_EQ(s.status.copy().version, 2u);
}

class CaptureLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir);
    auto taps = dsp::TapSet::open(dir);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use `loop`
    // without checking it.
    ASSERT_TRUE(taps.has_value());
    auto l = CaptureLoop::start(shared, nullptr, std::move(taps));
    ASSERT_TRUE(l.has_value());
    loop.emplace(std::move(*l));
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // `rate` is used only with `new_stream`; otherwise the samples join the current stream and the
  // value is ignored.
  void feed(uint32_t rate, size_t n, float value, bool new_stream = false) {
    auto io = shared->io.lock();
    io->input_open = true;
    if (new_stream) {
      io->input_rate = rate;
      ++io->stream_epoch;
    }
    for (size_t i = 0; i < n; ++i) io->capture_queue.push_back(value);
  }
  // Finishes the loop so that the recordings are complete before they are read, so call it after
  // the last pass. An unreadable file gives an empty vector, which the callers' size checks catch.
  std::vector<float> tap(const char* name) {
    loop->finish();
    auto w = dsp::read_wav((dir / name).string());
    EXPECT_TRUE(w.has_value());
    return w ? w->samples : std::vector<float>{};
  }

  // The process id keeps test processes running side by side out of each other's folder.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("zuna-capture-" + std::to_string(::getpid()));
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<EngineShared> shared = std::make_shared<EngineShared>(clock, nullptr);
  std::optional<CaptureLoop> loop;
};

TEST_F(CaptureLoopTest, WholeBlocksAreProcessedAndTheRestWaits) {
  auto [tx, rx] = channel<VoicePacket>();
  *shared->audio_tx.lock() = tx;
  // One sample short of a 480-sample block: the pass still reports true, but nothing is processed.
  feed(48000, 479, 0.25f, true);
  EXPECT_TRUE(loop->pass());
  EXPECT_EQ(shared->frames_sent.load(), 0u);
  // With the 479 waiting, this makes 1440 samples, exactly three blocks. Two blocks go into one
  // packet, so one packet is sent and one block is left over.
  feed(48000, 481 + 480, 0.25f);
  loop->pass();
  EXPECT_EQ(shared->frames_sent.load(), 3u);
  EXPECT_EQ(loop->resampler().output.size(), 0u);
  EXPECT_EQ(rx.drain().size(), 1u);  // the third block waits for its pair
  auto raw = tap("raw.wav");
  ASSERT_EQ(raw.size(), 1440u);
  EXPECT_NEAR(raw[0], 0.25f, 1e-4);  // the converted signal before any processing
}

TEST_F(CaptureLoopTest, ANewStreamDropsWhatWaitedAndAClosedInputDiscards) {
  feed(44100, 300, 0.5f, true);  // short of one 441-frame chunk
  loop->pass();
  EXPECT_EQ(loop->resampler().chunk_frames(), 441u);
  // The raised epoch discards the 300 samples of the old stream, and the 480 new ones make exactly
  // one block.
  feed(48000, 480, 0.1f, true);
  loop->pass();
  EXPECT_EQ(shared->frames_sent.load(), 1u);  // only the new device's samples
  shared->io.lock()->input_open = false;
  // Two blocks' worth, which a closed input must throw away uncounted, so that they cannot turn up
  // later in another stream.
  shared->io.lock()->capture_queue.push_back(std::vector<float>(960, 0.1f));
  EXPECT_FALSE(loop->pass());
  EXPECT_EQ(shared->frames_sent.load(), 1u);
  EXPECT_TRUE(shared->io.lock()->capture_queue.empty());
  auto raw = tap("raw.wav");
  // Only the block at 0.1 was recorded; neither the 0.5 samples nor those pushed after closing
  // reached the tap.
  ASSERT_EQ(raw.size(), 480u);
  EXPECT_NEAR(raw[0], 0.1f, 1e-4);
}

TEST(CaptureThread, ShutdownBeforeTheFirstPassProcessesNothing) {
  auto shared = std::make_shared<EngineShared>(std::make_shared<FakeClock>(), nullptr);
  // Has to be set before the call below, which runs the thread's body right here and returns only
  // because of this flag.
  shared->shutdown = true;
  shared->io.lock()->input_open = true;
  shared->io.lock()->capture_queue.push_back(std::vector<float>(960, 0.1f));
  run_capture_thread(shared, nullptr);
  EXPECT_EQ(shared->frames_sent.load(), 0u);
  // The samples stay in the queue, unlike with a closed input, where a pass discards them.
  EXPECT_EQ(shared->io.lock()->capture_queue.size(), 960u);
}

}  // namespace
}  // namespace zuna::audio
