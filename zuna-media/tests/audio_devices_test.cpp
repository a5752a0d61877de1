/*
 * Steps the device thread's logic by hand: a test sets flags in the shared state, moves a fake
 * clock, calls pass() and looks at which streams the fake host has built and which are still live.
 * Each pass compares the demand with what is open, and opens, closes, reopens or retries
 * accordingly. Stream callbacks raised through the fake host feed failures back into the shared io
 * state, which the next pass acts on. Two tests go further, one running the real loop on its own
 * thread and one opening ALSA's null device, and both poll real time with a deadline.
 */
#include "audio_fake_host.hpp"
#include "audio_test_support.hpp"
#include "zuna-base/src/log.hpp"
#include "zuna-media/src/audio/devices.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace zuna::audio {
namespace {

using namespace std::chrono_literals;
using testing::FakeHost;
using testing::RecordingSpawner;

BackendError busy() { return {BackendErrorKind::device_busy, "Device or resource busy"}; }

// Passes run on the test's own thread, so nothing changes between two calls to pass() except what
// the test does itself.
class DeviceThreadTest : public ::testing::Test {
 protected:
  static std::shared_ptr<EngineShared> make(std::shared_ptr<FakeClock> clock,
                                            const RecordingSpawner& m) {
    return std::make_shared<EngineShared>(clock, nullptr, m.spawner());
  }
  uint64_t epoch() { return shared->io.lock()->stream_epoch; }
  std::optional<std::string> error() { return shared->status.lock()->audio_error; }

