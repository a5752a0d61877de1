#include "zuna-media/src/audio/file_input.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace zuna::audio {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The frame count is the sample count divided by the channels, and an empty vector writes a valid
// file without sound. It returns void because ASSERT_NE can only be used in such a function.
void write_wav(const fs::path& p, int rate, int channels, int format, const std::vector<float>& interleaved) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  sf_writef_float(f, interleaved.data(), static_cast<sf_count_t>(interleaved.size() / channels));
  sf_close(f);
}

struct Recording {
  SF_INFO info{};
  std::vector<float> samples;
};
// A file that cannot be opened gives a Recording without samples, so the caller's own checks
// report the failure.
Recording read_back(const fs::path& p) {
  Recording r;
  SNDFILE* f = sf_open(p.c_str(), SFM_READ, &r.info);
  if (!f) return r;
  r.samples.resize(static_cast<size_t>(r.info.frames * r.info.channels));
  sf_readf_float(f, r.samples.data(), r.info.frames);
  sf_close(f);
  return r;
}

class FileInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random number and the test's name keep tests that run side by side out of each other's
    // directory.
    dir = fs::temp_directory_path() /
          ("zuna-audio-" + std::to_string(std::random_device{}()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Returns a copy and leaves the queue as it is, so samples add up over several ticks until
  // drain_capture is called.
  std::vector<float> capture() { return shared->io.lock()->capture_queue.to_vector(); }
  void drain_capture() { shared->io.lock()->capture_queue.clear(); }

  fs::path dir;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<EngineShared> shared = std::make_shared<EngineShared>(clock, nullptr);
};

// Climbs from -1000/1024 to 999/1024 and repeats after 2000 samples. Dividing by a power of two
// makes each value exact in a float, so the tests can compare with equality, and neighbouring
// samples differ, so a shift by one shows.
std::vector<float> ramp(size_t n) {
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<float>(static_cast<int>(i % 2000) - 1000) / 1024.0f;
  return v;
}

// Mono is the mean of the two channels, so 0.5 and -0.25 give 0.125. Float files are not clipped
// on the way: 1.5 and 0.5 give 1.0, where a limit of 1 on each channel would give 0.75.
TEST_F(FileInputTest, ReadsTheFormatsAsMonoSamples) {
  struct Row {
    const char* name;
    int format;
    float left, right, mono;
  };
  const Row rows[] = {
      {"pcm16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.5f, -0.25f, 0.125f},
      {"pcm24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 0.5f, -0.25f, 0.125f},
      {"pcm32", SF_FORMAT_WAV | SF_FORMAT_PCM_32, -1.0f, 0.5f, -0.25f},
      {"float kept as stored", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1.5f, 0.5f, 1.0f},
      {"extensible header", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 0.5f, 0.5f, 0.5f},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    auto p = dir / (std::string(r.name) + ".wav");
    write_wav(p, 48000, 2, r.format, {r.left, r.right, r.left, r.right, r.left, r.right});
    auto sig = read_wav_mono(p.string());
    ASSERT_TRUE(sig.has_value()) << sig.error();
    EXPECT_EQ(sig->rate, 48000u);
    EXPECT_EQ(sig->samples, std::vector<float>(3, r.mono));
  }
  std::ofstream(dir / "text.wav") << "not a riff file at all";
  EXPECT_FALSE(read_wav_mono((dir / "text.wav").string()).has_value());
  EXPECT_FALSE(read_wav_mono((dir / "missing.wav").string()).has_value());
  // The library can open AIFF as well, so the refusal has to come from read_wav_mono itself, which
  // accepts only WAV, with the plain or the extensible header.
  write_wav(dir / "a.aiff", 48000, 1, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, {0.5f});
  EXPECT_FALSE(read_wav_mono((dir / "a.aiff").string()).has_value());
}

// The other audio code sees the file as an opened device: one new stream epoch, blocks of 480
// frames and 48 kHz both ways. The start time comes from the engine's clock.
TEST_F(FileInputTest, StartUpPublishesFakeDevicesOnce) {
  write_wav(dir / "in.wav", 48000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, ramp(100));
  FileInput in(FakeAudio{(dir / "in.wav").string(), std::nullopt, true}, shared, nullptr);
  in.start();
  auto io = shared->io.lock();
  EXPECT_EQ(io->stream_epoch, 1u);
  EXPECT_EQ(io->callback_frames, 480u);
  EXPECT_EQ(io->input_rate, 48000u);
  EXPECT_EQ(io->output_rate, 48000u);
  io.unlock();
  EXPECT_EQ(shared->file_input_started.copy(), clock->now());
}

// Two ticks ask for 960 samples from a file of 700. When looping, sample 700 is the first one
// again and the last is number 259; otherwise the remaining 260 are silence.
TEST_F(FileInputTest, LoopingPlaysOnFromTheStartAndAWantedMicGetsEveryBlock) {
  const auto data = ramp(700);
  write_wav(dir / "in.wav", 48000, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, data);
  for (bool looping : {true, false}) {
    SCOPED_TRACE(looping);
    // Both passes share one state, so samples left from the first would be counted in the second.
    drain_capture();
    shared->in_call = true;
    FileInput in(FakeAudio{(dir / "in.wav").string(), std::nullopt, looping}, shared, nullptr);
    in.start();
    in.tick();
    in.tick();
    auto got = capture();
    ASSERT_EQ(got.size(), 960u);
    for (size_t i = 0; i < 960; ++i) {
      float want = looping ? data[i % 700] : (i < 700 ? data[i] : 0.0f);
      ASSERT_EQ(got[i], want) << i;
    }
  }
}

TEST_F(FileInputTest, A44kStereoFileIsPlayedAsMonoAt48k) {
  std::vector<float> stereo;
  for (int i = 0; i < 44100; ++i) {
    stereo.push_back(0.5f);
    stereo.push_back(0.0f);
  }
  write_wav(dir / "in.wav", 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, stereo);
  FileInput in(FakeAudio{(dir / "in.wav").string(), std::nullopt, true}, shared, nullptr);
  in.start();
  const auto& s = in.samples();
  // One second stays one second: 44100 samples become about 48000, with a margin of two for the
  // rounding of the resampler.
  EXPECT_NEAR(static_cast<double>(s.size()), 48000.0, 2.0);
  ASSERT_GT(s.size(), 30000u);
  // Starts at 1000 and stops well before the end, because a resampler disturbs the signal near its
  // edges. The level is the mean of 0.5 and 0.
  for (size_t i = 1000; i < 30000; i += 997) EXPECT_NEAR(s[i], 0.25f, 1e-3) << i;
}

// A file that cannot be used must not stop the ticks: three of them still queue 1440 zeros and
// record 1440 frames, so the call and the recording keep their timing.
TEST_F(FileInputTest, AMissingOrEmptyFileGivesSilenceWhileTheRecordingRuns) {
  write_wav(dir / "empty.wav", 48000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, {});
  for (const char* name : {"missing.wav", "empty.wav"}) {
    SCOPED_TRACE(name);
    drain_capture();
    shared->in_call = true;
    auto out = dir / (std::string("out-") + name);
    {
      FileInput in(FakeAudio{(dir / name).string(), out.string(), true}, shared, nullptr);
      in.start();
      for (int i = 0; i < 3; ++i) in.tick();
      EXPECT_EQ(capture(), std::vector<float>(1440, 0.0f));
    }
    EXPECT_EQ(read_back(out).info.frames, 1440);
  }
}

TEST_F(FileInputTest, AnUnwantedMicEmptiesTheQueueButTheFilePlaysOn) {
  const auto data = ramp(5000);
  write_wav(dir / "in.wav", 48000, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, data);
  FileInput in(FakeAudio{(dir / "in.wav").string(), std::nullopt, true}, shared, nullptr);
  in.start();
  // Leftovers from an earlier use of the microphone. The tick has to clear them, or they would be
  // heard when the microphone is next wanted.
  shared->io.lock()->capture_queue.push_back(std::vector<float>(10, 1.0f));
  in.tick();
  EXPECT_TRUE(capture().empty());
  EXPECT_FALSE(shared->io.lock()->input_open);
  shared->mic_test = true;
  in.tick();
  EXPECT_TRUE(shared->io.lock()->input_open);
  auto got = capture();
  ASSERT_EQ(got.size(), 480u);
  // The first tick threw its block away but still moved on in the file, so the second block begins
  // at sample 480 and not at 0.
  EXPECT_EQ(got[0], data[480]);
}

TEST_F(FileInputTest, ACaptureQueueNobodyReadsStaysAtOneSecond) {
  write_wav(dir / "in.wav", 48000, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, ramp(48000 * 2));
  FileInput in(FakeAudio{(dir / "in.wav").string(), std::nullopt, true}, shared, nullptr);
  in.start();
  shared->in_call = true;
  // The 150 ticks make 72000 samples, 24000 more than the queue may hold.
  for (int i = 0; i < 150; ++i) in.tick();
  auto got = capture();
  ASSERT_EQ(got.size(), 48000u);
  // The newest sample, number 71999 of the file, is still there, so it is the oldest ones that
  // make room.
  EXPECT_EQ(got.back(), in.samples()[150 * 480 - 1]);
}

TEST_F(FileInputTest, TheSpeakerIsRecordedWithUnderrunsAsSilence) {
  auto out = dir / "out.wav";
  write_wav(dir / "in.wav", 48000, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, ramp(480));
  {
    FileInput in(FakeAudio{(dir / "in.wav").string(), out.string(), true}, shared, nullptr);
    in.start();
    // tick 1: speaker not wanted, its queue is emptied and silence recorded
    shared->io.lock()->playback_queue.push_back(std::vector<float>(960, 0.9f));
    in.tick();
    EXPECT_TRUE(shared->io.lock()->playback_queue.empty());
    // tick 2: a full block; tick 3: 900 samples only
    shared->in_call = true;
    shared->io.lock()->playback_queue.push_back(std::vector<float>(960, 0.5f));
    in.tick();
    // A stereo block needs 960 values, so 60 are missing here. They are recorded as silence and
    // counted as one underrun, while the silence of tick 1 is not counted because nobody wanted
    // the speaker then.
    shared->io.lock()->playback_queue.push_back(std::vector<float>(900, -0.5f));
    in.tick();
    EXPECT_EQ(shared->io.lock()->underruns, 1u);
    EXPECT_TRUE(shared->io.lock()->output_open);
  }
  Recording r = read_back(out);
  EXPECT_EQ(r.info.channels, 2);
  EXPECT_EQ(r.info.samplerate, 48000);
  EXPECT_EQ(r.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  // Three ticks of 480 stereo frames: each one adds a full block, whatever the queue held.
  ASSERT_EQ(r.samples.size(), 3u * 960u);
  std::vector<float> want(960, 0.0f);
  want.insert(want.end(), 960, 0.5f);
  want.insert(want.end(), 900, -0.5f);
  want.insert(want.end(), 60, 0.0f);
  EXPECT_EQ(r.samples, want);
}

// The thread body runs on the test thread: the sleep moves the fake clock, once 35 ms too far.
TEST_F(FileInputTest, TicksFollowAnAbsoluteTenMillisecondSchedule) {
  auto out = dir / "out.wav";
  write_wav(dir / "in.wav", 48000, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, ramp(480));
  const Instant start = clock->now();
  std::vector<int64_t> sleeps;
  // Notes the due time, counted from the start, and moves the clock exactly there, so the schedule
  // can be checked without any real waiting.
  SleepUntil sleep = [&](Instant due) {
    sleeps.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(due - start).count());
    clock->advance(due - clock->now());
    // The third sleep was due at 30 ms and now ends at 65 ms, as if the thread had been held up.
    if (sleeps.size() == 3) clock->advance(35ms);
    // Without this flag the thread body would never return, as it runs here on the test's own
    // thread.
    if (due - start >= 200ms) shared->shutdown = true;
  };
  run_file_input_thread(FakeAudio{(dir / "in.wav").string(), out.string(), true}, shared, nullptr,
                        sleep);
  // After the late wake at 65 ms the times 40, 50 and 60 have already passed, so they are made up
  // without sleeping and the next sleep is for 70. The 17 sleeps and these three make up the 20
  // blocks expected below.
  const std::vector<int64_t> want{10, 20, 30, 70, 80, 90, 100, 110, 120, 130, 140,
                                  150, 160, 170, 180, 190, 200};
  EXPECT_EQ(sleeps, want);
  // 20 ticks in 200 ms, each one block in the recording
  EXPECT_EQ(read_back(out).info.frames, 20 * 480);
}

// The input variable decides: unset, or naming a file that is missing, it means no fake devices at
// all. The output is optional and need not exist yet, since it is going to be written.
TEST_F(FileInputTest, EnvironmentNamesTheFakeDevicesOnlyForAReadableInput) {
  write_wav(dir / "in.wav", 48000, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, ramp(10));
  const std::string in = (dir / "in.wav").string();
  const std::string out = (dir / "out.wav").string();
  // Cleared first because the variables may be set in the environment the tests run in, and
  // cleared again at the end because they belong to the whole process and would reach later tests.
  unsetenv("ZUNA_FAKE_AUDIO_IN");
  unsetenv("ZUNA_FAKE_AUDIO_OUT");
  EXPECT_EQ(fake_audio_from_env(), std::nullopt);
  setenv("ZUNA_FAKE_AUDIO_IN", (dir / "missing.wav").c_str(), 1);
  EXPECT_EQ(fake_audio_from_env(), std::nullopt);
  setenv("ZUNA_FAKE_AUDIO_IN", in.c_str(), 1);
  auto f = fake_audio_from_env();
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->input, in);
  EXPECT_EQ(f->output, std::nullopt);
  EXPECT_TRUE(f->looping);
  setenv("ZUNA_FAKE_AUDIO_OUT", out.c_str(), 1);
  EXPECT_EQ(fake_audio_from_env()->output, out);
  unsetenv("ZUNA_FAKE_AUDIO_IN");
  unsetenv("ZUNA_FAKE_AUDIO_OUT");
}

}  // namespace
}  // namespace zuna::audio
