// The community list and the actions on communities: the rebuild from the raw records, the
// role and permission lookups, joining, leaving, creating, entering, marking read, the
// membership frame and the administration messages.
//
// Channel ids are the server's raw ids, compared exactly.
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <cmath>
#include <set>

#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/no_history.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/index_revs.hpp"
#include "zuna-core/src/store/snapshot_scope.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/calls.hpp"
#include "zuna-core/src/texts/lang.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna {

namespace store {

namespace {
bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Copies a map of whatever kind into a key-ordered std::map, the type the `Community` fields use.
template <typename Map>
auto ordered(const Map& m) {
  return std::map<typename Map::key_type, typename Map::mapped_type>(m.begin(), m.end());
}
}  // namespace

// Leaves `names` absent, so `Store::channel_name` goes on to its other sources for these channels.
Channel channel_entry(const records::RelayChannel& raw) {
  Channel c;
  c.id = raw.id;
  c.name = raw.name;
  c.emoji = raw.emoji;
  if (!texts::trim_white_space(raw.topic).empty()) c.topic = TextPair{raw.topic, raw.topic};
  // A limit of 0 means no limit and is stored as absent.
  if (raw.limit && *raw.limit != 0) c.user_limit = raw.limit;
  c.slow = raw.slow;
  c.voice = raw.kind == "voice";
  return c;
}

// The `owner` field outranks an entry in `roles`. An empty owner matches nobody, not even an empty
// user id, and an unknown role text counts as a plain member.
RoleLevel Community::role_of(std::string_view user) const {
  if (!owner.empty() && owner == user) return RoleLevel::owner;
  if (auto it = roles.find(std::string(user)); it != roles.end()) {
    if (it->second == "mod") return RoleLevel::moderator;
    if (it->second == "admin") return RoleLevel::admin;
  }
  return RoleLevel::member;
}

std::vector<records::RoleDef> Community::member_roles(std::string_view user) const {
  std::vector<records::RoleDef> out;
  auto it = memberRoles.find(std::string(user));
  if (it == memberRoles.end()) return out;
  // Looping over `customRoles` on the outside gives the community's order, and drops ids in
  // `memberRoles` that have no role definition.
  for (const auto& role : customRoles)
    if (std::find(it->second.begin(), it->second.end(), role.id) != it->second.end())
      out.push_back(role);
  return out;
}

// "events" and "channels" need an admin or the owner; for other permissions a moderator is enough.
// Custom roles are consulted only for plain members, since the higher levels are decided before
// the loop. Built-in communities grant nothing.
bool Community::has_permission(std::string_view user, std::string_view perm) const {
  if (!hosted) return false;
  const RoleLevel level = role_of(user);
  if (perm == "events" || perm == "channels") {
    if (level >= RoleLevel::admin) return true;
    if (level == RoleLevel::moderator) return false;
  } else if (level >= RoleLevel::moderator) {
    return true;
  }
  for (const auto& role : member_roles(user))
    if (std::find(role.perms.begin(), role.perms.end(), perm) != role.perms.end()) return true;
  return false;
}

// Needs the permission itself and then a rank check on the target. Nobody can manage themselves.
bool Community::can_manage(std::string_view actor, std::string_view target,
                           std::string_view perm) const {
  if (actor == target) return false;
  if (!has_permission(actor, perm)) return false;
  const RoleLevel a = role_of(actor);
  const RoleLevel t = role_of(target);
  // Ranks are compared strictly: an admin (2) may act on a moderator (1) but not on another admin
  // (2).
  if (a > RoleLevel::member) return a > t;
  if (t > RoleLevel::member) return false;
  // Here both are plain members and the actor's right comes from a custom role. A target whose
  // custom roles carry the same permission counts as an equal and is refused.
  for (const auto& role : member_roles(target))
    if (std::find(role.perms.begin(), role.perms.end(), perm) != role.perms.end()) return false;
  return true;
}

// Roles without a colour are skipped, so the first coloured one in the community's order decides.
std::optional<uint32_t> Community::member_color(std::string_view user) const {
  if (!hosted) return std::nullopt;
  for (const auto& role : member_roles(user))
    if (!role.color.empty()) return accent_color(role.color);
  return std::nullopt;
}

std::pair<bool, std::optional<int64_t>> Community::timeout_of(std::string_view user,
                                                              int64_t now_ms) const {
  auto it = timeouts.find(std::string(user));
  if (it == timeouts.end()) return {false, std::nullopt};
  // A past entry still reports its end time: with an end of 1000, a `now_ms` of 999 gives true and
  // 1000 gives false, both with 1000 as the second value.
  return {now_ms < it->second, it->second};
}

// The pointer goes into `categories`, so it must not be kept across a rebuild of the community
// list.
const Channel* Community::find_channel(std::string_view channel_id) const {
  for (const auto& cat : categories)
    for (const auto& ch : cat.channels)
      if (ch.id == channel_id) return &ch;
  return nullptr;
}

// Takes two passes, so a text channel in a later category is preferred to a voice channel in an
// earlier one. Null means that no category has a channel.
const Channel* Community::first_channel() const {
  for (const auto& cat : categories)
    for (const auto& ch : cat.channels)
      if (!ch.voice) return &ch;
  for (const auto& cat : categories)
    if (!cat.channels.empty()) return &cat.channels.front();
  return nullptr;
}

std::string community_image_ref(const Community& c) {
  const std::string& icon = c.icon;
  // Built-in art stands for itself, except banner art on a hosted community, which goes on to the
  // checks below.
  if (is_builtin_art(icon) && !(c.hosted && is_banner_art(icon))) return icon;
  // An uploaded file reference is "file:" (5 characters) plus 32 hex digits, 37 in all; the length
  // check also makes `begin() + 5` valid.
  if (icon.size() == 37 && fr::starts_with(icon, "file:") &&
      std::all_of(icon.begin() + 5, icon.end(), is_hex))
    return icon;
  if (auto n = parse_char_ref(icon)) {
    if (*n == 1 || *n == 18 || *n == 28) return c.cover_art;
    return icon;
  }
  return c.cover_art;
}

// An explicit `joined` decides even when it is false; the member list is searched only when the
// flag is absent.
bool is_member_record(const records::RelayCommunity& raw, std::string_view me) {
  if (raw.joined) return *raw.joined;
  return std::find(raw.members.begin(), raw.members.end(), me) != raw.members.end();
}

// Copies the raw fields, fills in defaults, then groups the channels: uncategorised text,
// uncategorised voice, then the raw categories in their own order. That order matters, because
// `first_channel` picks the landing channel from it.
Community build_community(const records::RelayCommunity& raw) {
  Community c;
  c.id = raw.id;
  c.name = raw.name;
  c.tagline = raw.tagline;
  c.icon = raw.icon;
  c.owner = raw.owner;
  c.welcome = raw.welcome;
  c.topic = raw.topic;
  c.gate = raw.gate;
  c.vanity = raw.vanity;
  c.rules = raw.rules;
  c.sidebar = raw.sidebar;
  c.joinText = raw.joinText;
  auto or_default = [](const std::string& v, std::string_view d) {
    return v.empty() ? std::string(d) : v;
  };
  c.accent = or_default(raw.accent, "lime");
  c.notify = or_default(raw.notify, "all");
  c.country = or_default(raw.country, "BR");
  c.access = or_default(raw.access, "open");
  c.invite = raw.invite;
  c.rulesChannel = raw.rulesChannel;
  c.landing = raw.landing;
  c.members = raw.members;
  c.customRoles = raw.customRoles;
  c.emojis = raw.emojis;
  c.roles = ordered(raw.roles);
  c.memberRoles = ordered(raw.memberRoles);
  c.timeouts = ordered(raw.timeouts);
  // A negative price is treated as no price, which also keeps the cast to unsigned from wrapping.
  if (raw.priceCents && *raw.priceCents >= 0) c.priceCents = static_cast<uint64_t>(*raw.priceCents);
  c.rulesAt = raw.rulesAt;
  c.rulesAccepted = raw.rulesAccepted.value_or(0);
  c.slowDefault = raw.slowDefault;
  c.coverFrame = raw.coverFrame;
  c.iconFrame = raw.iconFrame;
  // These six optional flags count as true when the record leaves them out, unlike the plain flags
  // further down, which are copied as they are.
  c.is_public = raw.public_.value_or(true);
  c.listed = raw.listed.value_or(true);
  c.membersInvite = raw.membersInvite.value_or(true);
  c.ai = raw.ai.value_or(true);
  c.google = raw.google.value_or(true);
  c.banner = raw.banner.value_or(true);
  c.adult = raw.adult;
  c.rulesAccept = raw.rulesAccept;
  c.joinMsg = raw.joinMsg;
  // Without a count from the server, the length of the member list stands in.
  c.memberCount = raw.memberCount ? *raw.memberCount : raw.members.size();
  c.description = raw.tagline.empty()
                      ? TextPair{"Comunidade da Fanu.", "A Tavro Fanu community."}
                      : TextPair{raw.tagline, raw.tagline};
  c.cover_art = cover_art_for(raw.id, raw.photo);

  // True only if the category exists in this record. A channel that points to an unknown category
  // is therefore treated as uncategorised instead of disappearing.
  auto has_category = [&](const std::optional<std::string>& cat) {
    return cat && std::any_of(raw.categories.begin(), raw.categories.end(),
                              [&](const auto& k) { return k.id == *cat; });
  };
  const texts::MainTexts& pt = texts::MainTexts::for_language(texts::Lang::pt);
  const texts::MainTexts& en = texts::MainTexts::for_language(texts::Lang::en);
  Category chat{"chat", std::string(pt.chat), std::string(en.chat), {}};
  Category voice{"voice", std::string(pt.voice_5), std::string(en.voice_5), {}};
  for (const auto& ch : raw.channels) {
    if (has_category(ch.cat)) continue;
    // Among uncategorised channels only the kinds "text" and "voice" are kept. Inside a raw
    // category every kind is taken, and whatever is not "voice" becomes a non-voice channel.
    if (ch.kind == "text") chat.channels.push_back(channel_entry(ch));
    else if (ch.kind == "voice") voice.channels.push_back(channel_entry(ch));
  }
  // The two default groups appear only when they have channels, while raw categories are added
  // even when empty.
  if (!chat.channels.empty()) c.categories.push_back(std::move(chat));
  if (!voice.channels.empty()) c.categories.push_back(std::move(voice));
  for (const auto& k : raw.categories) {
    Category cat{k.id, k.name, k.name, {}};
    for (const auto& ch : raw.channels)
      if (ch.cat && *ch.cat == k.id) cat.channels.push_back(channel_entry(ch));
    c.categories.push_back(std::move(cat));
    c.category_labels.emplace_back(k.id, k.name);
  }
  c.hosted = true;
  return c;
}

// Collects the ids of all voice channels, in both forms a chat may be addressed by.
std::unordered_set<std::string> rooms_without_history(const std::vector<Community>& communities) {
  std::unordered_set<std::string> out;
  for (const auto& c : communities)
    for (const auto& cat : c.categories)
      for (const auto& ch : cat.channels) {
        if (!ch.voice) continue;
        out.insert(ch.id);
        // In community "c1", a voice channel "lounge" adds "lounge" and "c1/lounge"; one already
        // called "c1/lounge" is added once.
        if (!ch.id.starts_with(c.id + "/")) out.insert(c.id + "/" + ch.id);
      }
  return out;
}

}  // namespace store