  // Members are initialised in the order they are declared, and that order matters: shared is
  // built from clock and music, and dt from shared and host.
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  RecordingSpawner music;
  std::shared_ptr<EngineShared> shared = make(clock, music);
  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
  DeviceThread dt{shared, host};
};

TEST_F(DeviceThreadTest, DemandTable) {
  struct Row {
    const char* name;
    std::function<void(EngineShared&)> setup;
    std::chrono::milliseconds later;
    DeviceDemand want;
  };
  // The wanted pair is microphone first, speaker second. Both holds exclude their end: 4999 ms
  // after a sound the speaker is still wanted and at 5000 ms it is not, just as the join hold
  // covers 7999 ms but not 8000. A stamp ahead of now counts as a recent sound, and a sound still
  // in the queue wants the speaker however long it has waited.
  const Row rows[] = {
      {"idle", [](EngineShared&) {}, 0ms, {false, false}},
      {"idle right after start", [](EngineShared&) {}, 10ms, {false, false}},
      {"sound just started", [](EngineShared& s) { s.last_sfx_ms = s.now_ms(); }, 0ms, {false, true}},
      {"sound 4999 ms ago", [](EngineShared& s) { s.last_sfx_ms = s.now_ms(); }, 4999ms, {false, true}},
      {"sound 5000 ms ago", [](EngineShared& s) { s.last_sfx_ms = s.now_ms(); }, 5000ms, {false, false}},
      {"sound stamped ahead of now", [](EngineShared& s) { s.last_sfx_ms = s.now_ms() + 50; }, 0ms, {false, true}},
      {"sound queued", [](EngineShared& s) { s.sfx_queue.lock()->push_back({}); }, 60s, {false, true}},
      {"join hold", [](EngineShared& s) { s.warmup_until_ms = s.now_ms() + 8000; }, 7999ms, {true, false}},
      {"join hold over", [](EngineShared& s) { s.warmup_until_ms = s.now_ms() + 8000; }, 8000ms, {false, false}},
      {"mic test", [](EngineShared& s) { s.mic_test = true; }, 0ms, {true, false}},
      {"in a call, muted and deafened",
       [](EngineShared& s) {
         // Muting and deafening do not release the devices: a call wants both for as long as it
         // lasts.
         s.in_call = true;
         s.muted = true;
         s.deafened = true;
       },
       0ms, {true, true}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    auto clk = std::make_shared<FakeClock>();
    EngineShared s(clk, nullptr);
    // The state is already 5 s old when the setup runs, so the times in the rows count from there.
    clk->advance(5s);
    r.setup(s);
    clk->advance(r.later);
    EXPECT_EQ(device_demand(s), r.want);
  }
  // Ambient sound alone wants the speaker, without a call or an interface sound.
  shared->music.lock()->set_ambient("rain.ogg", 0.5f);
  EXPECT_EQ(device_demand(*shared), (DeviceDemand{false, true}));
}

// An error left from an earlier attempt must not outlive the demand: one pass with nothing wanted
// removes it, and no stream is built to find that out.
TEST_F(DeviceThreadTest, IdleOpensNothingAndClearsTheError) {
  set_audio_error(*shared, "busy");
  dt.pass();
  EXPECT_TRUE(host->built.empty());
  EXPECT_EQ(error(), std::nullopt);
}

TEST_F(DeviceThreadTest, AnInterfaceSoundHoldsTheSpeakerFiveSeconds) {
  shared->last_sfx_ms = shared->now_ms();
  dt.pass();
  ASSERT_TRUE(dt.output_is_open());
  EXPECT_FALSE(dt.input_is_open());
  EXPECT_TRUE(shared->io.lock()->output_open);
  // These samples stand for playback left over at closing time. They must be gone afterwards, or
  // the next opening would begin with old sound.
  shared->io.lock()->playback_queue.push_back(std::vector<float>(100, 0.5f));
  clock->advance(4999ms);
  dt.pass();
  EXPECT_TRUE(dt.output_is_open());
  // This completes the 5000 ms, the first instant at which the hold no longer applies.
  clock->advance(1ms);
  dt.pass();
  EXPECT_FALSE(dt.output_is_open());
  auto io = shared->io.lock();
  EXPECT_FALSE(io->output_open);
  EXPECT_TRUE(io->playback_queue.empty());
  // A single build in the whole test shows that the pass at 4999 ms kept the open stream and did
  // not replace it.
  EXPECT_EQ(host->built.size(), 1u);
}

// The first half lets the hold run out with no call, which closes the microphone. In the second
// half the call begins while the hold still runs.
TEST_F(DeviceThreadTest, TheJoinHoldKeepsTheMicUntilTheCallTakesOver) {
  shared->warmup_until_ms = shared->now_ms() + 8000;
  dt.pass();
  EXPECT_TRUE(dt.input_is_open());
  clock->advance(8000ms);
  dt.pass();
  EXPECT_FALSE(dt.input_is_open());

  shared->warmup_until_ms = shared->now_ms() + 8000;
  dt.pass();
  shared->in_call = true;
  // The hold is long over by now, so only the call keeps the microphone open. One live input
  // stream means the call took over the warmed-up one and did not open another beside it.
  clock->advance(60s);
  dt.pass();
  EXPECT_TRUE(dt.input_is_open());
  EXPECT_TRUE(dt.output_is_open());
  EXPECT_EQ(host->live(Direction::input).size(), 1u);
}

// The retry delay counts from the failed attempt: a pass 1999 ms later must not touch the device,
// and one at 2000 ms must try again.
TEST_F(DeviceThreadTest, ABusyMicIsReportedAndRetriedTwoSecondsLater) {
  int attempts = 0;
  bool release = false;
  host->fail_build = [&](const DeviceInfo&, Direction dir) -> std::optional<BackendError> {
    if (dir != Direction::input) return std::nullopt;
    ++attempts;
    if (release) return std::nullopt;
    return busy();
  };
  shared->mic_test = true;
  dt.pass();
  EXPECT_EQ(error(), "busy");
  EXPECT_EQ(attempts, 1);
  clock->advance(1999ms);
  dt.pass();
  EXPECT_EQ(attempts, 1);
  release = true;
  clock->advance(1ms);
  dt.pass();
  EXPECT_EQ(attempts, 2);
  EXPECT_TRUE(dt.input_is_open());
  EXPECT_EQ(error(), std::nullopt);
  // The version moves once when the error appears and once when it clears. The pass at 1999 ms
  // leaves it alone, so readers of the status see no change where there is none.
  EXPECT_EQ(shared->status.lock()->version, 2u);
}

// The search resumes one character after each hit, so overlapping matches count too.
size_t count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

TEST_F(DeviceThreadTest, ARepeatedFailureIsLoggedOncePerChangeOfCode) {
  std::string code = "busy";
  host->fail_build = [&](const DeviceInfo&, Direction) -> std::optional<BackendError> {
    if (code == "busy") return busy();
    if (code == "error") return BackendError{BackendErrorKind::other, "x"};
    return std::nullopt;
  };
  // A call wants both devices, so the microphone and the speaker fail side by side. Each logs its
  // own line and remembers its own last code.
  shared->in_call = true;
  ::testing::internal::CaptureStdout();
  // The 2 s step after each pass makes the next one due for a retry, so the repeated codes are
  // real new failures and not skipped attempts. In the "ok" rounds the opened microphone stream
  // then reports an error, which makes the following pass open it afresh.
  for (const char* c : {"busy", "busy", "busy", "error", "error", "ok", "ok"}) {
    code = c;
    dt.pass();
    clock->advance(2s);
    if (code == "ok") host->live(Direction::input)[0]->error({BackendErrorKind::other, "gone"});
  }
  // Lines still waiting in the logger must reach stdout before the capture ends, or the counts
  // would miss them.
  log::flush();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(count(out, "microfone não abriu: busy"), 1u);
  EXPECT_EQ(count(out, "microfone não abriu: error"), 1u);
  EXPECT_EQ(count(out, "alto-falante não abriu: busy"), 1u);
  EXPECT_EQ(count(out, "microfone falhou"), 1u);
}

// audio_error speaks for the microphone only. A speaker that cannot open is tried again after the
// same 2 s, while the microphone opens normally and the status stays free of errors.
TEST_F(DeviceThreadTest, ASpeakerFailureIsRetriedButNeverTheAudioError) {
  int attempts = 0;
  host->fail_build = [&](const DeviceInfo&, Direction dir) -> std::optional<BackendError> {
    if (dir == Direction::output) ++attempts;
    return dir == Direction::output ? std::optional(BackendError{BackendErrorKind::permission_denied, ""})
                                    : std::nullopt;
  };
  shared->in_call = true;
  dt.pass();
  clock->advance(2s);
  dt.pass();
  EXPECT_EQ(attempts, 2);
  EXPECT_TRUE(dt.input_is_open());
  EXPECT_EQ(error(), std::nullopt);
}

TEST_F(DeviceThreadTest, FailedOpensMapToTheirCodes) {
  struct Row {
    std::optional<BackendErrorKind> build_error;
    SampleFormat format;
    const char* code;
  };
  // In the last three rows the host would build the stream without complaint, so "format" comes
  // from the check of the sample format and not from a backend error.
  const Row rows[] = {
      {BackendErrorKind::device_busy, SampleFormat::f32, "busy"},
      {BackendErrorKind::device_not_available, SampleFormat::f32, "not_found"},
      {BackendErrorKind::permission_denied, SampleFormat::f32, "permission"},
      {BackendErrorKind::other, SampleFormat::f32, "error"},
      {std::nullopt, SampleFormat::i24, "format"},
      {std::nullopt, SampleFormat::u32, "format"},
      {std::nullopt, SampleFormat::dsd, "format"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.code);
    auto h = std::make_shared<FakeHost>();
    h->defaults["default"] = StreamConfig{2, 48000, r.format};
    h->fail_build = [&](const DeviceInfo&, Direction) -> std::optional<BackendError> {
      if (r.build_error) return BackendError{*r.build_error, "x"};
      return std::nullopt;
    };
    auto got = open_input_stream(shared, *h, std::nullopt);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), r.code);
  }
}

