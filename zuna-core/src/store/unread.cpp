// Unread counters, read marks, muted channels and mentions: the server's read positions
// ("read"), unread snapshots ("unread:state") and counter updates ("counts") merged into the
// counters the views read, and the unread total queued for the badge after every change.
//
// Decisions:
// - The server's per-channel counters are `frames.unread_summary` and its cap
//   `frames.summary_cap`; the capped set is `frames.more`; the third counter is `frames.pings`.
// - Marks the server reports obey the read-mark cap and queue no read report of their own.
#include <boost/json/object.hpp>

#include <algorithm>

#include "zuna-core/src/store/frames_arms.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/mentions.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna {

namespace {
namespace fr = store::fr;
using boost::json::value;

constexpr uint32_t kDefaultCap = 100;
constexpr size_t kAuthorsLooked = 200;

uint32_t low32(const value& v) { return static_cast<uint32_t>(fr::u64(v).value_or(0)); }

store::UnreadSummary counts_of(const value& v) {
  store::UnreadSummary c;
  if (const auto* a = v.if_array()) {
    if (a->size() > 0) c.count = low32((*a)[0]);
    if (a->size() > 1) c.attention = low32((*a)[1]);
    if (a->size() > 2) c.pings = low32((*a)[2]);
  }
  return c;
}

std::map<std::string, store::UnreadSummary> counts_map(const value& v) {
  std::map<std::string, store::UnreadSummary> out;
  if (const auto* o = v.if_object())
    for (const auto& kv : *o) out[std::string(kv.key())] = counts_of(kv.value());
  return out;
}

void raise(std::unordered_map<std::string, uint32_t>& map, const std::string& channel, uint32_t v) {
  if (v == 0) return;
  auto& n = map[channel];
  n = std::max(n, v);
}

void on_read(Store& s, const value& frame) {
  auto channel_v = fr::str(frame, "channel");
  auto at = fr::i64(fr::field(frame, "at"));
  if (!channel_v || !at) return;
  const std::string channel(*channel_v);
  if (store::raise_read_mark(s, channel, *at)) s.mark_prefs_changed();
  s.frames.read_outbox.erase(channel);
  s.clear_channel_counters(channel);
  s.refresh_channel_unread(channel);
  // No message changed: the conversation's counter stays (the new-messages line follows
  // `frames.marker`, which a mark read elsewhere leaves), so an open chat builds nothing.
  store::arms::queue_badge(s);
}

void on_unread_state(Store& s, const value& frame) {
  auto& f = s.frames;
  const auto cap = fr::u64(fr::field(frame, "cap"));
  f.summary_cap = cap ? static_cast<uint32_t>(*cap) : kDefaultCap;
  if (const auto* marks = fr::field(frame, "marks").if_object())
    for (const auto& kv : *marks)
      if (auto at = fr::i64(kv.value())) store::raise_read_mark(s, std::string(kv.key()), *at);
  auto fresh = counts_map(fr::field(frame, "channels"));
  if (const auto& full = fr::field(frame, "full"); full.is_bool() && full.get_bool()) {
    std::set<std::string> counted;
    for (const auto* map : {&s.unread, &s.mentions, &f.pings})
      for (const auto& [ch, n] : *map) counted.insert(ch);
    for (const auto& ch : counted)
      if (!fresh.contains(ch)) s.clear_channel_counters(ch);
    f.unread_summary.clear();
  }
  for (const auto& [ch, c] : fresh) f.unread_summary[ch] = c;
  for (const auto& [ch, c] : fresh) s.apply_channel_counts(ch);
  std::vector<std::string> loaded;
  for (const auto& [ch, list] : s.messages) loaded.push_back(ch);
  for (const auto& ch : loaded) s.refresh_channel_unread(ch);
  s.mark_prefs_changed();
  store::arms::queue_badge(s);
}

}  // namespace