namespace {
namespace fr = store::fr;
using boost::json::object;
using boost::json::value;

bool ends_with(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

object msg(std::string_view t) {
  object m;
  m["t"] = t;
  return m;
}
object msg_id(std::string_view t, std::string_view id) {
  object m = msg(t);
  m["id"] = id;
  return m;
}

// A patch key that is already in the message replaces its value. A patch that is not an object
// adds nothing.
void copy_patch(object& m, const value& patch) {
  if (const auto* o = patch.if_object())
    for (const auto& kv : *o) m[kv.key()] = kv.value();
}
}  // namespace

// The pointer goes into `communities`, which `apply_community_directory` replaces as a whole, so
// look it up again after a rebuild.
const store::Community* Store::community(std::string_view id) const {
  for (const auto& c : communities)
    if (c.id == id) return &c;
  return nullptr;
}

// Rebuilds the whole list, official communities first and then the raw records the user belongs
// to. Afterwards it repairs what depended on the old list: the voice session, the open place and
// the remembered community. Code that changes `frames.communities` has to call this for the change
// to show.
void Store::apply_community_directory() {
  std::vector<store::Community> next;
  // Without an `official_ids` set, all the built-in communities are listed.
  for (auto& c : store::official_channels())
    if (!official_ids || official_ids->contains(c.id)) next.push_back(std::move(c));
  const std::string me_id = my_id();
  for (const auto& raw : frames.communities)
    if (store::is_member_record(raw, me_id)) next.push_back(store::build_community(raw));
  // Has to run before the assignment below, while `communities` still holds the old rows. The
  // index revision moves only if the channel rows differ; the view revision moves on every
  // rebuild.
  if (!store::same_channel_rows(communities, next))
    store::move_index_rev(*this, store::IndexPart::communities);
  store::move_view_rev(*this, store::ViewPart::communities);
  communities = std::move(next);
  // Voice rooms keep no history: neither opening their chat nor the start-up prefetch asks.
  frames.no_history = store::rooms_without_history(communities);

  // Sessions on a "call:" channel belong to no community, so their absence from the list must not
  // end them.
  if (voice_session && !fr::starts_with(voice_session->channel, "call:") &&
      !find_channel(voice_session->channel)) {
    leave_voice(true);
  }

  if (const auto* at = std::get_if<place::Channel>(&place)) {
    // `at` points into `place`, which is reassigned below, so the community id is copied first.
    const std::string cid = at->community;
    if (const auto* c = community(cid)) {
      // The feed is not a channel in any category, so `find_channel` misses it; without this
      // exception an open feed would be replaced by the first channel on every rebuild.
      const bool feed = c->hosted && at->channel.size() > 5 && ends_with(at->channel, "/~feed");
      if (!c->find_channel(at->channel) && !feed) {
        const auto* first = c->first_channel();
        // The open channel is gone but its community remains: move to its first channel, or to an
        // empty channel id if it has none.
        place = place::Channel{cid, first ? first->id : std::string()};
        if (!store::applying_snapshot()) sync_conversation_focus();
      }
    } else {
      place = place::Home{};
      // The community itself is gone, so it must not stay remembered as the last one visited.
      // Preferences are marked changed only if they really were.
      if (prefs.last_community && *prefs.last_community == cid) {
        prefs.last_community.reset();
        mark_prefs_changed();
      }
      if (!store::applying_snapshot()) sync_conversation_focus();
    }
  }
  // The join of an event's community arrives as a frame: its room entry may now go ahead.
  (void)try_pending_room_entry();
}

// Filters that are not set are left out of the message instead of being sent empty.
void Store::search_directory() {
  object m = msg("directory");
  if (!frames.directory_q.empty()) m["q"] = frames.directory_q;
  if (frames.directory_topic) m["topic"] = *frames.directory_topic;
  if (frames.directory_country) m["country"] = *frames.directory_country;
  send_value(m);
}

void Store::join_community(std::string_view id) {
  frames.join_from_link = true;
  send_value(msg_id("community:join", id));
}

// Clears the previous attempt's error before sending. Unlike the other two ways of joining, this
// one sets `join_from_link` to false.
void Store::join_invite(std::string_view text) {
  frames.join_failed = false;
  frames.join_error.reset();
  frames.join_from_link = false;
  object m = msg("community:join");
  m["invite"] = store::chat_link_target(text);
  send_value(m);
}

void Store::join_invite_link() {
  if (!invite_preview) return;
  // The preview is taken out and cleared before the send, so a second call finds nothing and sends
  // no second join.
  InvitePreview preview = std::move(*invite_preview);
  invite_preview.reset();
  frames.join_failed = false;
  frames.join_error.reset();
  frames.join_from_link = true;
  object m = msg("community:join");
  m["invite"] = preview.code;
  send_value(m);
}

// Asks about a waiting invite once the account is active, the gateway is ready, no preview is open
// and the user has no communities from the server.
void Store::ask_pending_invite() {
  const auto& rec = account.account;
  if (!rec || rec->state != "active") return;
  if (pending_invite_asked) return;
  if (gateway_state != GatewayState::ready) return;
  if (invite_preview) return;
  if (!frames.communities.empty()) return;
  // Set only after all the checks pass, so a call that comes too early does not use up the single
  // question.
  pending_invite_asked = true;
  send_value(msg("invite:pending"));
}

void Store::leave_community(std::string_view id) {
  play_sfx(8);
  send_value(msg_id("community:leave", id));
}

void Store::create_community(std::string_view name, std::string_view tagline,
                             std::string_view photo, bool is_public,
                             std::optional<std::string> image) {
  const bool has_image = image.has_value();
  // The image is not part of this message; it is kept in `cover_waiting`. `has_image` is read
  // beforehand because the move leaves the optional's content unspecified.
  frames.cover_waiting = std::move(image);
  frames.creating = true;
  frames.create_error.reset();
  object community;
  community["name"] = texts::trim_white_space(name);
  community["tagline"] = texts::trim_white_space(tagline);
  // A chosen image takes the place of the preset photo, so the photo is sent empty.
  community["photo"] = has_image ? std::string_view() : photo;
  community["public"] = is_public;
  object m = msg("community:create");
  m["lang"] = english ? "en" : "pt";
  m["community"] = std::move(community);
  send_value(m);
}

void Store::delete_community(std::string_view id) { send_value(msg_id("community:delete", id)); }

void Store::accept_rules(std::string_view id) { send_value(msg_id("community:rules-accept", id)); }

// Picks the channel to open in order: the one last visited, the feed of a hosted community without
// a landing channel, then the first channel. An unknown id does nothing.
void Store::enter_community(std::string_view id) {
  const store::Community* c = community(id);
  if (!c) return;
  std::optional<std::string> remembered;
  if (auto it = prefs.last_channel.find(std::string(id)); it != prefs.last_channel.end()) {
    // The remembered channel may have been deleted since, so it counts only if it still exists or
    // is a hosted community's feed.
    if (c->find_channel(it->second) || (c->hosted && ends_with(it->second, "/~feed")))
      remembered = it->second;
  }
  std::string target;
  if (remembered) {
    target = *remembered;
  } else if (c->hosted && !c->landing) {
    target = std::string(id) + "/~feed";
  } else if (const auto* first = c->first_channel()) {
    target = first->id;
  }
  // `target` is empty when the community has no channels; the community is opened all the same.
  open_chat(place::Channel{std::string(id), std::move(target)});
}

// Finishes a join or a creation once the community is in the list: notice and sound, opening it,
// and then the voice room that was waiting for it.
void Store::open_after_join() {
  if (!frames.open_after_join) return;
  const auto [id, joined] = *frames.open_after_join;
  const store::Community* c = community(id);
  // Returns with the request still stored, so a later call can complete it when the community has
  // arrived.
  if (!c) return;
  const std::string name = store::builders_display_name(c->id, c->name, english);
  const std::string description = c->description.pick(english);
  // Cleared before anything is opened, so the request is carried out once. `id` and `joined` are
  // copies and stay valid.
  frames.open_after_join.reset();
  if (joined) {
    play_sfx(7);
    push_toast(texts::you_joined(name, texts::lang_of(english)), description);
  } else {
    play_sfx(24);
  }
  enter_community(id);
  if (pending_voice_room) {
    const std::string room = std::move(*pending_voice_room);
    // The waiting room is dropped even if it belongs to another community or no longer exists; it
    // is joined only when both checks pass.
    pending_voice_room.reset();
    if (store::community_of(room) == id && find_channel(room)) {
      open_chat(place::Channel{id, room});
      join_voice(room);
    }
  }
  desktop_requests.push_back(DesktopRequest{0, id});
}

// Marks each counted chat read up to its newest loaded message and clears its unread, mention and
// ping counters.
void Store::mark_community_read(std::string_view id) {
  const auto chats = counted_chats(id);
  if (chats.empty()) return;
  for (const auto& chat : chats) {
    int64_t at = 0;
    if (auto it = messages.find(chat); it != messages.end() && !it->second.empty())
      at = it->second.back().at;
    // With no message loaded there is no timestamp to use, so the current wall time marks the chat
    // read up to now.
    if (at <= 0) at = clock_->wall_ms();
    mark_read(chat, at);
    unread.erase(chat);
    mentions.erase(chat);
    frames.pings.erase(chat);
    frames.unread_summary.erase(chat);
    bump_rev(chat);
  }
  // The total is computed after the loop, so it already leaves out the chats just cleared.
  desktop_requests.push_back(DesktopRequest{1, std::to_string(total_community_unread())});
}

// Applies one join or leave to the raw records, both the user's own list and the directory, and
// then rebuilds from them. A frame without an id or a user is ignored.
void Store::on_community_member(const value& frame) {
  auto id = fr::str(frame, "id");
  auto user = fr::str(frame, "user");
  if (!id || !user) return;
  // A frame without a boolean `joined` counts as a join.
  const bool joined = fr::field(frame, "joined").is_bool() ? fr::field(frame, "joined").get_bool() : true;
  std::optional<uint64_t> count = fr::u64(fr::field(frame, "memberCount"));
  if (!count) count = fr::u64(fr::field(frame, "count"));
  auto apply = [&](std::vector<records::RelayCommunity>& list) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.id == *id; });
    if (it == list.end()) return;
    // Removing the user before adding them keeps a repeated join frame from listing them twice.
    std::erase(it->members, std::string(*user));
    if (joined) it->members.emplace_back(*user);
    // Without a count in the frame the old one stays, even though the member list has changed.
    if (count) it->memberCount = count;
  };
  apply(frames.communities);
  apply(frames.directory);
  apply_community_directory();
  // Runs after the rebuild, so the hook sees the updated list.
  if (hooks.apply_member_change) hooks.apply_member_change(*this, *id);
}

