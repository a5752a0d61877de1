/*
 * Opens the microphone and speaker while the engine needs them and closes them when it does not.
 * run_device_thread repeats DeviceThread::pass, which works out the demand, copies settings and
 * failure flags out of the shared state, closes streams that failed, are unwanted or have outdated
 * settings, and then opens what is missing. Stream errors arrive on the streams' own threads and
 * only leave a flag, which a later pass acts on. The io lock must not be held while a stream is
 * destroyed, because its callbacks take that lock.
 */
#include "zuna-media/src/audio/devices.hpp"

#include "zuna-base/src/log.hpp"
#include "zuna-media/src/audio/device_callbacks.hpp"
#include "zuna-media/src/audio/mic_holder.hpp"
#include "zuna-video/src/linux_audio/mic_streams.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace zuna::audio {

namespace {
constexpr std::string_view kTarget = "zuna_media::audio";
constexpr auto kRetry = std::chrono::seconds(2);
constexpr auto kPoll = std::chrono::milliseconds(100);
constexpr auto kHolderCheck = std::chrono::seconds(2);
constexpr auto kPipeWireRetry = std::chrono::seconds(30);

template <typename S>
DataCallback input_callback(const std::shared_ptr<EngineShared>& shared, uint16_t channels) {
  auto state = std::make_shared<InputCallbackState>(InputCallbackState{shared, channels});
  return [state](void* data, size_t count) {
    on_input_block<S>(*state, std::span<const S>(static_cast<const S*>(data), count));
  };
}

template <typename S>
DataCallback output_callback(const std::shared_ptr<EngineShared>& shared, uint16_t channels) {
  // A std::function can be copied, so the state sits behind a shared pointer and the copies
  // continue the same held frame.
  auto state = std::make_shared<OutputCallbackState>(OutputCallbackState{shared, channels, 0, 0});
  return [state](void* data, size_t count) {
    on_output_block<S>(*state, std::span<S>(static_cast<S*>(data), count));
  };
}

// One switch serves both directions. Make has to be a class template, as function templates cannot
// be passed this way, hence MakeInput and MakeOutput. Formats the device may offer but the
// callbacks cannot convert, such as i24, give nullopt, which open_stream reports as "format".
template <template <typename> class Make>
std::optional<DataCallback> callback_for(SampleFormat f, const std::shared_ptr<EngineShared>& shared,
                                         uint16_t channels) {
  switch (f) {
    case SampleFormat::f32: return Make<float>{}(shared, channels);
    case SampleFormat::i16: return Make<int16_t>{}(shared, channels);
    case SampleFormat::i32: return Make<int32_t>{}(shared, channels);
    case SampleFormat::u16: return Make<uint16_t>{}(shared, channels);
    case SampleFormat::f64: return Make<double>{}(shared, channels);
    case SampleFormat::u8: return Make<uint8_t>{}(shared, channels);
    default: return std::nullopt;
  }
}

template <typename S>
struct MakeInput {
  DataCallback operator()(const std::shared_ptr<EngineShared>& s, uint16_t c) const {
    return input_callback<S>(s, c);
  }
};
template <typename S>
struct MakeOutput {
  DataCallback operator()(const std::shared_ptr<EngineShared>& s, uint16_t c) const {
    return output_callback<S>(s, c);
  }
};

// Shared by both directions. The result is a stream that is already playing, or a short error
// code.
std::expected<std::unique_ptr<AudioStream>, std::string> open_stream(
    const std::shared_ptr<EngineShared>& shared, AudioBackend& host,
    const std::optional<std::string>& wanted, Direction dir) {
  const bool in = dir == Direction::input;
  DeviceInfo device = find_device(host, wanted, dir);
  auto config = choose_stream_config(host, device, dir);
  if (!config) return std::unexpected(config.error());
  const uint16_t channels = std::max<uint16_t>(config->channels, 1);
  auto data = in ? callback_for<MakeInput>(config->format, shared, channels)
                 : callback_for<MakeOutput>(config->format, shared, channels);
  if (!data) return std::unexpected(std::string("format"));
  // The error callback outlives nothing: it holds the shared state only as long as the stream.
  std::weak_ptr<EngineShared> weak = shared;
  StreamErrorCallback on_error = [weak, in](const BackendError& e) {
    if (auto s = weak.lock()) in ? on_input_stream_error(*s, e) : on_output_stream_error(*s, e);
  };
  auto stream = host.build_stream(device, dir, *config, std::move(*data), std::move(on_error));
  if (!stream) return std::unexpected(error_code(stream.error()));
  {
    // Done before play, so the first callback finds the new rate and an empty queue. Clearing the
    // failure flag after play could wipe out an error the new stream had just raised.
    auto io = shared->io.lock();
    if (in) {
      io->input_rate = config->sample_rate;
      io->capture_queue.clear();
      io->input_failed = false;
      io->input_open = true;
    } else {
      io->output_rate = config->sample_rate;
      io->playback_queue.clear();
      io->output_failed = false;
      io->output_open = true;
    }
    ++io->stream_epoch;
  }
  if (auto played = (*stream)->play(); !played) {
    stream->reset();
    return std::unexpected(error_code(played.error()));
  }
  if (in) {
    log::info(kTarget, "microfone: {} a {} Hz, {} canais", device.description, config->sample_rate,
              channels);
  } else {
    log::info(kTarget, "alto-falante: {} a {} Hz, {} canais", device.description,
              config->sample_rate, channels);
  }
  return std::move(*stream);
}
}  // namespace

