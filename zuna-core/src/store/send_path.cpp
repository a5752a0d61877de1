/*
 * Keeps the books on chat messages awaiting the server's copy and on held-back history requests,
 * and builds the chat frame. PendingSends holds two maps that must change together: entries_ finds
 * a message by id, order_ lists the ids by sequence number. A refusal either moves an entry's
 * sent_at, from which the next re-send is timed, or marks it given up; a matching server copy
 * removes it from both maps. HistoryOutbox pairs a queue with a single send time. Nothing here
 * sends: callers act on what is returned.
 */
#include "zuna-core/src/store/send_path.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <algorithm>

#include "zuna-base/src/deadline.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::store {

namespace {

// The byte length of the first `chars` code points (a continuation byte never starts one).
size_t prefix_of_chars(std::string_view s, size_t chars) {
  size_t seen = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    // Reached at the lead byte just after the wanted code points, so i is their total length: for
    // a two-byte character followed by "b" and chars = 1, it returns 2.
    if (seen == chars) return i;
    ++seen;
  }
  return s.size();
}

}  // namespace

// The returned reference stays valid while other entries come and go, because std::map never moves
// its nodes; it ends when this entry is erased.
PendingSend& PendingSends::record(std::string id, PendingSend entry) {
  auto it = entries_.find(id);
  if (it != entries_.end()) {
    entry.seq = it->second.seq;
    it->second = std::move(entry);
    return it->second;
  }
  entry.seq = next_seq_++;
  order_.emplace(entry.seq, id);
  return entries_.emplace(std::move(id), std::move(entry)).first->second;
}

// Returns copies of the ids, so the re-send loops can go on walking them even if a send callback
// erases entries.
std::vector<std::string> PendingSends::in_order() const {
  std::vector<std::string> ids;
  ids.reserve(order_.size());
  for (const auto& [seq, id] : order_) ids.push_back(id);
  return ids;
}

PendingSend* PendingSends::find(std::string_view id) {
  auto it = entries_.find(id);
  return it == entries_.end() ? nullptr : &it->second;
}

bool PendingSends::erase(std::string_view id) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return false;
  // The sequence number is read through the iterator, so order_ has to be cleaned before the entry
  // is erased.
  order_.erase(it->second.seq);
  entries_.erase(it);
  return true;
}

std::optional<Instant> PendingSends::next_due() const {
  std::optional<Instant> best;
  for (const auto& [id, e] : entries_) {
    if (e.given_up) continue;
    // "More than 20 s" is strict: the first instant that qualifies is one tick later.
    Instant due = e.sent_at + kResendAfter + Instant::duration(1);
    if (!best || due < *best) best = due;
  }
  return best;
}

std::optional<FailedSend> PendingSends::refuse(std::string_view id,
                                               const boost::json::value* retry_after,
                                               Instant now) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return std::nullopt;
  PendingSend& e = it->second;
  std::optional<int64_t> r;
  if (retry_after && retry_after->is_int64() && retry_after->as_int64() > 0) {
    r = retry_after->as_int64();
  } else if (retry_after && retry_after->is_uint64() && retry_after->as_uint64() > 0) {
    r = kMaxRetryAfterS;  // above 2^63: far beyond the cap anyway
  }
  if (r) {
    // The 20 s that resend_due waits after sent_at are taken off first. R = 30 gives wait = 10, so
    // the re-send falls due just after now + 30 s; R = 5 gives 0, leaving the usual 20 s; R =
    // 9,000 is capped and gives 3,580.
    int64_t wait = std::max<int64_t>(std::min(*r, kMaxRetryAfterS) - kResendAfter.count(), 0);
    e.sent_at = deadline_after(now, wait);
    return std::nullopt;
  }
  // A repeated refusal of an entry already given up reports nothing, so the caller marks the
  // message failed once.
  if (e.given_up) return std::nullopt;
  e.given_up = true;
  return FailedSend{e.channel, it->first};
}

bool PendingSends::settle(std::string_view id, std::string_view channel,
                          std::string_view author) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return false;
  if (it->second.channel != channel || it->second.author != author) return false;
  order_.erase(it->second.seq);
  entries_.erase(it);
  return true;
}

const PendingSend* PendingSends::find(std::string_view id) const {
  auto it = entries_.find(id);
  return it == entries_.end() ? nullptr : &it->second;
}

bool HistoryOutbox::admit(const boost::json::value& request, Instant now) {
  if (last_sent_ && now - *last_sent_ < kHistoryThrottle) {
    if (std::find(queue_.begin(), queue_.end(), request) == queue_.end()) {
      queue_.push_back(request);
    }
    return false;
  }
  last_sent_ = now;
  return true;
}

// Does not test the throttle itself: on_history_page resets it before calling. Stamping now makes
// requests made after this one wait again.
std::optional<boost::json::value> HistoryOutbox::release(Instant now) {
  if (queue_.empty()) return std::nullopt;
  boost::json::value v = std::move(queue_.front());
  queue_.pop_front();
  last_sent_ = now;
  return v;
}

std::string prepare_chat_text(std::string_view text) {
  // Trimming both ends first gives the same result: trailing space of the whole text is either
  // cut off with the rest or trimmed after the cut anyway.
  std::string_view t = texts::trim_white_space(text);
  t = texts::trim_white_space(t.substr(0, prefix_of_chars(t, kMaxTextChars)));
  return std::string(t);
}

std::string uuid_v4(Random& random) {
  uint64_t hi = random.next_u64();
  uint64_t lo = random.next_u64();
  // Bits 12 to 15 of hi open the third group, which therefore starts with 4. The top two bits of
  // lo become 10, so the fourth group starts with 8, 9, a or b.
  hi = (hi & ~uint64_t{0xF000}) | 0x4000;                                   // version 4
  lo = (lo & ~(uint64_t{0xC} << 60)) | (uint64_t{0x8} << 60);               // variant 10xx
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  auto put = [&](uint64_t v, int nibbles) {
    // Prints only the low 4 * nibbles bits, so callers shift the wanted group down and need not
    // mask what lies above it.
    for (int i = nibbles - 1; i >= 0; --i) out.push_back(kHex[(v >> (4 * i)) & 0xF]);
  };
  put(hi >> 32, 8);
  out.push_back('-');
  put(hi >> 16, 4);
  out.push_back('-');
  put(hi, 4);
  out.push_back('-');
  put(lo >> 48, 4);
  out.push_back('-');
  put(lo, 12);
  return out;
}

boost::json::value chat_message(std::string_view channel, std::string_view id,
                                std::string_view text, const std::optional<std::string>& reply_to,
                                const std::vector<std::string>& mentions) {
  boost::json::object body;
  body.reserve(5);
  body.emplace("id", id);
  body.emplace("text", text);
  if (reply_to) {
    body.emplace("replyTo", *reply_to);
  } else {
    body.emplace("replyTo", nullptr);
  }
  body.emplace("image", nullptr);
  boost::json::array ids;
  ids.reserve(mentions.size());
  for (const auto& m : mentions) ids.emplace_back(m);
  body.emplace("mentions", std::move(ids));

  boost::json::object msg;
  msg.reserve(3);
  msg.emplace("t", "msg");
  msg.emplace("channel", channel);
  msg.emplace("msg", std::move(body));
  return msg;
}

}  // namespace zuna::store
