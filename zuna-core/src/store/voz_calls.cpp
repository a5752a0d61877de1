// Direct calls (starting, hanging up, declining, finishing) and calling members into my room.
#include <boost/json/object.hpp>

#include <algorithm>
#include <set>

#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/store/voz_calls.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna {

namespace {
namespace fr = store::fr;
using boost::json::object;
using namespace std::chrono_literals;

object call_message(std::string_view to, std::string_view kind, std::string_view room) {
  object m;
  m["t"] = "call";
  m["to"] = to;
  m["kind"] = kind;
  m["room"] = room;
  return m;
}
}  // namespace

// The record is set before join_voice, so the room being joined is already known as the call's
// room. The ring goes out after the voice state, and a user absent from the presence table gets a
// notice instead of a call.
void Store::call_user(std::string_view user, bool video) {
  if (!frames.presence.contains(std::string(user))) {
    play_sfx(17);
    const auto& t = texts::MainTexts::for_language(english);
    push_toast(std::string(t.call), std::string(t.can_only_call_people), std::nullopt, 1);
    return;
  }
  const std::string room = call_room_id(user);
  const Instant now = clock_->now();
  call = store::CallRecord{std::string(user), this->user(user).name, room, now, true, false, video};
  join_voice(room);
  // toggle_camera would turn a running camera off, so it is called just when `video` is still
  // false, as it is in a session that join_voice has newly made.
  if (video && (!voice_session || !voice_session->video)) toggle_camera();
  object m;
  m["t"] = "call";
  m["to"] = user;
  m["kind"] = "ring";
  m["video"] = video;
  m["room"] = room;
  send_value(m);
  open_chat(place::Dm{std::string(user)});
  ring_next_at = now + 600ms;
  ring_deadline = now + 40s;
}

void Store::hang_up() {
  if (!call) return;
  // Goes out first, because finish_call clears the record this message is built from.
  send_value(call_message(call->peer, "end", call->room));
  finish_call(std::nullopt);
}

void Store::decline_call() {
  if (!call) return;
  send_value(call_message(call->peer, "decline", call->room));
  finish_call(std::nullopt);
}

void Store::finish_call(std::optional<std::string> notice) {
  ring_next_at.reset();
  ring_deadline.reset();
  if (!call) return;
  store::CallRecord ended = std::move(*call);
  // Cleared before leave_voice, which would otherwise find the call's room and send an "end" of
  // its own. The quiet leave keeps its sound from playing on top of 23.
  call.reset();
  if (voice_session && voice_session->channel == ended.room) leave_voice(true);
  play_sfx(23);
  if (notice) push_toast(std::move(*notice), ended.peer_name);
}

void Store::room_call(std::string_view channel) {
  if (!voice_session || voice_session->channel != channel || room_call_recent(channel)) return;
  frames.room_called_at[std::string(channel)] = clock_->now();
  object m;
  m["t"] = "room.call";
  m["channel"] = channel;
  send_value(m);
}

bool Store::room_call_recent(std::string_view channel) const {
  auto it = frames.room_called_at.find(std::string(channel));
  if (it == frames.room_called_at.end()) return false;
  const Instant now = clock_->now();
  // A stamp later than the current time counts as recent too. With the 600 s gap, 599 s after a
  // call-in is still recent and 600 s is not.
  return now < it->second || now - it->second < store::kCallInGap;
}

std::vector<std::string> Store::callable_members(std::string_view channel) const {
  auto found = find_channel(channel);
  if (!found || !found->first->hosted) return {};
  // Collected over every voice room, so a member sitting in another room isn't offered either.
  std::set<std::string> in_rooms;
  for (const auto& [room, users] : frames.voice)
    for (const auto& [id, flags] : users) in_rooms.insert(id);
  const std::string me_id = my_id();
  std::vector<std::string> out;
  for (const auto& m : found->first->members) {
    if (m == me_id || !is_online(m) || in_rooms.contains(m) || frames.blocked_set.contains(m) ||
        frames.suppressed.contains(m))
      continue;
    out.push_back(m);
  }
  // Friends move to the front and the member order holds within each group: a, friend1, b, friend2
  // becomes friend1, friend2, a, b.
  std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
    return frames.friends_set.contains(a) && !frames.friends_set.contains(b);
  });
  return out;
}

std::optional<std::pair<std::string, std::string>> Store::voice_room_label(
    std::string_view channel) const {
  if (fr::starts_with(channel, "call:") || fr::starts_with(channel, "dm:")) return std::nullopt;
  // The first community that has the channel decides: if it isn't hosted or the channel isn't a
  // voice one, the search ends without a label.
  for (const auto& c : communities) {
    const auto* ch = c.find_channel(channel);
    if (!ch) continue;
    if (c.hosted && ch->voice) return std::pair{c.id, ch->name};
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace zuna
