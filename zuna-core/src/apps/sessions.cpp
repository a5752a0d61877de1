// App sessions in voice rooms: the server's session frames, the join, leave and stop actions,
// and the pruning of sessions when the user moves to another room.
#include <boost/json/object.hpp>

#include "zuna-core/src/apps/apps.hpp"
#include "zuna-core/src/apps/internal.hpp"
#include "zuna-core/src/store/apps_urls.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/projects.hpp"

namespace zuna::apps {

namespace {
namespace fr = store::fr;
using boost::json::object;
using boost::json::value;
using namespace std::chrono_literals;

// True means the field is acceptable, not that it was present: a missing key leaves `out` at its
// default. A string or bool field holding null counts as the wrong type and fails.
template <typename T>
bool read_field(const object& o, std::string_view key, T& out) {
  auto* v = o.if_contains(key);
  if (!v) return true;
  if constexpr (std::is_same_v<T, std::string>) {
    if (!v->is_string()) return false;
    out = std::string(v->get_string());
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!v->is_bool()) return false;
    out = v->get_bool();
  } else {
    auto n = fr::u64(*v);
    // Larger numbers are refused rather than truncated; 4294967296 would otherwise become 0 and
    // turn a minimum age into no limit.
    if (!n || *n > UINT32_MAX) return false;
    out = static_cast<uint32_t>(*n);
  }
  return true;
}

std::string age_band(const Store& s) { return s.account.account ? s.account.account->age : "unknown"; }

// Limits between the steps fall to the next lower one: 17 is checked as 16, and 13 as 12, where
// only "c" is refused. The "unknown" band of `age_band` therefore passes up to 15 and is refused
// from 16.
bool band_allows(std::string_view band, uint32_t min_age) {
  if (min_age >= 18) return band == "adult";
  if (min_age >= 16) return band == "a16" || band == "adult";
  if (min_age >= 12) return band != "c";
  return true;
}

// An unlisted reason gives an empty string, so the toast from `on_stopped` then carries only its
// title.
std::string ended_text(std::string_view reason, bool en) {
  if (reason == "stopped") return fr::pick(en, "Quem abriu encerrou o app.", "Whoever opened it closed the app.");
  if (reason == "empty") return fr::pick(en, "A sala esvaziou.", "The room is empty.");
  if (reason == "staff") return fr::pick(en, "A equipe da Tavro encerrou o app.", "The Tavro team closed the app.");
  if (reason == "removed") return fr::pick(en, "O app saiu do diretório.", "The app left the directory.");
  return {};
}

// The page receives an id hashed together with the app id in place of the raw user id; a sender
// that is not a string becomes null.
value alias_or_null(std::string_view app, const value& user) {
  if (!user.is_string()) return nullptr;
  return value(hashed_id(app, user.get_string()));
}

// Replaces whatever session the room had. Only a host with a pending start in this client is
// joined at once and gets the page opened; a host without one is not joined here.
void on_started(Store& s, std::string_view channel, const value& frame) {
  auto record = AppSession::from_value(fr::field(frame, "session"));
  if (!record) return;
  auto& st = s.apps;
  const std::string room(channel);
  const std::string me = s.my_id();
  const bool host = record->by == me;
  std::optional<bool> pending;
  // The entry is consumed whoever the host turns out to be, so it cannot be matched to a later
  // start.
  if (auto it = st.pending_starts.find(room); it != st.pending_starts.end()) {
    pending = it->second;
    st.pending_starts.erase(it);
  }
  const bool started_here = host && pending.has_value();
  // The frame's flag wins when it is true. Otherwise a host falls back to what was noted at
  // launch: frame false with pending true gives a draft.
  const bool draft = host && !record->draft ? pending.value_or(false) : record->draft;
  st.ended_app.reset();

  RoomAppSession next;
  next.session = *record;
  next.page_url = record->url;
  if (started_here) next.participants = {me};
  next.last_refill = s.clock().now();
  // State, revision and participants start afresh, but the open count goes on from the old session
  // (3 becomes 4), because it is part of the probe tag.
  if (auto old = st.room_apps.find(room); old != st.room_apps.end()) next.open_count = old->second.open_count + 1;
  next.draft = draft;
  next.joined = started_here;
  st.room_apps[room] = std::move(next);

  // Must come after the record is stored, since `open_app_page` looks it up and returns unless it
  // is joined.
  if (started_here) s.open_app_page(room);

  if (room == detail::current_room(s) && !host && band_allows(age_band(s), record->min_age)) {
    s.play_sfx(9);
    const auto lang = texts::lang_of(s.english);
    s.notices.push_toast_with(record->name, texts::opened_app_in_room(s.user(record->by).name, lang), std::nullopt, 0,
                              s.clock().now());
    if (auto* n = s.notices.last_titled(record->name)) {
      n->app_channel = room;
      // The maximum only ever lengthens the toast's life, to at least 12 seconds from now.
      n->expires = std::max(n->expires, s.clock().now() + 12s);
    }
    if (!st.directory && !st.in_flight.contains("dir")) s.search_apps("", false);
  }
}

// A "limit" refusal goes to the running page and leaves the session as it is; any other reason
// shows a toast and may undo the join.
void on_denied(Store& s, std::string_view channel, const value& frame) {
  auto& st = s.apps;
  const std::string room(channel);
  st.pending_starts.erase(room);
  const std::string reason = fr::str_or(frame, "reason", "");
  if (reason == "limit") {
    post_to_app(s, room, "error", object{{"code", "limit"}});
    return;
  }
  if (auto it = st.room_apps.find(room); it != st.room_apps.end()) {
    const auto& p = it->second.participants;
    // `join_app` sets `joined` before the server has agreed. It is taken back here unless the
    // participant list already contains this user.
    if (std::find(p.begin(), p.end(), s.my_id()) == p.end()) it->second.joined = false;
  }
  s.play_sfx(17);
  s.push_toast(fr::pick(s.english, "O app não abriu", "The app did not open"),
               std::string(texts::app_session_error(reason, texts::lang_of(s.english))), std::nullopt, 1);
}

// Cleanup runs for any room, while the ended record and the toast are limited to the room the user
// is in.
void on_stopped(Store& s, std::string_view channel, const value& frame) {
  auto& st = s.apps;
  const std::string room(channel);
  std::optional<RoomAppSession> removed;
  if (auto it = st.room_apps.find(room); it != st.room_apps.end()) {
    // Moved out before the erase because the storage release, the ended record and the toast still
    // need its data.
    removed = std::move(it->second);
    st.room_apps.erase(it);
  }
  drop_outbox(s, room);
  if (removed) release_storage(s, removed->session.app);
  const std::string reason = fr::str_or(frame, "reason", "");
  if (!removed || room != detail::current_room(s)) return;
  const auto& r = removed->session;
  st.ended_app = EndedApp{room, r.app, r.ver, r.name, r.icon, removed->draft, reason, s.clock().now()};
  // Tested after `ended_app` is set: a user who stopped their own app gets the record but no
  // toast.
  if (reason == "stopped" && r.by == s.my_id()) return;
  s.push_toast(fr::pick(s.english, "O app foi encerrado", "The app was closed"), ended_text(reason, s.english));
}

}  // namespace

