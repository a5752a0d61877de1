// What the home page, the activity feed, profile statistics and community rankings keep in the
// Store, and the one rule every module follows when it learns a person's name and photo.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuna-core/src/records/items.hpp"
#include "zuna-core/src/store/readers.hpp"

namespace zuna {
class Store;
}

namespace zuna::store {

struct HomeHighlights {
  std::optional<std::string> recommended, friends, productive;
  bool operator==(const HomeHighlights&) const = default;
};

struct Milestone {
  std::string what;
  int64_t n = 0;
  std::string community;
  uint64_t congrats = 0;
  bool operator==(const Milestone&) const = default;
};

struct ProfileStats {
  int64_t week_secs = 0;
  int64_t streak = 0;
  std::vector<int64_t> days;
  int64_t today = 0;
  std::optional<uint64_t> in_common;
  std::optional<Milestone> milestone;
  bool operator==(const ProfileStats&) const = default;
};

struct MyRank {
  std::string id;
  uint32_t pos = 0;
  bool operator==(const MyRank&) const = default;
};

struct CommunityRanking {
  std::vector<records::RankEntry> items;
  std::optional<MyRank> mine;
  bool operator==(const CommunityRanking&) const = default;
};

struct FeedState {
  bool home_loaded = false;
  std::vector<FeedRoom> home_calls;
  std::vector<FeedFriend> home_friends;
  HomeHighlights highlights;
  std::vector<FeedActivity> items;  // newest first
  bool loaded = false;
  // None: the profile hides its statistics or has none.
  std::map<std::string, std::optional<ProfileStats>> profile_stats;
  // The period asked for; set only when the request went out, cleared by any reply and by a
  // closed connection (a dropped request would leave the page waiting for ever).
  std::optional<std::string> ranking_in_flight;
  std::map<std::string, CommunityRanking> community_rankings;
};
inline constexpr size_t kFeedNewKept = 6;

// How a module's sighting of a person goes into the people directory. Every rule leaves my own
// id and users the users map knows alone.
enum class PersonRule : uint8_t {
  add_missing,     // feed and home: the first sighting wins; an empty name is not kept
  overwrite,       // rosters, member lists, profile cards: replaces; an empty name is not kept
  overwrite_any,   // voice peeks: replaces, even with an empty name
};
// True when the directory took the entry.
bool learn_person(Store& s, const std::string& id, std::string_view name,
                  std::optional<std::string> photo, PersonRule rule);

// A ranked site's label: its host text when not empty, else the host of its address.
std::optional<std::string> link_host_label(const std::optional<std::string>& host,
                                           const std::optional<std::string>& url);

}  // namespace zuna::store
