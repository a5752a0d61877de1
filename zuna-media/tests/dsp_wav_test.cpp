/*
 * Checks the WAV reader and writer against libsndfile and hand-made bytes, then the set of four
 * tap files built for recording the capture stages. A writer or tap set has to be finished or
 * destroyed before its file is read, and the tests keep to that order. The later tests place
 * links, a FIFO or a folder of another user where a tap or its folder should go, and expect the
 * opening to fail with the existing data untouched. Each test works in a temporary folder of its
 * own.
 */
#include "zuna-media/src/dsp/taps.hpp"
#include "zuna-media/src/dsp/wav.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;
using zuna::dsp::read_wav;
using zuna::dsp::TapSet;
using zuna::dsp::WavWriter;

namespace {

struct TempDir {
  fs::path path;
  TempDir() {
    char tmpl[] = "/tmp/zuna-wav-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable array and not a string
    // literal.
    path = ::mkdtemp(tmpl);
  }
  // Runs also when an ASSERT leaves the test early, so failed tests leave no files behind.
  ~TempDir() { fs::remove_all(path); }
};

std::vector<float> ramp(size_t n) {
  std::vector<float> v(n);
  // A sine with a peak of 0.9, short of full scale, so the integer formats can store it without
  // clipping.
  for (size_t i = 0; i < n; ++i) v[i] = float(std::sin(double(i) * 0.01) * 0.9);
  return v;
}

// Writes samples with libsndfile and reads them back with it, normalised as floats.
std::vector<float> sndfile_roundtrip(const fs::path& p, int format, int channels, int rate,
                                     const std::vector<float>& s) {
  // The file stays at p for read_wav to open. The returned samples are libsndfile's own decoding,
  // so the rounding of the low bit depths is in the expected values as well.
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = rate;
  info.format = format;
  SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
  EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
  sf_write_float(f, s.data(), sf_count_t(s.size()));
  sf_close(f);
  // libsndfile wants this structure zeroed before it opens a file for reading; it fills in the
  // rest.
  SF_INFO rinfo{};
  f = sf_open(p.c_str(), SFM_READ, &rinfo);
  std::vector<float> back(size_t(rinfo.frames * rinfo.channels));
  sf_read_float(f, back.data(), sf_count_t(back.size()));
  sf_close(f);
  return back;
}

}  // namespace

TEST(Wav, ReadsEveryPcmDepthAndFloatWithBothHeaderKinds) {
  TempDir dir;
  auto s = ramp(2000);
  struct Case {
    int format;
    const char* name;
  };
  for (Case c : {Case{SF_FORMAT_WAV | SF_FORMAT_PCM_U8, "u8"}, Case{SF_FORMAT_WAV | SF_FORMAT_PCM_16, "16"},
                 Case{SF_FORMAT_WAV | SF_FORMAT_PCM_24, "24"}, Case{SF_FORMAT_WAV | SF_FORMAT_PCM_32, "32"},
                 Case{SF_FORMAT_WAV | SF_FORMAT_FLOAT, "float"}, Case{SF_FORMAT_WAV | SF_FORMAT_DOUBLE, "double"},
                 Case{SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, "ext16"},
                 Case{SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, "extfloat"}}) {
    fs::path p = dir.path / (std::string(c.name) + ".wav");
    // 2000 samples in two channels are 1000 frames. SF_FORMAT_WAVEX writes the extensible header,
    // in which the sample format stands in a separate field.
    auto want = sndfile_roundtrip(p, c.format, 2, 44100, s);
    auto got = read_wav(p);
    ASSERT_TRUE(got) << c.name << ": " << got.error();
    EXPECT_EQ(got->channels, 2);
    EXPECT_EQ(got->sample_rate, 44100u);
    ASSERT_EQ(got->samples.size(), want.size()) << c.name;
    for (size_t i = 0; i < want.size(); ++i) ASSERT_NEAR(got->samples[i], want[i], 1e-7) << c.name << " " << i;
  }
}

