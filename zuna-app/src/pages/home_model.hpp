// The home page's selections: its layout numbers, the photo of the day, the live rooms, the best
// room for the voice panel, the "new" figure, the busy communities, the recent messages and the
// people building now. Each reads the store and returns owned values; none changes anything.
//
// Thread contract: UI thread.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zuna-core/src/records/chat.hpp"

namespace zuna {
class Store;
}
namespace zuna::store {
struct Community;
struct Channel;
}

namespace zuna::pages {

struct HomeMetrics {
  float main = 0;  // the page column's width
  float pad = 0;   // the hero text's and the panels' side inset
  uint32_t cols = 1;
  bool wide = false;  // room for the side column
};
HomeMetrics home_metrics(float window_width);

// The hero photo for the local day of the year (1 on January 1st).
std::string_view photo_of_day(int day_of_year);

// (room id, people): rooms with a participant list (direct calls left out), then rooms known
// only by their count, most people first, then by id.
std::vector<std::pair<std::string, uint64_t>> room_list(const Store& s);

// The community and channel of a room, first match in store order; none outside my communities.
struct RoomPlace {
  const store::Community* community = nullptr;
  const store::Channel* channel = nullptr;
};
std::optional<RoomPlace> room_place(const Store& s, std::string_view room);

std::set<std::string> friend_set(const Store& s);
// The room the voice panel offers: most friends in it, then most people, earliest on a tie;
// never my current room nor a room outside my communities.
std::optional<std::string> best_room(const Store& s, const std::vector<std::pair<std::string, uint64_t>>& rooms,
                                     const std::set<std::string>& friends);
uint64_t friends_in(const Store& s, std::string_view room, const std::set<std::string>& friends);

// Unread messages of community channels (direct and call keys left out), summed in 64 bits;
// `capped` when one of them is a capped count.
struct NewFigure {
  uint64_t total = 0;
  bool capped = false;
};
NewFigure new_figure(const Store& s);

struct BusyEntry {
  std::string community;
  uint64_t count = 0;
  bool voice = false;  // people in voice rooms; else members online
};
std::vector<BusyEntry> busy_list(const Store& s, const std::vector<std::pair<std::string, uint64_t>>& rooms);

struct RecentEntry {
  std::string community, channel;
  records::Msg msg;
};
// Others' messages of my communities' channels newer than the read mark (or the last 24 h), at
// most 3 a channel and 7 in all, newest first.
std::vector<RecentEntry> recent_list(const Store& s, int64_t now_ms);

// Online people (not me) with a building text or the code editor open, by name, at most 6.
std::vector<std::string> builders(const Store& s);

// Texts of the page.
std::string greeting(std::optional<std::string_view> name, int hour, bool english);

}  // namespace zuna::pages
