#pragma once
// Revisions of what the search indexes read (the quick switcher's channels and people, the
// composer's @-candidates). An index keeps the revisions it was built at and holds while they
// do: a comparison, where a digest of the roster walked every card on each query.
//
// Decisions:
// - They are entries of the store's per-key change counters (`Store::revs`), under keys no
//   conversation has (they begin with a NUL byte), so the store's record keeps its layout.
// - Every writer of a field below moves its revision when what the indexes read of it changed,
//   and only then (a presence frame that renames nobody leaves the indexes alone). A writer
//   that forgets makes a stale index: the indexes also compare the fields' sizes, which catches
//   an entry added or dropped, never a rename.
// - A move takes a value no revision of this process had, so two stores never share one and an
//   index kept per thread cannot take one store's roster for another's.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zuna-core/src/store/community.hpp"
#include "zuna-core/src/store/frames_state.hpp"

namespace zuna {
class Store;
}

namespace zuna::store {

enum class IndexPart : uint8_t {
  communities,  // `Store::communities`: ids, names, and each channel's id, name and voice flag
  presence,     // `frames.presence`: who is present, and their names
  cards,        // `frames.known_users` and `frames.authors`: ids and names
};

// The revision of `part`; moved by `move_index_rev`, set afresh when the store is made.
uint64_t index_rev(const Store& s, IndexPart part);
void move_index_rev(Store& s, IndexPart part);

// The three at once (for tests).
struct IndexRevs {
  uint64_t communities = 0, presence = 0, cards = 0;
  friend bool operator==(const IndexRevs&, const IndexRevs&) = default;
};
IndexRevs index_revs(const Store& s);

// Whether two community lists give the switcher the same rows.
bool same_channel_rows(const std::vector<Community>& a, const std::vector<Community>& b);

// Whether two people maps (id to a record with a `name`) hold the same ids and names.
template <class Map>
bool same_names(const Map& a, const Map& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [id, u] : a) {
    auto it = b.find(id);
    if (it == b.end() || it->second.name != u.name) return false;
  }
  return true;
}

// Revisions of what kept views read, moved the same way (a fresh value on each move). A view's
// digest keyed by them is taken again only when one moved.
enum class ViewPart : uint8_t {
  // `frames.presence`, `frames.known_users`, `frames.authors` and `profile_cards` as the members
  // panel and the feed show them (not my own photo frame, hidden communities or banner frame)
  people,
  wall,    // `mural`: the walls' listings, posts and comments, the open threads and their cursors
  // `Store::communities`, every field of every community: moved by each rebuild of the list
  // (`Store::apply_community_directory`), whether or not it changed anything
  communities,
  // Who is online as the online counts take it: the ids of `frames.presence`, not their cards
  online,
  // The server's online figures: `frames.online` and `frames.community_online`
  online_counts,
};
uint64_t view_rev(const Store& s, ViewPart part);
void move_view_rev(Store& s, ViewPart part);

// A community roster's revision: moved by every frame that writes its rows, sections, counts or
// generation.
uint64_t roster_rev(const Store& s, std::string_view community);
void move_roster_rev(Store& s, std::string_view community);

// Whether two maps hold the same keys (a presence frame that only restyles someone leaves the
// online counts alone).
template <class Map>
bool same_keys(const Map& a, const Map& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [id, u] : a)
    if (!b.contains(id)) return false;
  return true;
}

// Sets the server's online figures (`frames.online`, `frames.community_online`), moving
// `ViewPart::online_counts` when one changed.
void set_online_counts(Store& s, uint64_t online, std::map<std::string, uint64_t> communities);

// A hosted community's online members as the header and the counts read them, kept per store
// entry until its members, the people present or my id change: the count, and the first
// `kOnlineFaces` ids in member order (the header's faces, views into the community's members).
inline constexpr size_t kOnlineFaces = 4;
struct OnlineMembers {
  uint64_t count = 0;
  size_t faces = 0;
  std::array<std::string_view, kOnlineFaces> first{};
};
OnlineMembers online_members(const Store& s, const Community& c);

// How often `online_members` walked a community's members, and how often it answered from what
// it kept (this thread; for tests and benchmarks).
struct OnlineWalkStats {
  uint64_t walks = 0, hits = 0;
};
OnlineWalkStats online_walk_stats();

// Puts `card` in the people directory (`frames.authors`) under `id`, moving the cards'
// revision for a new id or name.
void put_author(Store& s, const std::string& id, AuthorCard card);

}  // namespace zuna::store
