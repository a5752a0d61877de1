// Read-only lookups the views call: user cards, presence, direct conversations, typing, voice
// and member counts, and the unread badges of chats, communities and the whole application.
#include <algorithm>
#include <functional>
#include <set>

#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/index_revs.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {

namespace {
namespace fr = store::fr;

// Keeps a photo text only when one of the four known forms recognises it. Any other text gives no
// photo, so the card carries none.
std::optional<std::string> photo_rule(std::string_view photo) {
  if (store::is_builtin_art(photo) || store::parse_avatar_ref(photo) ||
      store::parse_char_ref(photo) || store::file_ref(photo))
    return std::string(photo);
  return std::nullopt;
}

std::optional<std::string> text_or_none(const std::string& s) {
  return s.empty() ? std::nullopt : std::optional<std::string>(s);
}
}  // namespace

// My own id is answered from the account alone, even when that has no username. Others are looked
// up among the people present, then the known users, then the friends, and an empty username
// counts as none.
std::optional<std::string> Store::user_profile_text(std::string_view id) const {
  const bool own = (me && me->id == id) || (account.account && account.account->id == id);
  if (own) return account.account ? account.account->username : std::nullopt;
  const std::string key(id);
  const records::LiveUser* live = nullptr;
  if (auto it = frames.presence.find(key); it != frames.presence.end()) live = &it->second;
  else if (auto k = frames.known_users.find(key); k != frames.known_users.end()) live = &k->second;
  // A cached card decides alone: a friend entry never fills what the card left out.
  if (live) return live->username && !live->username->empty() ? live->username : std::nullopt;
  for (const store::FriendEntry& f : frames.friends)
    if (f.id == id) return f.user && f.user->username && !f.user->username->empty() ? f.user->username : std::nullopt;
  return std::nullopt;
}

// The first source that knows the id fills the card alone: my own record, the people present, the
// known users, the named fallbacks, then a placeholder name. Only the first two set the card
// online, and the later ones give little more than a name and a photo.
store::UserCard Store::user(std::string_view id) const {
  store::UserCard card;
  card.id = std::string(id);
  const std::string key(id);
  if (me && me->id == id) {
    card.name = me->name;
    card.tone = me->tone;
    card.photo = me->photo;
    card.building = me->building;
    // My presence entry, when there is one, supplies the activity and the frame. Before it exists
    // the locally kept frame is used and no activity is set.
    if (auto it = frames.presence.find(key); it != frames.presence.end()) {
      card.activity = it->second.activity;
      card.frame = it->second.photoFrame;
    } else {
      card.frame = my_photo_frame;
    }
    card.online = true;
  } else if (auto it = frames.presence.find(key); it != frames.presence.end()) {
    const auto& u = it->second;
    card.name = u.name;
    card.tone = u.tone;
    card.photo = photo_rule(u.photo);
    card.building = text_or_none(u.building);
    card.activity = u.activity;
    card.frame = u.photoFrame;
    card.online = true;
  } else if (auto k = frames.known_users.find(key); k != frames.known_users.end()) {
    card.name = k->second.name;
    // A fallback with an empty name is passed over, so the placeholder below is used instead of a
    // blank card.
    card.photo = photo_rule(k->second.photo);
  } else if (auto f = user_fallbacks.find(key); f != user_fallbacks.end() && !f->second.name.empty()) {
    card.name = f->second.name;
    if (f->second.photo) card.photo = photo_rule(*f->second.photo);
  } else {
    card.name = english ? "Someone" : "Alguém";
  }
  return card;
}

bool Store::is_online(std::string_view id) const {
  if (id == (me ? std::string_view(me->id) : std::string_view())) return true;
  // The presence map takes no string_view: a key buffer kept per thread, so a walk of a large
  // roster allocates nothing.
  thread_local std::string key;
  key.assign(id);
  return frames.presence.contains(key);
}