bool Store::is_room_locked(std::string_view channel) const {
  // A room is locked by itself (a ticketed event's room) or with its whole community.
  if (!purchases.on) return false;
  const auto& locked = purchases.locked_rooms;
  return locked.contains(std::string(channel)) || locked.contains(std::string(store::community_of(channel)));
}

// Lists the people in a voice room by their `at` value, smallest first. Equal values fall back to
// the id, so the order does not depend on how the map stores them.
std::vector<std::pair<std::string, records::VoiceFlags>> Store::room_participants(
    std::string_view channel) const {
  std::vector<std::pair<std::string, records::VoiceFlags>> out;
  auto it = frames.voice.find(std::string(channel));
  if (it == frames.voice.end()) return out;
  out.assign(it->second.begin(), it->second.end());
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    if (a.second.at != b.second.at) return a.second.at < b.second.at;
    return a.first < b.first;
  });
  return out;
}

// --- administration messages ---

namespace {
object id_user(std::string_view t, std::string_view id, std::string_view user) {
  object m = msg_id(t, id);
  m["user"] = user;
  return m;
}
}  // namespace

// Both lists are requested after the ban is sent. The member list is asked for with an empty
// query, which also replaces the search text remembered for this community.
void Store::ban_member(std::string_view id, std::string_view user) {
  play_sfx(8);
  send_value(id_user("member:ban", id, user));
  list_members(id, "");
  list_bans(id);
}