// Absent fields keep their defaults, so an empty object still parses into a session with an empty
// id.
std::optional<AppSession> AppSession::from_value(const boost::json::value& v) {
  if (!v.is_object()) return std::nullopt;
  const auto& o = v.get_object();
  AppSession a;
  bool ok = read_field(o, "id", a.id) && read_field(o, "app", a.app) && read_field(o, "ver", a.ver) &&
            read_field(o, "url", a.url) && read_field(o, "name", a.name) && read_field(o, "by", a.by) &&
            read_field(o, "max", a.max) && read_field(o, "draft", a.draft) && read_field(o, "min_age", a.min_age);
  // Unlike the other strings, the icon may be null, which reads the same as absent.
  if (auto* icon = o.if_contains("icon")) {
    if (icon->is_string()) a.icon = std::string(icon->get_string());
    else if (!icon->is_null()) ok = false;
  }
  if (!ok) return std::nullopt;
  return a;
}

}  // namespace zuna::apps

namespace zuna {

using boost::json::object;
using boost::json::value;
namespace fr = store::fr;

// Started, denied and stopped are handled before the lookup, as they do not need an existing
// session; a start creates it. The remaining frames are ignored for a room without one.
void Store::on_app_frame(std::string_view type, const boost::json::value& frame) {
  const std::string room(fr::str(frame, "channel").value_or(""));
  if (type == "app.started") return apps::on_started(*this, room, frame);
  if (type == "app.denied") return apps::on_denied(*this, room, frame);
  if (type == "app.stopped") return apps::on_stopped(*this, room, frame);
  auto it = apps.room_apps.find(room);
  if (it == apps.room_apps.end()) return;
  auto& r = it->second;
  const std::string& app = r.session.app;
  if (type == "app.state") {
    const std::string key(fr::str(frame, "key").value_or(""));
    const value& v = fr::field(frame, "value");
    // A null value deletes the key instead of storing null; the page is still told, with the null
    // value.
    if (v.is_null()) {
      r.state.erase(key);
    } else {
      r.state[key] = v;
    }
    // The server's revision is taken when present; otherwise the count goes up by one, so 7
    // becomes 8.
    if (auto rev = fr::u64(fr::field(frame, "rev"))) {
      r.rev = *rev;
    } else {
      r.rev += 1;
    }
    apps::post_to_app(*this, room, "state",
                      object{{"key", key}, {"value", v}, {"by", apps::alias_or_null(app, fr::field(frame, "by"))},
                             {"rev", r.rev}});
  } else if (type == "app.event") {
    apps::post_to_app(*this, room, "event",
                      object{{"name", fr::field(frame, "name")},
                             {"data", fr::field(frame, "data")},
                             {"from", apps::alias_or_null(app, fr::field(frame, "from"))}});
  } else if (type == "app.snapshot") {
    const value& state = fr::field(frame, "state");
    r.state = state.is_object() ? state.get_object() : object{};
    r.rev = fr::u64(fr::field(frame, "rev")).value_or(0);
    // The loop runs over a copy with a fixed revision, so it does not depend on `r` while
    // `post_to_app` works on the store. The page gets one "state" message per key, and none for an
    // empty snapshot.
    const object copy = r.state;
    const uint64_t rev = r.rev;
    for (const auto& kv : copy)
      apps::post_to_app(*this, room, "state",
                        object{{"key", kv.key()}, {"value", kv.value()}, {"by", nullptr}, {"rev", rev}});
  } else if (type == "app.participants") {
    // Filled before `participant_cards` runs, which is handed only the store and the room. A frame
    // without an array leaves the list empty, and entries that are not strings are skipped.
    r.participants.clear();
    if (const auto* list = fr::field(frame, "list").if_array())
      for (const auto& p : *list)
        if (p.is_string()) r.participants.emplace_back(p.get_string());
    apps::post_to_app(*this, room, "participants", object{{"list", apps::participant_cards(*this, room)}});
  }
}

// `joined` has to be set before `open_app_page`, which does nothing for a session that is not
// joined. `on_denied` reverts it if the server refuses.
void Store::join_app(std::string_view channel) {
  send_value(object{{"t", "app.join"}, {"channel", channel}});
  if (auto it = apps.room_apps.find(std::string(channel)); it != apps.room_apps.end()) {
    it->second.joined = true;
    it->second.dismissed = false;
  }
  open_app_page(channel);
  play_sfx(7);
}

// The session entry stays, so the user can join again; clearing `joined` makes `served()` false.
void Store::leave_app_session(std::string_view channel) {
  send_value(object{{"t", "app.leave"}, {"channel", channel}});
  if (auto it = apps.room_apps.find(std::string(channel)); it != apps.room_apps.end()) it->second.joined = false;
  play_sfx(8);
}

// Changes nothing locally; the session is removed when the "app.stopped" frame arrives.
void Store::stop_app(std::string_view channel) { send_value(object{{"t", "app.stop"}, {"channel", channel}}); }

// Purely local: no leave frame is sent and `joined` keeps its value, but `served()` turns false
// and messages waiting for the page are dropped.
void Store::dismiss_app_prompt(std::string_view channel) {
  if (auto it = apps.room_apps.find(std::string(channel)); it != apps.room_apps.end()) it->second.dismissed = true;
  apps::drop_outbox(*this, channel);
}

void Store::reopen_app(std::string_view channel) {
  auto it = apps.room_apps.find(std::string(channel));
  if (it == apps.room_apps.end()) return;
  auto& r = it->second;
  r.dismissed = false;
  // The host's own draft goes through a launch refresh instead of opening the stored page address
  // again.
  if (r.draft && r.session.by == my_id()) return refresh_app_launch(channel);
  r.open_count += 1;
  open_app_page(channel);
}

void Store::open_app_page(std::string_view channel) {
  auto it = apps.room_apps.find(std::string(channel));
  if (it == apps.room_apps.end() || !it->second.joined) return;
  auto& r = it->second;
  // An address that does not fit the app and version is never probed, and the page status stays as
  // it was.
  if (!apps::app_url_prefix(r.session.app, r.session.ver, r.page_url)) return;
  r.page = apps::PageStatus::pending;
  // The tag joins session id and open count, for instance "s1:3", so an answer for an earlier
  // opening can be told from the current one.
  apps::AppsRequest req{apps::AppsRequest::Probe, 0, std::string(channel),
                        r.session.id + ":" + std::to_string(r.open_count), 0};
  if (const auto& rt = runtime()) rt->spawn(apps::probe_page(std::move(req), r.page_url, rt, events()));
}

void Store::leave_app() {
  auto& st = apps;
  const std::optional<std::string> current =
      voice_session ? std::optional<std::string>(voice_session->channel) : std::nullopt;
  // Calls without a room change stop here, so the leave frame is not sent twice.
  if (current == st.pruned_room) return;
  const auto old = std::exchange(st.pruned_room, current);
  // Must precede the pruning below, which erases the entry that says whether the user had joined.
  // Moving from A to B sends a leave for A if joined, then drops everything that is not B's; with
  // no current room, everything goes.
  if (old)
    if (auto it = st.room_apps.find(*old); it != st.room_apps.end() && it->second.joined)
      send_value(object{{"t", "app.leave"}, {"channel", *old}});
  std::erase_if(st.room_apps, [&](const auto& kv) { return !current || kv.first != *current; });
  if (st.ended_app && (!current || st.ended_app->channel != *current)) st.ended_app.reset();
  std::erase_if(st.outbox, [&](const apps::OutboxEntry& e) { return !current || e.channel != *current; });
}

}  // namespace zuna
