// Video pacing while the media goes through the TURN relay over TCP: a token bucket at a rate
// estimated from the relay's round trips, layers parked until a keyframe fits, upper layers
// switched off when they keep failing, and probe trains before a parked layer comes back.
// Pure: the caller passes the time to every call and applies the actions to the video engine.
#pragma once

#include "zuna-base/src/clock.hpp"
#include "zuna-media/src/turn/relay.hpp"
#include "zuna-video/src/encoder_types.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace zuna::net {

using video::VideoSource;

struct PacerAction {
  enum class Kind : uint8_t { set_layer_active, request_keyframe };
  Kind kind = Kind::set_layer_active;
  VideoSource source = VideoSource::camera;
  uint8_t layer = 0;
  bool active = true;  // set_layer_active only
  bool operator==(const PacerAction&) const = default;

  static PacerAction set_active(VideoSource s, uint8_t layer, bool on) {
    return {Kind::set_layer_active, s, layer, on};
  }
  static PacerAction keyframe(VideoSource s, uint8_t layer) { return {Kind::request_keyframe, s, layer, true}; }
  // The video engine's form of a set_layer_active action.
  video::LayerCommand layer_command() const {
    return {video::LayerCommand::Kind::set_active, layer, active ? 1u : 0u};
  }
};

struct LayerSlot {
  std::optional<Instant> retried_at, last_keyframe_at, resumed_at, retry_at;
  uint64_t last_keyframe_size = 0;
  uint32_t attempts = 0;
  bool paused = false;
  bool off = false;
};

class TcpPacer {
 public:
  static constexpr double kInitialRate = 1'500'000;
  static constexpr double kMinRate = 150'000;
  static constexpr double kMaxRate = 40'000'000;

  // The relay writer's batch at a path rate (bit/s): what the path carries in 40 ms, so that
  // voice queued behind one batch never waits longer, at least 2048 bytes (109 ms at the lowest
  // rate) so that batches stay whole datagrams, at most the writer's full batch.
  static constexpr double kBatchSeconds = 0.040;
  static constexpr uint32_t kMinBatch = 2048;
  static uint32_t batch_bytes(double rate);

  explicit TcpPacer(Instant now);

  // Whether this encoded frame may be sent now; a refused frame is dropped. Allocates nothing.
  bool admit(VideoSource source, uint8_t layer, bool keyframe, uint64_t size, uint64_t backlog, Instant now);
  // Every pass of the session loop while the relay carries the media (runs at most every 50 ms).
  // Leaves the writer's batch limit for the current rate in `stats`.
  void tick(turn::RelayStats& stats, Instant now, std::vector<PacerAction>& actions);
  // The media left the relay: switched-off layers come back on, then everything starts over.
  void reset(std::vector<PacerAction>& actions);

  double rate() const { return rate_; }
  double tokens() const { return tokens_; }
  const LayerSlot& slot(VideoSource s, uint8_t layer) const { return slots_[size_t(s)][layer]; }
  std::optional<Instant> hold_until() const { return hold_until_; }
  uint32_t keyframe_ms() const { return keyframe_ms_; }
  bool probing() const { return probe_.has_value(); }

 private:
  struct Probe {
    VideoSource source;
    uint8_t layer;
    uint64_t bytes;
    uint32_t train_count;
    Instant started;
  };
  LayerSlot& slot_mut(VideoSource s, uint8_t layer) { return slots_[size_t(s)][layer]; }
  void refill(Instant now);
  double cap() const { return rate_ / 8; }
  double queue_ms(uint64_t backlog) const { return double(backlog) * 8 * 1000 / rate_; }
  double want(const LayerSlot& s, uint8_t layer) const;
  std::optional<uint32_t> floor_rtt() const;
  void park(VideoSource s, uint8_t layer, Instant now, std::vector<PacerAction>& actions);
  void retry(VideoSource s, uint8_t layer, double wanted, Instant now, std::vector<PacerAction>& actions);
  void probes(turn::RelayStats& stats, Instant now, std::optional<double> excess,
              std::vector<PacerAction>& actions);

  double rate_ = kInitialRate;
  double tokens_ = kInitialRate / 8;
  std::optional<Instant> last_refill_;
  double sent_bytes_ = 0;
  std::optional<Instant> sent_window_start_;
  double sent_rate_ = 0;
  std::optional<uint32_t> latest_rtt_;
  uint32_t seen_keepalive_count_ = 0;
  std::optional<uint32_t> rtt_min_current_;
  std::optional<Instant> rtt_window_start_;  // unset after a reset: the next sample starts it
  std::optional<uint32_t> rtt_min_previous_;
  std::optional<Instant> rtt_previous_start_;
  std::optional<Instant> last_tick_, last_delay_check_, last_backoff_, last_paused_, last_train_at_;
  std::optional<Instant> hold_until_;
  uint32_t keyframe_ms_ = 0;
  std::optional<double> pending_cap_;
  std::optional<Probe> probe_;
  std::array<std::array<LayerSlot, 3>, 2> slots_{};
};

}  // namespace zuna::net
