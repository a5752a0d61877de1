/*
 * Runs the live side of voice rooms: polls, quick reactions and the end of a shared focus session.
 * on_live_frame writes what the server sends into `live`, and the user's actions send messages. A
 * vote or reaction shows locally before any answer, while a created or closed poll changes only
 * when a frame comes back. Focus timing reads the current room's state object: focus_deadline
 * gives the wake-up time and on_focus_frame announces the end, with focus_done stopping a second
 * announcement. Server time stamps are compared with server_now_ms, not with the local clock.
 */
#include "zuna-core/src/store/sounds.hpp"
#include "zuna-core/src/store/aovivo.hpp"
#include "zuna-core/src/store/chatx.hpp"
#include "zuna-core/src/store/readers.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <algorithm>
#include <array>
#include <limits>

#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-base/src/deadline.hpp"
#include "zuna-base/src/saturating.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::store {

namespace {

using boost::json::value;

uint32_t u32_of(const value& v, uint32_t dflt) {
  auto u = fr::u64(v);
  return u ? static_cast<uint32_t>(*u) : dflt;
}

// A wall clock set before 1970 would give a negative time; it is raised to 0.
int64_t wall_now_ms(const Store& s) { return std::max<int64_t>(s.clock().wall_ms(), 0); }

// The focus session of a room state object: (startedAt, minutes), minutes at least 1.
std::optional<std::pair<int64_t, int64_t>> focus_of(const value& state) {
  const auto& focus = fr::field(state, "focus");
  if (!focus.is_object()) return std::nullopt;
  auto started = fr::i64(fr::field(focus, "startedAt"));
  if (!started) return std::nullopt;
  // A session without a length counts as 25 minutes, and the next line raises 0 or a negative
  // length to 1, so the end always lies after the start.
  int64_t minutes = fr::i64(fr::field(focus, "minutes")).value_or(25);
  minutes = std::max<int64_t>(minutes, 1);
  return std::pair{*started, minutes};
}

// Null means either no voice room or no state known for it. The pointer leads into s.frames.rooms,
// so do not keep it across a change to that container.
const value* current_room_state(const Store& s) {
  auto room = current_voice_room(s);
  if (!room) return nullptr;
  auto it = s.frames.rooms.find(*room);
  return it == s.frames.rooms.end() ? nullptr : &it->second;
}

void send_if_ready(Store& s, const boost::json::object& m) { s.send_value(m); }

}  // namespace

LivePoll live_poll_from_json(const value& v) {
  LivePoll p;
  p.closed_at = fr::i64(fr::field(v, "closedAt"));
  p.id = fr::str_or(v, "id", "");
  p.room = fr::str_or(v, "room", "");
  p.by = fr::str_or(v, "by", "");
  p.question = fr::str_or(v, "question", "");
  if (const auto* a = fr::field(v, "options").if_array())
    for (const auto& o : *a)
      if (const auto* t = o.if_string()) p.options.emplace_back(*t);
  // A count that is not a number becomes 0 instead of being skipped, so the counts after it keep
  // their positions.
  if (const auto* a = fr::field(v, "counts").if_array())
    for (const auto& c : *a) p.counts.push_back(u32_of(c, 0));
  p.total = u32_of(fr::field(v, "total"), 0);
  // A vote above 255 is dropped before the cast, since 256 would otherwise wrap to 0 and mark the
  // first option as chosen.
  if (auto m = fr::u64(fr::field(v, "mine")); m && *m <= UINT8_MAX) p.mine = static_cast<uint8_t>(*m);
  p.open = fr::flag(v, "open");
  return p;
}

std::optional<QuickReaction> live_reaction(std::string_view key) {
  auto k = store::quick_reaction(key);
  if (!k) return std::nullopt;
  return QuickReaction{std::string(k->id), std::string(k->art)};
}


std::optional<std::string> current_voice_room(const Store& s) { return s.voice_room(); }

std::optional<int64_t> pending_focus_end_ms(const Store& s) {
  const value* state = current_room_state(s);
  if (!state) return std::nullopt;
  auto focus = focus_of(*state);
  if (!focus) return std::nullopt;
  // The start time identifies the session, so a new session in the same room has a different start
  // and is announced again.
  if (s.live.focus_done == focus->first) return std::nullopt;
  // Both the product and the sum stop at INT64_MAX instead of overflowing. A start of 1,000,000
  // with 25 minutes adds 1,500,000 and ends at 2,500,000.
  const int64_t len = focus->second > INT64_MAX / 60'000 ? INT64_MAX : focus->second * 60'000;
  return focus->first > INT64_MAX - len ? INT64_MAX : focus->first + len;
}

std::optional<Instant> focus_deadline(const Store& s, Instant now) {
  auto end = pending_focus_end_ms(s);
  if (!end) return std::nullopt;
  const int64_t left = *end - s.server_now_ms();
  if (left <= 0) return now;
  // Far-off ends are served by a later wake-up; a year is plenty and cannot overflow.
  constexpr int64_t kYear = int64_t{365} * 24 * 3600 * 1000;
  return deadline_after<std::chrono::milliseconds>(now, std::min(left, kYear));
}

}  // namespace zuna::store

