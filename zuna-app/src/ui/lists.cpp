/*
 * Turns the store's friends, messages, presence, projects, communities and reactions into the
 * plain lists that views draw. The functions keep no state between calls: each builds a fresh
 * vector and skips entries that do not qualify, so no match gives an empty result. For the
 * conversation list the calls chain: `search_key` prepares the typed text,
 * `conversation_candidates` picks the people, and `conversation_entries` fills, filters and sorts
 * their rows.
 */
#include "zuna-app/src/ui/lists.hpp"

#include <QString>
#include <algorithm>

#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/options.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-core/src/texts/search.hpp"

namespace zuna::social {

namespace {

// Strips ASCII whitespace only. The result is a view into `s`, so it must not outlive that text.
// For "  ana " a is 2 and b is 4, which gives the 3 bytes "ana"; a blank text returns early,
// before `b` is used.
std::string_view trim(std::string_view s) {
  const char* ws = " \t\n\r\f\v";
  size_t a = s.find_first_not_of(ws);
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(ws);
  return s.substr(a, b - a + 1);
}

// Goes through QString so that letters beyond ASCII are lowered too, which a byte-wise loop over
// UTF-8 could not do.
std::string lower(const std::string& s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size())).toLower().toStdString();
}

// Shared by the incoming and outgoing lists, which differ only in the `state` they ask for. The
// name in the friend record wins; the store's card is asked only when the record has no user or an
// empty name. The order of `friends` is kept.
std::vector<std::pair<std::string, std::string>> requests(
    const std::vector<store::FriendEntry>& friends, const Store& store, std::string_view state) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& f : friends) {
    if (f.state != state) continue;
    std::string name = f.user && !f.user->name.empty() ? f.user->name : store.user(f.id).name;
    out.emplace_back(f.id, std::move(name));
  }
  return out;
}

}  // namespace

std::string search_key(std::string_view field_text) {
  return texts::fold_for_search(trim(field_text));
}

std::vector<std::string> conversation_candidates(const Store& store) {
  std::vector<std::string> out;
  for (const auto& c : store.recent_conversations()) out.push_back(c.peer);
  const std::string me = store.my_id();
  for (const auto& f : store.frames.friends) {
    if (f.state != "accepted" || f.id == me) continue;
    // `out` already holds the friends added so far, so this check drops a repeated friend entry as
    // well as one who has a conversation. Each person keeps the earliest position.
    if (std::find(out.begin(), out.end(), f.id) != out.end()) continue;
    out.push_back(f.id);
  }
  return out;
}

// `folded_search` must already be folded, as `search_key` returns it, because only the card names
// are folded here. Rows own copies of the last message and the card, so they stay valid when the
// store changes.
std::vector<ConversationEntry> conversation_entries(const std::vector<std::string>& candidates,
                                                    const Store& store,
                                                    std::string_view folded_search) {
  std::vector<ConversationEntry> out;
  for (const auto& person : candidates) {
    ConversationEntry e;
    e.person = person;
    const std::string chat = store.dm_channel_id(person);
    if (auto it = store.messages.find(chat); it != store.messages.end() && !it->second.empty())
      e.last = it->second.back();
    // Looks up with `find` because the store is const and a chat without an entry must simply
    // count as 0.
    auto count = [&](const auto& m) {
      auto it = m.find(chat);
      return it == m.end() ? 0u : it->second;
    };
    // The larger count is taken, not the sum: 5 unread with 2 mentions shows 5, and mentions
    // without an unread entry still show.
    e.counter = std::max(count(store.unread), count(store.mentions));
    e.card = store.user(person);
    if (!folded_search.empty() &&
        texts::fold_for_search(e.card.name).find(folded_search) == std::string::npos)
      continue;
    out.push_back(std::move(e));
  }
  std::vector<std::string> keys;
  // The sort is stable, so rows with the same time and the same lowered name keep their candidate
  // order. Rows last written at 200, 100 and never come out in that order, since a missing message
  // counts as 0.
  std::stable_sort(out.begin(), out.end(), [](const ConversationEntry& a, const ConversationEntry& b) {
    int64_t ta = a.last ? a.last->at : 0, tb = b.last ? b.last->at : 0;
    if (ta != tb) return ta > tb;
    return lower(a.card.name) < lower(b.card.name);
  });
  return out;
}

std::vector<store::UserCard> online_friends(const std::vector<store::FriendEntry>& friends,
                                            const Store& store) {
  std::vector<store::UserCard> out;
  for (const auto& f : friends)
    if (f.state == "accepted" && store.frames.presence.contains(f.id)) out.push_back(store.user(f.id));
  return out;
}

std::vector<std::pair<std::string, std::string>> incoming_requests(
    const std::vector<store::FriendEntry>& friends, const Store& store) {
  return requests(friends, store, "incoming");
}

std::vector<std::pair<std::string, std::string>> outgoing_requests(
    const std::vector<store::FriendEntry>& friends, const Store& store) {
  return requests(friends, store, "outgoing");
}

// The result follows the map's order, which is by id and not by name.
std::vector<std::pair<std::string, std::string>> building_now(
    const std::map<std::string, records::LiveUser>& online, std::string_view me) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [id, u] : online) {
    if (id == me) continue;
    // A building text of blanks only does not count, but the person is still listed when the
    // activity is "code".
    bool building = !trim(u.building).empty() || (u.activity && u.activity->app == "code");
    if (building) out.emplace_back(id, u.name);
  }
  return out;
}

}  // namespace zuna::social