DeviceDemand device_demand(EngineShared& shared) {
  // Read before last_sfx_ms, so a sound starting in between may carry a later time. The age then
  // counts as 0 instead of wrapping to a huge unsigned number.
  const uint64_t now = shared.now_ms();
  const uint64_t warmup = shared.warmup_until_ms.load();
  const uint64_t sfx = shared.last_sfx_ms.load();
  const bool in_call = shared.in_call.load();
  DeviceDemand d;
  // A warm-up time of 0 means none was asked for.
  d.mic = in_call || (warmup != 0 && now < warmup) || shared.mic_test.load();
  // A last-sound time of 0 means no sound has played yet, not one at the engine's start.
  bool recent_sfx = sfx != 0 && (now > sfx ? now - sfx : 0) < 5000;
  d.speaker = in_call || recent_sfx;
  // The queue and then the music are looked at only if nothing else wants the speaker. Each lock
  // is released before the next is taken.
  if (!d.speaker) d.speaker = !shared.sfx_queue.lock()->empty();
  if (!d.speaker) {
    auto music = shared.music.lock();
    d.speaker = music->holds_player();
  }
  return d;
}

// An xrun has no code of its own and comes out as "error" with the rest.
std::string error_code(const BackendError& e) {
  switch (e.kind) {
    case BackendErrorKind::device_busy: return "busy";
    case BackendErrorKind::device_not_available: return "not_found";
    case BackendErrorKind::permission_denied: return "permission";
    default: return "error";
  }
}

// The wanted name may be a description or an id, and the first match wins. A device that has gone,
// or a list that cannot be read, leads to the default device and not to an error.
DeviceInfo find_device(AudioBackend& host, const std::optional<std::string>& wanted, Direction dir) {
  if (!wanted) return host.default_device(dir);
  auto list = host.devices(dir);
  if (list) {
    for (const auto& d : *list) {
      if (d.description == *wanted || d.id() == *wanted) return d;
    }
  }
  return host.default_device(dir);
}

// Keeps the default channels and format and changes only the rate. A default of 44100 Hz stereo
// i16 becomes 48000 if a stereo i16 range runs from 8000 to 96000. If the ranges cannot be read,
// the default is used as it is.
std::expected<StreamConfig, std::string> choose_stream_config(AudioBackend& host,
                                                              const DeviceInfo& device,
                                                              Direction dir) {
  auto def = host.default_config(device, dir);
  if (!def) return std::unexpected(error_code(def.error()));
  auto ranges = host.supported_configs(device, dir);
  if (!ranges) return *def;
  for (const auto& r : *ranges) {
    if (r.channels == def->channels && r.format == def->format && r.min_rate <= 48000 &&
        r.max_rate >= 48000) {
      return StreamConfig{def->channels, 48000, def->format};
    }
  }
  return *def;
}

