// The ranking page: tabs over the creators boards and the communities board, the window
// controls, and each board's body (the podium, the own position card and the rows; the
// communities board with the own community, the podium, trending projects and the rows).
//
// Thread contract: UI thread. Requests and store changes run after the frame, never inside the
// render.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-core/src/ranking/kinds.hpp"
#include "zuna-core/src/store/user_card.hpp"

namespace zuna {
class Shell;
class Store;
namespace store {
struct CommunityRanking;
}
}  // namespace zuna

namespace zuna::pages {

// The whole page (the route's view).
gui::AnyElement LeaderboardPage(Shell& shell, gui::Window& w, gui::Context<Shell>& cx);
// What the page shows of the Shell and the per-thread pictures: the communities board and its
// window, the pictures landed in the avatar cache (a landing notifies the Shell) and the
// uploaded ones. The page host follows it and `rankings_digest` (shell/page_host.hpp); a Shell
// field the page starts to show goes into it.
uint64_t rankings_shell_digest(const Shell& shell);
// What the page shows of the Store, on the communities board (of the week or the month) or a
// creators board: the tabs, the chosen board and window, the board's state and, loaded, every
// entry with the face it shows, my face, flags and unit. Not anyone's presence, not a message.
uint64_t rankings_digest(const Store& store, bool communities, bool month);
// The communities board for `period` ("week" or "month").
gui::AnyElement RankingsPage(Shell& shell, const std::string& period, gui::Window& w, gui::Context<Shell>& cx);

// The creators boards that can be shown: the backend's available ones, else the three defaults.
std::vector<ranking::Board> visible_boards(const Store& store);
// A tab's label by its kind; the board's own title for a kind without one.
std::string tab_label(const ranking::Board& board, bool english);

// What the creators board's body shows.
enum class BoardBody : uint8_t { signed_out, loading, login, closed, failed, unavailable, empty, entries };
BoardBody board_body(const Store& store);

// The viewer's flags: a minor (or not known to be an adult) never appears; the appear flag is
// the preference when loaded, else the negation of the minor flag.
bool minor_flag(const Store& store);
bool appear_flag(const Store& store);

// The podium: indexes into `entries` of those placed 0 to 3, wide (at least 980 px) 2 | 1 | 3,
// narrow all of them in order.
bool podium_side_by_side(float width);
std::vector<size_t> podium_order(const std::vector<ranking::Entry>& entries, float width);
float podium_height(uint32_t position, bool wide);

// The first entry whose `sub` is `id`; none for an empty id.
std::optional<ranking::Entry> find_entry(const std::vector<ranking::Entry>& entries, const std::string& id);
// The person an entry shows: the chosen name and photo, the live card, the viewer, or a card
// from the entry's name.
store::UserCard entry_card(const Store& store, const ranking::Entry& entry);
// The GitHub avatar address an entry chose, when it is one; else none.
std::optional<std::string> chosen_github_avatar(const ranking::Entry& entry);
// The title of the top creation, else the host of its address; empty when neither.
std::string creation_label(const ranking::Entry& entry);

// "12,3 mil h · agora: 3" / "12.3k h · now: 3"; the live part only for a non-zero count.
std::string ranking_value_text(const ranking::Entry& entry, const std::string& unit, bool english);

// The pulsing placeholder of a board that is loading.
gui::AnyElement ranking_skeleton();

// The own position card's state.
enum class OwnState : uint8_t { minor, hidden, absent, placed };
OwnState own_state(bool minor, bool appear, bool has_entry);

// Voice hours: one decimal below 10 (comma in Portuguese), whole hours from 10.
std::string voice_hours_text(int64_t secs, bool english);
// The first six ranked communities' top projects, in ranking order.
struct TrendingProject {
  std::string id, name, community;
  uint64_t score = 0;
  bool operator==(const TrendingProject&) const = default;
};
std::vector<TrendingProject> trending_projects(const store::CommunityRanking& ranking);
// The podium's cover art for a community: a stock photo in place of an upload reference.
std::string podium_cover_art(const std::string& id, const std::string& photo);

}  // namespace zuna::pages
