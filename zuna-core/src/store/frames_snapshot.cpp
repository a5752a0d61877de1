// The session snapshot ("welcome") and the actions that follow it.
//
// A snapshot makes the gateway ready before anything is sent; server-owned collections are
// built in full and swapped in; each channel's message list is the server's page followed by
// the user's unconfirmed local echoes (which are then sent again).
#include "zuna-core/src/store/sounds.hpp"
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <algorithm>
#include <unordered_set>

#include "zuna-core/src/conta_ui.hpp"
#include "zuna-core/src/records/chat.hpp"
#include "zuna-core/src/records/msg_list.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/chatx.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/frames_arms.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/index_revs.hpp"
#include "zuna-core/src/store/readers.hpp"
#include "zuna-core/src/store/conta_market.hpp"
#include "zuna-core/src/store/snapshot_scope.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna {

namespace {
namespace fr = store::fr;
using boost::json::value;

// Sends my profile only when my presence card differs from it in photo, building or tone, or when
// there is no card yet. A photo that is not builtin art is both compared and sent as an empty
// string, and an empty local tone matches whatever tone the card has.
void profile_message(Store& s) {
  if (!s.me) return;
  const Me& me = *s.me;
  const std::string photo = me.photo && store::is_builtin_art(*me.photo) ? *me.photo : std::string();
  const std::string building = me.building.value_or("");
  if (auto it = s.frames.presence.find(me.id); it != s.frames.presence.end()) {
    const auto& card = it->second;
    if (card.photo == photo && card.building == building && (me.tone.empty() || card.tone == me.tone)) return;
  }
  boost::json::object user;
  user["id"] = me.id;
  user["name"] = me.name;
  user["photo"] = photo;
  user["tone"] = me.tone;
  user["building"] = building;
  boost::json::object m;
  m["t"] = "profile";
  m["user"] = std::move(user);
  s.send_value(m);
}

// A channel id may be written with its community or bare. For "abc/general" the part before the
// slash picks community "abc", and the id then matches its channel "general" through the joined
// form. An id without a slash is compared whole with the community ids, so a direct chat normally
// ends at false here.
bool channel_known(const Store& s, const std::string& channel) {
  const std::string_view community = store::community_of(channel);
  for (const auto& c : s.frames.communities) {
    if (c.id != community) continue;
    for (const auto& ch : c.channels)
      if (c.id + "/" + ch.id == channel || ch.id == channel) return true;
  }
  return false;
}

// Queues history requests for the channels read most recently, so that opening them later finds
// messages. It works from the read marks, skipping the open chat, channels already loaded,
// channels that keep no history and channels of no known community. The flag is set before the
// work, so later snapshots do not queue the batch again.
void prefetch_histories(Store& s) {
  auto& f = s.frames;
  if (f.prefetch_done) return;
  f.prefetch_done = true;
  const auto current = s.current_chat_id();
  std::vector<std::pair<int64_t, std::string>> candidates;
  for (const auto& [channel, at] : s.read_marks) {
    if ((current && *current == channel) || f.history_loaded.contains(channel) ||
        f.no_history.contains(channel) || !channel_known(s, channel))
      continue;
    candidates.emplace_back(at, channel);
  }
  // Latest read mark first, with ties broken by channel id so the choice does not depend on the
  // map's order. Marks (50, b), (50, a), (70, c) give c, a, b.
  std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  // Without the size test, resize would pad a shorter list with empty channel names and requests
  // would go out for them.
  if (candidates.size() > 30) candidates.resize(30);
  for (const auto& [at, channel] : candidates) {
    // Marked as loaded when the request is queued, not when the answer comes, so code that checks
    // this set does not ask for the channel a second time in between.
    f.history_loaded.insert(channel);
    boost::json::object req;
    req["t"] = "history";
    req["channel"] = channel;
    s.queue_pending_send(req);
  }
}

// Runs last in apply_snapshot, because it reads the presence, communities, loaded channels and
// account that the snapshot has just stored. had_account says whether this frame carried an
// account object; without one the account notices and the photo sync are skipped.
void post_snapshot(Store& s, bool had_account) {
  auto& f = s.frames;
  const bool en = s.english;
  if (had_account && s.account.account_value.is_object()) {
    const auto& acc = s.account.account_value;
    const std::string legacy = fr::str_or(acc, "legacy", "");
    if (legacy == "linked")
      s.push_toast(std::string(texts::AccountTexts::for_language(en).account), std::string(texts::AccountTexts::for_language(en).chats_communities_from_computer));
    else if (legacy == "conflict")
      s.push_toast(std::string(texts::AccountTexts::for_language(en).account), std::string(texts::AccountTexts::for_language(en).communities_from_computer_moved));
    // The expected text is wrapped in an optional, so a missing state compares as different
    // instead of being read.
    if (fr::str(fr::field(acc, "verify"), "state") == std::optional<std::string_view>("requested") &&
        f.hooks.note_verify_prompt)
      f.hooks.note_verify_prompt(s);
    const bool full = fr::str_or(acc, "mode", "") == "completo";
    const bool active = fr::str_or(acc, "state", "") == "active";
    // The mark lives on disk in the data directory, so the protected mode toast is not repeated at
    // the next start. It is written only when it changes, and before the toast is pushed.
    Marks marks = Marks::load(s.data_dir);
    if (!full && active && !marks.protected_seen) {
      marks.protected_seen = true;
      Marks::save(s.data_dir, marks);
      const auto& t = texts::AccountTexts::for_language(en);
      s.push_toast(std::string(t.protected_mode), std::string(t.some_options_stay_fixed));
    }
    // Comes before profile_message: it may replace the local photo with the server's, and
    // profile_message compares and sends whatever photo is set by then.
    store::sync_local_profile(s);
  }
  if (s.account.session_state == account::SessionState::signed_in) profile_message(s);
  if (f.hooks.ask_pending_invite) f.hooks.ask_pending_invite(s);
  if (f.hooks.after_snapshot) f.hooks.after_snapshot(s);
  // A new session: the server has not heard this one look at the pet yet.
  s.pet_seen_at.reset();
  s.get_pet(std::nullopt);
  s.mark_pet_seen();
  prefetch_histories(s);
}

// A channel's messages as the server sent them (authors remembered), and the list the store
// held for it, taken out so the caller can merge the two.
struct ChannelPage {
  std::vector<records::Msg> fresh;
  std::vector<records::Msg> old;
};

// Removes the channel's entry from the message map, so the caller must store a merged list
// afterwards or the channel loses its messages. References into the old entry are invalid after
// this call.
ChannelPage take_channel_page(Store& s, const std::string& channel, const value& list) {
  ChannelPage page;
  // A list that cannot be read leaves fresh empty, which the caller sees exactly as an empty page.
  auto read = records::Msg::read_list(list);
  if (read) page.fresh = std::move(*read);
  s.remember_authors(page.fresh);
  if (auto it = s.messages.find(channel); it != s.messages.end()) {
    page.old = std::move(it->second);
    s.messages.erase(it);
  }
  return page;
}

}  // namespace