TEST(Wav, SixteenBitSamplesAreDividedBy32768AndFloatsKeptBeyondFullScale) {
  TempDir dir;
  fs::path p = dir.path / "loud.wav";
  {
    // The writer is never finished explicitly: leaving the scope destroys it, and that alone must
    // give a complete file.
    auto w = WavWriter::create(p, 1, 48000);
    ASSERT_TRUE(w);
    w->write(std::vector<float>{1.5f, -2.0f, 0.25f});
  }
  auto r = read_wav(p);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->samples, (std::vector<float>{1.5f, -2.0f, 0.25f}));

  const uint8_t pcm16[] = {'R', 'I', 'F', 'F', 42, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                           1, 0, 1, 0, 0x80, 0xBB, 0, 0, 0, 0x77, 1, 0, 2, 0, 16, 0,
                           'd', 'a', 't', 'a', 7, 0, 0, 0, 0x00, 0x80, 0xFF, 0x7F, 0x00, 0x40, 0x12};
  // Dividing by 32768 makes the lowest sample exactly -1, while the highest stops just short of 1
  // at 32767 / 32768.
  auto q = zuna::dsp::parse_wav(pcm16);
  ASSERT_TRUE(q);
  // The odd last byte is half a sample and is skipped.
  EXPECT_EQ(q->samples, (std::vector<float>{-1.0f, 32767.0f / 32768.0f, 0.5f}));
}

TEST(Wav, RejectsWhatIsNotAWaveFile) {
  const uint8_t junk[] = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '};
  // Three different refusals follow: a RIFF container that is not WAVE, a WAVE file in an encoding
  // the reader does not take, and a file that cannot be opened.
  EXPECT_FALSE(zuna::dsp::parse_wav(junk));
  const uint8_t alaw[] = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                          6, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
  EXPECT_FALSE(zuna::dsp::parse_wav(alaw));
  EXPECT_FALSE(read_wav("/nonexistent/zuna.wav"));
}

TEST(Wav, MixDownDividesEveryGroupByTheChannelCount) {
  // The pairs give (1 + 3) / 2 = 2 and (2 + 4) / 2 = 3. The last group holds 6 alone and is still
  // divided by 2, as if its missing channel were silent.
  EXPECT_EQ(zuna::dsp::mix_to_mono(std::vector<float>{1, 3, 2, 4, 6}, 2), (std::vector<float>{2, 3, 3}));
  EXPECT_EQ(zuna::dsp::mix_to_mono(std::vector<float>{0.5f, -1}, 1), (std::vector<float>{0.5f, -1}));
}

