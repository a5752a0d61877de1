// The audio I/O platform as the engine uses it: one host with input and output device lists,
// per-device default and supported configurations, and streams built with a data callback and
// an error callback that run on the stream's own thread. alsa_backend.cpp implements it on ALSA;
// tests drive the engine through a scripted host.
#pragma once

#include "zuna-media/src/audio/sample_format.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zuna::audio {

enum class Direction : uint8_t { input, output };

enum class BackendErrorKind : uint8_t { device_busy, device_not_available, permission_denied, xrun, other };

struct BackendError {
  BackendErrorKind kind = BackendErrorKind::other;
  std::string text;
};

struct DeviceInfo {
  std::string name;         // the ALSA device name
  std::string description;  // display name: first line of the hint description, else the name
  std::string id() const { return "alsa:" + name; }
  bool operator==(const DeviceInfo&) const = default;
};

struct StreamConfig {
  uint16_t channels = 2;
  uint32_t sample_rate = 48000;
  SampleFormat format = SampleFormat::f32;
  bool operator==(const StreamConfig&) const = default;
};

struct ConfigRange {
  uint16_t channels = 2;
  SampleFormat format = SampleFormat::f32;
  uint32_t min_rate = 0;
  uint32_t max_rate = 0;
};

// One built stream. Dropping it stops its callbacks and closes the device.
class AudioStream {
 public:
  virtual ~AudioStream() = default;
  virtual std::expected<void, BackendError> play() = 0;
};

// Called with `samples` interleaved samples of the stream's format (input: to read, output: to
// fill).
using DataCallback = std::function<void(void* samples, size_t count)>;
using StreamErrorCallback = std::function<void(const BackendError&)>;

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual std::expected<std::vector<DeviceInfo>, BackendError> devices(Direction dir) = 0;
  // The system default device ("default", described "Default Audio Device").
  virtual DeviceInfo default_device(Direction dir) = 0;
  virtual std::expected<StreamConfig, BackendError> default_config(const DeviceInfo& device,
                                                                   Direction dir) = 0;
  virtual std::expected<std::vector<ConfigRange>, BackendError> supported_configs(
      const DeviceInfo& device, Direction dir) = 0;
  virtual std::expected<std::unique_ptr<AudioStream>, BackendError> build_stream(
      const DeviceInfo& device, Direction dir, const StreamConfig& config, DataCallback data,
      StreamErrorCallback error) = 0;
};

// The ALSA host.
std::shared_ptr<AudioBackend> make_alsa_backend();

}  // namespace zuna::audio