namespace store {

bool raise_read_mark(Store& s, const std::string& channel, int64_t at) {
  // The marks the readers use decide; the saved map follows them.
  if (auto it = s.read_marks.find(channel); it != s.read_marks.end() && it->second >= at) {
    if (auto saved = s.prefs.read_at.find(channel); saved == s.prefs.read_at.end() || saved->second < it->second)
      s.prefs.read_at[channel] = it->second;
    return false;
  }
  s.prefs.read_at[channel] = at;
  s.read_marks[channel] = at;
  if (s.prefs.read_at.size() > kReadMarksMax) {
    std::vector<std::pair<std::string, int64_t>> all(s.prefs.read_at.begin(), s.prefs.read_at.end());
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    all.resize(kReadMarksKept);
    s.prefs.read_at = {all.begin(), all.end()};
    s.read_marks = {all.begin(), all.end()};
  }
  return true;
}

}  // namespace store

bool Store::on_unread_summary(std::string_view t, const boost::json::value& frame) {
  if (t == "read") on_read(*this, frame);
  else if (t == "unread:state") on_unread_state(*this, frame);
  else if (t == "voice:peek") on_voice_peek(frame);
  else return false;
  return true;
}

void Store::on_counts(const boost::json::value& frame) {
  if (const auto* o = fr::field(frame, "counts").if_object()) {
    for (const auto& kv : *o) {
      const std::string channel(kv.key());
      frames.unread_summary[channel] = counts_of(kv.value());
      apply_channel_counts(channel);
    }
  }
  store::arms::queue_badge(*this);
}

void Store::apply_channel_counts(std::string_view channel_v) {
  const std::string channel(channel_v);
  auto it = frames.unread_summary.find(channel);
  if (it == frames.unread_summary.end()) return;
  if (const auto open = current_chat_id(); open && *open == channel && window_focused) {
    frames.unread_summary.erase(it);
    return;
  }
  const store::UnreadSummary c = it->second;
  raise(unread, channel, c.count);
  raise(mentions, channel, c.attention);
  raise(frames.pings, channel, c.pings);
  if (c.count > frames.summary_cap - 1u) frames.more.insert(channel);
}

void Store::clear_channel_counters(std::string_view channel_v) {
  const std::string channel(channel_v);
  unread.erase(channel);
  mentions.erase(channel);
  frames.pings.erase(channel);
  frames.unread_summary.erase(channel);
  frames.more.erase(channel);
}

void Store::mute_channel(std::string_view channel) {
  prefs.muted_channels.insert(std::string(channel));
  mark_prefs_changed();
  // The lists read the mute themselves; no message changed, so the conversation's counter stays.
  store::arms::queue_badge(*this);
}

bool Store::message_mentions_me(std::string_view channel, const records::Msg& m) const {
  // Asked for every unread message of a snapshot: the id is read in place, not copied.
  if (!this->me) return false;
  const std::string& me = this->me->id;
  if (me.empty() || m.author == me) return false;
  if (std::find(m.mentions.begin(), m.mentions.end(), me) != m.mentions.end()) return true;
  if (m.bot && m.via == me) return true;
  if (m.replyTo) {
    if (auto it = messages.find(std::string(channel)); it != messages.end())
      for (const auto& x : it->second)
        if (x.id == *m.replyTo && x.author == me) return true;
  }
  if (!m.mentions.empty()) return false;
  return mentions_me(m.text);
}

std::vector<std::string> Store::mention_ids(std::string_view channel, std::string_view text) const {
  std::vector<std::string> out;
  if (text.find('@') == std::string_view::npos) return out;
  // The picker writes "@" + the exact name, so the test is case-sensitive, as everywhere a
  // message names its mentions.
  const std::string me = my_id();
  for (const auto* map : {&frames.presence})
    for (const auto& [id, u] : *map) store::note_mention(me, text, id, u.name, out);
  for (const auto& [id, u] : frames.known_users)
    if (!frames.presence.contains(id)) store::note_mention(me, text, id, u.name, out);
  if (auto it = messages.find(std::string(channel)); it != messages.end()) {
    const auto& list = it->second;
    const size_t from = list.size() > kAuthorsLooked ? list.size() - kAuthorsLooked : 0;
    for (size_t i = list.size(); i-- > from;) {
      const std::string& author = list[i].author;
      if (author.empty()) continue;
      store::note_mention(me, text, author, user(author).name, out);
    }
  }
  if (auto peer = dm_peer(channel)) store::note_mention(me, text, *peer, user(*peer).name, out);
  return out;
}

}  // namespace zuna
