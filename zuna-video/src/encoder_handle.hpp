// The shared records of one running local source and the handle that owns its encoder thread.
//
// The capture thread writes frames into the FrameSlot through a FrameSink (newest frame wins,
// the capture never waits); the encoder thread takes them out, writes the preview and the
// statistics and reads the keyframe flags and the layer-command queue. Every record has its own
// mutex. Lock order: the frame slot before the stats record; nobody takes a slot's lock while
// holding the stats lock.
//
// Destroying an EncoderHandle stops its thread: the stop flag is set, the thread waiting on the
// frame slot is woken and joined. The records themselves are reference counted, so a preview
// image a view still holds stays valid.
#pragma once

#include "zuna-base/src/clock.hpp"
#include "zuna-video/src/encoder_types.hpp"
#include "zuna-video/src/frame.hpp"

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace zuna::video {

struct FrameSlot {
  std::mutex mu;
  std::condition_variable cv;  // the encoder thread waits here
  std::optional<std::pair<I420Frame, Instant>> frame;
};

struct PreviewSlot {
  std::mutex mu;
  SharedImage image;
};

struct KeyframeFlags {
  std::array<std::atomic<bool>, 3> layer{};
  // 0, 1 or 2 sets that layer's flag; kAllLayers sets all three.
  void request(uint8_t selection);
};

struct LayerCommandQueue {
  std::mutex mu;
  std::vector<LayerCommand> commands;
};

struct SenderStatsRecord {
  std::mutex mu;
  SenderStats stats;
};

// The records an encoder thread shares with its source's half of the engine.
struct EncoderParts {
  std::shared_ptr<FrameSlot> slot = std::make_shared<FrameSlot>();
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<KeyframeFlags> keyframes = std::make_shared<KeyframeFlags>();
  std::shared_ptr<PreviewSlot> preview = std::make_shared<PreviewSlot>();
  std::shared_ptr<LayerCommandQueue> commands = std::make_shared<LayerCommandQueue>();
  std::shared_ptr<SenderStatsRecord> stats = std::make_shared<SenderStatsRecord>();

  // Fresh records: counts 0, empty encoder name, started = `started`.
  static EncoderParts make(Instant started);
};

class EncoderHandle {
 public:
  // `thread` runs the encoder loop on `parts`; it must end soon after the stop flag is set and
  // the slot's condition variable is notified, and must not let an exception escape.
  EncoderHandle(EncoderParts parts, std::thread thread);
  EncoderHandle(EncoderHandle&&) noexcept = default;
  EncoderHandle& operator=(EncoderHandle&& other) noexcept;
  ~EncoderHandle();

  const EncoderParts& parts() const { return parts_; }
  // Sets the stop flag, wakes the thread and joins it. Later calls do nothing.
  void stop();

 private:
  EncoderParts parts_;
  std::thread thread_;
};

// What a capture thread calls with each frame and its capture instant: replaces the slot's
// frame (counting the one the encoder never took), counts the capture and wakes the encoder.
class FrameSink {
 public:
  FrameSink(std::shared_ptr<FrameSlot> slot, std::shared_ptr<SenderStatsRecord> stats)
      : slot_(std::move(slot)), stats_(std::move(stats)) {}
  explicit FrameSink(const EncoderParts& parts) : FrameSink(parts.slot, parts.stats) {}
  void operator()(I420Frame frame, Instant captured) const;

 private:
  std::shared_ptr<FrameSlot> slot_;
  std::shared_ptr<SenderStatsRecord> stats_;
};

}  // namespace zuna::video