TEST(Wav, FloatWriterMakesAFileOtherReadersAccept) {
  TempDir dir;
  fs::path p = dir.path / "out.wav";
  auto s = ramp(5000);  // several 8192-byte buffers
  {
    auto w = WavWriter::create(p, 2, 48000);
    ASSERT_TRUE(w);
    // 5000 floats are 20000 bytes, split unevenly: the first write fills part of a buffer and the
    // second runs over several buffer ends, where a lost or repeated sample would show.
    w->write(std::span<const float>(s.data(), 1234));
    w->write(std::span<const float>(s.data() + 1234, s.size() - 1234));
    EXPECT_TRUE(w->finish());
  }
  SF_INFO info{};
  SNDFILE* f = sf_open(p.c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.samplerate, 48000);
  EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  ASSERT_EQ(info.frames, 2500);
  std::vector<float> back(5000);
  sf_read_float(f, back.data(), 5000);
  sf_close(f);
  // Exact equality is right here: the samples are stored as floats, with no rounding.
  EXPECT_EQ(back, s);
  struct stat st {};
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  // Readable and writable by the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(TapSet, CreatesMissingFoldersAndFourPrivateFiles) {
  TempDir dir;
  fs::path taps = dir.path / "a" / "b";
  // Neither "a" nor "b" exists yet, so the whole path has to be created.
  auto set = TapSet::open(taps);
  ASSERT_TRUE(set);
  std::vector<float> block(480, 0.125f);
  for (int i = 0; i < 2; ++i)
    for (auto t : {TapSet::Tap::raw, TapSet::Tap::aec, TapSet::Tap::ns, TapSet::Tap::sent}) set->write(t, block);
  set->finish();
  for (const char* name : TapSet::kNames) {
    auto r = read_wav(taps / name);
    ASSERT_TRUE(r) << name;
    EXPECT_EQ(r->sample_rate, 48000u);
    EXPECT_EQ(r->channels, 1);
    // Two blocks of 480 for each tap.
    EXPECT_EQ(r->samples.size(), 960u);
    struct stat st {};
    ::stat((taps / name).c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
}

TEST(TapSet, FinishedRightAwayGivesFourValidEmptyFiles) {
  TempDir dir;
  ::setenv("ZUNA_TAPS", dir.path.c_str(), 1);
  // The variable is read during this call, so it can be removed straight afterwards and does not
  // reach other tests in the process.
  auto set = TapSet::from_env();
  ::unsetenv("ZUNA_TAPS");
  ASSERT_TRUE(set);
  set->finish();
  for (const char* name : TapSet::kNames) {
    auto r = read_wav(dir.path / name);
    // Even without samples a file needs a complete header, or the reader would refuse it.
    ASSERT_TRUE(r) << name;
    EXPECT_TRUE(r->samples.empty());
  }
  EXPECT_FALSE(TapSet::from_env());  // unset: no taps
}

TEST(TapSet, RefusesAFileOrALinkWhereTheFolderOrATapShouldBe) {
  TempDir dir;
  std::ofstream(dir.path / "plain") << "x";
  EXPECT_FALSE(TapSet::open(dir.path / "plain"));

  fs::create_directory(dir.path / "real");
  fs::create_directory_symlink(dir.path / "real", dir.path / "link");
  EXPECT_FALSE(TapSet::open(dir.path / "link"));
  // The target being empty shows that the link was refused before a tap was created through it.
  EXPECT_TRUE(fs::is_empty(dir.path / "real"));

  // A planted link in place of a tap file is not followed, and its target is left alone.
  fs::create_directory(dir.path / "taps");
  std::ofstream(dir.path / "victim") << "keep";
  fs::create_symlink(dir.path / "victim", dir.path / "taps" / "ns.wav");
  // One bad entry among the four is enough to fail the whole set.
  EXPECT_FALSE(TapSet::open(dir.path / "taps"));
  std::ifstream v(dir.path / "victim");
  std::string text;
  v >> text;
  EXPECT_EQ(text, "keep");
}

TEST(TapSet, ExistingFilesBecomePrivateAndHardLinksAreRefused) {
  TempDir dir;
  fs::path taps = dir.path / "taps";
  fs::create_directory(taps);
  std::ofstream(taps / "raw.wav") << "old";
  // Readable by everyone, so that the check below shows the mode being tightened on a file that
  // already exists, not just set on new ones.
  fs::permissions(taps / "raw.wav", fs::perms(0644));
  auto set = TapSet::open(taps);
  ASSERT_TRUE(set);
  set->finish();
  struct stat st {};
  ASSERT_EQ(::stat((taps / "raw.wav").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The text "old" is no WAV file, so a successful read shows that the earlier content was
  // replaced.
  EXPECT_TRUE(read_wav(taps / "raw.wav"));

  // A hard link in place of a tap: the file it shares is left alone.
  std::ofstream(dir.path / "victim") << "keep";
  fs::remove(taps / "sent.wav");
  fs::create_hard_link(dir.path / "victim", taps / "sent.wav");
  EXPECT_FALSE(TapSet::open(taps));
  // Still the four bytes of "keep": the link has to be noticed before the file is truncated,
  // because afterwards the shared content would be gone.
  EXPECT_EQ(fs::file_size(dir.path / "victim"), 4u);

  // A FIFO there neither blocks the opening nor is taken for a file.
  fs::remove(taps / "sent.wav");
  // Opening a FIFO for writing normally waits for a reader, and none comes here; a blocking open
  // would hang the test.
  ASSERT_EQ(::mkfifo((taps / "sent.wav").c_str(), 0600), 0);
  EXPECT_FALSE(TapSet::open(taps));
}

TEST(TapSet, RefusesAFolderOfAnotherUser) {
  TempDir dir;
  fs::path taps = dir.path / "theirs";
  fs::create_directory(taps);
  // Giving a folder away takes privileges an ordinary user lacks, so the test is skipped there and
  // runs, for example, as root.
  if (::chown(taps.c_str(), ::geteuid() + 1, ::getegid()) != 0) GTEST_SKIP() << "cannot give a folder away here";
  EXPECT_FALSE(TapSet::open(taps));
  EXPECT_TRUE(fs::is_empty(taps));
}
