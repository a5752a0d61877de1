// The last link of the frame chain: block list, friendships, closed direct conversations,
// moderation removals, refused messages, rooms ended by the staff, refused calls and video,
// and the camera and screen the server withdraws.
//
// Decisions:
// - "account" and "call:denied" keep their routed arms; called here with them, this does
//   what those arms do, so the two paths never differ.
// - After the "blocks" arm, the set the checks read skips non-string elements (one stray
//   element must not unblock everyone); the account's list keeps the arm's own rule.
// - "msg:denied" "ai_off": the pre-pass already told the user when it showed its notice.
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <algorithm>

#include "zuna-core/src/store/edit_log.hpp"
#include "zuna-core/src/store/frames_arms.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/helpers.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna {

namespace {
namespace fr = store::fr;
using boost::json::object;
using boost::json::value;

// A missing key and an empty string look the same here; handlers that must tell them apart call
// fr::str instead.
std::string text_of(const value& frame, std::string_view key) { return fr::str_or(frame, key, ""); }

// Leaves closed_dms alone; the entry changes when a "dm.state" frame reaches on_dm_state.
void send_dm_check(Store& s, std::string_view user) {
  object m;
  m["t"] = "dm.check";
  m["id"] = user;
  s.send_value(m);
}

// Keeps the order of the remaining messages. It doesn't bump any revision, so each caller does
// that afterwards.
template <typename Pred>
void erase_messages(std::vector<records::Msg>& list, Pred&& pred) {
  list.erase(std::remove_if(list.begin(), list.end(), pred), list.end());
}

// Any reason other than "room_size" gets the general protected mode text, so an empty or unknown
// reason still yields a readable body.
std::string camera_screen_body(std::string_view reason, bool english) {
  if (reason == "room_size")
    return fr::pick(english,
                    "Com mais de 10 pessoas na sala, câmera e tela ficam desligadas no modo protegido.",
                    "With more than 10 people in the room, camera and screen turn off in protected mode.");
  return fr::pick(english,
                  "No modo protegido, câmera e tela ficam para salas de convite com até 10 pessoas.",
                  "In protected mode, camera and screen are for invite rooms with up to 10 people.");
}

// The list replaces the whole set instead of being merged, so someone missing from it is no longer
// blocked. All loaded channels are bumped because a blocked person's messages can be in any of
// them.
void on_blocks(Store& s, const value& frame) {
  std::unordered_set<std::string> set;
  if (const auto* a = fr::field(frame, "list").if_array())
    for (const auto& v : *a)
      if (const auto* id = v.if_string()) set.emplace(*id);
  s.frames.blocked_set = std::move(set);
  s.bump_all_channels();
}

// Acceptance also drops the closed mark of the direct conversation. Any other state ends the
// friendship locally, and the server is asked again only if that conversation was already marked
// closed.
void on_friend(Store& s, const value& frame) {
  const std::string id = text_of(frame, "id");
  if (text_of(frame, "state") == "accepted") {
    s.closed_dms.erase(id);
    s.frames.friends_set.insert(id);
  } else {
    s.frames.friends_set.erase(id);
    if (s.closed_dms.contains(id)) send_dm_check(s, id);
  }
  s.bump_all_channels();
}

// The raw account object only ever holds an account object.
void on_account(Store& s, const value& frame) {
  // The explicit default storage makes this a copy that doesn't depend on the memory resource the
  // frame was parsed into.
  if (const auto& acc = fr::field(frame, "account"); acc.is_object()) s.frames.last_account.emplace(acc, boost::json::storage_ptr());
  s.bump_all_channels();
}

// With a channel, only the message whose own id matches is removed from that list. Without one,
// every loaded list is searched and a message also matches through the id of its file, so one file
// can take out messages in several channels.
void on_removed(Store& s, const value& frame) {
  const std::string kind = text_of(frame, "kind");
  if (kind != "file" && kind != "message") return;
  const std::string id = text_of(frame, "id");
  if (auto channel = fr::str(frame, "channel")) {
    const std::string ch(*channel);
    if (auto it = s.messages.find(ch); it != s.messages.end())
      erase_messages(it->second, [&](const records::Msg& m) { return m.id == id; });
    s.bump_rev(ch);
    return;
  }
  // The ids are copied first so that the map isn't being iterated while bump_rev runs.
  std::vector<std::string> loaded;
  for (const auto& [ch, list] : s.messages) loaded.push_back(ch);
  for (const auto& ch : loaded) {
    erase_messages(s.messages[ch], [&](const records::Msg& m) {
      return m.id == id || (m.file && m.file->id && *m.file->id == id);
    });
    s.bump_rev(ch);
  }
}

// Only an explicit false in "open" closes the conversation; a missing or non-boolean value reopens
// it. The stored flag records whether the frame called the user a friend, and counts as false
// unless it is literally true.
void on_dm_state(Store& s, const value& frame) {
  auto id = fr::str(frame, "id");
  if (!id || id->empty()) return;
  const std::string user(*id);
  const auto& open = fr::field(frame, "open");
  if (open.is_bool() && !open.get_bool()) {
    const auto& friend_ = fr::field(frame, "friend");
    s.closed_dms[user] = friend_.is_bool() && friend_.get_bool();
  } else {
    s.closed_dms.erase(user);
  }
  s.bump_rev(s.dm_channel_id(user));
}

// Takes back the message that was shown while sending, found by "ref" or, without it, by "id". The
// pending entry and the list entry both go before the revision bump, so whatever reads the channel
// afterwards no longer finds the message.
void on_msg_denied(Store& s, const value& frame) {
  const std::string channel = text_of(frame, "channel");
  const std::string ref = fr::str(frame, "ref") ? text_of(frame, "ref") : text_of(frame, "id");
  const std::string reason = text_of(frame, "reason");
  s.pending.erase(ref);
  size_t removed = 0;
  if (auto it = s.messages.find(channel); it != s.messages.end()) {
    const size_t before = it->second.size();
    erase_messages(it->second, [&](const records::Msg& m) { return m.id == ref; });
    removed = before - it->second.size();
    // A direct conversation left empty loses its list entirely. If it held just the refused
    // message, removed goes from 1 back to 0, as no list remains for the count to refer to.
    if (fr::starts_with(channel, "dm:") && it->second.empty()) {
      s.messages.erase(it);
      removed = 0;  // the list itself went
    }
  }
  store::bump_rev_copies(s, channel, ref, removed, store::EditKind::removed);
  s.play_sfx(17);
  const auto current = s.current_chat_id();
  // The pre-pass already said why (the open chat, or the answer the assistant was to post).
  const auto& posted = s.apps.ai_post_channel;
  // The toast is skipped only for "ai_off", and only when the frame names no channel, the open
  // chat or the channel in ai_post_channel. A refusal for another channel still gets its toast.
  const bool told = reason == "ai_off" && (channel.empty() || (current && *current == channel) ||
                                           (posted && *posted == channel));
  if (!told)
    s.push_toast(fr::pick(s.english, "Mensagem não enviada", "Message not sent"),
                 std::string(texts::send_error(reason, texts::lang_of(s.english))), std::nullopt, 1);
  // These two reasons can mean that the conversation's state has changed, so the server is asked
  // for it again when the channel has a direct peer.
  if (reason == "blocked" || reason == "protected") {
    if (auto peer = s.dm_peer(channel)) send_dm_check(s, *peer);
  }
}

// The user leaves only if the ended room is the one they are in, but the toast appears either way.
void on_room_ended(Store& s, const value& frame) {
  auto channel = fr::str(frame, "channel");
  if (channel && s.voice_session && s.voice_session->channel == *channel) {
    s.leave_voice(true);
    s.play_sfx(8);
  }
  // The table's "closed" words are the forced leave's; an ended room says it ended.
  s.push_toast(fr::pick(s.english, "Sala encerrada", "Room ended"),
               fr::pick(s.english, "A equipe da Tavro encerrou esta sala.", "The Tavro team ended this room."),
               std::nullopt, 1);
}

// A frame without a channel, or with an empty one, is taken to concern the current voice session.
// A "staff" refusal leaves the room; any other reason keeps the user in it and stops just camera
// and screen. A frame for another room changes no session and still shows the toast.
void on_voice_denied(Store& s, const value& frame) {
  const std::string reason = text_of(frame, "reason");
  s.play_sfx(17);
  bool mine = false;
  if (s.voice_session) {
    auto channel = fr::str(frame, "channel");
    mine = !channel || channel->empty() || *channel == s.voice_session->channel;
  }
  std::string body;
  if (reason == "staff") {
    if (mine) s.leave_voice(true);
    body = fr::pick(s.english, "A equipe da Tavro trancou esta sala por um tempo.",
                    "The Tavro team locked this room for a while.");
  } else {
    // Has no effect on a camera or screen that is already off, so both can be passed as true.
    if (mine) s.stop_camera_and_screen(true, true);
    body = camera_screen_body(reason, s.english);
  }
  s.push_toast(fr::pick(s.english, "Câmera e tela", "Camera and screen"), std::move(body));
}

// Stops only the kinds listed, so a list with just "cam" leaves a screen share running. Unknown
// and non-string entries are ignored.
void on_media_revoke(Store& s, const value& frame) {
  bool camera = false, screen = false;
  if (const auto* kinds = fr::field(frame, "kinds").if_array()) {
    for (const auto& k : *kinds) {
      const auto* t = k.if_string();
      if (!t) continue;
      camera = camera || *t == "cam";
      screen = screen || *t == "screen";
    }
  }
  s.stop_camera_and_screen(camera, screen);
  s.push_toast(fr::pick(s.english, "Câmera e tela", "Camera and screen"),
               camera_screen_body(text_of(frame, "reason") == "room_size" ? "room_size" : "", s.english));
}

}  // namespace