void Store::kick_member(std::string_view id, std::string_view user) {
  play_sfx(8);
  send_value(id_user("member:kick", id, user));
  list_members(id, "");
}

void Store::unban_member(std::string_view id, std::string_view user) {
  send_value(id_user("member:unban", id, user));
}

void Store::list_bans(std::string_view id) { send_value(msg_id("bans:list", id)); }

// A new role starts without permissions; they can be given afterwards through `update_role`.
void Store::create_role(std::string_view id, std::string_view name, std::string_view color) {
  object m = msg_id("role:create", id);
  m["name"] = texts::trim_white_space(name);
  m["color"] = color;
  m["perms"] = boost::json::array();
  send_value(m);
}

void Store::delete_role(std::string_view id, std::string_view role) {
  object m = msg_id("role:delete", id);
  m["role"] = role;
  send_value(m);
}

// The patch's keys go at the top level of the message, next to `id` and `role`, whereas
// `update_community` nests them under "patch".
void Store::update_role(std::string_view id, std::string_view role, const value& patch) {
  object m = msg_id("role:update", id);
  m["role"] = role;
  copy_patch(m, patch);
  send_value(m);
}

void Store::delete_emoji(std::string_view id, std::string_view emoji) {
  object m = msg_id("emoji:delete", id);
  m["emoji"] = emoji;
  send_value(m);
}