// The flag belongs to the calling thread, so another thread reads its own copy, which starts
// false. apply_snapshot raises it just around the community directory hook, letting code reached
// from there tell that a snapshot is being applied.
bool& store::applying_snapshot() {
  thread_local bool on = false;
  return on;
}

// The order of the steps matters: later ones read what earlier ones stored, and post_snapshot
// closes the sequence. Most collections are emptied or replaced even when the frame lacks their
// key. The friend list, the block list and the moderation notices are instead rebuilt only when
// the frame carries an account object.
void Store::apply_snapshot(const value& frame) {
  auto& f = frames;
  // 1. Resets; the gateway is ready before anything below sends.
  f.history_loaded.clear();
  gateway_state = GatewayState::ready;
  f.was_ready = true;
  f.offline_since.reset();
  f.reconnect_banner = false;

  // 2. Server clock: the hello time is taken as at most 80 ms before the arrival.
  if (const auto* now_v = fr::field(frame, "now").if_int64()) {
    const int64_t received = std::max<int64_t>(clock_->wall_ms(), 0);
    int64_t sent = f.hello_sent_at ? static_cast<int64_t>(*f.hello_sent_at) : received;
    f.hello_sent_at.reset();
    // The lower bound is applied first, then the upper one. With arrival at 1200, a hello at 1000
    // becomes 1120 and one at 1150 stays. A hello stamped 1300, possible when the wall clock was
    // set back, becomes 1200, so the send time is never after the arrival.
    sent = std::min(std::max(sent, received - 80), received);
    store::observe_server_clock(*this, *now_v, sent, received, true);
    f.server_clock_synced = true;
  }

  // 3. Pending invite.
  if (pending_invite) {
    // The code is moved out and the field emptied before the hook runs, so an invite the hook
    // might store is not wiped afterwards.
    std::string code = std::move(*pending_invite);
    pending_invite.reset();
    if (f.hooks.open_invite_code) f.hooks.open_invite_code(*this, code);
  }
  // 4.
  f.history_inflight.clear();
  // Nothing counts as reported to this connection yet, whatever speaking state the previous one
  // was told.
  f.last_speaking_sent.reset();

  // 5. Messages.
  if (const auto* msgs = fr::field(frame, "messages").if_object()) {
    for (const auto& kv : *msgs) {
      const std::string channel(kv.key());
      // The server's page is read over the list it replaces, message over message, so their
      // room is reused; my unconfirmed sends are set aside first.
      auto& list = messages[channel];
      std::vector<records::Msg> unconfirmed;
      // The moved-from messages remain in the list as empty shells until read_list_over writes the
      // server's page over them, so nothing may read the list between the two steps.
      for (auto& m : list)
        if (m.pending) unconfirmed.push_back(std::move(m));
      records::read_list_over(list, kv.value());
      // An unconfirmed send the server now echoes keeps the file it was sent from.
      store::keep_local_file_paths(list, unconfirmed);
      remember_authors(list);
      // Unconfirmed sends of mine that the server has not echoed stay at the end.
      if (!unconfirmed.empty()) {
        // The server's copy wins when both have an id. With a page of a, b and unconfirmed b, c,
        // the list becomes a, b, c.
        std::unordered_set<std::string> ids;
        for (const auto& m : list) ids.insert(m.id);
        for (auto& m : unconfirmed)
          if (!ids.contains(m.id)) list.push_back(std::move(m));
      }
      // prefetch_histories checks this set at the end of the snapshot and skips the channels whose
      // page came with it.
      f.history_loaded.insert(channel);
      bump_rev(channel);
      refresh_channel_unread(channel);
    }
  }
  // 6.
  store::arms::queue_badge(*this);

  // 7-11.
  store::arms::presence(*this, frame);
  f.voice = store::voice_rooms_from_json(fr::field(frame, "voice"));
  // Emptied before looking for the key, so a frame without counts does not leave those of an
  // earlier session behind. The rooms below follow the same pattern.
  f.voice_counts.clear();
  if (const auto* vc = fr::field(frame, "voiceCounts").if_object())
    for (const auto& kv : *vc) f.voice_counts[std::string(kv.key())] = fr::u64(kv.value()).value_or(0);
  f.rooms.clear();
  if (const auto* rooms = fr::field(frame, "rooms").if_object())
    for (const auto& kv : *rooms) f.rooms[std::string(kv.key())] = kv.value();
  // channel_known searches this list, so it has to be in place before post_snapshot prefetches
  // histories.
  f.communities = records::RelayCommunity::read_items(fr::field(frame, "communities"));
  // 12.
  apply_official_counts(fr::field(frame, "officials"), fr::field(frame, "officialCounts"));
  store::applying_snapshot() = true;
  if (f.hooks.apply_community_directory) f.hooks.apply_community_directory(*this);
  store::applying_snapshot() = false;
  // 13.
  store::set_online_counts(*this, fr::u64(fr::field(frame, "online")).value_or(f.presence.size()), f.community_online);

  // 14-16.
  const auto& account_v = fr::field(frame, "account");
  // On the default resource: the frame may live in an arena this copy would keep alive.
  if (account_v.is_object()) f.last_account.emplace(account_v, boost::json::storage_ptr()); else f.last_account.reset();
  // This set is for lookups by id and skips entries that are not strings. It is filled with or
  // without an account object, unlike the ordered block list further down.
  f.blocked_set.clear();
  if (const auto* b = fr::field(frame, "blocks").if_array())
    for (const auto& v : *b)
      if (const auto* id = v.if_string()) f.blocked_set.emplace(*id);
  // Holds accepted friends only; f.friends below keeps entries of every state, with their cards.
  f.friends_set.clear();
  if (const auto* fl = fr::field(frame, "friends").if_array())
    for (const auto& v : *fl)
      if (fr::str(v, "state") == std::optional<std::string_view>("accepted"))
        if (auto id = fr::str(v, "id")) f.friends_set.emplace(*id);
  // 17.
  for (const auto& [channel, list] : messages) bump_rev(channel);
  // 18.
  apply_events(fr::field(frame, "events"));
  if (const auto* reminders = fr::field(frame, "eventReminders").if_array())
    for (const auto& r : *reminders) on_event_reminder(r);
  // 20. Without a purchase state the marketplace starts empty.
  if (const auto& fanu = fr::field(frame, "fanu"); fanu.is_object()) store::apply_purchases(*this, fanu);
  else store::apply_purchases(*this, boost::json::object{});
  // 21.
  const auto& ads = fr::field(frame, "ads");
  f.ads_present = ads.is_object();
  f.ads_on_sale = fr::flag(ads, "sell");

  // 23. Unconfirmed messages go out again, each with a fresh attempt time.
  pending.resend_all(clock_->now(), [&](const value& m) { send_value(m); });

  // 24.
  if (account_v.is_object()) {
    account.account_value = account_v;
    {
      store::StoreAccountHost host(*this);
      account::apply_account(account, host);
    }
    std::vector<store::FriendEntry> friends;
    // The friend list is taken whole or not at all: one malformed entry, or a missing array,
    // leaves f.friends empty.
    bool ok = fr::field(frame, "friends").is_array();
    if (ok) {
      for (const auto& v : fr::field(frame, "friends").as_array()) {
        const auto* o = v.if_object();
        const auto& id = fr::field(v, "id");
        const auto& state = fr::field(v, "state");
        const auto& user = fr::field(v, "user");
        // A null id or state passes and is stored as an empty string. Any other type that is not a
        // string rejects the whole list.
        if (!o || !(id.is_null() || id.is_string()) || !(state.is_null() || state.is_string())) {
          ok = false;
          break;
        }
        std::optional<records::FriendUser> card;
        // An entry without a user is kept with no card, while a user that is present but cannot be
        // read rejects the list.
        if (!user.is_null()) {
          auto r = records::FriendUser::from_value(user);
          if (!r) {
            ok = false;
            break;
          }
          card = std::move(*r);
        }
        friends.push_back({fr::str_or(v, "id", ""), fr::str_or(v, "state", ""), std::move(card)});
      }
    }
    f.friends = ok ? std::move(friends) : std::vector<store::FriendEntry>{};
    std::vector<std::string> blocked;
    if (const auto* b = fr::field(frame, "blocks").if_array()) {
      for (const auto& v : *b) {
        // One entry that is not a string empties the list: "a", 5, "b" gives no entries here,
        // though blocked_set above holds both a and b.
        if (!v.is_string()) {
          blocked.clear();
          break;
        }
        blocked.emplace_back(v.as_string());
      }
    }
    f.blocked = std::move(blocked);
    const auto& notices_v = fr::field(frame, "notices");
    f.mod_notices = notices_v.is_array() ? notices_v.as_array() : boost::json::array{};
    // 25. A session the server took holds no refusal from before it.
    account.account_notice.reset();
    account.restriction.reset();
  }
  post_snapshot(*this, account_v.is_object());
}

