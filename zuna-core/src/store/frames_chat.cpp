// Chat message frames: new and edited messages (settling the user's pending sends), refusals,
// deletions, reactions, typing, unread markers and a pending invite; plus the author cache and
// the desktop notification queue they feed.
//
// Decisions:
// - A message settles a pending send only when its id, channel and author all match the entry,
//   so a foreign message reusing an id elsewhere cannot drop an unsent message.
// - The settling copy takes the local echo's place at the end; a copy of a message the list
//   already shows as sent (a repeated echo, an edit, or the welcome's page placed it before the
//   re-send's echo) keeps that copy's place.
// - A sound "played directly" goes through the sound trigger with its own kind, which applies
//   the same switch and 120 ms priority window.
// - A channel's notification level comes from the saved per-community choice, else from the
//   community's own default; "mentions" is 1, "none" is 2, anything else 0.
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <algorithm>

#include "zuna-core/src/records/chat.hpp"
#include "zuna-core/src/store/edit_log.hpp"
#include "zuna-core/src/store/frames_arms.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/index_revs.hpp"
#include "zuna-core/src/store/readers.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/calls.hpp"
#include "zuna-core/src/texts/lang.hpp"

namespace zuna {

namespace {
namespace fr = store::fr;
using boost::json::value;

uint8_t notify_level(const Store& s, std::string_view channel) {
  const std::string community(store::community_of(channel));
  std::string level;
  if (auto it = s.prefs.community_notify.find(community); it != s.prefs.community_notify.end()) {
    level = it->second;
  } else {
    for (const auto& c : s.frames.communities)
      if (c.id == community) level = c.notify;
  }
  if (level == "mentions") return 1;
  if (level == "none") return 2;
  return 0;
}

bool channel_open(const Store& s, std::string_view channel) {
  auto cur = s.current_chat_id();
  return cur && *cur == channel;
}

bool clear_counters(Store& s, const std::string& channel) {
  bool changed = s.unread.erase(channel) > 0;
  changed |= s.mentions.erase(channel) > 0;
  changed |= s.frames.pings.erase(channel) > 0;
  changed |= s.frames.more.erase(channel) > 0;
  return changed;
}

}  // namespace

namespace store::arms {

std::string user_name(const Store& s, std::string_view id) {
  const std::string key(id);
  if (s.me && s.me->id == id) return s.me->name;
  if (auto it = s.frames.presence.find(key); it != s.frames.presence.end() && !it->second.name.empty())
    return it->second.name;
  if (auto it = s.frames.known_users.find(key);
      it != s.frames.known_users.end() && !it->second.name.empty())
    return it->second.name;
  if (auto it = s.frames.authors.find(key); it != s.frames.authors.end()) return it->second.name;
  for (const auto& f : s.frames.friends)
    if (f.id == id && f.user && !f.user->name.empty()) return f.user->name;
  return fr::pick(s.english, "Alguém", "Someone");
}

bool is_blocked(const Store& s, std::string_view id) {
  return s.frames.blocked_set.contains(std::string(id));
}

std::optional<std::string> channel_name(const Store& s, std::string_view channel) {
  const std::string_view community = community_of(channel);
  for (const auto& c : s.frames.communities) {
    if (c.id != community) continue;
    for (const auto& ch : c.channels) {
      if (ch.id == channel || (c.id + "/" + ch.id) == channel) return ch.name;
    }
  }
  return std::nullopt;
}

void queue_badge(Store& s) {
  s.desktop_requests.push_back(DesktopRequest{1, std::to_string(s.total_community_unread())});
}

void play_direct(Store& s, uint8_t kind) { s.play_sfx(kind); }

void msg(Store& s, const value& frame) {
  auto read = records::Msg::from_value(fr::field(frame, "msg"));
  if (!read) return;
  records::Msg m = std::move(*read);
  m.pending = false;
  m.failed = false;
  const std::string channel = fr::str_or(frame, "channel", "");

  s.settle_pending(m.id, channel, m.author);
  s.remember_authors({m});

  if (auto user = records::LiveUser::from_value(fr::field(frame, "user"));
      user && !user->id.empty() && !s.frames.presence.contains(user->id)) {
    auto [it, added] = s.frames.known_users.try_emplace(user->id);
    if (added || it->second.name != user->name) store::move_index_rev(s, store::IndexPart::cards);
    if (added || it->second != *user) store::move_view_rev(s, store::ViewPart::people);
    it->second = *user;
  }

  const bool own = !m.author.empty() && m.author == s.my_id();
  auto& list = s.messages[channel];
  auto first = std::find_if(list.begin(), list.end(), [&](const auto& x) { return x.id == m.id; });
  if (first != list.end() && first->local_path && !m.local_path) {
    // The server's copy of my file message keeps the file it was sent from (a retry reads it).
    m.local_path = first->local_path;
  }
  const bool appended = first == list.end();
  // The echo of my pending message that was the last one, or a confirmed copy replaced where it
  // stands: the message changed in place. A pending one overtaken by others moves to the end.
  const auto copies = std::count_if(list.begin(), list.end(), [&](const auto& x) { return x.id == m.id; });
  bool in_place = !appended && copies == 1;
  if (first != list.end() && !first->pending) {
    // A copy the server already confirmed (its echo again, or the welcome's page placed it
    // before this re-send's echo): replaced where it stands, so an acknowledgement never moves
    // a message the list already shows as sent.
    const size_t at = size_t(first - list.begin());
    std::erase_if(list, [&](const auto& x) { return x.id == m.id; });
    list.insert(list.begin() + std::ptrdiff_t(std::min(at, list.size())), m);
  } else {
    in_place = in_place && first + 1 == list.end();
    if (first != list.end()) std::erase_if(list, [&](const auto& x) { return x.id == m.id; });
    list.push_back(m);
  }
  if (auto t = s.frames.typing.find(channel); t != s.frames.typing.end()) t->second.erase(m.author);
  if (appended)
    s.bump_rev_appended(channel);
  else if (in_place)
    store::bump_rev_message(s, channel, m.id);
  else
    s.bump_rev(channel);

  if (own) {
    s.mark_read(channel, m.at);
    if (clear_counters(s, channel)) queue_badge(s);
    return;
  }

  const auto peer = dm_peer(channel, s.my_id());
  const bool dm = fr::starts_with(channel, "dm:");
  if (dm && !peer) return;
  const bool open = channel_open(s, channel);
  const bool viewing = open && s.window_focused;
  const uint8_t level = dm ? 0 : notify_level(s, channel);
  const bool mention = s.message_mentions_me(channel, m);
  const bool notable = level != 2 && (mention || m.ping.has_value());
  if (viewing) {
    s.mark_read(channel, m.at);
    return;
  }
  const bool important = dm || notable;
  if (open && level == 0 && !important) s.play_sfx(5);

  ++s.unread[channel];
  if (dm || mention) {
    ++s.mentions[channel];
  } else if (m.ping) {
    ++s.frames.pings[channel];
  }

  if (important && s.prefs.notify) {
    play_direct(s, 6);
    const texts::Lang lang = texts::lang_of(s.english);
    std::string title = dm ? texts::message_from(user_name(s, m.author), lang)
                           : texts::mention_notice(user_name(s, m.author),
                                                   channel_name(s, channel).value_or(""), lang);
    std::string body = m.text.empty() ? std::string("📎") : m.text;
    if (!s.window_focused) {
      s.desktop_requests.push_back(DesktopRequest{2, channel});
      s.queue_notification(title, body, NoticeAction{"chat", channel});
    }
    if (!open) {
      std::string target = dm ? channel
                              : (channel_name(s, channel) ? std::string(community_of(channel))
                                                          : std::string("tavro"));
      s.push_toast(std::move(title), std::move(body), NoticeAction{"chat", std::move(target)});
    }
  }
  queue_badge(s);
}

void msg_failed(Store& s, const value& frame) {
  const std::string id = fr::str_or(frame, "id", "");
  s.on_message_refused(id, &fr::field(frame, "retryAfter"));
}

void msg_delete(Store& s, const value& frame) {
  const std::string channel = fr::str_or(frame, "channel", "");
  const std::string id = fr::str_or(frame, "id", "");
  size_t removed = 0;
  if (auto it = s.messages.find(channel); it != s.messages.end())
    removed = std::erase_if(it->second, [&](const auto& m) { return m.id == id; });
  // My own delete's echo finds the message gone already: nothing changed to rebuild.
  if (removed == 1)
    store::bump_rev_message(s, channel, id, store::EditKind::removed);
  else if (removed > 1)
    s.bump_rev(channel);
}

void react(Store& s, const value& frame) {
  const std::string channel = fr::str_or(frame, "channel", "");
  const std::string id = fr::str_or(frame, "id", "");
  auto it = s.messages.find(channel);
  if (it == s.messages.end()) return;
  for (auto& m : it->second) {
    if (m.id != id) continue;
    m.reactions = store::reactions_from_json(fr::field(frame, "reactions"));
    // Named only for a single copy: the view finds a message by its id.
    if (std::count_if(it->second.begin(), it->second.end(), [&](const auto& x) { return x.id == id; }) == 1)
      store::bump_rev_message(s, channel, id);
    else
      s.bump_rev(channel);
    return;
  }
}

void typing(Store& s, const value& frame) {
  auto channel = fr::str(frame, "channel");
  auto user = fr::str(frame, "user");
  if (!channel || !user) return;
  s.frames.typing[std::string(*channel)][std::string(*user)] =
      s.clock().now() + std::chrono::seconds(4);
}

void unread(Store& s, const value& frame) {
  if (const auto* list = fr::field(frame, "channels").if_array()) {
    const auto current = s.current_chat_id();
    for (const auto& v : *list) {
      const auto* ch = v.if_string();
      if (!ch) continue;
      const std::string channel(*ch);
      s.frames.history_loaded.erase(channel);
      if (current && *current == channel) {
        s.frames.history_loaded.insert(channel);
        boost::json::object req;
        req["t"] = "history";
        req["channel"] = channel;
        s.queue_pending_send(req);
      } else {
        auto& n = s.unread[channel];
        n = std::max<uint32_t>(n, 1);
      }
    }
  }
  s.on_counts(frame);
}

void invite_pending(Store& s, const value& frame) {
  auto code = fr::str(frame, "code");
  if (!code || !s.frames.communities.empty()) return;
  if (s.frames.hooks.open_invite_code) s.frames.hooks.open_invite_code(s, *code);
}

}  // namespace store::arms

void Store::remember_authors(const std::vector<records::Msg>& list) {
  for (const auto& m : list) {
    if (!m.name || m.name->empty()) continue;
    // A snapshot repeats the same few authors thousands of times: copy only what changed.
    auto [it, added] = frames.authors.try_emplace(m.author);
    auto& card = it->second;
    if (added || card.name != *m.name) {
      card.name = *m.name;
      store::move_index_rev(*this, store::IndexPart::cards);
      store::move_view_rev(*this, store::ViewPart::people);
    }
    if (card.photo != m.photo) {
      card.photo = m.photo;
      store::move_view_rev(*this, store::ViewPart::people);
    }
  }
}

void Store::queue_notification(std::string title, std::string_view text,
                               store::NoticeAction action) {
  // The first 180 Unicode scalar values.
  size_t i = 0, chars = 0;
  while (i < text.size() && chars < 180) {
    const auto c = static_cast<unsigned char>(text[i]);
    i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    ++chars;
  }
  frames.notifications.push_back(store::NotificationRecord{
      std::move(title), std::string(text.substr(0, std::min(i, text.size()))), std::move(action)});
}

}  // namespace zuna
