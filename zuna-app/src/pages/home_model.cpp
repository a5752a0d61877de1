/*
 * Computes what the home page shows as plain values, from the store and from arguments such as the
 * time and the window width, so the same input gives the same result. `room_list` comes first: its
 * ordered rooms feed `best_room`, which also takes the ids from `friend_set`, and `busy_list`.
 * `room_place` decides whether a room belongs to the user's communities, and both `best_room` and
 * `recent_list` drop what it can't place.
 */
#include "zuna-app/src/pages/home_model.hpp"

#include <QString>
#include <algorithm>
#include <cmath>

#include "zuna-app/src/ui/lists.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::pages {

namespace {

// Lowercases through QString so accented letters fold too: "Érica" and "érica" get the same sort
// key.
std::string lower(std::string_view s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size())).toLower().toStdString();
}

// True for an empty string as well.
bool blank(std::string_view s) { return s.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos; }

}  // namespace

HomeMetrics home_metrics(float w) {
  HomeMetrics m;
  m.main = std::max(w - 85.f, 320.f);
  m.wide = w > 1180.f;
  // The smaller of two insets wins. At a width of 1440, 7% is 100.8 and the centring term is (1355
  // - 1180) / 2 + 40 = 127.5, so the pad is 100.8; at 800 the terms are 56 and 40, so it is 40.
  m.pad = std::min(std::clamp(0.07f * w, 32.f, 120.f), std::max((m.main - 1180.f) / 2.f, 0.f) + 40.f);
  // The side column takes its 368 out of the span, so widening the window can lose a column: 1180
  // gives 1027 / 262, hence 3, while 1181 gives 660 / 262, hence 2. A very narrow window floors to
  // 0 and is raised to 1.
  const float span = std::min(m.main, 1180.f) - 80.f - (m.wide ? 368.f : 0.f) + 12.f;
  const float cols = std::clamp(std::floor(span / 262.f), 0.f, 65535.f);
  m.cols = cols < 1 ? 1 : uint32_t(cols);
  return m;
}

std::string_view photo_of_day(int day_of_year) {
  static constexpr std::string_view kPhotos[] = {"earth-sp-night",  "lineup-wall", "crew-launchpad", "march-street",
                                                 "pad-floodlights", "crowd-flags", "crew-rooftop",   "crew-launch-walk"};
  // The second modulo keeps the index in 0 to 7 for negative days too: -3 gives 5. Day 1 picks
  // index 1 and day 8 index 0. The 8 must match the table's length.
  const int d = ((day_of_year % 8) + 8) % 8;
  return kPhotos[d];
}

std::vector<std::pair<std::string, uint64_t>> room_list(const Store& s) {
  std::vector<std::pair<std::string, uint64_t>> out;
  for (const auto& [room, people] : s.frames.voice)
    if (!people.empty() && !room.starts_with("call:")) out.emplace_back(room, people.size());
  // Counts only fill gaps: with two people listed in A and counts of 5 for A and 3 for B, the
  // result is B 3, A 2.
  for (const auto& [room, n] : s.frames.voice_counts) {
    if (n == 0) continue;
    if (std::any_of(out.begin(), out.end(), [&](const auto& e) { return e.first == room; })) continue;
    out.emplace_back(room, n);
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second > b.second;
    return a.first < b.first;
  });
  return out;
}

// The pointers lead into the store's own communities, so they must not be kept past a change to
// them.
std::optional<RoomPlace> room_place(const Store& s, std::string_view room) {
  for (const auto& c : s.communities)
    for (const auto& cat : c.categories)
      for (const auto& ch : cat.channels)
        if (ch.id == room) return RoomPlace{&c, &ch};
  return std::nullopt;
}

std::set<std::string> friend_set(const Store& s) {
  std::set<std::string> out;
  for (const auto& f : s.frames.friends)
    if (f.state == "accepted") out.insert(f.id);
  return out;
}

uint64_t friends_in(const Store& s, std::string_view room, const std::set<std::string>& friends) {
  auto it = s.frames.voice.find(std::string(room));
  // A room known only by its count has no ids to match, so it reports no friends.
  if (it == s.frames.voice.end()) return 0;
  uint64_t n = 0;
  for (const auto& [id, flags] : it->second) n += friends.contains(id);
  return n;
}

