/*
 * Stands in for the sound card with files. The whole input is decoded to mono, brought to 48000 Hz
 * and kept in memory, so a tick needs no further reading or resampling. `run_file_input_thread`
 * calls `start` once, then ticks until shutdown; each tick moves one 10 ms block between the file
 * samples and the capture and playback queues in `EngineShared`. An input that can't be opened
 * leaves the sample list empty, and the ticks go on with silence.
 */
#include "zuna-media/src/audio/file_input.hpp"

#include "zuna-base/src/log.hpp"
#include "zuna-media/src/audio/devices.hpp"

#include <sndfile.h>
#include <soxr.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <thread>

namespace zuna::audio {

namespace {
constexpr auto kTick = std::chrono::milliseconds(10);
}

std::optional<FakeAudio> fake_audio_from_env() {
  const char* in = std::getenv("ZUNA_FAKE_AUDIO_IN");
  if (!in || ::access(in, R_OK) != 0) return std::nullopt;
  FakeAudio f{in, std::nullopt, true};
  if (const char* out = std::getenv("ZUNA_FAKE_AUDIO_OUT")) f.output = out;
  return f;
}

std::vector<float> resample_to_48k(std::span<const float> mono, uint32_t from_rate) {
  if (from_rate == 48000 || from_rate == 0 || mono.empty())
    return std::vector<float>(mono.begin(), mono.end());
  // Rounded up so that the last partial sample has room: 1000 samples at 44100 Hz give 1088.4, so
  // 1089 slots. The converter reports in `done` how many it filled, and the rest is cut off below.
  size_t out_len = static_cast<size_t>(
      std::ceil(static_cast<double>(mono.size()) * 48000.0 / static_cast<double>(from_rate)));
  std::vector<float> out(out_len);
  size_t done = 0;
  soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
  soxr_error_t err = soxr_oneshot(from_rate, 48000, 1, mono.data(), mono.size(), nullptr,
                                  out.data(), out.size(), &done, nullptr, &q, nullptr);
  if (err) return {};
  out.resize(done);
  return out;
}

std::expected<MonoSignal, std::string> read_wav_mono(const std::string& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  // No handle exists after a failed open, so the null argument asks libsndfile for the error of
  // the open itself.
  if (!f) return std::unexpected(std::string(sf_strerror(nullptr)));
  int major = info.format & SF_FORMAT_TYPEMASK;
  if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX) {
    sf_close(f);
    return std::unexpected(std::string("não é um arquivo RIFF WAVE"));
  }
  // Integer samples come out divided by 2^(bits-1); floats as stored.
  sf_command(f, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
  const int c = info.channels > 0 ? info.channels : 1;
  MonoSignal sig;
  sig.rate = info.samplerate > 0 ? static_cast<uint32_t>(info.samplerate) : 48000;
  std::vector<float> buf(4096 * static_cast<size_t>(c));
  for (;;) {
    sf_count_t n = sf_readf_float(f, buf.data(), 4096);
    if (n <= 0) break;
    for (sf_count_t i = 0; i < n; ++i) {
      float sum = 0;
      for (int k = 0; k < c; ++k) sum += buf[static_cast<size_t>(i * c + k)];
      // Averaging the channels keeps the mix within the range of its inputs: 0.5 and -0.1 become
      // 0.2.
      sig.samples.push_back(sum / static_cast<float>(c));
    }
  }
  sf_close(f);
  return sig;
}

FileInput::FileInput(FakeAudio config, std::shared_ptr<EngineShared> shared, FileResampler resample)
    : config_(std::move(config)), shared_(std::move(shared)), resample_(std::move(resample)) {
  if (!resample_) resample_ = resample_to_48k;
}

FileInput::~FileInput() { finish(); }

void FileInput::start() {
  auto sig = read_wav_mono(config_.input);
  if (!sig) {
    log::warn("zuna_media::audio", "WAV de entrada não abriu: {}", sig.error());
  } else {
    samples_ = resample_(sig->samples, sig->rate);
  }
  if (config_.output) {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    writer_ = sf_open(config_.output->c_str(), SFM_WRITE, &info);
  }
  // Taken after loading and resampling, so a long input file does not put the first ticks behind
  // schedule.
  start_ = shared_->clock->now();
  *shared_->file_input_started.lock() = start_;
  auto io = shared_->io.lock();
  io->input_rate = 48000;
  io->output_rate = 48000;
  io->callback_frames = 480;
  ++io->stream_epoch;
}

void FileInput::tick() {
  const DeviceDemand want = device_demand(*shared_);
  const size_t n = samples_.size();
  for (size_t i = 0; i < 480; ++i) {
    // Indexes past the end wrap when looping: with 1000 samples and `position_` 960, slot 40 reads
    // sample 0 again. The `n > 0` test below also keeps an empty signal away from the modulo.
    const uint64_t idx = position_ + i;
    if (config_.looping && n > 0) {
      in_block_[i] = samples_[idx % n];
    } else {
      in_block_[i] = idx < n ? samples_[idx] : 0.0f;
    }
  }
  // Advances even while the microphone is unwanted, so the file runs on in real time and capture
  // resumes further along.
  position_ += 480;
  std::fill(out_block_.begin(), out_block_.end(), 0.0f);
  {
    auto io = shared_->io.lock();
    io->input_open = want.mic;
    io->output_open = want.speaker;
    if (want.speaker) {
      // 960 floats are the 480 stereo frames of one tick. The shortfall is counted before the pop
      // changes the queue size.
      if (io->playback_queue.size() < 960) ++io->underruns;
      io->playback_queue.pop_front(out_block_);
    } else {
      io->playback_queue.clear();
    }
    if (want.mic) {
      io->capture_queue.push_back(in_block_);
      // Same one-second bound as the device callback, so a stalled reader cannot grow it.
      if (io->capture_queue.size() > io->input_rate)
        io->capture_queue.drop_front(io->capture_queue.size() - io->input_rate);
    } else {
      io->capture_queue.clear();
    }
  }
  if (writer_) sf_writef_float(static_cast<SNDFILE*>(writer_), out_block_.data(), 480);
  ++tick_;
}

// Counted from `start_`, not from the last tick, so delays do not add up: after three ticks the
// next is due at start + 30 ms.
Instant FileInput::next_deadline() const { return start_ + kTick * static_cast<int64_t>(tick_); }

// Safe to call twice: the pointer is cleared after closing, so the destructor's call after an
// explicit one does nothing.
void FileInput::finish() {
  if (writer_) {
    sf_close(static_cast<SNDFILE*>(writer_));
    writer_ = nullptr;
  }
}

void run_file_input_thread(FakeAudio config, std::shared_ptr<EngineShared> shared,
                           FileResampler resample, SleepUntil sleep_until) {
  if (!sleep_until) sleep_until = [](Instant t) { std::this_thread::sleep_until(t); };
  FileInput input(std::move(config), shared, std::move(resample));
  input.start();
  while (!shared->shutdown.load()) {
    input.tick();
    Instant due = input.next_deadline();
    // A late loop skips the sleep and runs ticks back to back until it has caught up.
    if (shared->clock->now() < due) sleep_until(due);
  }
  input.finish();
}

}  // namespace zuna::audio
