// The audio host on ALSA. Each built stream runs one thread that waits on the device (at most
// 100 ms at a time, so dropping the stream never waits longer) and moves one period per data
// callback. The default configuration of a device prefers two channels, 48000 Hz and 16-bit
// samples, falling back to what the device offers.
#include "zuna-media/src/audio/backend.hpp"

#include <alsa/asoundlib.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <utility>

namespace zuna::audio {

namespace {

// Takes the negative code as ALSA returns it, so the switch works on its negation. The kind
// decides what happens next: AlsaStream::recover goes on only from xrun, and the engine turns the
// other kinds into its own error codes.
BackendError alsa_error(int err) {
  BackendError e;
  e.text = snd_strerror(err);
  switch (-err) {
    case EBUSY:
    case EAGAIN: e.kind = BackendErrorKind::device_busy; break;
    case ENOENT:
    case ENODEV: e.kind = BackendErrorKind::device_not_available; break;
    case EPERM:
    case EACCES: e.kind = BackendErrorKind::permission_denied; break;
    case EPIPE:
    case ESTRPIPE: e.kind = BackendErrorKind::xrun; break;
    default: e.kind = BackendErrorKind::other; break;
  }
  return e;
}

// The table is read both ways: the probing code walks it from the ALSA side, and to_alsa searches
// it from ours.
struct FormatPair {
  SampleFormat ours;
  snd_pcm_format_t alsa;
};

// Handled formats first, in the order a default configuration prefers them.
constexpr FormatPair kFormats[] = {
    {SampleFormat::i16, SND_PCM_FORMAT_S16},     {SampleFormat::f32, SND_PCM_FORMAT_FLOAT},
    {SampleFormat::i32, SND_PCM_FORMAT_S32},     {SampleFormat::u16, SND_PCM_FORMAT_U16},
    {SampleFormat::f64, SND_PCM_FORMAT_FLOAT64}, {SampleFormat::u8, SND_PCM_FORMAT_U8},
    {SampleFormat::i8, SND_PCM_FORMAT_S8},       {SampleFormat::i24, SND_PCM_FORMAT_S24},
    {SampleFormat::i24, SND_PCM_FORMAT_S24_3LE}, {SampleFormat::u24, SND_PCM_FORMAT_U24},
    {SampleFormat::u32, SND_PCM_FORMAT_U32},     {SampleFormat::dsd, SND_PCM_FORMAT_DSD_U8},
};

// The first matching row wins, so i24 opens as S24 although S24_3LE maps to i24 as well. A format
// without a row, such as i64, gives UNKNOWN.
snd_pcm_format_t to_alsa(SampleFormat f) {
  for (const auto& p : kFormats)
    if (p.ours == f) return p.alsa;
  return SND_PCM_FORMAT_UNKNOWN;
}

// Sizes the transfer buffer in AlsaStream::run. The default covers the four-byte formats, among
// them f32, i32 and 24-bit samples held in 32-bit words.
size_t sample_bytes(SampleFormat f) {
  switch (f) {
    case SampleFormat::u8:
    case SampleFormat::i8: return 1;
    case SampleFormat::i16:
    case SampleFormat::u16: return 2;
    case SampleFormat::f64:
    case SampleFormat::i64:
    case SampleFormat::u64: return 8;
    default: return 4;
  }
}

snd_pcm_stream_t to_alsa(Direction d) {
  return d == Direction::input ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK;
}

// An open PCM with its full hardware parameter space, for asking what the device offers.
class Probe {
 public:
  // Opens without blocking, so a device in use answers with an error at once instead of waiting
  // for its holder. On a later failure the destructor of p releases what was already acquired.
  static std::expected<Probe, BackendError> open(const DeviceInfo& d, Direction dir) {
    Probe p;
    int err = snd_pcm_open(&p.pcm_, d.name.c_str(), to_alsa(dir), SND_PCM_NONBLOCK);
    if (err < 0) return std::unexpected(alsa_error(err));
    snd_pcm_hw_params_malloc(&p.hw_);
    // Loads the full parameter space without configuring the device. The test calls made on it
    // later do not narrow it, so their order does not matter.
    err = snd_pcm_hw_params_any(p.pcm_, p.hw_);
    if (err < 0) return std::unexpected(alsa_error(err));
    return p;
  }
  Probe() = default;
  // Leaves the source with null handles, since open moves p into its result and the destructor of
  // p must not close the same PCM.
  Probe(Probe&& o) noexcept : pcm_(std::exchange(o.pcm_, nullptr)), hw_(std::exchange(o.hw_, nullptr)) {}
  Probe& operator=(Probe&&) = delete;
  ~Probe() {
    if (hw_) snd_pcm_hw_params_free(hw_);
    if (pcm_) snd_pcm_close(pcm_);
  }
  snd_pcm_t* pcm() const { return pcm_; }
  snd_pcm_hw_params_t* hw() const { return hw_; }