// Wider than is_online: a person held only in known_users counts here but not there.
bool Store::is_present(std::string_view id) const {
  const std::string key(id);
  return (me && me->id == id) || frames.presence.contains(key) || frames.known_users.contains(key);
}

// Outside hosted communities the count is the larger of the reported figure and the presence map's
// size. In a hosted one the members found online are counted and raised to the reported figure: 3
// found and 10 reported give 10.
uint64_t Store::online_count(const store::Community& c) const {
  if (!c.hosted) return std::max<uint64_t>(frames.online, frames.presence.size());
  uint64_t n = store::online_members(*this, c).count;
  if (auto it = frames.community_online.find(c.id); it != frames.community_online.end())
    n = std::max(n, it->second);
  return n;
}

std::optional<std::string> Store::dm_peer(std::string_view chat) const {
  return store::dm_peer(chat, my_id());
}

std::string Store::call_room_id(std::string_view peer) const {
  return store::pair_id("call:", my_id(), peer);
}

// Each entry carries the time until which it holds. Expired ones are skipped, not erased, as this
// is a const read; the sort makes the order independent of the map's.
std::vector<std::string> Store::typing_users(std::string_view chat) const {
  std::vector<std::string> out;
  auto it = frames.typing.find(std::string(chat));
  if (it == frames.typing.end()) return out;
  const Instant now = clock_->now();
  const std::string me_id = my_id();
  for (const auto& [user, until] : it->second)
    if (until > now && user != me_id) out.push_back(user);
  std::sort(out.begin(), out.end());
  return out;
}

// A voice roster wins over the reported count even when it is empty, so a channel with an empty
// roster gives 0 whatever voice_counts says.
int64_t Store::channel_lookup(std::string_view channel) const {
  const std::string key(channel);
  if (auto it = frames.voice.find(key); it != frames.voice.end())
    return static_cast<int64_t>(it->second.size());
  if (auto it = frames.voice_counts.find(key); it != frames.voice_counts.end())
    return static_cast<int64_t>(it->second);
  return 0;
}

// Adds up the rosters of the community's voice channels, and notes whether at least one of those
// channels also has a reported count.
uint64_t Store::shell_summary(std::string_view community_id) const {
  const store::Community* c = community(community_id);
  if (!c) return 0;
  uint64_t live = 0;
  bool counted = false;
  for (const auto& cat : c->categories)
    for (const auto& ch : cat.channels) {
      if (!ch.voice) continue;
      if (auto it = frames.voice.find(ch.id); it != frames.voice.end()) live += it->second.size();
      counted |= frames.voice_counts.contains(ch.id);
    }
  // With people in the rosters and no reported count for these channels, the rosters decide alone.
  // With 2 in the rosters and a community figure of 5, the result is 2 here, but 5 once a voice
  // channel has a reported count.
  if (!counted && live > 0) return live;
  if (auto it = community_voice_counts.find(c->id); it != community_voice_counts.end())
    return std::max(it->second, live);
  return live;
}

// The members total is used only when the community's members are held and the total is not 0.
// Then comes a hosted community's own figure, then the official count. An unknown count is none,
// not 0, so a view can tell the two apart.
std::optional<int64_t> Store::member_count(const store::Community& c) const {
  if (community_members.contains(c.id))
    if (auto it = members_total.find(c.id); it != members_total.end() && it->second)
      return static_cast<int64_t>(std::min<uint64_t>(it->second, INT64_MAX));
  if (c.hosted) return static_cast<int64_t>(c.memberCount);
  if (auto it = official_counts.find(c.id); it != official_counts.end())
    return static_cast<int64_t>(std::min<uint64_t>(it->second, INT64_MAX));
  return std::nullopt;
}

// The pointers lead into the communities list, so they must not be kept across a change to it.
std::optional<std::pair<const store::Community*, const store::Channel*>> Store::find_channel(
    std::string_view channel) const {
  for (const auto& c : communities)
    if (const auto* ch = c.find_channel(channel)) return std::pair{&c, ch};
  return std::nullopt;
}