// A wanted device may be given by name or by its prefixed id. Of two devices with the same name
// the first listed wins, so "USB Mic" opens hw:1 and only "alsa:hw:2" reaches the second. A bare
// "hw:2" is neither a name nor an id and falls back to the default, as does any name when the
// devices cannot be listed.
TEST_F(DeviceThreadTest, AWantedDeviceIsFoundByNameOrIdElseTheDefault) {
  host->inputs = {{"hw:1", "USB Mic"}, {"hw:2", "USB Mic"}, {"hw:3", "Webcam"}};
  struct Row {
    std::optional<std::string> wanted;
    bool enumeration_fails;
    const char* opened;
  };
  const Row rows[] = {{std::nullopt, false, "default"}, {"USB Mic", false, "hw:1"},
                      {"alsa:hw:2", false, "hw:2"},     {"Webcam", false, "hw:3"},
                      {"Gone Mic", false, "default"},   {"hw:2", false, "default"},
                      {"USB Mic", true, "default"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.wanted.value_or("(default)"));
    host->enumeration_fails = r.enumeration_fails;
    EXPECT_EQ(find_device(*host, r.wanted, Direction::input).name, r.opened);
  }
  // The last row left listing broken. It has to work again here, so that the fallback below comes
  // from the missing name alone.
  host->enumeration_fails = false;
  // the device thread opens the replacement without reporting an error
  shared->settings.lock()->input_device = "Gone Mic";
  shared->in_call = true;
  dt.pass();
  ASSERT_EQ(host->live(Direction::input).size(), 1u);
  EXPECT_EQ(host->live(Direction::input)[0]->device.name, "default");
  EXPECT_EQ(error(), std::nullopt);
}

