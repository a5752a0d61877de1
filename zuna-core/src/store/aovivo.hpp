// The live room: polls and quick reactions of voice rooms, the room-state step (room mix and
// the shared focus session), the room poll lookup and the server time.
#pragma once

#include <boost/json/value.hpp>

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuna-base/src/clock.hpp"

namespace zuna {
class Store;
}

namespace zuna::store {

// How long an ended poll's result stays shown, on the server's clock.
inline constexpr int64_t kPollResultLastsMs = 600'000;

struct LivePoll {
  std::optional<int64_t> closed_at;
  std::string id;
  std::string room;
  std::string by;
  std::string question;
  std::vector<std::string> options;
  std::vector<uint32_t> counts;
  uint32_t total = 0;
  std::optional<uint8_t> mine;
  bool open = false;
  bool operator==(const LivePoll&) const = default;
};

// Never fails: missing or mistyped keys take their defaults.
LivePoll live_poll_from_json(const boost::json::value& v);

struct QuickReaction {
  std::string key;
  std::string art;
  bool operator==(const QuickReaction&) const = default;
};

// The room-key table's entry for `key` (store::quick_reaction), as a reaction.
std::optional<QuickReaction> live_reaction(std::string_view key);

struct QuickReactionBurst {
  std::string user;
  std::optional<std::string> source;
  Instant started_at{};
  Instant bumped_at{};
  QuickReaction reaction;
  uint64_t seq = 0;
  int32_t count = 1;
};

inline constexpr size_t kMaxRoomBursts = 4;
inline constexpr size_t kMaxRoomPolls = 5;
inline constexpr double kReactionBucket = 6.0;

struct Live {
  std::map<std::string, std::vector<LivePoll>> live_polls;
  std::map<std::string, bool> poll_hosts;
  std::optional<std::string> poll_error;
  bool poll_composer_open = false;
  std::deque<QuickReactionBurst> room_bursts;
  uint64_t burst_seq = 0;
  double reaction_tokens = kReactionBucket;
  std::optional<Instant> reaction_refill_at;
  // The startedAt of the focus session whose end was already announced.
  std::optional<int64_t> focus_done;
};

// The room the user is in (the frames' voice room until the voice session record replaces it).
std::optional<std::string> current_voice_room(const Store& s);

// The end, on the server clock, of the current room's focus session that is still to be
// announced; none outside a room, without a session, or once announced.
std::optional<int64_t> pending_focus_end_ms(const Store& s);
// That end as a local instant (now when it has passed): the timer wakes the store for it.
std::optional<Instant> focus_deadline(const Store& s, Instant now);

}  // namespace zuna::store
