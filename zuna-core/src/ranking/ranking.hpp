// The rankings feature over the backend HTTP API: the state the store keeps, the operations
// the rankings, profile statistics and GitHub card views call (with their throttles, gates and
// optimistic changes), and the request task. Replies come back as StoreEvent::Ranking and are
// applied by Store::on_ranking_reply.
//
// Decisions:
// - Signed in means the store's shared access token holds a value; the rankings' API context
//   (Store::http_alt) reads that token through its token source.
// - A failed preference change puts back only its own key, so a newer change (confirmed or
//   still in flight) is never undone by an older failure.
#pragma once

#include <boost/json/value.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zuna-core/src/ranking/kinds.hpp"

namespace zuna {
class Store;
}

namespace zuna::ranking {

inline constexpr size_t kMaxProfiles = 64;
inline constexpr size_t kMaxEntries = 50;

struct State {
  std::vector<Board> boards;
  std::optional<Instant> boards_fetched_at;
  std::string selected_tipo;
  RankingWindow selected_window = RankingWindow::Semana;
  std::map<std::pair<std::string, RankingWindow>, RankingSlot> rankings;
  std::map<std::string, std::string> profile_keys;
  std::map<std::string, std::string> entry_names;
  std::map<std::string, ProfileSlot> profiles;
  std::optional<records::Pref> pref;
  std::optional<Instant> prefs_fetched_at;
  bool prefs_busy = false;
  std::optional<MyGithub> github;
  bool github_busy = false;
};

bool signed_in(const Store& s);
bool may_change_visibility(const Store& s);

void refresh_all(Store& s);
void fetch_rankings(Store& s, bool force);
void fetch_profile(Store& s, std::string_view id);
void fetch_profile_prefs(Store& s);
void set_pref(Store& s, std::string_view key, bool value);
void set_visibility(Store& s, std::string_view key, std::string_view value);
void fetch_github(Store& s);
void toggle_highlighted_repo(Store& s, std::string_view name);
void open_github_connect(Store& s);
void open_build_page(Store& s);
void forget_own_profile(Store& s);
void spawn_request(Store& s, RankingKind kind, std::string_view method, std::string path,
                   std::optional<boost::json::value> body);
// A language switch: the board list is due and every cached list and profile is aged by 70 s.
void age_for_language(Store& s);

// Readers of the reply bodies (none when the value does not fit).
std::optional<std::vector<Board>> read_boards(const boost::json::value& v);
std::optional<std::vector<Entry>> read_entries(const boost::json::value& v);
std::optional<Profile> read_profile(const boost::json::value& v);
std::optional<MyGithub> read_github(const boost::json::value& v);

}  // namespace zuna::ranking