// Merges a history answer into each channel it names. An older page goes in front of what is held.
// Any other page replaces the held messages from its first time onward, keeping earlier ones
// before it and unconfirmed sends after it.
void Store::apply_history(const value& frame) {
  const auto* msgs = fr::field(frame, "messages").if_object();
  if (!msgs) return;
  const bool older = fr::flag(frame, "older");
  for (const auto& kv : *msgs) {
    const std::string channel(kv.key());
    auto [fresh, old] = take_channel_page(*this, channel, kv.value());
    // Must run while old is still whole, since the merge below moves its messages out.
    store::keep_local_file_paths(fresh, old);
    frames.history_inflight.erase(channel);
    std::vector<records::Msg> result;
    if (older) {
      // An empty older page means the server has nothing earlier for this channel.
      if (fresh.empty()) frames.history_start_reached.insert(channel);
      std::unordered_set<std::string> old_ids;
      for (const auto& m : old) old_ids.insert(m.id);
      // Where the pages overlap, the copy already held is kept. Held 5, 6 and a page of 3, 4, 5
      // give 3, 4, 5, 6.
      for (auto& m : fresh)
        if (!old_ids.contains(m.id)) result.push_back(std::move(m));
      for (auto& m : old) result.push_back(std::move(m));
    } else {
      std::unordered_set<std::string> ids;
      for (const auto& m : fresh) ids.insert(m.id);
      // The page is taken to be in time order, so its front is its oldest message. With an empty
      // page the limit is the largest value, and the confirmed messages held are kept rather than
      // dropped.
      const int64_t first = fresh.empty() ? INT64_MAX : fresh.front().at;
      std::vector<records::Msg> echoes;
      for (auto& m : old) {
        if (ids.contains(m.id)) continue;
        // A confirmed message inside the page's time span that the page does not list is dropped.
        // Held times 10, 20, 30 and a page of 20, 40 give 10, 20, 40, with unconfirmed sends after
        // them.
        if (m.pending) echoes.push_back(std::move(m));
        else if (m.at < first) result.push_back(std::move(m));
      }
      for (auto& m : fresh) result.push_back(std::move(m));
      for (auto& m : echoes) result.push_back(std::move(m));
    }
    messages[channel] = std::move(result);
    bump_rev(channel);
    if (!older) refresh_channel_unread(channel);
  }
}

