// Receive and playout state of one remote audio source: reordering, adaptive target delay,
// late/duplicate/surplus handling, loss recovery and the per-source meters.
//
// The buffer has no lock and no clock of its own: callers hold the lock of the map that owns
// it and pass the time of every push (the packet's arrival) and pull. Sequence numbers and RTP
// times are u64; every difference between two of them is taken signed.
//
// One guard beyond the playout rules: the surplus trim runs at most once per decode step. With
// 120 ms frames the trimmed buffer can still exceed the surplus limit, and trimming again would
// never end.
#pragma once

#include "zuna-base/src/clock.hpp"
#include "zuna-media/src/opus/peer_decoder.hpp"

#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace zuna::jitter {

struct AudioPacket {
  std::shared_ptr<const std::vector<uint8_t>> payload;
  uint64_t seq = 0;
  uint64_t rtp_time = 0;  // 48 kHz units
  Instant arrival{};
};

struct RecvStats {
  uint64_t received = 0, lost = 0, late = 0, concealed = 0, fec_rebuilt = 0, dred_rebuilt = 0,
           dropped = 0;
  RecvStats& operator+=(const RecvStats& o);
  bool operator==(const RecvStats&) const = default;
};

class JitterBuffer {
 public:
  static constexpr size_t kBlock = 480;
  static constexpr size_t kMaxPackets = 50;

  // Fails only when the Opus decoder cannot be made.
  static std::expected<JitterBuffer, std::string> create(Instant now);
  JitterBuffer(opus::PeerDecoder decoder, Instant now);

  void push(AudioPacket packet, RecvStats& stats);
  // Fills the block with the next 10 ms of this source.
  void pull(std::span<float, kBlock> block, Instant now, RecvStats& stats);

  float target_delay() const;
  float frame_ms() const { return static_cast<float>(decoder.frame_samples) / 48.0f; }
  // Packets stored plus samples decoded, in ms.
  float buffered_ms() const;
  double packet_age(const AudioPacket& p, Instant now) const;
  double min_delay() const;

  std::optional<uint64_t> next_seq;
  std::string label;
  opus::PeerDecoder decoder;
  std::deque<std::pair<Instant, double>> delay_history;
  Instant boost_timer;
  Instant loss_timer;
  std::optional<Instant> last_decode;
  std::optional<Instant> over_since;
  std::optional<std::pair<Instant, uint64_t>> delay_ref;
  std::optional<Instant> last_spread_update;
  std::optional<Instant> warmup_start;
  std::optional<std::tuple<uint64_t, uint64_t, Instant>> newest;
  std::map<uint64_t, AudioPacket> packets;
  uint64_t pushed = 0, lost = 0, late = 0, concealed = 0, fec_rebuilt = 0, dred_rebuilt = 0,
           dropped = 0;
  uint64_t window_received = 0, window_lost = 0;
  uint64_t resyncs = 0;
  uint32_t underruns = 0;
  float jitter_ms = 0.0f;
  float late_boost_ms = 0.0f;
  float gain = 1.0f;
  float level = 0.0f;
  uint32_t pulls = 0;
  float loss_ratio = 0.0f;
  float delay_spread_ms = 0.0f;
  bool playing = false;
  bool muted = false;

 private:
  bool decode_next(Instant now, RecvStats& stats);
  void reset();
  void drop_first(RecvStats& stats);
  void count_lost(uint64_t n, RecvStats& stats);
  std::vector<double> sort_scratch_;
};

// Buffers by remote user id, played in key order.
using BufferMap = std::map<std::string, JitterBuffer>;

}  // namespace zuna::jitter