// 48 kHz replaces the default rate only if a range with the default's own channel count and sample
// format covers it; channels and format themselves never change. In the second row the i16 range
// ends at 44100 and the f32 range does not count, so 44100 stays. Unknown ranges also leave the
// default as it is.
TEST_F(DeviceThreadTest, ConfigurationPrefers48kWhenTheDefaultFormatSupportsIt) {
  const StreamConfig def{2, 44100, SampleFormat::i16};
  struct Row {
    const char* name;
    std::optional<std::vector<ConfigRange>> ranges;
    uint32_t rate;
  };
  const Row rows[] = {
      {"48k in range", std::vector<ConfigRange>{{2, SampleFormat::i16, 8000, 96000}}, 48000},
      {"48k only for another format",
       std::vector<ConfigRange>{{2, SampleFormat::f32, 8000, 96000}, {2, SampleFormat::i16, 8000, 44100}},
       44100},
      {"48k only for other channels", std::vector<ConfigRange>{{1, SampleFormat::i16, 48000, 48000}}, 44100},
      {"ranges unavailable", std::nullopt, 44100},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    auto h = std::make_shared<FakeHost>();
    h->defaults["default"] = def;
    if (r.ranges) h->ranges["default"] = *r.ranges;
    auto c = choose_stream_config(*h, h->default_device(Direction::input), Direction::input);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(*c, (StreamConfig{2, r.rate, SampleFormat::i16}));
  }
}

TEST_F(DeviceThreadTest, OpeningPublishesTheRateAndEmptiesTheQueue) {
  host->defaults["default"] = StreamConfig{1, 44100, SampleFormat::u8};
  {
    auto io = shared->io.lock();
    // Stale samples and a failure flag from an earlier stream. Opening must clear both: old audio
    // may have another rate, and a flag left set would have the new stream taken for a broken one.
    io->capture_queue.push_back(std::vector<float>(50, 1.0f));
    io->input_failed = true;
  }
  auto s = open_input_stream(shared, *host, std::nullopt);
  ASSERT_TRUE(s.has_value());
  auto io = shared->io.lock();
  EXPECT_EQ(io->input_rate, 44100u);
  EXPECT_TRUE(io->capture_queue.empty());
  EXPECT_TRUE(io->input_open);
  EXPECT_FALSE(io->input_failed);
  EXPECT_EQ(io->stream_epoch, 1u);
  EXPECT_TRUE(host->built[0]->playing);
  // The data callback called below works on io itself, so the guard has to be given up first.
  io.unlock();
  // the data callback is the u8 one
  std::vector<uint8_t> block{0, 128};
  // Byte 0 is full negative level and 128 is silence only when read as u8, which is what the two
  // expected samples prove.
  host->built[0]->data(block.data(), block.size());
  EXPECT_EQ(shared->io.lock()->capture_queue.to_vector(), (std::vector<float>{-1.0f, 0.0f}));
}

