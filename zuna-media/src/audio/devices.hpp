// The device thread and the stream builders: which streams the engine wants, opening them on
// the wanted device (or the default one), closing them when no longer wanted, when the device
// choice changed or when the stream failed, and retrying a failed open after 2 s.
//
// A failed open is logged once per change of its error code (a busy microphone retried every
// 2 s would otherwise flood the log) and, for the microphone, becomes the engine's audio error.
// A stream that fails in use is logged once when the device thread closes it.
#pragma once

#include "zuna-media/src/audio/backend.hpp"
#include "zuna-media/src/audio/engine_shared.hpp"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zuna::video {
class MicStreamWatch;
}

namespace zuna::audio {

struct DeviceDemand {
  bool mic = false;
  bool speaker = false;
  bool operator==(const DeviceDemand&) const = default;
};

DeviceDemand device_demand(EngineShared& shared);

// "busy", "not_found", "permission" or "error".
std::string error_code(const BackendError& e);

DeviceInfo find_device(AudioBackend& host, const std::optional<std::string>& wanted, Direction dir);
std::expected<StreamConfig, std::string> choose_stream_config(AudioBackend& host,
                                                              const DeviceInfo& device,
                                                              Direction dir);

std::expected<std::unique_ptr<AudioStream>, std::string> open_input_stream(
    const std::shared_ptr<EngineShared>& shared, AudioBackend& host,
    const std::optional<std::string>& wanted);
std::expected<std::unique_ptr<AudioStream>, std::string> open_output_stream(
    const std::shared_ptr<EngineShared>& shared, AudioBackend& host,
    const std::optional<std::string>& wanted);

void on_input_stream_error(EngineShared& shared, const BackendError& e);
void on_output_stream_error(EngineShared& shared, const BackendError& e);

// The device thread's state and one pass of its loop; run_device_thread repeats pass() every
// 100 ms or when woken. Tests call pass() directly. While the microphone is wanted, a pass also
// looks every 2 s for another program recording from it (the status field `mic_elsewhere`): in
// the kernel's capture files, then (on the real root) in PipeWire's registry, whose connection
// lives while the microphone is wanted.
class DeviceThread {
 public:
  DeviceThread(std::shared_ptr<EngineShared> shared, std::shared_ptr<AudioBackend> host);
  void pass();
  // Clears the open flags and drops both streams.
  void finish();

  bool input_is_open() const { return input_.stream != nullptr; }
  bool output_is_open() const { return output_.stream != nullptr; }

 private:
  struct Side {
    std::unique_ptr<AudioStream> stream;
    uint64_t generation = 0;
    Instant next_attempt;
    std::optional<std::string> logged_error;
    // True when the code differs from the last one logged for this side.
    bool note_failure(const std::string& code) {
      if (logged_error == code) return false;
      logged_error = code;
      return true;
    }
  };
  std::shared_ptr<EngineShared> shared_;
  std::shared_ptr<AudioBackend> host_;
  Side input_;
  Side output_;
  std::string mic_device_ = "default";  // the ALSA name of the microphone last tried
  Instant next_holder_check_;
  std::shared_ptr<video::MicStreamWatch> pipewire_;
  Instant next_pipewire_try_;
  std::optional<std::string> pipewire_holder(Instant now);
};

void run_device_thread(std::shared_ptr<EngineShared> shared, std::shared_ptr<AudioBackend> host,
                       std::shared_ptr<Parker> parker);

struct AudioDeviceList {
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  std::vector<std::string> input_ids;
  std::vector<std::string> output_ids;
  std::optional<std::string> default_input;
  std::optional<std::string> default_output;
  std::optional<std::string> default_input_id;
  std::optional<std::string> default_output_id;
  bool operator==(const AudioDeviceList&) const = default;
};

AudioDeviceList list_audio_devices(AudioBackend& host);

}  // namespace zuna::audio