namespace zuna::projetos {

std::vector<std::pair<std::string, store::UserCard>> friend_candidates(
    const std::vector<store::FriendEntry>& friends, const std::set<std::string>& in_project,
    const Store& store) {
  std::vector<std::pair<std::string, store::UserCard>> out;
  for (const auto& f : friends) {
    if (f.state != "accepted" || in_project.contains(f.id)) continue;
    store::UserCard card = store.user(f.id);
    if (f.user) {
      // The live name is kept only while the friend is present and the name is not empty. The
      // photo below follows a looser rule: the record's photo only fills a gap, so an offline
      // friend keeps a photo the card already has.
      if (card.name.empty() || !store.is_present(f.id)) card.name = f.user->name;
      if (!card.photo) card.photo = f.user->photo;
    }
    out.emplace_back(f.id, std::move(card));
  }
  return out;
}

}  // namespace zuna::projetos

namespace zuna::sidebar {

std::vector<store::UserCard> online_member_cards(const std::vector<std::string>& members,
                                                 const Store& store) {
  std::vector<store::UserCard> out;
  const std::string me = store.my_id();
  for (const auto& id : members) {
    // Tested before each member is looked at, so the scan ends once four cards are in, however
    // long the member list is.
    if (out.size() == 4) break;
    if (store.frames.presence.contains(id) || (!me.empty() && id == me))
      out.push_back(store.user(id));
  }
  return out;
}

}  // namespace zuna::sidebar

namespace zuna::perfil {

std::vector<OwnedProject> owned_projects(const Store& store) {
  std::vector<OwnedProject> out;
  if (auto mine = store.project_lists.find("mine"); mine != store.project_lists.end())
    for (const auto& p : mine->second)
      if (p.role == "owner") out.push_back({p.id, p.name, p.visibility});
  return out;
}

}  // namespace zuna::perfil

namespace zuna::explorar {

std::vector<std::pair<std::string, store::EventInfo>> upcoming_events(const Store& store) {
  std::vector<std::pair<std::string, store::EventInfo>> out;
  for (const auto& c : store.frames.directory) {
    bool joined = std::any_of(store.communities.begin(), store.communities.end(),
                              [&](const store::Community& j) { return j.id == c.id; });
    // A missing `joined` flag counts as not joined, so the community stays unless the joined list
    // names it.
    if (joined || c.joined.value_or(false) || !c.nextEvent) continue;
    // The reader never refuses: an event is unreadable when it is no object or has no id.
    if (!c.nextEvent->is_object()) continue;
    store::EventInfo e = store::event_from_json(*c.nextEvent);
    if (e.id.empty()) continue;
    if (e.community.empty()) e.community = c.id;
    // Only `going` and `me` come from the known copy; every other field stays as the directory
    // sent it.
    if (auto known = store.known_events.find(e.id); known != store.known_events.end()) {
      e.going = known->second.going;
      e.me = known->second.me;
    }
    // The pair is keyed by the directory entry's id, even when the event names a community of its
    // own.
    out.emplace_back(c.id, std::move(e));
  }
  return out;
}

}  // namespace zuna::explorar

namespace zuna::eventos {

std::vector<std::pair<std::string, std::string>> channel_label(const Store& store,
                                                               const store::Community& community) {
  return ui::room_options(store.english, community);
}

}  // namespace zuna::eventos

namespace zuna::ui {

std::vector<std::string> json_array_texts(const std::optional<json::Value>& value) {
  std::vector<std::string> out;
  if (!value || !value->is_array()) return out;
  for (const auto& v : value->as_array())
    if (v.is_string()) out.emplace_back(v.as_string());
  return out;
}

}  // namespace zuna::ui

namespace zuna::pets {

// Returns the Div itself, not a finished element, so that a caller can go on adding to it;
// `visitor_pills` sets a gap and appends the heart after the text this way.
gui::Div pill(std::string text) {
  return gui::div().h(gui::px(26)).px(gui::px(10)).rounded_full().bg(ui::white_a(0.06f)).border_1()
      .border_color(ui::white_a(0.06f)).flex_row().items_center().text_size(12.5f)
      .text_color(ui::text_muted).child(std::move(text));
}

std::vector<gui::AnyElement> visitor_pills(const std::vector<Visitor>& visitors) {
  std::vector<gui::AnyElement> out;
  for (const auto& v : visitors)
    out.emplace_back(pill(v.name).gap(gui::px(6)).child(ui::icon("heart", ui::lime, 12)));
  return out;
}

}  // namespace zuna::pets

namespace zuna::projetos {

std::vector<CommunityRooms> community_room_options(const Store& store) {
  std::vector<CommunityRooms> out;
  for (const auto& c : store.communities)
    if (c.hosted) out.push_back(CommunityRooms{c.id, c.name, ui::room_options(store.english, c)});
  return out;
}

}  // namespace zuna::projetos

namespace zuna::voice {

namespace {
bool among(const std::vector<std::string>& ids, std::string_view id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}
}  // namespace

// Keeps the order of `recent_reactions`. The card is looked up at call time, so it shows the
// sender as the store knows them now, while `seq` is carried over unchanged.
std::vector<RoomReaction> room_reactions(const Store& store, const std::vector<std::string>& participants) {
  std::vector<RoomReaction> out;
  for (const auto& r : store.recent_reactions)
    if (!r.target && among(participants, r.sender)) out.push_back(RoomReaction{r.emoji, r.seq, store.user(r.sender)});
  return out;
}

std::vector<RoomEffectEntry> room_effect_entries(const Store& store, const std::vector<std::string>& people) {
  std::vector<RoomEffectEntry> out;
  for (const auto& b : store.live.room_bursts)
    if (among(people, b.user)) out.push_back(RoomEffectEntry{b, store.user(b.user)});
  return out;
}

}  // namespace zuna::voice