namespace zuna {

namespace fr = store::fr;
using boost::json::value;

// True means the type belongs here, even when the frame is then ignored, as with an effect for
// another room. False leaves the type to others.
bool Store::on_live_frame(std::string_view type, const value& frame) {
  auto& l = live;
  if (type == "vfx") {
    const std::string by = fr::str_or(frame, "by", "");
    auto room = store::current_voice_room(*this);
    // A frame without a room compares as nullopt and is dropped too.
    if (!room || fr::str(frame, "room") != std::optional<std::string_view>(*room)) return true;
    // The user's own effect was already shown by room_key_action, so showing the echo would count
    // it twice.
    if (by.empty() || by == my_id()) return true;
    auto reaction = store::live_reaction(fr::str(frame, "key").value_or(std::string_view()));
    if (!fr::str(frame, "key") || !reaction) return true;
    show_room_effect(by, *reaction, store::gift_from_json(fr::str_or(frame, "src", ""), frame));
    return true;
  }
  if (type == "poll") {
    store::LivePoll poll = store::live_poll_from_json(fr::field(frame, "poll"));
    // Taken now because `poll` is moved into the list before the answer is needed.
    const bool mine_is_creator = poll.by == my_id();
    auto& list = l.live_polls[poll.room];
    // A known poll is updated in place and returns at once, so new counts make no sound and push
    // no other poll out. Only a new poll reaches the code below, where the oldest is removed once
    // a room holds more than five.
    for (auto& p : list) {
      if (p.id != poll.id) continue;
      poll.mine = p.mine;  // the broadcast does not carry the user's own vote
      p = std::move(poll);
      return true;
    }
    list.push_back(std::move(poll));
    while (list.size() > store::kMaxRoomPolls) list.erase(list.begin());
    if (mine_is_creator)
      l.poll_composer_open = false;
    else
      play_sfx(1);
    return true;
  }
  if (type == "polls") {
    const std::string room = fr::str_or(frame, "room", "");
    std::vector<store::LivePoll> list;
    if (const auto* a = fr::field(frame, "polls").if_array())
      for (const auto& p : *a) list.push_back(store::live_poll_from_json(p));
    l.poll_hosts[room] = fr::flag(frame, "host");
    // Replaces the room's whole list, including the user's votes, which here come from each poll's
    // own `mine`.
    l.live_polls[room] = std::move(list);
    return true;
  }
  if (type == "poll:voted") {
    const std::string id = fr::str_or(frame, "id", "");
    // Stays empty when the option is missing or above 255, and the loop below then clears the
    // vote, which undoes the early mark set by vote_poll.
    std::optional<uint8_t> option;
    if (auto o = fr::u64(fr::field(frame, "option")); o && *o <= UINT8_MAX)
      option = static_cast<uint8_t>(*o);
    // The room is not read from this frame, so the poll is looked up by id in each room's list.
    for (auto& [room, list] : l.live_polls)
      for (auto& p : list)
        if (p.id == id) p.mine = option;
    return true;
  }
  if (type == "poll:error") {
    play_sfx(17);
    l.poll_error = fr::str_or(frame, "reason", "invalid");
    return true;
  }
  return false;
}

bool Store::create_poll(std::string_view question, const std::vector<std::string>& options) {
  const std::string_view q = texts::trim_white_space(question);
  boost::json::array opts;
  for (const auto& o : options) {
    const std::string_view t = texts::trim_white_space(o);
    if (!t.empty()) opts.emplace_back(t);
  }
  // Blank options are already gone, so {"A", " "} counts as one and is refused, while {" A ", "",
  // "B"} is sent as "A" and "B".
  if (q.empty() || opts.size() < 2) {
    live.poll_error = "invalid";
    return false;
  }
  live.poll_error.reset();
  boost::json::object m;
  m["t"] = "poll:create";
  m["question"] = q;
  m["options"] = std::move(opts);
  store::send_if_ready(*this, m);
  // True means the input was valid, not that the message arrived. The composer closes later, when
  // the poll comes back with the user as its creator.
  return true;
}

void Store::vote_poll(std::string_view poll_id, uint64_t option) {
  auto room = store::current_voice_room(*this);
  if (!room) return;
  if (auto it = live.live_polls.find(*room); it != live.live_polls.end()) {
    for (auto& p : it->second) {
      if (p.id != poll_id) continue;
      // A closed poll, a second vote or an option out of range ends the call with nothing sent;
      // with three options only 0 to 2 pass. A poll missing from the local list skips these checks
      // and the vote is still sent.
      if (!p.open || p.mine || option >= p.options.size() || option > UINT8_MAX) return;
      // Marked before the server answers, which also makes a quick second click fail the check
      // above.
      p.mine = static_cast<uint8_t>(option);
      break;
    }
  }
  boost::json::object m;
  m["t"] = "poll:vote";
  m["id"] = poll_id;
  m["option"] = option;
  send_value(m);
}

// Only asks the server; the local poll stays open until a frame replaces it.
void Store::close_poll(std::string_view poll_id) {
  boost::json::object m;
  m["t"] = "poll:close";
  m["id"] = poll_id;
  send_value(m);
}

void Store::room_key_action(std::string_view key) {
  auto reaction = store::live_reaction(key);
  if (!reaction || !store::current_voice_room(*this) || my_id().empty()) return;
  const Instant now = clock().now();
  // A token bucket limits reactions: it starts full with 6 and regains two tokens every three
  // seconds, never above 6. After six at once, a seventh is refused after 1 second (0.67 tokens)
  // and allowed after 1.5 seconds (1.0).
  double tokens = store::kReactionBucket;
  if (live.reaction_refill_at) {
    const double elapsed =
        now > *live.reaction_refill_at
            ? std::chrono::duration<double>(now - *live.reaction_refill_at).count()
            : 0.0;
    tokens = std::min(live.reaction_tokens + elapsed * 2.0 / 3.0, store::kReactionBucket);
  }
  // A refused press leaves the stored tokens and time untouched, so the refill keeps running from
  // the last accepted one.
  if (tokens < 1.0) return;
  live.reaction_tokens = tokens - 1.0;
  live.reaction_refill_at = now;
  show_room_effect(my_id(), *reaction, std::nullopt);
  boost::json::object m;
  m["t"] = "vfx";
  m["key"] = key;
  send_value(m);
}

void Store::show_room_effect(std::string_view user, const store::QuickReaction& reaction,
                             std::optional<std::string> source) {
  using namespace std::chrono_literals;
  const Instant now = clock().now();
  auto& bursts = live.room_bursts;
  // Searches from the newest for a burst with the same user, key and source whose last bump is
  // under 2.5 seconds old, and extends it instead of adding another. A clock reading before the
  // last bump also counts as recent.
  for (auto it = bursts.rbegin(); it != bursts.rend(); ++it) {
    if (it->user != user || it->reaction.key != reaction.key || it->source != source) continue;
    if (now >= it->bumped_at && now - it->bumped_at >= 2500ms) continue;
    it->count += 1;
    it->started_at = it->bumped_at = now;
    // The second hit in a burst repeats the first one's sound; from the third on, sound 2 plays.
    play_sfx(it->count > 2 ? 2 : 14);
    return;
  }
  store::QuickReactionBurst b;
  b.user = std::string(user);
  b.source = std::move(source);
  b.started_at = b.bumped_at = now;
  b.reaction = reaction;
  // The number rises with each new burst and stays the same when one is extended, so it identifies
  // a burst. Beyond four, the oldest burst goes first.
  b.seq = ++live.burst_seq;
  bursts.push_back(std::move(b));
  while (bursts.size() > store::kMaxRoomBursts) bursts.pop_front();
  play_sfx(14);
}

void Store::on_focus_frame() {
  const value* state = store::current_room_state(*this);
  // Called before the null check on purpose, so the hook also learns that there is no room state
  // any more.
  if (social_hooks.apply_room_mix) social_hooks.apply_room_mix(*this, state);
  if (!state) return;
  auto focus = store::focus_of(*state);
  auto end = store::pending_focus_end_ms(*this);
  if (!focus || !end || server_now_ms() < *end) return;
  // Recorded before the sound, the toast and the hook, so a further call finds no pending end and
  // stays quiet.
  live.focus_done = focus->first;
  play_sfx(27);
  push_toast(fr::pick(english, "Sessão concluída", "Session complete"),
             fr::pick(english, "Bom trabalho, galera.", "Nice work, everyone."));
  const auto by = fr::str(fr::field(*state, "focus"), "by");
  // Every member's client sees the end, but only that of the user named in `by` asks to stop the
  // session. An empty own id matches nobody.
  if (by && !my_id().empty() && *by == my_id() && social_hooks.set_focus)
    social_hooks.set_focus(*this, false, 0);
}

// The newest open poll wins. If none is open, the last one in the list is returned while its
// result is under ten minutes old: closed at 1,000,000, it shows at 1,599,999 and not at
// 1,600,000. The pointer is good only until the list changes.
const store::LivePoll* Store::room_poll(std::string_view room) const {
  auto it = live.live_polls.find(std::string(room));
  if (it == live.live_polls.end() || it->second.empty()) return nullptr;
  const auto& list = it->second;
  for (auto p = list.rbegin(); p != list.rend(); ++p)
    if (p->open) return &*p;
  const auto& newest = list.back();
  if (!newest.closed_at) return nullptr;
  // On the server's clock, like every server time stamp; the server's number may be any.
  if (sub_sat(server_now_ms(), *newest.closed_at) < store::kPollResultLastsMs) return &newest;
  return nullptr;
}

int64_t Store::server_now_ms() const {
  // The offset follows the server's clock samples, which may be any number.
  return add_sat(store::wall_now_ms(*this), store::server_offset_ms(*this));
}

}  // namespace zuna