// Recomputes a channel's unread, mention and ping counts from the messages held, the read mark and
// the server's summary. Call it after the message list has been merged. Call channels, direct
// chats that do not name me and channels with no list are left untouched.
void Store::refresh_channel_unread(std::string_view channel_v) {
  const std::string channel(channel_v);
  const std::string me = my_id();
  if (fr::starts_with(channel, "call:")) return;
  const bool dm = fr::starts_with(channel, "dm:");
  if (dm && !store::dm_peer(channel, me)) return;
  const auto current = current_chat_id();
  const bool open = current && *current == channel;
  auto it = messages.find(channel);
  if (it == messages.end()) return;
  const auto& list = it->second;
  // An open chat in an unfocused window is not being watched, so its messages still count as
  // unread.
  const bool watching = open && window_focused;
  int64_t read_pos;
  // A channel with no read mark counts only messages from the last 24 hours, not its whole history
  // as unread.
  if (auto m = read_marks.find(channel); m != read_marks.end()) read_pos = m->second;
  else read_pos = clock_->wall_ms() - 86'400'000;
  auto counts = [&](const records::Msg& m) {
    return m.author != me && !m.pending && m.at > read_pos &&
           (frames.blocked_set.empty() || !frames.blocked_set.contains(m.author));
  };
  // A marker already set for this channel is kept, so the line stays where it was first drawn
  // while the read mark moves on. It is set before the branch below marks the channel read, after
  // which the next call would find nothing new.
  if (open && (!frames.marker || frames.marker->channel != channel)) {
    if (std::any_of(list.begin(), list.end(), counts)) frames.marker = store::NewMessagesMarker{channel, read_pos};
  }
  if (watching) {
    // Takes the highest time rather than the last entry, and unconfirmed sends do not move the
    // read mark. With only unconfirmed messages nothing is marked.
    std::optional<int64_t> newest;
    for (const auto& m : list)
      if (!m.pending) newest = std::max(newest.value_or(m.at), m.at);
    if (newest) mark_read(channel, *newest);
    return;
  }
  uint32_t n = 0, attention = 0, pings = 0;
  for (const auto& m : list) {
    if (!counts(m)) continue;
    ++n;
    // Each unread direct message asks for attention. Elsewhere a message that both mentions me and
    // pings is counted once, as a mention.
    if (dm || message_mentions_me(channel, m)) ++attention;
    else if (m.ping) ++pings;
  }
  // True when even the oldest message held is unread, so more may lie before it. With 20 messages,
  // the oldest at 500, a read position of 400 gives true and 600 gives false.
  bool more = n != 0 && list.size() >= 20 && list.front().at > read_pos;
  if (auto sm = frames.unread_summary.find(channel); sm != frames.unread_summary.end()) {
    // Must be tested before n is raised to the summary's count, or the count could never exceed n.
    // With 20 counted here and a summary of 100 at a cap of 100, more becomes true and n becomes
    // 100.
    if (sm->second.count > n && frames.summary_cap != 0 && sm->second.count >= frames.summary_cap) more = true;
    n = std::max(n, sm->second.count);
    attention = std::max(attention, sm->second.attention);
    pings = std::max(pings, sm->second.pings);
  }
  // A zero removes the entry, so this function leaves no channel with a stored count of zero in
  // these maps.
  auto store_count = [&](auto& map, uint32_t v) {
    if (v) map[channel] = v; else map.erase(channel);
  };
  store_count(unread, n);
  store_count(mentions, attention);
  store_count(frames.pings, pings);
  if (more) frames.more.insert(channel); else frames.more.erase(channel);
}

}  // namespace zuna