 private:
  snd_pcm_t* pcm_ = nullptr;
  snd_pcm_hw_params_t* hw_ = nullptr;
};

// Owns the PCM from construction on. After play, the device and both callbacks are used by the
// stream's thread until the destructor has joined it.
class AlsaStream final : public AudioStream {
 public:
  // A period of 0 is replaced because the inner loop of run would otherwise see room for another
  // period forever and move nothing.
  AlsaStream(snd_pcm_t* pcm, Direction dir, StreamConfig config, snd_pcm_uframes_t period,
             DataCallback data, StreamErrorCallback error)
      : pcm_(pcm), dir_(dir), config_(config), period_(period ? period : 480),
        data_(std::move(data)), error_(std::move(error)) {}

  // The join comes before the close because run uses the PCM and the callbacks until it returns.
  // For the same reason the stream must not be destroyed from one of its callbacks: a thread
  // cannot join itself.
  ~AlsaStream() override {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
  }

  // Does nothing once a thread has been started, even if run has since ended on an error, so a
  // failed stream has to be built anew.
  std::expected<void, BackendError> play() override {
    if (thread_.joinable()) return {};
    int err = snd_pcm_prepare(pcm_);
    if (err < 0) return std::unexpected(alsa_error(err));
    // Capture needs an explicit start, because run reads only after frames have arrived. Playback
    // is set going by the writes in run.
    if (dir_ == Direction::input) {
      err = snd_pcm_start(pcm_);
      if (err < 0) return std::unexpected(alsa_error(err));
    }
    // Started last, so a failed prepare or start leaves no thread behind and play can be tried
    // again.
    thread_ = std::thread([this] { run(); });
    return {};
  }

 private:
  void run() {
    const size_t channels = config_.channels ? config_.channels : 1;
    // Holds one period of interleaved samples: 480 frames of stereo i16 take 480 * 2 * 2 = 1920
    // bytes.
    std::vector<unsigned char> buf(period_ * channels * sample_bytes(config_.format));
    while (!stop_) {
      // A timeout returns 0 and is no error; the loop then looks at the device and at stop_ again.
      int w = snd_pcm_wait(pcm_, 100);
      if (w < 0 && !recover(w)) return;
      snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_);
      // A negative count is an error code. After recovery the loop starts over, since the position
      // has to be asked for afresh.
      if (avail < 0) {
        if (!recover(static_cast<int>(avail))) return;
        continue;
      }
      // Moves whole periods only: with 1100 frames available and a period of 480, two periods go
      // through and 140 frames stay for a later turn.
      while (!stop_ && avail >= static_cast<snd_pcm_sframes_t>(period_)) {
        snd_pcm_sframes_t n;
        if (dir_ == Direction::input) {
          n = snd_pcm_readi(pcm_, buf.data(), period_);
          // ALSA counts frames and the callback counts samples, hence the multiplication. A short
          // read passes on just the frames that arrived.
          if (n > 0) data_(buf.data(), static_cast<size_t>(n) * channels);
        } else {
          data_(buf.data(), period_ * channels);
          n = snd_pcm_writei(pcm_, buf.data(), period_);
        }
        if (n == -EAGAIN) break;
        if (n < 0) {
          if (!recover(static_cast<int>(n))) return;
          break;
        }
        avail -= n;
      }
    }
  }