// Returns false for a type that none of the handlers takes, and true once one has run, even if
// that handler found nothing to change.
bool Store::on_chat_frame(std::string_view t, const boost::json::value& frame) {
  if (t == "blocks") on_blocks(*this, frame);
  else if (t == "friend") on_friend(*this, frame);
  else if (t == "account") on_account(*this, frame);
  else if (t == "removed") on_removed(*this, frame);
  else if (t == "dm.state") on_dm_state(*this, frame);
  else if (t == "msg:denied") on_msg_denied(*this, frame);
  else if (t == "room:ended") on_room_ended(*this, frame);
  else if (t == "call:denied") store::arms::call_denied(*this, frame);
  else if (t == "voice:denied") on_voice_denied(*this, frame);
  else if (t == "media:revoke") on_media_revoke(*this, frame);
  else return false;
  return true;
}

// Each flag is cleared before its capture is stopped, and the voice state message is built after
// both steps. Stopping camera and screen together therefore sends one message, and a call that
// stops nothing sends none.
void Store::stop_camera_and_screen(bool camera, bool screen) {
  if (!voice_session) return;
  bool stopped = false;
  const auto& video = engine_.shared()->video;
  if (camera && voice_session->video) {
    voice_session->video = false;
    video.stop_camera();
    stopped = true;
  }
  if (screen && voice_session->screen) {
    voice_session->screen = false;
    video.stop_screen_share();
    screen_watchers.clear();
    stopped = true;
  }
  if (stopped) send_value(voice_state_message(false));
}

// Reaches only channels with an entry in messages. The ids are collected first, so no map iterator
// is held across the bump_rev calls.
void Store::bump_all_channels() {
  std::vector<std::string> ids;
  ids.reserve(messages.size());
  for (const auto& [id, list] : messages) ids.push_back(id);
  for (const auto& id : ids) bump_rev(id);
}

}  // namespace zuna