TEST_F(DeviceThreadTest, ADisconnectReopensAndAnXrunDoesNot) {
  shared->in_call = true;
  dt.pass();
  // built keeps each stream ever made, while live lists those still in use. A reopening therefore
  // raises the first and leaves the second at one per direction.
  ASSERT_EQ(host->built.size(), 2u);
  const uint64_t before = epoch();
  // An xrun is a passing glitch on a stream that goes on working; reopening for it would only add
  // a gap.
  for (auto& b : host->built) b->error({BackendErrorKind::xrun, "overrun"});
  dt.pass();
  EXPECT_EQ(host->built.size(), 2u);
  EXPECT_EQ(epoch(), before);

  host->live(Direction::input)[0]->error({BackendErrorKind::device_not_available, "gone"});
  EXPECT_TRUE(shared->io.lock()->input_failed);
  dt.pass();
  EXPECT_EQ(host->built.size(), 3u);
  EXPECT_EQ(host->live(Direction::input).size(), 1u);
  // The epoch rises by one for each stream opened, so replacing the microphone adds one and
  // replacing the speaker below adds another.
  EXPECT_EQ(epoch(), before + 1);
  EXPECT_FALSE(shared->io.lock()->input_failed);

  host->live(Direction::output)[0]->error({BackendErrorKind::other, "broken"});
  dt.pass();
  EXPECT_EQ(host->live(Direction::output).size(), 1u);
  EXPECT_EQ(epoch(), before + 2);
}

TEST_F(DeviceThreadTest, ChangingTheDeviceReopensInOnePassAndTheSameNameDoesNot) {
  host->inputs = {{"hw:1", "USB Mic"}};
  shared->in_call = true;
  dt.pass();
  const uint64_t before = epoch();
  // The generation moves only when the name really changes. Setting "USB Mic" a second time leaves
  // it alone, and the next pass keeps the stream.
  auto engine_like_set = [&](std::optional<std::string> name) {
    auto s = shared->settings.lock();
    if (s->input_device != name) {
      s->input_device = std::move(name);
      ++s->input_generation;
    }
  };
  engine_like_set("USB Mic");
  dt.pass();
  ASSERT_EQ(host->live(Direction::input).size(), 1u);
  EXPECT_EQ(host->live(Direction::input)[0]->device.name, "hw:1");
  EXPECT_EQ(epoch(), before + 1);
  engine_like_set("USB Mic");
  dt.pass();
  EXPECT_EQ(epoch(), before + 1);
  // Two streams from the first pass and one replacement microphone; the repeated name added none.
  EXPECT_EQ(host->built.size(), 3u);
}

// After finish() both open flags must be false as well as the streams gone, since other code
// learns from the flags whether a device is open.
TEST_F(DeviceThreadTest, FinishClearsFlagsAndDropsStreams) {
  shared->in_call = true;
  dt.pass();
  dt.finish();
  EXPECT_TRUE(host->live(Direction::input).empty());
  EXPECT_TRUE(host->live(Direction::output).empty());
  auto io = shared->io.lock();
  EXPECT_FALSE(io->input_open || io->output_open);
}