// Levels are 0 for all, 1 for mentions and 2 for none; the badge functions below compare against
// these numbers.
uint8_t Store::notify_level(std::string_view community_id) const {
  if (auto it = prefs.community_notify.find(std::string(community_id));
      it != prefs.community_notify.end()) {
    if (it->second == "all") return 0;
    if (it->second == "mentions") return 1;
    if (it->second == "none") return 2;
  }
  // Not chosen here (or an unknown choice): the community's own default, where only
  // "mentions" differs from all.
  const auto* c = community(community_id);
  return c && c->notify == "mentions" ? 1 : 0;
}

namespace {
template <typename Map>
uint32_t count_of(const Map& m, const std::string& key) {
  auto it = m.find(key);
  return it == m.end() ? 0 : it->second;
}
}  // namespace

// The number on one chat's badge. With 7 unread, 2 mentions and 1 ping, an ordinary channel shows
// 3, a muted one 2, the announcements channel 7, and a channel of a community at level 2 shows 0.
// Plain unread messages in other channels show only through channel_unread.
uint32_t Store::unread_of(std::string_view chat) const {
  const std::string key(chat);
  const uint32_t u = count_of(unread, key);
  const uint32_t m = count_of(mentions, key);
  const uint32_t t = count_of(frames.pings, key);
  if (fr::starts_with(chat, "dm:")) {
    // A chat without a peer for me, or with a blocked one, shows nothing.
    auto peer = dm_peer(chat);
    if (!peer || frames.blocked_set.contains(*peer)) return 0;
    // Takes the larger count, not the sum: 5 unread with 2 mentions show 5.
    return std::max(u, m);
  }
  const uint8_t level = notify_level(store::community_of(chat));
  if (level == 2) return 0;
  if (prefs.muted_channels.contains(key)) return m;
  // Returning here keeps the announcements exception below to level 0; at level 1 its plain unread
  // messages do not count.
  if (level == 1) return t + m;
  if (chat == "tavro/announcements") return std::max(t + m, u);
  return t + m;
}

// Tells whether a channel has unread messages at all, apart from the number in unread_of. It needs
// level 0 and an unmuted channel, and a direct conversation is never reported here.
bool Store::channel_unread(std::string_view chat) const {
  const std::string key(chat);
  return count_of(unread, key) > 0 && !fr::starts_with(chat, "dm:") &&
         !prefs.muted_channels.contains(key) && notify_level(store::community_of(chat)) == 0;
}

bool Store::community_has_unread(std::string_view community_id) const {
  // The slash belongs to the prefix: without it, community "ab" would also match the chats of
  // "abc".
  const std::string prefix = std::string(community_id) + "/";
  for (const auto& [chat, n] : unread)
    if (n > 0 && fr::starts_with(chat, prefix) && channel_unread(chat)) return true;
  return false;
}

// Gathers the chats found in any of the three counters. The set holds a chat once even when
// several counters have it, so community_unread does not add its badge twice.
std::set<std::string> Store::counted_chats(std::string_view community_id) const {
  const std::string prefix = std::string(community_id) + "/";
  std::set<std::string> chats;
  auto collect = [&](const auto& map) {
    for (const auto& [k, v] : map)
      if (fr::starts_with(k, prefix)) chats.insert(k);
  };
  collect(unread);
  collect(mentions);
  collect(frames.pings);
  return chats;
}

uint32_t Store::community_unread(std::string_view community_id) const {
  const auto chats = counted_chats(community_id);
  uint32_t total = 0;
  for (const auto& chat : chats) total += unread_of(chat);
  // Pending join requests are added only in a hosted community where my role is admin or higher,
  // so a count held for any other community stays out of the badge.
  if (const auto* c = community(community_id); c && c->hosted && c->role_of(my_id()) >= store::RoleLevel::admin)
    total += count_of(join_request_counts, std::string(community_id));
  return total;
}

