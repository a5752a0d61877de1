// A scripted audio host: device lists, default configurations and ranges per device name, build
// failures on demand, and every built stream kept so a test can feed its callbacks or raise
// its errors.
#pragma once

#include "zuna-media/src/audio/backend.hpp"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zuna::audio::testing {

// The record of one stream, held by both the test and the stream object. It outlives the stream,
// so a test can still look at it after the engine has closed the device.
struct BuiltStream {
  DeviceInfo device;
  Direction dir;
  StreamConfig config;
  DataCallback data;
  StreamErrorCallback error;
  bool playing = false;
  bool alive = true;
};

class FakeHost final : public AudioBackend {
 public:
  std::vector<DeviceInfo> inputs;
  std::vector<DeviceInfo> outputs;
  // Makes the listing fail for both directions, which is different from the empty lists that a new
  // host returns.
  bool enumeration_fails = false;
  std::map<std::string, StreamConfig> defaults;  // by ALSA name; missing: 2 ch, 48000, f32
  std::map<std::string, std::vector<ConfigRange>> ranges;
  // Called before each build; an error fails it.
  std::function<std::optional<BackendError>(const DeviceInfo&, Direction)> fail_build;
  // Kept in build order and not shortened when a stream ends, so positions stay valid and rebuilds
  // can be counted.
  std::vector<std::shared_ptr<BuiltStream>> built;

  // Picks the streams of one direction whose objects still exist, whether or not they have been
  // played.
  std::vector<std::shared_ptr<BuiltStream>> live(Direction dir) const {
    std::vector<std::shared_ptr<BuiltStream>> out;
    for (const auto& b : built)
      if (b->alive && b->dir == dir) out.push_back(b);
    return out;
  }

  std::expected<std::vector<DeviceInfo>, BackendError> devices(Direction dir) override {
    if (enumeration_fails) return std::unexpected(BackendError{BackendErrorKind::other, "enum"});
    return dir == Direction::input ? inputs : outputs;
  }
  DeviceInfo default_device(Direction) override { return {"default", "Default Audio Device"}; }
  // A device without an entry gets the fallback and not an error, so a test scripts just the
  // devices that differ.
  std::expected<StreamConfig, BackendError> default_config(const DeviceInfo& d, Direction) override {
    auto it = defaults.find(d.name);
    return it == defaults.end() ? StreamConfig{2, 48000, SampleFormat::f32} : it->second;
  }
  // Here a device without an entry is an error, so code that asks for ranges must cope with a
  // failure unless the test sets them.
  std::expected<std::vector<ConfigRange>, BackendError> supported_configs(const DeviceInfo& d,
                                                                          Direction) override {
    auto it = ranges.find(d.name);
    if (it == ranges.end()) return std::unexpected(BackendError{BackendErrorKind::other, "none"});
    return it->second;
  }
  std::expected<std::unique_ptr<AudioStream>, BackendError> build_stream(
      const DeviceInfo& d, Direction dir, const StreamConfig& c, DataCallback data,
      StreamErrorCallback error) override {
    // Asked before anything is recorded, so a refused build leaves no entry behind.
    if (fail_build)
      if (auto e = fail_build(d, dir)) return std::unexpected(*e);
    auto b = std::make_shared<BuiltStream>(BuiltStream{d, dir, c, std::move(data), std::move(error)});
    built.push_back(b);
    return std::make_unique<Stream>(b);
  }

 private:
  class Stream final : public AudioStream {
   public:
    explicit Stream(std::shared_ptr<BuiltStream> b) : b_(std::move(b)) {}
    // Ending the stream clears the flag but keeps the record, and that is how live() tells closed
    // streams from open ones.
    ~Stream() override { b_->alive = false; }
    std::expected<void, BackendError> play() override {
      b_->playing = true;
      return {};
    }

   private:
    std::shared_ptr<BuiltStream> b_;
  };
};

}  // namespace zuna::audio::testing