std::expected<std::unique_ptr<AudioStream>, std::string> open_input_stream(
    const std::shared_ptr<EngineShared>& shared, AudioBackend& host,
    const std::optional<std::string>& wanted) {
  return open_stream(shared, host, wanted, Direction::input);
}

std::expected<std::unique_ptr<AudioStream>, std::string> open_output_stream(
    const std::shared_ptr<EngineShared>& shared, AudioBackend& host,
    const std::optional<std::string>& wanted) {
  return open_stream(shared, host, wanted, Direction::output);
}

// Runs on the stream's thread, which cannot destroy its own stream, so it only sets the flag for
// pass. Xruns are skipped because the stream recovers from them itself.
void on_input_stream_error(EngineShared& shared, const BackendError& e) {
  if (e.kind == BackendErrorKind::xrun) return;
  shared.io.lock()->input_failed = true;
}

void on_output_stream_error(EngineShared& shared, const BackendError& e) {
  if (e.kind == BackendErrorKind::xrun) return;
  // Counts streams that broke while open; a failed open does not come through here.
  shared.speaker_failures.fetch_add(1);
  shared.io.lock()->output_failed = true;
}

DeviceThread::DeviceThread(std::shared_ptr<EngineShared> shared, std::shared_ptr<AudioBackend> host)
    : shared_(std::move(shared)), host_(std::move(host)) {
  // All three times start at now, so the first pass may act at once.
  input_.next_attempt = output_.next_attempt = next_holder_check_ = shared_->clock->now();
}

std::optional<std::string> DeviceThread::pipewire_holder(Instant now) {
  // A test's file tree is no system's: the daemon is only asked beside the real root.
  if (shared_->proc_root != "/") return std::nullopt;
  // The next try is set before connecting, so a missing daemon is asked at most every 30 seconds
  // while the microphone stays wanted.
  if (!pipewire_ && now >= next_pipewire_try_) {
    next_pipewire_try_ = now + kPipeWireRetry;
    pipewire_ = video::MicStreamWatch::connect();
  }
  // A failed update drops the connection; a new one waits for the next allowed try.
  if (pipewire_ && !pipewire_->update()) pipewire_.reset();
  if (!pipewire_) return std::nullopt;
  return video::other_capture_program(pipewire_->globals(), std::to_string(::getpid()));
}