std::optional<std::string> best_room(const Store& s, const std::vector<std::pair<std::string, uint64_t>>& rooms,
                                     const std::set<std::string>& friends) {
  const std::optional<std::string> mine = s.voice_session ? std::optional(s.voice_session->channel) : std::nullopt;
  std::optional<std::string> best;
  uint64_t best_friends = 0, best_people = 0;
  for (const auto& [room, people] : rooms) {
    if (mine && *mine == room) continue;
    if (!room_place(s, room)) continue;
    const uint64_t f = friends_in(s, room, friends);
    // The strict comparisons keep the earlier room on a full tie. Friends outweigh size: a room of
    // 3 with one friend beats a room of 10 with none.
    if (!best || f > best_friends || (f == best_friends && people > best_people)) {
      best = room;
      best_friends = f;
      best_people = people;
    }
  }
  return best;
}

NewFigure new_figure(const Store& s) {
  NewFigure f;
  for (const auto& [key, n] : s.unread) {
    if (key.starts_with("dm:") || key.starts_with("call:")) continue;
    f.total += n;
    // One capped part makes the whole sum a lower bound, so a single key is enough.
    f.capped |= s.frames.more.contains(key);
  }
  return f;
}

std::vector<BusyEntry> busy_list(const Store& s, const std::vector<std::pair<std::string, uint64_t>>& rooms) {
  std::vector<BusyEntry> out;
  for (const auto& c : s.communities) {
    uint64_t in_voice = 0;
    // The slash keeps a community "ab" from counting the rooms of "abc".
    const std::string prefix = c.id + "/";
    for (const auto& [room, n] : rooms)
      if (room.starts_with(prefix)) in_voice += n;
    // The default community's online count is taken as 0, so it can be listed only through people
    // in voice.
    const uint64_t online = c.id == kDefaultCommunity ? 0 : s.online_count(c);
    if (online > 0)
      out.push_back({c.id, online, false});
    else if (in_voice > 0)
      out.push_back({c.id, in_voice, true});
  }
  // Stable, so equal counts stay in the store's community order; the cut to three has to follow
  // the sort.
  std::stable_sort(out.begin(), out.end(), [](const BusyEntry& a, const BusyEntry& b) { return a.count > b.count; });
  if (out.size() > 3) out.resize(3);
  return out;
}

std::vector<RecentEntry> recent_list(const Store& s, int64_t now_ms) {
  std::vector<RecentEntry> out;
  const std::string me = s.my_id();
  // Channels in a fixed order (the store's map is unordered), so equal times keep one order.
  std::vector<std::string> channels;
  for (const auto& [id, msgs] : s.messages)
    if (!id.starts_with("dm:") && !id.starts_with("call:") && !msgs.empty()) channels.push_back(id);
  std::sort(channels.begin(), channels.end());
  for (const auto& id : channels) {
    auto place = room_place(s, id);
    if (!place) continue;
    const auto& msgs = s.messages.at(id);
    auto mark = s.read_marks.find(id);
    const int64_t cutoff = mark != s.read_marks.end() ? mark->second : now_ms - 86'400'000;
    int taken = 0;
    // Walks back from the end and stops at the first message at or before the cutoff, which relies
    // on each channel being stored oldest first. The user's own messages are skipped without using
    // up one of the three places.
    for (auto it = msgs.rbegin(); it != msgs.rend() && taken < 3; ++it) {
      if (it->at <= cutoff) break;
      if (!me.empty() && it->author == me) continue;
      out.push_back({place->community->id, id, *it});
      ++taken;
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const RecentEntry& a, const RecentEntry& b) { return a.msg.at > b.msg.at; });
  if (out.size() > 7) out.resize(7);
  return out;
}

std::vector<std::string> builders(const Store& s) {
  std::vector<std::pair<std::string, std::string>> list;
  const std::string me = s.my_id();
  for (const auto& [id, u] : s.frames.presence) {
    if (id == me) continue;
    // The lowered name is only the sort key; the id beside it is what gets returned.
    if (!blank(u.building) || (u.activity && u.activity->app == "code")) list.emplace_back(lower(u.name), id);
  }
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (size_t i = 0; i < list.size() && i < 6; ++i) out.push_back(list[i].second);
  return out;
}

std::string greeting(std::optional<std::string_view> name, int hour, bool en) {
  std::string g;
  // Hours 5 to 11 are morning and 12 to 17 afternoon; the rest, midnight to 4 included, is
  // evening.
  if (hour >= 5 && hour < 12)
    g = en ? "Good morning" : "Bom dia";
  else if (hour >= 12 && hour < 18)
    g = en ? "Good afternoon" : "Boa tarde";
  else
    g = en ? "Good evening" : "Boa noite";
  if (name && !blank(*name)) {
    std::string_view n = *name;
    // The blank check above guarantees a character to find, so the prefix length is never `npos`.
    // Only the first word is kept: "  Ana Maria" becomes "Ana".
    n.remove_prefix(n.find_first_not_of(' '));
    g += ", " + std::string(n.substr(0, n.find(' ')));
  }
  return g;
}

}  // namespace zuna::pages
