// The rankings lookups the views call while they render; they change nothing.
//
// Decision: the "text" a person maps to is `profile_keys` (the `sub` for the profile path), the
// first of the two per-person maps the rankings state keeps; the card is the `profiles` slot.
#include "zuna-core/src/ranking/lookups.hpp"
#include "zuna-core/src/ranking/ranking.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/helpers.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {

std::vector<ranking::Board> Store::ranking_boards(bool english) const {
  const auto& st = ranking_state;
  std::vector<ranking::Board> boards = st.boards;
  if (boards.empty())
    for (auto& b : texts::ranking_titles(texts::lang_of(english)))
      boards.push_back({b.key, b.title, b.unit, std::nullopt});
  // A board is hidden when the server says so, or when any of its cached lists says so.
  auto withdrawn = [&](const std::string& tipo) {
    for (const auto& [key, slot] : st.rankings)
      if (key.first == tipo && slot.state.data && !slot.state.data->disponivel) return true;
    return false;
  };
  std::erase_if(boards, [&](const ranking::Board& b) { return b.disponivel == false || withdrawn(b.tipo); });
  return boards;
}

std::optional<ranking::Board> Store::current_ranking_board(bool english) const {
  auto boards = ranking_boards(english);
  if (boards.empty()) return std::nullopt;
  for (auto& b : boards)
    if (b.tipo == ranking_state.selected_tipo) return std::move(b);
  return std::move(boards.front());
}

namespace ranking {

std::string account_sub(const Store& s) { return store::fr::str_or(s.account.account_value, "sub", ""); }

const RankingSlot* current_slot(const Store& s) {
  const auto& st = s.ranking_state;
  auto it = st.rankings.find({st.selected_tipo, st.selected_window});
  return it == st.rankings.end() ? nullptr : &it->second;
}

}  // namespace ranking

const std::vector<ranking::Entry>* Store::current_ranking_result() const {
  const auto* slot = ranking::current_slot(*this);
  if (!slot || !slot->state.data) return nullptr;
  return &slot->state.data->entries;
}

std::optional<std::string> Store::ranking_user_text(std::string_view user) const {
  auto it = ranking_state.profile_keys.find(std::string(user));
  if (it == ranking_state.profile_keys.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> Store::ranking_name_of(std::string_view user) const {
  auto it = ranking_state.entry_names.find(std::string(user));
  if (it == ranking_state.entry_names.end()) return std::nullopt;
  return it->second;
}

const ranking::ProfileSlot* Store::ranking_user_card(std::string_view user) const {
  auto it = ranking_state.profiles.find(std::string(user));
  return it == ranking_state.profiles.end() ? nullptr : &it->second;
}

}  // namespace zuna