  // Reports the error; true when the stream can go on.
  bool recover(int err) {
    // The device is merely not ready, so the error callback is not troubled with it.
    if (err == -EAGAIN) return true;
    BackendError e = alsa_error(err);
    // Runs on the stream's thread and before any repair, so the callback also hears of xruns that
    // are then recovered.
    if (error_) error_(e);
    // Other errors end run and its thread, while the PCM stays open until the stream is destroyed.
    if (e.kind != BackendErrorKind::xrun) return false;
    if (snd_pcm_recover(pcm_, err, 1) < 0) return false;
    // Recovery from an overrun leaves the PCM prepared but not running, so capture has to be
    // started again as in play.
    if (dir_ == Direction::input) snd_pcm_start(pcm_);
    return true;
  }

  snd_pcm_t* pcm_;
  Direction dir_;
  StreamConfig config_;
  snd_pcm_uframes_t period_;
  DataCallback data_;
  StreamErrorCallback error_;
  // Atomic because the destroying thread sets it while run reads it.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// alsa-lib prints its own diagnostics to stderr (every missing card, every unknown name);
// the engine reports what matters through its error codes, so those lines are dropped.
void quiet_alsa_errors(const char*, int, const char*, int, const char*, ...) {}

class AlsaBackend final : public AudioBackend {
 public:
  // The handler belongs to alsa-lib as a whole, so it applies to the entire process and not just
  // to this object.
  AlsaBackend() { snd_lib_error_set_handler(quiet_alsa_errors); }
  std::expected<std::vector<DeviceInfo>, BackendError> devices(Direction dir) override {
    void** hints = nullptr;
    int err = snd_device_name_hint(-1, "pcm", &hints);
    if (err < 0) return std::unexpected(alsa_error(err));
    std::vector<DeviceInfo> out;
    const char* want = dir == Direction::input ? "Input" : "Output";
    for (void** h = hints; *h; ++h) {
      char* name = snd_device_name_get_hint(*h, "NAME");
      char* desc = snd_device_name_get_hint(*h, "DESC");
      char* ioid = snd_device_name_get_hint(*h, "IOID");
      // ALSA leaves IOID out for a device that works in both directions, so a missing value
      // matches either one.
      if (name && (!ioid || std::string_view(ioid) == want)) {
        DeviceInfo d;
        d.name = name;
        if (desc) {
          std::string_view dv(desc);
          // Without a line break find returns npos and substr keeps the whole text.
          d.description = std::string(dv.substr(0, dv.find('\n')));
        }
        if (d.description.empty()) d.description = d.name;
        out.push_back(std::move(d));
      }
      // The hint strings are allocated for the caller; free accepts those that came back null.
      free(name);
      free(desc);
      free(ioid);
    }
    snd_device_name_free_hint(hints);
    return out;
  }

  DeviceInfo default_device(Direction) override { return {"default", "Default Audio Device"}; }

  std::expected<StreamConfig, BackendError> default_config(const DeviceInfo& d,
                                                           Direction dir) override {
    auto p = Probe::open(d, dir);
    if (!p) return std::unexpected(p.error());
    StreamConfig c;
    unsigned cmin = 1;
    snd_pcm_hw_params_get_channels_min(p->hw(), &cmin);
    // Stereo if the device takes it, otherwise its smallest channel count.
    c.channels = snd_pcm_hw_params_test_channels(p->pcm(), p->hw(), 2) == 0
                     ? 2
                     : static_cast<uint16_t>(cmin);
    bool found = false;
    // Table order is preference order: a device offering both S16 and FLOAT gets i16.
    for (const auto& f : kFormats) {
      if (snd_pcm_hw_params_test_format(p->pcm(), p->hw(), f.alsa) == 0) {
        c.format = f.ours;
        found = true;
        break;
      }
    }
    if (!found) return std::unexpected(BackendError{BackendErrorKind::other, "no sample format"});
    unsigned rmax = 0;
    int dirp = 0;
    snd_pcm_hw_params_get_rate_max(p->hw(), &rmax, &dirp);
    // The 0 asks for exactly this rate. The fallbacks are 44100 and then the device's highest
    // rate.
    if (snd_pcm_hw_params_test_rate(p->pcm(), p->hw(), 48000, 0) == 0) {
      c.sample_rate = 48000;
    } else if (snd_pcm_hw_params_test_rate(p->pcm(), p->hw(), 44100, 0) == 0) {
      c.sample_rate = 44100;
    } else {
      c.sample_rate = rmax;
    }
    return c;
  }

