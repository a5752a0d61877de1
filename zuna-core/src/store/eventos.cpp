// The events store: the known events, their frames and reminders, the events UI's messages,
// entering an event's room (waiting up to 15 s for the community to be joined) and the events
// clock that makes the event views render again.
//
// - The clock's period depends on the events themselves (a second while one is live or starts
//   within 10 minutes, else a minute), so its deadline also covers the moment that period
//   changes: an event entering the 10-minute window or ending.
#include <boost/json/object.hpp>

#include <algorithm>
#include <climits>
#include <ctime>
#include <optional>
#include <map>

#include "zuna-base/src/deadline.hpp"
#include "zuna-base/src/log.hpp"
#include "zuna-base/src/saturating.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/send_path.hpp"
#include "zuna-core/src/store/events_clock.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/events.hpp"
#include "zuna-core/src/texts/lang.hpp"

namespace zuna {

namespace fr = store::fr;

namespace {
using boost::json::object;
using boost::json::value;
using namespace std::chrono_literals;

constexpr std::string_view kLogTarget = "eventos";
constexpr auto kRoomEntryWait = 15s;
constexpr int64_t kSoonMs = 600'000;

// The event object read, its community defaulting to `community` when the key is not a text.
store::EventInfo read_event(const value& v, std::string_view community) {
  store::EventInfo e = store::event_from_json(v);
  if (!fr::str(v, "community")) e.community = std::string(community);
  return e;
}

object event_msg(std::string_view t, std::string_view community) {
  object m;
  m["t"] = t;
  m["id"] = community;
  return m;
}

int64_t clock_period(const Store& s, int64_t server_ms) {
  for (const auto& [id, e] : s.known_events)
    if (e.ends_at > server_ms && e.start_at < add_sat(server_ms, kSoonMs)) return 1'000;
  return 60'000;
}

// The community and channel when both are in the list.
bool room_ready(const Store& s, std::string_view community, std::string_view channel) {
  const auto* c = s.community(community);
  return c && c->find_channel(channel);
}

void open_room(Store& s, const std::string& community, const std::string& channel) {
  s.open_chat(place::Channel{community, channel});
  s.join_voice(channel);
}
}  // namespace

bool Store::on_event_frame(std::string_view type, const boost::json::value& frame) {
  const std::string community = fr::str_or(frame, "id", "");
  if (type == "event") {
    const value& ev = fr::field(frame, "event");
    store::EventInfo e = read_event(ev, community);
    if (e.id.empty()) return true;
    if (!ev.as_object().contains("me")) {
      auto it = known_events.find(e.id);
      e.me = it != known_events.end() && it->second.me;
    }
    known_events[e.id] = std::move(e);
  } else if (type == "events") {
    std::erase_if(known_events, [&](const auto& kv) { return kv.second.community == community; });
    if (const auto* list = fr::field(frame, "list").if_array())
      for (const auto& v : *list) {
        store::EventInfo e = read_event(v, community);
        // An event without an id has no key to be found under.
        if (e.id.empty()) continue;
        known_events[e.id] = std::move(e);
      }
  } else if (type == "event:rsvp") {
    const value& ev = fr::field(frame, "event");
    if (ev.is_object()) {
      store::EventInfo e = read_event(ev, community);
      if (!e.id.empty()) known_events[e.id] = std::move(e);
    } else if (auto eid = fr::str(frame, "eid")) {
      if (auto it = known_events.find(std::string(*eid)); it != known_events.end())
        it->second.me = fr::flag(frame, "going");
    }
  } else if (type == "event:remove") {
    if (auto eid = fr::str(frame, "eid")) known_events.erase(std::string(*eid));
  } else if (type == "event:created") {
    play_sfx(24);
    created_event = fr::str_or(frame, "eid", "");
  } else if (type == "event:reminder") {
    on_event_reminder(frame);
  } else {
    return false;
  }
  return true;
}

void Store::apply_events(const boost::json::value& list) {
  const auto* a = list.if_array();
  if (!a) return;
  known_events.clear();
  for (const auto& v : *a) {
    store::EventInfo e = store::event_from_json(v);
    if (!e.id.empty()) known_events[e.id] = std::move(e);
  }
}

void Store::on_event_reminder(const boost::json::value& r) {
  const std::string kind = fr::str_or(r, "kind", "");
  const std::string eid = fr::str_or(r, "eid", "");
  const std::string cid = fr::str_or(r, "id", "");
  if (eid.empty() || !seen_reminders.emplace(eid, kind).second) return;

  store::EventInfo e = read_event(fr::field(r, "event"), cid);
  if (kind != "cancel" && !e.id.empty()) known_events[e.id] = e;

  const auto lang = texts::lang_of(english);
  std::string text;
  if (kind == "soon") {
    text = texts::event_starts_soon(e.title, lang);
  } else if (kind == "start") {
    text = texts::event_started(e.title, lang);
  } else if (kind == "cancel") {
    text = texts::event_canceled(e.title, lang);
  } else {
    return;
  }
  const std::string name = fr::str_or(r, "communityName", "");
  const auto* c = community(cid);

  std::optional<std::string> join;
  if (kind == "start" && c && e.link_channel) join = *e.link_channel;
  std::optional<store::NoticeAction> action;
  if (c) {
    if (join) {
      action = store::NoticeAction{"chat", *join};
    } else if (const auto* first = c->first_channel()) {
      action = store::NoticeAction{"chat", first->id};
    }
  } else if (kind != "cancel") {
    action = store::NoticeAction{"explore", ""};
  }

  log::info(kLogTarget, "lembrete de evento kind={}", kind);
  if (window_focused) {
    play_sfx(kind == "cancel" ? 1 : 22);
    const size_t before = notices.queue().size();
    const uint64_t id = push_toast(text, name, action, 0);
    if (notices.queue().size() > before)
      if (auto* n = notices.find(id)) {
        n->channel = join;
        n->expires = clock().now() + (kind == "start" ? 20s : 10s);
      }
  } else if (prefs.notify) {
    play_sfx(1);
    desktop_requests.push_back(DesktopRequest{2, {}});
    queue_notification(text, name, action.value_or(store::NoticeAction{}));
    frames.notifications.back().channel = join;
  }
}

void Store::list_events(std::string_view community) { send_value(event_msg("events:list", community)); }

void Store::event_rsvp(std::string_view community, std::string_view eid, bool going) {
  if (auto it = known_events.find(std::string(eid)); it != known_events.end() && it->second.me != going) {
    auto& e = it->second;
    if (going) {
      ++e.going;
    } else if (e.going > 0) {
      --e.going;
    }
    e.me = going;
  }
  object m = event_msg("event:rsvp", community);
  m["eid"] = eid;
  m["going"] = going;
  send_value(m);
}

void Store::cancel_event(std::string_view community, std::string_view eid) {
  object m = event_msg("event:cancel", community);
  m["eid"] = eid;
  send_value(m);
}

void Store::create_event(std::string_view community, const boost::json::value& event) {
  object m = event_msg("event:create", community);
  m["event"] = event;
  m["ref"] = store::uuid_v4(random());
  send_value(m);
}

void Store::update_event(std::string_view community, std::string_view eid, const boost::json::value& patch) {
  object m = event_msg("event:update", community);
  m["eid"] = eid;
  m["patch"] = patch;
  send_value(m);
}

void Store::feature_event(std::string_view community, std::optional<std::string_view> eid) {
  object m = event_msg("event:feature", community);
  if (eid) {
    m["eid"] = *eid;
  } else {
    m["eid"] = nullptr;
  }
  send_value(m);
}

void Store::enter_event_room(std::string_view community_id, std::string_view eid) {
  auto it = known_events.find(std::string(eid));
  if (it == known_events.end() || !it->second.link_channel) return;
  const std::string cid(community_id);
  const std::string channel = *it->second.link_channel;
  if (room_ready(*this, cid, channel)) {
    open_room(*this, cid, channel);
    return;
  }
  pending_room_entry = store::PendingRoomEntry{cid, channel, clock().now()};
  join_community(cid);
}

bool Store::try_pending_room_entry() {
  if (!pending_room_entry) return false;
  const Instant now = clock().now();
  if (now - pending_room_entry->at > kRoomEntryWait) {
    pending_room_entry.reset();
    return false;
  }
  if (!room_ready(*this, pending_room_entry->community, pending_room_entry->channel)) return false;
  const auto entry = *std::exchange(pending_room_entry, std::nullopt);
  open_room(*this, entry.community, entry.channel);
  return true;
}

bool Store::step_events_clock() {
  if (known_events.empty()) return false;
  const int64_t server = server_now_ms();
  const int64_t value = server / clock_period(*this, server);
  if (value == events_clock) return false;
  events_clock = value;
  return true;
}

std::optional<Instant> Store::events_deadline() const {
  std::optional<Instant> best;
  auto take = [&](Instant at) {
    if (!best || at < *best) best = at;
  };
  const Instant now = clock().now();
  if (pending_room_entry) take(pending_room_entry->at + kRoomEntryWait + 1ms);
  // A shown text's change is due whether or not the events clock steps then: a directory
  // card's event is none of the known ones, and a countdown's minutes run from its start.
  const int64_t server = server_now_ms();
  if (const auto at = store::next_events_redraw(*this))
    take(deadline_after<std::chrono::milliseconds>(now, sub_sat(*at, server)));
  if (known_events.empty()) return best;
  const int64_t period = clock_period(*this, server);
  int64_t wait = (server / period + 1) * period - server;
  for (const auto& [id, e] : known_events) {
    const int64_t soon = sub_sat(e.start_at, kSoonMs);
    if (soon > server) wait = std::min(wait, sub_sat(soon, server));
    if (e.ends_at > server) wait = std::min(wait, sub_sat(e.ends_at, server));
  }
  take(deadline_after<std::chrono::milliseconds>(now, std::max<int64_t>(wait, 1)));
  return best;
}

}  // namespace zuna

