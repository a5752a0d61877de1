// Outgoing gateway bookkeeping: the pending chat messages and the throttled history requests.
//
// Both are plain values owned by the Store and driven only from the UI thread. Time is always
// passed in by the caller (read from the store's clock), and every rule that waits is expressed
// as an absolute instant the timer loop can sleep until, so an otherwise idle client still
// re-sends and fails messages on time.
//
// Decisions:
// - The pending map is keyed by message id (random), so a send sequence kept beside it gives
//   the order the user sent in: re-sends after a welcome or a timer step go out in that order,
//   and the server stores the conversation as it was typed. Replacing an entry keeps its place.
// - Each entry remembers its author (my user id when it was recorded). The server's copy of a
//   message settles an entry only when id, channel and author all match, so a foreign message
//   that happens to reuse an id in another channel cannot silently drop my unsent message.
// - The history throttle records its send time even when the gateway is not ready and the
//   request is dropped: the request counts as made, and the next "history" frame or the
//   connection's close resets it.
#pragma once

#include <boost/json/value.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zuna-base/src/clock.hpp"

namespace zuna::store {

inline constexpr size_t kMaxMessageBytes = 61'440;
inline constexpr size_t kMaxTextChars = 4'000;
inline constexpr std::chrono::seconds kResendAfter{20};
inline constexpr uint32_t kMaxTimedResends = 2;  // the entry fails when attempts exceed this
inline constexpr std::chrono::seconds kHistoryThrottle{10};
inline constexpr int64_t kMaxRetryAfterS = 3'600;

struct PendingSend {
  std::string channel;
  std::string author;
  boost::json::value message;  // re-sent verbatim
  Instant sent_at{};
  uint32_t attempts = 0;
  bool given_up = false;
  uint64_t seq = 0;  // the send order, set by PendingSends::record
};

// A message the caller must mark failed: (channel, message id).
struct FailedSend {
  std::string channel;
  std::string id;
  bool operator==(const FailedSend&) const = default;
};

class PendingSends {
 public:
  // Inserts (replacing an entry with the same id). The caller decides oversize up front.
  PendingSend& record(std::string id, PendingSend entry);

  // The connection became ready: every live entry is due again now, attempts unchanged.
  // Calls send(message) for each, in the order they were recorded.
  template <typename Send>
  void resend_all(Instant now, Send&& send) {
    for (const std::string& id : in_order()) {
      auto it = entries_.find(id);
      if (it == entries_.end()) continue;  // settled by an earlier send
      PendingSend& e = it->second;
      if (e.given_up) continue;
      e.sent_at = now;
      send(e.message);
    }
  }

  // The timer step while the gateway is ready: entries silent for more than 20 s are re-sent
  // (attempts + 1) or, past the last re-send, given up. Returns the ones given up.
  template <typename Send>
  std::vector<FailedSend> resend_due(Instant now, Send&& send) {
    std::vector<FailedSend> failed;
    for (const std::string& id : in_order()) {
      auto it = entries_.find(id);
      if (it == entries_.end()) continue;
      PendingSend& e = it->second;
      if (e.given_up || now - e.sent_at <= kResendAfter) continue;
      if (e.attempts > kMaxTimedResends) {
        e.given_up = true;
        failed.push_back({e.channel, id});
      } else {
        ++e.attempts;
        e.sent_at = now;
        send(e.message);
      }
    }
    return failed;
  }

  // The earliest instant at which resend_due has work: strictly after sent_at + 20 s.
  std::optional<Instant> next_due() const;

  // The server refused the message. A positive whole number of seconds R postpones the next
  // timed re-send to now + R (at least 20 s, at most 3,600 s) without using an attempt;
  // anything else gives the entry up. Returns the entry to mark failed, if any.
  std::optional<FailedSend> refuse(std::string_view id, const boost::json::value* retry_after,
                                   Instant now);

  // The server's copy arrived: removes the entry when id, channel and author all match.
  bool settle(std::string_view id, std::string_view channel, std::string_view author);

  const PendingSend* find(std::string_view id) const;
  PendingSend* find(std::string_view id);
  bool erase(std::string_view id);
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const std::map<std::string, PendingSend, std::less<>>& entries() const { return entries_; }
  // The ids in the order they were first recorded.
  std::vector<std::string> in_order() const;

 private:
  std::map<std::string, PendingSend, std::less<>> entries_;
  std::map<uint64_t, std::string> order_;  // seq -> id, one per entry
  uint64_t next_seq_ = 0;
};

// History requests held back by the 10-second throttle, released one per "history" frame.
class HistoryOutbox {
 public:
  // True when the request should go out now (its send time is then recorded); false when it
  // was queued (or an equal one already waits).
  bool admit(const boost::json::value& request, Instant now);
  // The oldest queued request, with now recorded as the send time; none when empty.
  std::optional<boost::json::value> release(Instant now);
  // A "history" frame arrived: the throttle starts afresh.
  void clear_sent() { last_sent_.reset(); }
  // The connection closed.
  void clear() {
    queue_.clear();
    last_sent_.reset();
  }

  size_t size() const { return queue_.size(); }
  const std::deque<boost::json::value>& queued() const { return queue_; }
  std::optional<Instant> last_sent() const { return last_sent_; }

 private:
  std::deque<boost::json::value> queue_;
  std::optional<Instant> last_sent_;
};

// The chat text as sent: leading white space dropped, the first 4,000 characters kept, then
// trailing white space dropped. Empty when nothing is left.
std::string prepare_chat_text(std::string_view text);

// A random version-4 UUID, lowercase and hyphenated.
std::string uuid_v4(Random& random);

// {t:"msg", channel, msg:{id, text, replyTo, image:null, mentions}} in that key order.
boost::json::value chat_message(std::string_view channel, std::string_view id,
                                std::string_view text, const std::optional<std::string>& reply_to,
                                const std::vector<std::string>& mentions);

}  // namespace zuna::store