  std::expected<std::vector<ConfigRange>, BackendError> supported_configs(const DeviceInfo& d,
                                                                          Direction dir) override {
    // The rate limits are read once from the full space, so each range carries those of the device
    // and not of its own format and channel count.
    auto p = Probe::open(d, dir);
    if (!p) return std::unexpected(p.error());
    unsigned cmin = 1, cmax = 1, rmin = 0, rmax = 0;
    int dirp = 0;
    snd_pcm_hw_params_get_channels_min(p->hw(), &cmin);
    snd_pcm_hw_params_get_channels_max(p->hw(), &cmax);
    snd_pcm_hw_params_get_rate_min(p->hw(), &rmin, &dirp);
    snd_pcm_hw_params_get_rate_max(p->hw(), &rmax, &dirp);
    // Plugins such as "null" claim thousands of channels; nobody needs more than 32.
    if (cmax > cmin + 31) cmax = cmin + 31;
    std::vector<ConfigRange> out;
    for (const auto& f : kFormats) {
      if (snd_pcm_hw_params_test_format(p->pcm(), p->hw(), f.alsa) != 0) continue;
      for (unsigned ch = cmin; ch <= cmax; ++ch) {
        // A count between the limits can still be refused: a card that takes 2 and 4 channels
        // yields no entry for 3.
        if (snd_pcm_hw_params_test_channels(p->pcm(), p->hw(), ch) != 0) continue;
        out.push_back({static_cast<uint16_t>(ch), f.ours, rmin, rmax});
      }
    }
    return out;
  }

  std::expected<std::unique_ptr<AudioStream>, BackendError> build_stream(
      const DeviceInfo& d, Direction dir, const StreamConfig& config, DataCallback data,
      StreamErrorCallback error) override {
    snd_pcm_t* pcm = nullptr;
    int err = snd_pcm_open(&pcm, d.name.c_str(), to_alsa(dir), SND_PCM_NONBLOCK);
    if (err < 0) return std::unexpected(alsa_error(err));
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_malloc(&hw);
    // Releases both handles, so it may be used only until hw is freed below; after that the PCM
    // passes to the stream.
    auto fail = [&](int e) {
      snd_pcm_hw_params_free(hw);
      snd_pcm_close(pcm);
      return std::unexpected(alsa_error(e));
    };
    if ((err = snd_pcm_hw_params_any(pcm, hw)) < 0) return fail(err);
    if ((err = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0)
      return fail(err);
    if ((err = snd_pcm_hw_params_set_format(pcm, hw, to_alsa(config.format))) < 0) return fail(err);
    if ((err = snd_pcm_hw_params_set_channels(pcm, hw, config.channels)) < 0) return fail(err);
    // Demands the exact rate. A nearby one would leave the caller's config, from which the engine
    // takes its rate, out of step with the device.
    if ((err = snd_pcm_hw_params_set_rate(pcm, hw, config.sample_rate, 0)) < 0) return fail(err);
    if ((err = snd_pcm_hw_params(pcm, hw)) < 0) return fail(err);
    snd_pcm_uframes_t period = 0;
    int dirp = 0;
    // The period was left to ALSA, so it is known only once the parameters are installed.
    snd_pcm_hw_params_get_period_size(hw, &period, &dirp);
    snd_pcm_hw_params_free(hw);
    return std::make_unique<AlsaStream>(pcm, dir, config, period, std::move(data),
                                        std::move(error));
  }
};

}  // namespace

std::shared_ptr<AudioBackend> make_alsa_backend() { return std::make_shared<AlsaBackend>(); }

}  // namespace zuna::audio