namespace zuna::store {

namespace {

// The first instant before `under_a_day` at which an event's date (`texts::date_time`, read
// a day or more ahead) reads differently: local midnight of the day before it ("tomorrow"),
// or the new year for a date that names its year.
int64_t date_changes_at(int64_t start_ms, int64_t now_ms, int64_t under_a_day) {
  auto local = [](int64_t ms, std::tm& tm) {
    const std::time_t t = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    return ::localtime_r(&t, &tm) != nullptr;
  };
  auto midnight_ms = [](std::tm tm) -> std::optional<int64_t> {
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return int64_t{t} * 1000;
  };
  std::tm when{}, today{};
  if (!local(start_ms, when) || !local(now_ms, today)) return under_a_day;
  int64_t at = under_a_day;
  std::tm eve = when;
  eve.tm_mday -= 1;
  if (auto m = midnight_ms(eve); m && *m > now_ms) at = std::min(at, *m);
  if (when.tm_year != today.tm_year) {
    std::tm new_year{};
    new_year.tm_year = today.tm_year + 1;
    new_year.tm_mday = 1;
    if (auto m = midnight_ms(new_year); m && *m > now_ms) at = std::min(at, *m);
  }
  return at;
}

}  // namespace

int64_t event_status_changes_at(int64_t start_ms, int64_t end_ms, int64_t now_ms) {
  if (now_ms >= end_ms) return INT64_MAX;
  if (now_ms >= start_ms) return end_ms;
  // The first instant the text reads differently, never one before: a wake at the last instant
  // of the old text finds views whose digest rightly did not move, none of them notes the
  // event again, and the next wake drops it, so the countdown stopped for good. The forms
  // round differently (`texts::event_status`): seconds under 10 minutes and whole hours and
  // minutes from an hour round down (the text changes just after a whole step), minutes between
  // round up (it changes on the whole step). A date changes when it comes under a day, turns
  // "tomorrow" or loses its year.
  const int64_t d = start_ms - now_ms;
  constexpr int64_t kMinute = 60'000, kHour = 60 * kMinute;
  if (d >= 24 * kHour) return date_changes_at(start_ms, now_ms, start_ms - 24 * kHour + 1);
  if (d >= kHour) return add_sat(now_ms, d % kMinute + 1);
  if (d >= 10 * kMinute) {
    const int64_t into = d % kMinute;
    if (into != 0) return add_sat(now_ms, into);
    return add_sat(now_ms, d == 10 * kMinute ? 1 : kMinute);
  }
  return std::min(add_sat(now_ms, d % 1'000 + 1), start_ms);
}

bool note_event_shown(const Store& s, int64_t start_ms, int64_t end_ms, int64_t now_ms) {
  const int64_t at = event_status_changes_at(start_ms, end_ms, now_ms);
  if (at == INT64_MAX) return false;
  const std::optional<int64_t> before = next_events_redraw(s);
  auto [it, fresh] = s.shown_events.try_emplace({start_ms, end_ms}, ShownEvent{at, true});
  if (!fresh) it->second = ShownEvent{std::min(it->second.at, at), true};
  return !before || at < *before;
}

bool take_events_redraw(const Store& s, int64_t now_ms) {
  // An entry outlives the redraw its change makes, so the timer armed just after (before the
  // views render again) already knows the next change; one no view showed again by then is
  // dropped without a redraw (no view shows it any more).
  bool redraw = false;
  for (auto it = s.shown_events.begin(); it != s.shown_events.end();) {
    ShownEvent& e = it->second;
    if (e.at > now_ms) {
      ++it;
      continue;
    }
    const int64_t next = event_status_changes_at(it->first.first, it->first.second, now_ms);
    if (!e.confirmed || next == INT64_MAX) {
      redraw |= e.confirmed;
      it = s.shown_events.erase(it);
      continue;
    }
    redraw = true;
    e = ShownEvent{next, false};
    ++it;
  }
  return redraw;
}

std::optional<int64_t> next_events_redraw(const Store& s) {
  std::optional<int64_t> best;
  for (const auto& [key, e] : s.shown_events)
    if (!best || e.at < *best) best = e.at;
  return best;
}


void wire_events(Store& s) {
  s.frames.hooks.fallback[static_cast<size_t>(Fallback::event)] =
      [](Store& st, std::string_view t, const boost::json::value& f) { return st.on_event_frame(t, f); };
}

}  // namespace zuna::store