void DeviceThread::pass() {
  const DeviceDemand want = device_demand(*shared_);
  std::optional<std::string> in_name, out_name;
  uint64_t in_gen, out_gen;
  {
    // Names and generations are copied under one lock so that they belong together. If the setting
    // changes while a stream is being opened, the stream keeps the older generation and the next
    // pass replaces it.
    auto s = shared_->settings.lock();
    in_name = s->input_device;
    out_name = s->output_device;
    in_gen = s->input_generation;
    out_gen = s->output_generation;
  }
  bool in_failed, out_failed;
  {
    auto io = shared_->io.lock();
    in_failed = io->input_failed;
    out_failed = io->output_failed;
  }
  const Instant now = shared_->clock->now();

  if (input_.stream && (input_.generation != in_gen || !want.mic || in_failed)) {
    if (in_failed) log::warn(kTarget, "microfone falhou; reabrindo");
    // Destroyed before the io lock is taken: the destructor waits for the stream's thread, which
    // may itself be waiting for that lock in a callback. Clearing the flag afterwards also removes
    // an error raised during the close.
    input_.stream.reset();
    auto io = shared_->io.lock();
    io->input_open = false;
    io->input_failed = false;
  }
  if (!want.mic) {
    // With the microphone unwanted its messages are withdrawn, and both timers are set to now so
    // that the next use checks for other programs at once.
    set_audio_error(*shared_, std::nullopt);
    set_mic_elsewhere(*shared_, std::nullopt);
    next_holder_check_ = now;
    pipewire_.reset();
    next_pipewire_try_ = now;
  } else if (!input_.stream && now >= input_.next_attempt) {
    // Kept even if the open fails, because the holder check below needs the name most when another
    // program has the device.
    mic_device_ = find_device(*host_, in_name, Direction::input).name;
    auto opened = open_input_stream(shared_, *host_, in_name);
    if (opened) {
      input_.stream = std::move(*opened);
      input_.generation = in_gen;
      input_.logged_error.reset();
      set_audio_error(*shared_, std::nullopt);
    } else {
      if (input_.note_failure(opened.error()))
        log::warn(kTarget, "microfone não abriu: {}", opened.error());
      set_audio_error(*shared_, opened.error());
      // With a pass about every 100 ms, some twenty go by before the next try. A newly chosen
      // device waits out this delay too.
      input_.next_attempt = now + kRetry;
    }
  }

  // Who else records is read from files, at a calm pace: a program that starts or stops
  // recording is seen within two seconds.
  if (want.mic && now >= next_holder_check_) {
    next_holder_check_ = now + kHolderCheck;
    // PipeWire is asked only if the process files name nobody. An empty result clears an earlier
    // holder.
    std::optional<std::string> holder = other_mic_holder(mic_device_, ::getpid(), shared_->proc_root);
    if (!holder) holder = pipewire_holder(now);
    set_mic_elsewhere(*shared_, std::move(holder));
  }

  if (output_.stream && (output_.generation != out_gen || !want.speaker || out_failed)) {
    if (out_failed) log::warn(kTarget, "alto-falante falhou; reabrindo");
    // The same order as for the microphone: the stream goes first, then the lock is taken.
    // Clearing the queue keeps old sound from playing after a reopen.
    output_.stream.reset();
    auto io = shared_->io.lock();
    io->output_open = false;
    io->output_failed = false;
    io->playback_queue.clear();
  }
  if (want.speaker && !output_.stream && now >= output_.next_attempt) {
    auto opened = open_output_stream(shared_, *host_, out_name);
    if (opened) {
      output_.stream = std::move(*opened);
      output_.generation = out_gen;
      output_.logged_error.reset();
    } else {
      // Speaker failures are only logged; set_audio_error is kept for the microphone.
      if (output_.note_failure(opened.error()))
        log::warn(kTarget, "alto-falante não abriu: {}", opened.error());
      output_.next_attempt = now + kRetry;
    }
  }
}

void DeviceThread::finish() {
  {
    // The lock ends with this block, before the streams are destroyed and their threads joined.
    auto io = shared_->io.lock();
    io->input_open = false;
    io->output_open = false;
  }
  output_.stream.reset();
  input_.stream.reset();
  pipewire_.reset();
}

void run_device_thread(std::shared_ptr<EngineShared> shared, std::shared_ptr<AudioBackend> host,
                       std::shared_ptr<Parker> parker) {
  DeviceThread t(shared, std::move(host));
  // Shutdown is noticed between passes, and finish then closes the streams on this same thread.
  while (!shared->shutdown.load()) {
    t.pass();
    parker->park_timeout(kPoll);
  }
  t.finish();
}

AudioDeviceList list_audio_devices(AudioBackend& host) {
  AudioDeviceList out;
  // Names and ids stay parallel, so entry i of one belongs to entry i of the other. A repeated id
  // is skipped in both, and a direction that cannot be listed stays empty without failing the
  // other.
  auto fill = [&](Direction dir, std::vector<std::string>& names, std::vector<std::string>& ids) {
    auto list = host.devices(dir);
    if (!list) return;
    for (const auto& d : *list) {
      std::string id = d.id();
      if (std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
      names.push_back(d.description.empty() ? d.name : d.description);
      ids.push_back(std::move(id));
    }
  };
  fill(Direction::input, out.inputs, out.input_ids);
  fill(Direction::output, out.outputs, out.output_ids);
  DeviceInfo di = host.default_device(Direction::input);
  DeviceInfo dout = host.default_device(Direction::output);
  out.default_input = di.description;
  out.default_input_id = di.id();
  out.default_output = dout.description;
  out.default_output_id = dout.id();
  return out;
}

}  // namespace zuna::audio