void Store::rename_emoji(std::string_view id, std::string_view emoji, std::string_view name) {
  object m = msg_id("emoji:rename", id);
  m["emoji"] = emoji;
  m["name"] = name;
  send_value(m);
}

void Store::list_invites(std::string_view id) { send_value(msg_id("invite:list", id)); }

void Store::create_invite(std::string_view id, int64_t expires, int64_t max_uses) {
  object m = msg_id("invite:create", id);
  m["expires"] = expires;
  m["maxUses"] = max_uses;
  send_value(m);
}

void Store::revoke_invite(std::string_view id, std::string_view code) {
  object m = msg_id("invite:revoke", id);
  m["code"] = code;
  send_value(m);
}

// Starts a listing from the top: turns append mode off and remembers the query for this community.
void Store::list_members(std::string_view id, std::string_view q) {
  members_append = false;
  member_queries[std::string(id)] = std::string(q);
  object m = msg_id("members:list", id);
  m["q"] = q;
  send_value(m);
}

// Continues a listing from the stored cursor. Without one there is no next page, and nothing is
// sent. `q` should be the text the listing was started with, since the remembered query is not
// read here.
void Store::list_members_page(std::string_view id, std::string_view q) {
  auto it = members_next.find(std::string(id));
  if (it == members_next.end()) return;
  members_append = true;
  object m = msg_id("members:list", id);
  m["q"] = q;
  m["after"] = it->second;
  send_value(m);
}

