// Presence, voice-room and voice-side frames: who is online, who sits in which room, the media
// server and peer signalling, room statuses, calls into a room and reactions in it.
#include "zuna-core/src/store/index_revs.hpp"
#include "zuna-core/src/store/sounds.hpp"
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "zuna-base/src/log.hpp"
#include "zuna-core/src/records/frame_fields.hpp"
#include "zuna-core/src/records/users.hpp"
#include "zuna-media/src/net/join_token.hpp"
#include "zuna-core/src/store/frames_arms.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/helpers.hpp"
#include "zuna-core/src/store/json_util.hpp"
#include "zuna-core/src/store/readers.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/calls.hpp"
#include "zuna-core/src/texts/tables.hpp"


namespace zuna::store::arms {

namespace {
using boost::json::value;
using namespace std::chrono_literals;

std::string room_label(const Store& s, std::string_view room) {
  // A room that channel_name can't resolve gets an empty label, not an error.
  return channel_name(s, room).value_or("");
}

bool ago_within(Instant now, const std::unordered_map<std::string, Instant>& m,
                const std::string& key, std::chrono::seconds window) {
  // False when the key has no mark or the mark lies after now. The window's end is open: with 600
  // s, a mark 599 s old counts and one exactly 600 s old does not.
  auto it = m.find(key);
  return it != m.end() && now >= it->second && now - it->second < window;
}

// The server took me out of my room: no voice state goes back, the session just ends.
void end_voice(Store& s) {
  // Noted before the session ends, because the room's id is read from the session. voice() then
  // holds back that room's notification for the next 600 s.
  if (s.voice_session) s.frames.room_left_at[s.voice_session->channel] = s.clock().now();
  s.end_voice_for_account();
}

}  // namespace

void presence(Store& s, const value& frame) {
  std::map<std::string, records::LiveUser> next;
  for (auto& u : records::LiveUser::read_items(fr::field(frame, "presence"))) next[u.id] = std::move(u);
  // The three comparisons need the old map, so they run before the move at the end. Each revision
  // answers to its own kind of change: a difference in any record moves the people view, while the
  // index and the online view have narrower tests.
  if (!store::same_names(s.frames.presence, next)) store::move_index_rev(s, store::IndexPart::presence);
  if (s.frames.presence != next) store::move_view_rev(s, store::ViewPart::people);
  if (!store::same_keys(s.frames.presence, next)) store::move_view_rev(s, store::ViewPart::online);
  s.frames.presence = std::move(next);
}

// Edits the presence map instead of replacing it: removals first, then additions, so an id in both
// lists ends up present with the new data. The three flags gather what happened, and each revision
// moves at most once per frame however many users it names.
void presence_batch(Store& s, const value& frame) {
  bool moved = false, changed = false, ids = false;
  if (const auto* rm = fr::field(frame, "remove").if_array())
    for (const auto& v : *rm)
      if (const auto* id = v.if_string()) ids |= s.frames.presence.erase(std::string(*id)) != 0;
  moved = ids;
  for (auto& u : records::LiveUser::read_items(fr::field(frame, "add"))) {
    // try_emplace leaves an existing entry as it is, so the old record can be compared with u
    // before the assignment overwrites it. For a new id, added cuts the comparisons short.
    auto [it, added] = s.frames.presence.try_emplace(u.id);
    ids |= added;
    moved |= added || it->second.name != u.name;
    changed |= added || it->second != u;
    it->second = std::move(u);
  }
  if (moved) store::move_index_rev(s, store::IndexPart::presence);
  // A removal sets moved but not changed, so both are tested here.
  if (moved || changed) store::move_view_rev(s, store::ViewPart::people);
  if (ids) store::move_view_rev(s, store::ViewPart::online);
}

void speaking(Store& s, const value& frame) {
  auto user = fr::str(frame, "user");
  if (!user) return;
  // A frame without "on" stores false; the entry itself goes away when voice() sees the user leave
  // without entering another room.
  s.frames.speaking[std::string(*user)] = fr::flag(frame, "on");
}

void counts(Store& s, const value& frame) {
  if (s.frames.hooks.on_voice_map) s.frames.hooks.on_voice_map(s, "counts", frame);
  s.on_counts(frame);
  std::map<std::string, uint64_t> by_community;
  if (const auto* o = fr::field(frame, "communities").if_object()) by_community = store::counts_of(*o);
  // A missing "online" is passed on as 0 and missing "communities" as an empty map.
  store::set_online_counts(s, fr::u64(fr::field(frame, "online")).value_or(0), std::move(by_community));
}

// Handles one user's change of room or flags: from is the room left, channel the room entered, and
// either may be absent. The maps are updated first; my own session, the sounds for others, the
// room notification and the call state follow, and the notification reads the updated map.
void voice(Store& s, const value& frame) {
  if (s.frames.hooks.on_voice_map) s.frames.hooks.on_voice_map(s, "voice", frame);
  auto& f = s.frames;
  const std::string user = fr::str_or(frame, "user", "");
  auto channel_v = fr::str(frame, "channel");
  auto from_v = fr::str(frame, "from");
  std::optional<std::string> channel = channel_v ? std::optional(std::string(*channel_v)) : std::nullopt;
  std::optional<std::string> from = from_v ? std::optional(std::string(*from_v)) : std::nullopt;
  const Instant now = s.clock().now();

  // The user is taken out of every room before being put in one, so this frame leaves them in at
  // most one room. A room that becomes empty is dropped from the map.
  for (auto it = f.voice.begin(); it != f.voice.end();) {
    it->second.erase(user);
    it = it->second.empty() ? f.voice.erase(it) : std::next(it);
  }
  auto state = records::VoiceFlags::from_value(fr::field(frame, "state"));
  // With a channel but no readable state, the user has been removed above and is put nowhere.
  if (channel && state) f.voice[*channel][user] = *state;
  if (!channel) f.speaking.erase(user);
  if (from) f.voice_counts.erase(*from);
  if (channel) f.voice_counts.erase(*channel);

  const bool self = !user.empty() && user == s.my_id();
  if (self) {
    // A forced removal counts only when it names the room of my session; for another room the
    // frame is judged by the branch below.
    if (fr::flag(frame, "forced") && s.voice_session && from && *from == s.voice_session->channel) {
      end_voice(s);
      s.play_sfx(8);
      const std::string reason = fr::str_or(frame, "reason", "");
      const bool en = s.english;
      const auto& t = texts::MainTexts::for_language(en);
      std::string body =
          reason == "staff"    ? std::string(t.tavro_team_closed_room)
          : reason == "paid"   ? fr::pick(en, "Sua assinatura terminou, então você saiu da sala.", "Your subscription ended, so you left the room.")
          : reason == "ticket" ? fr::pick(en, "Começou um evento com ingresso nesta sala.", "A ticketed event started in this room.")
                               : std::string(t.room_community_no_longer);
      s.push_toast(std::string(t.left_room), std::move(body), std::nullopt, 1);
    } else if (s.voice_session) {
      const std::string mine = s.voice_session->channel;
      const bool switch_asked =
          f.room_switch && channel && store::same_id(*channel, {f.room_switch->first, f.room_switch->second}, now);
      const bool moved = (channel && *channel != mine && !switch_asked) ||
                         (!channel && from && *from == mine &&
                          !(f.room_switch && f.room_switch->first == *from));
      if (moved) {
        const std::string body = "#" + room_label(s, mine);
        end_voice(s);
        s.push_toast(std::string(texts::MainTexts::for_language(s.english).voice_moved_another_device), body);
      }
    }
  } else if (s.voice_session) {
    const std::string& mine = s.voice_session->channel;
    // A frame whose from equals its channel is only a change of flags, so neither sound plays.
    // Someone going from my room to another plays 10, the reverse plays 9.
    if (channel && *channel == mine && from != channel) s.play_sfx(9);
    if (from && *from == mine && channel != from) s.play_sfx(10);
  }

  if (!self && channel && channel != from) {
    f.room_called_at.erase(*channel);
    auto room = f.voice.find(*channel);
    // The user was added above, so a size of 1 means they are the first one in the room.
    const bool alone = room != f.voice.end() && room->second.size() == 1;
    // The notification needs no session or call here, an unfocused window and at most 600 s idle.
    // The room must not have been left within 600 s nor announced within 7200 s: after an alert at
    // 10:00, someone opening it at 11:30 stays quiet, and at 12:00 it notifies again.
    if (alone && channel_name(s, *channel) && !s.voice_session && !s.call && !s.window_focused &&
        s.prefs.notify && s.idle_secs <= 600 && !is_blocked(s, user) && !f.suppressed.contains(user) &&
        !ago_within(now, f.room_left_at, *channel, 600s) &&
        !ago_within(now, f.room_alert_at, *channel, 7200s)) {
      f.room_alert_at[*channel] = now;
      log::info(kLogTarget, "sala acesa: aviso room={}", *channel);
      s.queue_notification(texts::format_pair_a(user_name(s, user), room_label(s, *channel), texts::lang_of(s.english)), "",
                           NoticeAction{"room", *channel});
    }
  }

  if (s.call && user == s.call->peer) {
    // The peer's place decides the call: an answered call ends once the peer is outside its room,
    // and an outgoing one counts as answered once the peer enters it. An incoming call not yet
    // answered is left alone.
    const bool in_room = channel && *channel == s.call->room;
    if (s.call->answered && !in_room) {
      s.finish_call(std::string(texts::MainTexts::for_language(s.english).call_ended));
    } else if (s.call->outgoing && !s.call->answered && in_room) {
      s.call->answered = true;
      s.call->since = now;
      // With both instants cleared, neither the ring sound nor the give-up is due for this call
      // any more.
      s.ring_next_at.reset();
      s.ring_deadline.reset();
    }
  }
}

void voice_rooms(Store& s, const value& frame) {
  // The slash is part of the prefix, so a frame for "ab" clears "ab/..." and leaves the rooms of
  // "abc" in place.
  const std::string prefix = fr::str_or(frame, "community", "") + "/";
  std::erase_if(s.frames.voice, [&](const auto& kv) { return fr::starts_with(kv.first, prefix); });
  std::erase_if(s.frames.voice_counts, [&](const auto& kv) { return fr::starts_with(kv.first, prefix); });
  for (auto& [room, users] : store::voice_rooms_from_json(fr::field(frame, "voice")))
    if (!users.empty()) s.frames.voice[room] = std::move(users);
}

void voice_full(Store& s, const value& frame) {
  const std::string channel = fr::str_or(frame, "channel", "");
  play_direct(s, 17);
  s.push_toast(std::string(texts::MainTexts::for_language(s.english).room_full), "#" + room_label(s, channel),
               std::nullopt, 1);
  // Only a session in the full room ends; a frame about another room shows its toast and leaves
  // the session running.
  if (s.voice_session && s.voice_session->channel == channel) end_voice(s);
}

void voice_server(Store& s, const value& frame) {
  auto channel = fr::str(frame, "channel");
  auto url = fr::str(frame, "url");
  auto token = fr::str(frame, "token");
  // A late reply for a room that is no longer the session's is dropped, so it can't connect the
  // session to the wrong room.
  if (!channel || !url || !token || !s.voice_session || s.voice_session->channel != *channel) return;
  if (!net::join_token_ok(*token)) {
    log::warn(kLogTarget, "voice:server recusado: token com caracteres fora do conjunto room={}", *channel);
    return;
  }
  // The direct-call setting goes out before the connect hook runs, so it is already known when the
  // connection starts.
  if (s.frames.hooks.set_direct_calls) s.frames.hooks.set_direct_calls(s, s.direct_calls_allowed());
  if (s.frames.hooks.connect_sfu) s.frames.hooks.connect_sfu(s, *url, *token);
}

void ice(Store& s, const value& frame) {
  const auto& servers = fr::field(frame, "servers");
  // An empty array is still passed on; anything that isn't an array is ignored.
  if (servers.is_array() && s.frames.hooks.set_ice_servers) s.frames.hooks.set_ice_servers(s, servers);
}

void rtc(Store& s, const value& frame) {
  auto from = fr::str(frame, "from");
  auto room = fr::str(frame, "room");
  // Sender and room are required, but "data" isn't: when it is missing, the hook gets a null
  // value.
  if (!from || !room) return;
  if (s.frames.hooks.forward_rtc_signal) s.frames.hooks.forward_rtc_signal(s, *from, *room, fr::field(frame, "data"));
}

void room(Store& s, const value& frame) {
  auto by = fr::str(frame, "by");
  const auto& room_v = fr::field(frame, "room");
  if (by && *by == s.my_id() && s.room_change_sent_at) {
    // Read and cleared together, so one change of mine gives at most one clock sample. The sample
    // pairs the server's start time with the local send time and the local time now.
    const int64_t sent = *s.room_change_sent_at;
    s.room_change_sent_at.reset();
    // Until a snapshot has set the clock, the start time my own change produced is a sample:
    // the radio's when I started it, else the focus timer's when I started that.
    const auto start = records::start_time(fr::field(fr::field(room_v, "radio"), "startedAt"));
    const std::optional<std::string_view> me =
        s.me ? std::optional<std::string_view>(s.me->id) : std::nullopt;
    auto [radio_mine, at] = records::read_radio_by(start.has_value(), start.value_or(0), room_v, me);
    auto [found, started] = records::FocusSession::from_value(radio_mine, at, room_v, me);
    if (found && !s.frames.server_clock_synced)
      observe_server_clock(s, started, sent, std::max<int64_t>(s.clock().wall_ms(), 0), false);
  }
  // Runs for everybody's changes, mine included; a frame without "room" stores null for the
  // channel.
  if (auto channel = fr::str(frame, "channel")) s.frames.rooms[std::string(*channel)] = room_v;
}

void room_call(Store& s, const value& frame) {
  auto& f = s.frames;
  const std::string from = fr::str_or(frame, "from", "");
  const std::string channel = fr::str_or(frame, "channel", "");
  if (from.empty() || from == s.my_id() || s.voice_session || s.call || is_blocked(s, from) ||
      f.suppressed.contains(from) || s.idle_secs > 600 || !channel_name(s, channel))
    return;
  const Instant now = s.clock().now();
  // Marks the room as announced, so voice() doesn't notify about it again for the next 7200 s.
  f.room_alert_at[channel] = now;
  const std::string text = texts::format_pair_b(user_name(s, from), room_label(s, channel), texts::lang_of(s.english));
  log::info(kLogTarget, "chamado para a sala from={} room={}", from, channel);
  s.play_sfx(22);
  // A focused window gets a toast that expires 12 s from now; otherwise a desktop notification
  // goes out, if prefs.notify allows it. The sound has played in either case.
  if (s.window_focused) {
    const uint64_t id = s.push_toast(text, "", NoticeAction{"room", channel});
    if (auto* n = s.notices.find(id)) {
      n->channel = channel;
      n->expires = now + 12s;
    }
  } else if (s.prefs.notify) {
    s.desktop_requests.push_back(DesktopRequest{2, channel});
    s.queue_notification(text, "", NoticeAction{"room", channel});
  }
}

void call_denied(Store& s, const value&) {
  play_direct(s, 17);
  s.hang_up();
  s.push_toast(std::string(texts::MainTexts::for_language(s.english).call),
               std::string(texts::AccountTexts::for_language(s.english).person_doesnt_take_calls), std::nullopt, 1);
}

void watch(Store& s, const value& frame) {
  auto from = fr::str(frame, "from");
  if (!from) return;
  // A watcher is added only while my session has its screen set; any other frame removes the user,
  // even an "on" that comes too late.
  if (fr::flag(frame, "on") && s.voice_session && s.voice_session->screen)
    s.screen_watchers.insert(std::string(*from));
  else
    s.screen_watchers.erase(std::string(*from));
}

void vreact(Store& s, const value& frame) {
  auto by = fr::str(frame, "by");
  auto emoji = fr::str(frame, "emoji");
  // Frames about my own reactions stop here, as do those with an empty name or emoji.
  if (!by || by->empty() || *by == s.my_id() || !emoji || emoji->empty()) return;
  s.play_sfx(14);
  s.log_reaction(*by, *emoji, std::nullopt);
}

void sfx(Store& s, const value& frame) {
  auto by = fr::str(frame, "by");
  if (!by || by->empty() || *by == s.my_id()) return;
  const std::string name = fr::str_or(frame, "name", "");
  // An unknown name plays nothing but is still logged, without a label if none is found.
  if (auto kind = store::soundboard_kind(name)) s.play_sfx(*kind);
  auto label = texts::instrument_label(name, texts::lang_of(s.english));
  s.log_reaction(*by, "🔊", label ? std::optional<std::string>(std::string(*label)) : std::nullopt);
}

}  // namespace zuna::store::arms