// The real loop: a wake acts at once, shutdown ends it.
TEST(AudioDeviceThreadLoop, WakeOpensAndShutdownEnds) {
  auto shared = std::make_shared<EngineShared>(system_clock(), nullptr);
  auto host = std::make_shared<FakeHost>();
  auto parker = std::make_shared<Parker>();
  std::thread t(run_device_thread, shared, host, parker);
  // The demand is set before the wake, so that the woken pass already finds it.
  shared->mic_test = true;
  parker->unpark();
  // The limit turns a wake that never takes effect into a failed check instead of a test that
  // hangs.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!shared->io.lock()->input_open && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(shared->io.lock()->input_open);
  shared->shutdown = true;
  parker->unpark();
  // The loop closes its streams on the way out, so the flag and the live list can be checked only
  // after the join.
  t.join();
  EXPECT_FALSE(shared->io.lock()->input_open);
  EXPECT_TRUE(host->live(Direction::input).empty());
}

// Repeats are recognised by id: the second hw:1 goes, while hw:2 stays although it has the same
// name. Names and ids stay in step, so an index into one list fits the other. A device with an
// empty name is shown by its bare id, here "plug".
TEST(AudioDeviceListing, RemovesRepeatedIdsAndKeepsRepeatedNames) {
  FakeHost host;
  host.inputs = {{"hw:1", "USB Mic"}, {"hw:2", "USB Mic"}, {"hw:1", "USB Mic"}, {"plug", ""}};
  host.outputs = {{"default", "Default Audio Device"}, {"hdmi", "HDMI"}};
  AudioDeviceList l = list_audio_devices(host);
  EXPECT_EQ(l.inputs, (std::vector<std::string>{"USB Mic", "USB Mic", "plug"}));
  EXPECT_EQ(l.input_ids, (std::vector<std::string>{"alsa:hw:1", "alsa:hw:2", "alsa:plug"}));
  EXPECT_EQ(l.outputs, (std::vector<std::string>{"Default Audio Device", "HDMI"}));
  EXPECT_EQ(l.output_ids, (std::vector<std::string>{"alsa:default", "alsa:hdmi"}));
  EXPECT_EQ(l.default_input_id, "alsa:default");
  EXPECT_EQ(l.default_output_id, "alsa:default");
  EXPECT_EQ(l.default_input, "Default Audio Device");

  // The default device is not taken from the listing, so its name is still filled in when listing
  // fails.
  host.enumeration_fails = true;
  AudioDeviceList empty = list_audio_devices(host);
  EXPECT_TRUE(empty.inputs.empty() && empty.outputs.empty() && empty.input_ids.empty());
  EXPECT_EQ(empty.default_output, "Default Audio Device");
}

// ALSA's "null" device needs no sound card: it discards playback and captures zeros.
TEST(AudioAlsa, NullDeviceOpensForCaptureAndPlayback) {
  auto host = make_alsa_backend();
  auto listed = list_audio_devices(*host);
  ASSERT_NE(std::find(listed.input_ids.begin(), listed.input_ids.end(), "alsa:null"),
            listed.input_ids.end());
  ASSERT_NE(std::find(listed.output_ids.begin(), listed.output_ids.end(), "alsa:null"),
            listed.output_ids.end());

  auto shared = std::make_shared<EngineShared>(system_clock(), nullptr);
  auto in = open_input_stream(shared, *host, "alsa:null");
  ASSERT_TRUE(in.has_value()) << in.error();
  auto out = open_output_stream(shared, *host, "alsa:null");
  ASSERT_TRUE(out.has_value()) << out.error();
  {
    auto io = shared->io.lock();
    EXPECT_EQ(io->input_rate, 48000u);
    EXPECT_EQ(io->output_rate, 48000u);
    // One epoch step for the capture stream and one for playback.
    EXPECT_EQ(io->stream_epoch, 2u);
  }
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // Takes the lock for one look at a time, so the audio callbacks can get at io between two polls.
  auto flowing = [&] {
    auto io = shared->io.lock();
    return io->frames_captured > 0 && io->frames_played > 0;
  };
  while (!flowing() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(flowing());
  // The streams are given up before the captured samples are examined.
  in->reset();
  out->reset();
  auto q = shared->io.lock()->capture_queue.to_vector();
  EXPECT_TRUE(std::all_of(q.begin(), q.end(), [](float v) { return v == 0.0f; }));
}

}  // namespace
}  // namespace zuna::audio