uint32_t Store::total_unread() const {
  // The views point at the keys of the two maps, which stay unchanged while this const function
  // runs. A conversation in both maps is counted once.
  std::set<std::string_view> chats;
  for (const auto* map : {&unread, &mentions})
    for (const auto& [k, v] : *map)
      if (fr::starts_with(k, "dm:")) chats.insert(k);
  uint32_t total = 0;
  for (const auto& chat : chats) total += unread_of(chat);
  return total;
}

uint32_t Store::total_community_unread() const {
  uint32_t total = total_unread();
  for (const auto& c : communities) total += community_unread(c.id);
  return total;
}

namespace store {

namespace {

// What `online_members` keeps, per entry of one store's community list. Every input has its
// revision (the list's, the people present's) or is compared (my id). Only the list's rebuild
// (`apply_community_directory`) writes the members, and it moves the list's revision. The
// presence map's size and an entry's members' size and storage are compared as well: they catch
// a list replaced without a revision, not an edit in place (`c.members[i] = x` keeps both).
struct OnlineMemo {
  const Store* store = nullptr;
  uint64_t communities = 0, online = 0;
  size_t present = 0;
  std::string me;
  struct Entry {
    bool set = false;
    size_t members = 0;
    // Kept only to be compared with the current storage address; it is not read through, so it may
    // outlive the list it came from.
    const std::string* data = nullptr;
    OnlineMembers value;
  };
  std::vector<Entry> entries;
};

// One memo per thread, holding results for one store at a time. Calls that alternate between two
// stores discard it each time.
thread_local OnlineMemo memo;
thread_local OnlineWalkStats stats;

OnlineMembers walk(const Store& s, const Community& c) {
  ++stats.walks;
  OnlineMembers out;
  for (const auto& m : c.members) {
    if (!s.is_online(m)) continue;
    // Only the first kOnlineFaces people are kept by id; the count goes on to the end of the list.
    if (out.faces < kOnlineFaces) out.first[out.faces++] = m;
    ++out.count;
  }
  return out;
}

}  // namespace

// Answers from the memo when nothing that feeds the result has changed, and otherwise walks the
// members and stores the answer under the community's position in the list. It takes the community
// by reference because its address gives that position.
OnlineMembers online_members(const Store& s, const Community& c) {
  const auto& list = s.communities;
  const uint64_t communities = view_rev(s, ViewPart::communities);
  // A community outside the list (a preview, a copy), or a list no rebuild has revised yet.
  const std::less<const Community*> before;
  // Being inside the list is what makes the subtraction that yields the index valid. std::less is
  // used because the built-in < gives no dependable order for pointers into unrelated storage.
  if (communities == 0 || list.empty() || before(&c, list.data()) || !before(&c, list.data() + list.size()))
    return walk(s, c);
  const uint64_t online = view_rev(s, ViewPart::online);
  const std::string_view me = s.me ? std::string_view(s.me->id) : std::string_view();
  if (memo.store != &s || memo.communities != communities || memo.online != online ||
      memo.present != s.frames.presence.size() || memo.me != me) {
    memo.store = &s;
    memo.communities = communities;
    memo.online = online;
    memo.present = s.frames.presence.size();
    memo.me.assign(me);
    // One person coming or going can change several communities, so all entries are dropped
    // together.
    memo.entries.assign(list.size(), {});
  }
  // Covers a list whose length changed without a new revision. Entries that survive the resize
  // must still pass the size and storage test below.
  if (memo.entries.size() != list.size()) memo.entries.resize(list.size());
  auto& e = memo.entries[size_t(&c - list.data())];
  if (e.set && e.members == c.members.size() && e.data == c.members.data()) {
    ++stats.hits;
    return e.value;
  }
  e = {true, c.members.size(), c.members.data(), walk(s, c)};
  return e.value;
}

OnlineWalkStats online_walk_stats() { return stats; }

}  // namespace store

}  // namespace zuna