void Store::delete_channel(std::string_view id, std::string_view channel) {
  object m = msg_id("channel:delete", id);
  m["channel"] = channel;
  send_value(m);
}

void Store::update_channel(std::string_view id, std::string_view channel, const value& patch) {
  object m = msg_id("channel:update", id);
  m["channel"] = channel;
  copy_patch(m, patch);
  send_value(m);
}

void Store::update_category(std::string_view id, std::string_view category,
                            std::string_view emoji) {
  object m = msg_id("category:update", id);
  m["category"] = category;
  m["emoji"] = emoji;
  send_value(m);
}

// The patch travels whole under "patch", so its keys cannot collide with the message's own `t` and
// `id`.
void Store::update_community(std::string_view id, const value& patch) {
  object m = msg_id("community:update", id);
  m["patch"] = patch;
  send_value(m);
}

// Changes the picture framing locally at once by editing the raw records and rebuilding. With
// `send` false it stops there, so a caller can show a change without sending it to the server.
void Store::set_community_framing(std::string_view id, bool icon, json::Framing f, bool send) {
  auto clamp = [](float v, float lo, float hi) {
    // Written as a negated comparison because every comparison with NaN is false; `v < lo` would
    // let NaN through.
    if (!(v >= lo)) return lo;  // also NaN
    return std::min(v, hi);
  };
  f.x = clamp(f.x, 0.0f, 1.0f);
  f.y = clamp(f.y, 0.0f, 1.0f);
  // The zoom runs from 1 to 4, so 0.5 becomes 1 and 6 becomes 4; `x` and `y` stay between 0 and 1.
  f.z = clamp(f.z, 1.0f, 4.0f);
  // The same community may be in both lists, so both copies are updated to keep them in step.
  for (auto* list : {&frames.communities, &frames.directory})
    for (auto& raw : *list)
      if (raw.id == id) (icon ? raw.iconFrame : raw.coverFrame) = f;
  apply_community_directory();
  if (!send) return;
  object patch;
  patch[icon ? "iconFrame" : "coverFrame"] = f.to_json();
  update_community(id, patch);
}

}  // namespace zuna
