// Chat actions: the current place, direct-message permission, history requests, re-sending and
// deleting messages; read marks and the open conversation's unread state; window focus, the
// mention test and direct-call eligibility.
#include "zuna-core/src/store/chatx.hpp"

#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <array>
#include <limits>
#include <set>

#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/edit_log.hpp"
#include "zuna-core/src/store/mentions.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/edit_log.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna {

namespace store {

namespace {
// The same characters that invite_link keeps in a code, so a code cut out of a link ends at the
// first "?", "/" or blank.
bool code_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

// The references must keep the "avatar:N" or "char:N" form with N up to 32; the leading zero in
// "avatar:03" is accepted by the parser and gives 3.
constexpr std::array<RoomKey, 10> kRoomKeys{{{"boa", "avatar:13"},
                                             {"amei", "avatar:17"},
                                             {"kkk", "avatar:03"},
                                             {"uau", "avatar:07"},
                                             {"mente", "avatar:21"},
                                             {"bora", "avatar:24"},
                                             {"brabo", "char:01"},
                                             {"oxe", "char:12"},
                                             {"valeu", "char:19"},
                                             {"epico", "char:32"}}};
}  // namespace

std::string chat_link_target(std::string_view text) {
  const std::string_view trimmed = texts::trim_white_space(text);
  std::string lower(trimmed);
  for (auto& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  static constexpr std::array<std::string_view, 4> kPatterns{"tavrozuna://c/", "tavrovimo://c/",
                                                              "tavrofanu://c/", "/c/"};
  // Whether the occurrence of "/c/" at `at` is the tail of a scheme link tried before.
  auto inside_scheme = [&](size_t at) {
    for (size_t k = 0; k + 1 < kPatterns.size(); ++k) {
      const size_t len = kPatterns[k].size();
      if (at + 3 >= len && lower.compare(at + 3 - len, len, kPatterns[k]) == 0) return true;
    }
    return false;
  };
  for (std::string_view pattern : kPatterns) {
    size_t at = lower.find(pattern);
    if (pattern == "/c/")
      while (at != std::string::npos && inside_scheme(at)) at = lower.find(pattern, at + 1);
    if (at == std::string::npos) continue;
    size_t i = at + pattern.size();
    const size_t start = i;
    while (i < trimmed.size() && code_char(trimmed[i])) ++i;
    if (i > start) return std::string(trimmed.substr(start, i - start));
  }
  // Without a usable link the trimmed text is taken as the code itself, with no check of its
  // characters.
  return std::string(trimmed);
}

std::optional<std::string> web_origin_of(std::string_view url) {
  std::string_view scheme;
  if (fr::starts_with(url, "wss://")) {
    scheme = "https";
    url.remove_prefix(6);
  } else if (fr::starts_with(url, "ws://")) {
    scheme = "http";
    url.remove_prefix(5);
  } else {
    return std::nullopt;
  }
  const std::string_view authority = url.substr(0, url.find_first_of("/?#"));
  // User information before an "@" is refused, since an origin consists of scheme, host and port.
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
  return std::string(scheme) + "://" + std::string(authority);
}

std::string host_of(std::string_view url) {
  const size_t at = url.find("://");
  if (at == std::string_view::npos) return {};
  std::string_view rest = url.substr(at + 3);
  rest = rest.substr(0, rest.find("://"));
  return std::string(rest.substr(0, rest.find_first_of("/?#")));
}

std::span<const RoomKey> room_keys() { return kRoomKeys; }

std::optional<RoomKey> quick_reaction(std::string_view id) {
  for (const auto& k : kRoomKeys)
    if (k.id == id) return k;
  return std::nullopt;
}

// Carries local paths over by message id when a list is replaced. Messages without a file and
// those that already have a path are left alone. Each remaining one searches `old` from the start,
// so the cost grows with the product of both lengths.
void keep_local_file_paths(std::vector<records::Msg>& fresh, const std::vector<records::Msg>& old) {
  for (auto& m : fresh) {
    if (!m.file || m.local_path) continue;
    auto it = std::find_if(old.begin(), old.end(), [&](const auto& o) { return o.id == m.id; });
    if (it != old.end() && it->local_path) m.local_path = it->local_path;
  }
}

}  // namespace store

namespace {
namespace fr = store::fr;
using boost::json::object;

constexpr int64_t kDay = 86'400'000;

bool ends_with(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

// None for a place that is neither a channel nor a direct conversation, and for the direct page
// with no peer chosen.
std::optional<std::string> chat_of(const Store& s, const Place& p) {
  if (const auto* c = std::get_if<place::Channel>(&p)) return c->channel;
  if (const auto* d = std::get_if<place::Dm>(&p); d && d->peer) return s.dm_channel_id(*d->peer);
  return std::nullopt;
}
}  // namespace

std::string Store::dm_channel_id(std::string_view peer) const {
  return store::pair_id("dm:", my_id(), peer);
}

std::optional<std::string> Store::current_chat_id() const { return chat_of(*this, place); }

// While no account is loaded, and for accounts not marked minor, anyone may be written to. A minor
// may reach themselves, accepted friends, and peers with whom a conversation already holds at
// least one message; an empty list does not count.
bool Store::can_dm(std::string_view peer) const {
  const auto& acc = account.account;
  if (!acc) return true;
  if (!acc->minor) return true;
  if (peer == my_id()) return true;
  for (const auto& f : frames.friends)
    if (f.id == peer && f.state == "accepted") return true;
  auto it = messages.find(dm_channel_id(peer));
  return it != messages.end() && !it->second.empty();
}

// The order of the steps matters: what concerns the conversation being left has to run while
// `place` still names it, and the divider has to be set before the unread state is cleared.
void Store::open_chat(Place next) {
  // 1. A direct conversation that may not be opened lands on the page without one.
  if (auto* d = std::get_if<place::Dm>(&next); d && d->peer && !can_dm(*d->peer)) d->peer.reset();
  // 2. The first member page of a hosted community.
  if (const auto* c = std::get_if<place::Channel>(&next)) {
    if (const auto* com = community(c->community);
        com && com->hosted && !community_members.contains(c->community))
      list_members(c->community, "");
  }
  // 3. The conversation being left.
  if (window_focused && current_chat_id()) mark_current_read();
  // 4. Preferences.
  if (const auto* c = std::get_if<place::Channel>(&next)) {
    prefs.last_community = c->community;
    prefs.last_channel[c->community] = c->channel;
    mark_prefs_changed();
  }
  // 5. Requests before the switch.
  if (const auto* d = std::get_if<place::Dm>(&next); d && d->peer) {
    // Asked for peers outside the friends set when account data is present; one's own conversation
    // needs no check.
    if (!account.account_value.is_null() && *d->peer != my_id() &&
        !frames.friends_set.contains(*d->peer)) {
      object m;
      m["t"] = "dm.check";
      m["id"] = *d->peer;
      send_value(m);
    }
  }
  if (std::holds_alternative<place::Explore>(next)) search_directory();
  // 6-8. The switch, the home watch and the rankings.
  const bool was_home = std::holds_alternative<place::Home>(place);
  place = std::move(next);
  const bool is_home = std::holds_alternative<place::Home>(place);
  // The hook hears of changes alone, so going from home to home is silent, while the rankings are
  // refreshed each time that page is opened.
  if (was_home != is_home && hooks.watch_home) hooks.watch_home(*this, is_home);
  if (std::holds_alternative<place::Rankings>(place) && hooks.refresh_rankings)
    hooks.refresh_rankings(*this);
  // 9. The new-messages divider.
  const auto chat = current_chat_id();
  auto& marker = frames.marker;
  if (!chat) {
    marker.reset();
  } else {
    // A marker already set for this chat is kept, so opening it again does not move the divider.
    const bool names_it = marker && marker->channel == *chat;
    auto it = unread.find(*chat);
    if (it != unread.end() && it->second != 0) {
      if (!names_it) {
        auto mark = read_marks.find(*chat);
        // The divider starts at the last read time. A chat without a read mark uses one day before
        // now, so at 100,000,000 ms it starts at 13,600,000.
        const int64_t since =
            mark != read_marks.end() ? mark->second : std::max<int64_t>(clock_->wall_ms(), 0) - kDay;
        marker = store::NewMessagesMarker{*chat, since};
      }
    } else if (!names_it) {
      marker.reset();
    }
  }
  // 10-11. The unread state and the focus.
  clear_current_unread();
  // The focus step: a conversation in another community moves the server's focus, then its
  // history is asked for (also a direct conversation's).
  sync_conversation_focus();
}

void Store::request_history(std::string_view channel) {
  const std::string key(channel);
  if (frames.history_loaded.contains(key)) return;
  // Checked before the key is recorded below, so a call made while the gateway is not ready leaves
  // no trace and can be repeated later.
  if (gateway_state != GatewayState::ready) return;
  if (ends_with(channel, "/~feed")) return;
  if (frames.no_history.contains(key)) return;
  // Recorded when the request is made, not when the answer comes, so further calls meanwhile do
  // not ask again.
  frames.history_loaded.insert(key);
  object m;
  m["t"] = "history";
  m["channel"] = channel;
  queue_pending_send(m);
}

void Store::resend_pending(std::string_view chat, std::string_view id) {
  store::PendingSend* entry = pending.find(id);
  if (!entry) return;
  // A message over the size limit returns before any change, so its failed state and its entry
  // stay as they were.
  if (boost::json::serialize(entry->message).size() > store::kMaxMessageBytes) return;
  entry->given_up = false;
  entry->attempts = 0;
  entry->sent_at = clock_->now();
  // A copy, so the final send does not depend on `entry` still pointing into `pending` after the
  // two calls in between.
  const boost::json::value message = entry->message;
  set_message_failed(chat, id, false);
  play_sfx(4);
  send_value(message);
}

// Drops every local trace that could still send the message (the transfer, jobs waiting for a hash
// or an upload, the pending entry) before removing it from the list and telling the server.
void Store::delete_message(std::string_view chat, std::string_view id) {
  cancel_transfer(id);
  auto belongs = [&](const boost::json::value& job) {
    return fr::str(job, "id") == id && fr::str(job, "target") == chat;
  };
  std::erase_if(frames.hash_waiting, [&](const auto& kv) { return belongs(kv.second); });
  std::erase_if(frames.uploads_awaiting, [&](const auto& kv) { return belongs(kv.second.first); });
  pending.erase(id);
  // The count chooses the kind of refresh: with no copy or several removed, the whole chat is
  // marked changed. The delete request goes out in each case.
  size_t removed = 0;
  if (auto it = messages.find(std::string(chat)); it != messages.end())
    removed = std::erase_if(it->second, [&](const auto& m) { return m.id == id; });
  // One copy gone, the others in their order: the chat view rebuilds that message's groups.
  if (removed == 1) store::bump_rev_message(*this, chat, id, store::EditKind::removed);
  else bump_rev(chat);
  object m;
  m["t"] = "msg:delete";
  m["channel"] = chat;
  m["id"] = id;
  send_value(m);
}

// --- read marks ---

void Store::mark_read(std::string_view chat, int64_t at) {
  if (chat.empty() || fr::starts_with(chat, "call:")) return;
  const std::string key(chat);
  if (!store::raise_read_mark(*this, key, at)) return;
  // A feed's read mark stays local; other chats also queue theirs in the outbox.
  if (!ends_with(chat, "/~feed")) {
    auto& queued = frames.read_outbox[key];
    // A new entry starts at 0, and max keeps the queued time from moving backwards.
    queued = std::max(queued, at);
  }
  mark_prefs_changed();
}

void Store::mark_current_read() {
  const auto chat = current_chat_id();
  if (!chat) return;
  auto it = messages.find(*chat);
  if (it == messages.end()) return;
  std::optional<int64_t> newest;
  // Takes the largest time instead of the last entry, so the result does not depend on list order.
  // A list holding nothing but pending messages leaves the mark alone.
  for (const auto& m : it->second)
    if (!m.pending) newest = std::max(newest.value_or(m.at), m.at);
  if (newest) mark_read(*chat, *newest);
}

void Store::clear_current_unread() {
  const auto chat = current_chat_id();
  if (!chat) return;
  // Without focus the counters below are still cleared, but the read mark does not move.
  if (window_focused) mark_current_read();
  bool held = unread.erase(*chat) > 0;
  // `|=` does not short-circuit as `||` would, so each erase runs even once `held` is true.
  held |= mentions.erase(*chat) > 0;
  held |= frames.pings.erase(*chat) > 0;
  held |= frames.unread_summary.erase(*chat) > 0;
  frames.more.erase(*chat);
  // Sent when something was really removed, and after the erasing, so the total no longer includes
  // this chat.
  if (held) desktop_requests.push_back(DesktopRequest{1, std::to_string(total_community_unread())});
}

std::vector<store::RecentConversation> Store::recent_conversations() const {
  std::vector<store::RecentConversation> out;
  for (const auto& [chat, list] : messages) {
    auto peer = dm_peer(chat);
    if (!peer || !can_dm(*peer)) continue;
    // A conversation with an empty list gets time 0 and sorts to the end.
    out.push_back({chat, *peer, list.empty() ? 0 : list.back().at});
  }
  if (const auto* d = std::get_if<place::Dm>(&place); d && d->peer && can_dm(*d->peer)) {
    const std::string chat = dm_channel_id(*d->peer);
    if (std::none_of(out.begin(), out.end(), [&](const auto& e) { return e.chat == chat; }))
      out.push_back({chat, *d->peer, std::numeric_limits<int64_t>::max()});
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.at > b.at; });
  return out;
}

// --- window focus, mentions, direct calls ---

void Store::set_window_focus(bool focused) {
  // The activity heartbeat goes out while the user uses the window (or is in a room).
  account_io.shell_active = focused;
  if (!focused) {
    if (window_focused) mark_current_read();
    window_focused = false;
    if (prefs.push_to_talk) engine_.shared()->ptt_state.store(1);
    return;
  }
  window_focused = true;
  if (auto& ret = purchases.pending_return) {
    // A return is honoured for 1800 seconds, half an hour. Within that time it is not reset here,
    // so each focus asks for a refresh again.
    if (clock_->now() - ret->at > std::chrono::seconds(1800)) {
      ret.reset();
    } else {
      const bool creator = ret->kind == "creator";
      object m;
      m["t"] = "entitlements:refresh";
      m["creator"] = creator;
      send_value(m);
      if (creator && hooks.request_creator_dashboard) hooks.request_creator_dashboard(*this);
    }
  }
  window_seen = true;
  if (hooks.mark_pet_seen) hooks.mark_pet_seen(*this);
  // Has to come before clear_current_unread, which erases the unread count and raises the read
  // mark this divider is built from.
  if (const auto chat = current_chat_id()) {
    auto it = unread.find(*chat);
    if (it != unread.end() && it->second > 0 && !(frames.marker && frames.marker->channel == *chat)) {
      auto mark = read_marks.find(*chat);
      frames.marker = store::NewMessagesMarker{
          *chat, mark != read_marks.end() ? mark->second : clock_->wall_ms() - kDay};
    }
  }
  clear_current_unread();
}

bool Store::mentions_me(std::string_view text) const {
  // Every form below needs an "@".
  if (!me || text.find('@') == std::string_view::npos) return false;
  const std::string t = texts::to_lower(text);
  const std::string name = texts::to_lower(me->name);
  const std::string_view trimmed = texts::trim_white_space(name);
  // The first word of the name: for "Ana Lima" it is "ana", matched as "@ana" before a space or at
  // the end of the text, so "@anabela" does not match this way.
  std::string word(trimmed.substr(0, trimmed.find_first_of(" \t\r\n")));
  if (store::mention_at(t, name)) return true;
  if (!word.empty()) {
    if (t.find("@" + word + " ") != std::string::npos) return true;
    if (ends_with(t, "@" + word)) return true;
  }
  if (account.account && account.account->username) {
    return store::mention_at(t, texts::to_lower(*account.account->username));
  }
  return false;
}

// Stricter than can_dm: without a loaded account the answer is no, and the age must be exactly
// "adult", so any other age value refuses as well.
bool Store::direct_calls_allowed() const {
  const auto& acc = account.account;
  return prefs.direct_calls && account.session_state == account::SessionState::signed_in && acc &&
         !acc->minor && acc->age == "adult";
}

}  // namespace zuna
