// The community management messages: categories, the channel layout, member roles, time-outs,
// ownership, bans and the notification level. Messages go out only while the gateway is
// ready; each returns whether it was sent. Local changes and member-list refreshes happen
// either way.
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <algorithm>
#include <map>

#include "zuna-core/src/store/frames_arms.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna {

namespace {
using boost::json::array;
using boost::json::object;
namespace fr = store::fr;

// Builds the part the management messages share, the type and the community id. Each caller adds
// its own fields before sending.
object op(std::string_view t, std::string_view id) {
  object m;
  m["t"] = t;
  m["id"] = id;
  return m;
}
}  // namespace

// The single gate for these messages. When it returns false the message is dropped, not queued, so
// the caller has to send it again.
bool Store::send_if_ready(const boost::json::value& message) {
  if (gateway_state != GatewayState::ready || !link_) return false;
  link_->send(message);
  return true;
}

bool Store::create_category(std::string_view id, std::string_view name) {
  object m = op("category:create", id);
  m["name"] = texts::trim_white_space(name);
  return send_if_ready(m);
}

bool Store::rename_category(std::string_view id, std::string_view category, std::string_view name) {
  object m = op("category:update", id);
  m["category"] = category;
  m["name"] = texts::trim_white_space(name);
  return send_if_ready(m);
}

bool Store::delete_category(std::string_view id, std::string_view category) {
  object m = op("category:delete", id);
  m["category"] = category;
  return send_if_ready(m);
}

// Reorders the local channels to match the layout and sends that layout. With channels a, b, c and
// a layout of c, a, the local order becomes c, a, b.
bool Store::save_channel_layout(std::string_view id, const std::vector<store::LayoutEntry>& layout) {
  auto& list = frames.communities;
  auto rec = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.id == id; });
  // An unknown community ends here, before anything is changed or sent.
  if (rec == list.end()) return false;
  array categories;
  // The categories go out in the order the record holds them; the layout only moves channels.
  for (const auto& c : rec->categories) categories.emplace_back(c.id);
  std::map<std::string, records::RelayChannel> left;
  // The channels are moved out into a map by id, so each layout entry can find and claim its own.
  // The record's vector then holds only moved-from values and is cleared.
  for (auto& ch : rec->channels) left.emplace(ch.id, std::move(ch));
  rec->channels.clear();
  array channels;
  for (const auto& e : layout) {
    if (auto it = left.find(e.channel); it != left.end()) {
      it->second.cat = e.category;
      rec->channels.push_back(std::move(it->second));
      // A claimed channel leaves the map, so an id listed twice is placed only once locally, and
      // what remains at the end is exactly what the layout did not name.
      left.erase(it);
    }
    object entry;
    // The entry is sent even when the local record has no such channel. A channel outside any
    // category carries an explicit null.
    entry["id"] = e.channel;
    if (e.category)
      entry["cat"] = *e.category;
    else
      entry["cat"] = nullptr;
    channels.emplace_back(std::move(entry));
  }
  // Channels the layout left out are kept, not lost. They follow the placed ones in order of id,
  // because that is how the map iterates, and they are not part of the message.
  for (auto& [k, ch] : left) rec->channels.push_back(std::move(ch));
  apply_community_directory();
  object m = op("channel:layout", id);
  m["categories"] = std::move(categories);
  m["channels"] = std::move(channels);
  return send_if_ready(m);
}

bool Store::set_member_role(std::string_view id, std::string_view user, std::string_view role) {
  object m = op("member:role", id);
  m["user"] = user;
  m["role"] = role;
  const bool sent = send_if_ready(m);
  // The empty query asks for the unfiltered list, and it is requested only after the change has
  // been handed to the link.
  list_members(id, "");
  return sent;
}

// Sends the whole set of roles as an array. Unlike set_member_role, it does not ask for the member
// list itself.
bool Store::set_member_roles(std::string_view id, std::string_view user, const std::vector<std::string>& roles) {
  object m = op("member:roles", id);
  m["user"] = user;
  array list;
  for (const auto& r : roles) list.emplace_back(r);
  m["roles"] = std::move(list);
  return send_if_ready(m);
}

bool Store::timeout_member(std::string_view id, std::string_view user, int64_t minutes) {
  object m = op("member:timeout", id);
  m["user"] = user;
  m["minutes"] = minutes;
  const bool sent = send_if_ready(m);
  list_members(id, "");
  return sent;
}

bool Store::transfer_community(std::string_view id, std::string_view user) {
  play_sfx(24);
  object m = op("community:transfer", id);
  m["user"] = user;
  const bool sent = send_if_ready(m);
  list_members(id, "");
  return sent;
}

void Store::set_community_notify(std::string_view id, uint8_t level) {
  static constexpr std::string_view kLevels[] = {"all", "mentions", "none"};
  // Guards the index into kLevels below: 0, 1 and 2 are valid, so level 1 stores "mentions", and
  // anything higher changes nothing.
  if (level > 2) return;
  prefs.community_notify[std::string(id)] = std::string(kLevels[level]);
  mark_prefs_changed();
  const std::string prefix = std::string(id) + "/";
  // The keys are collected first so that refresh_channel_unread does not run while the messages
  // map is being iterated.
  std::vector<std::string> chats;
  for (const auto& [chat, list] : messages)
    if (fr::starts_with(chat, prefix)) chats.push_back(chat);
  for (const auto& chat : chats) refresh_channel_unread(chat);
  // Comes after the refreshes, since the new level may have changed the unread state of several
  // channels.
  store::arms::queue_badge(*this);
}

}  // namespace zuna
