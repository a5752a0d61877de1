// The selections behind the people, room and explore lists: each reads the store and returns
// owned values in the order the views show them; none changes state or sends anything.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gui/src/element.hpp"
#include "zuna-core/src/store/readers.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::social {

struct ConversationEntry {
  std::string person;
  store::UserCard card;
  std::optional<records::Msg> last;
  uint32_t counter = 0;
};

// The search field's text, trimmed and folded; empty filters nothing.
std::string search_key(std::string_view field_text);
// The direct conversations' peers in the store's order, then the accepted friends not yet
// listed (never me).
std::vector<std::string> conversation_candidates(const Store& store);
// One row per candidate whose folded name holds `folded_search`, newest last message first
// (none counts as 0), equal times by lower-cased name.
std::vector<ConversationEntry> conversation_entries(const std::vector<std::string>& candidates,
                                                    const Store& store,
                                                    std::string_view folded_search);
std::vector<store::UserCard> online_friends(const std::vector<store::FriendEntry>& friends,
                                            const Store& store);
std::vector<std::pair<std::string, std::string>> incoming_requests(
    const std::vector<store::FriendEntry>& friends, const Store& store);
std::vector<std::pair<std::string, std::string>> outgoing_requests(
    const std::vector<store::FriendEntry>& friends, const Store& store);
// Online people with a building text or the code editor open, not me: (id, name).
std::vector<std::pair<std::string, std::string>> building_now(
    const std::map<std::string, records::LiveUser>& online, std::string_view me);

}  // namespace zuna::social

namespace zuna::projetos {
// Accepted friends not in the project; an offline friend (or an empty live name) shows the
// friend record's name, and its photo when the card has none.
std::vector<std::pair<std::string, store::UserCard>> friend_candidates(
    const std::vector<store::FriendEntry>& friends, const std::set<std::string>& in_project,
    const Store& store);

struct CommunityRooms {
  std::string id, name;
  std::vector<std::pair<std::string, std::string>> rooms;  // (room id, label)
  bool operator==(const CommunityRooms&) const = default;
};
// The project editor's picker: each joined community with a member list (not the all-users
// ones), in the store's order, with its voice rooms (possibly none).
std::vector<CommunityRooms> community_room_options(const Store& store);
}  // namespace zuna::projetos

namespace zuna::voice {
struct RoomReaction {
  std::string emoji;
  uint64_t seq = 0;
  store::UserCard sender;
};
// The recent reactions to the whole room (no target) sent by one of its participants, oldest
// first.
std::vector<RoomReaction> room_reactions(const Store& store, const std::vector<std::string>& participants);
struct RoomEffectEntry {
  store::QuickReactionBurst effect;
  store::UserCard sender;
};
// The room's recent effects (the quick-reaction bursts, combos counted) sent by one of
// `people`, oldest first.
std::vector<RoomEffectEntry> room_effect_entries(const Store& store, const std::vector<std::string>& people);
}  // namespace zuna::voice

namespace zuna::perfil {
struct OwnedProject {
  std::string id, name, visibility;
  bool operator==(const OwnedProject&) const = default;
};
// The projects of the store's "mine" list, in its order, whose role is exactly "owner": the
// highlight editor's project choices.
std::vector<OwnedProject> owned_projects(const Store& store);
}  // namespace zuna::perfil

namespace zuna::sidebar {
// The first four members in list order who are online or me.
std::vector<store::UserCard> online_member_cards(const std::vector<std::string>& members,
                                                 const Store& store);
}  // namespace zuna::sidebar

namespace zuna::explorar {
// Communities to discover (not joined, by the joined list or by their own flag) that carry a
// readable next event, with the RSVP state of the store's known copy when it has one.
std::vector<std::pair<std::string, store::EventInfo>> upcoming_events(const Store& store);
}  // namespace zuna::explorar

namespace zuna::eventos {
// The event form's room list: (room id, label) of every voice room, in the store's language.
std::vector<std::pair<std::string, std::string>> channel_label(const Store& store,
                                                               const store::Community& community);
}  // namespace zuna::eventos

namespace zuna::ui {
// The string elements of a JSON array, in order; anything else gives nothing.
std::vector<std::string> json_array_texts(const std::optional<json::Value>& value);
}  // namespace zuna::ui

namespace zuna::pets {
// The pets page's pill: 26 high, round, white at 6 % with a 6 % border, muted 12.5 px text.
gui::Div pill(std::string text);
inline gui::Div chip(std::string text) { return pill(std::move(text)); }
struct Visitor {
  std::string name;
};
// One pill per visitor: the name and a lime heart.
std::vector<gui::AnyElement> visitor_pills(const std::vector<Visitor>& visitors);
}  // namespace zuna::pets
