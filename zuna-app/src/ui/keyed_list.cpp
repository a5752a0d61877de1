#include "zuna-app/src/ui/keyed_list.hpp"

#include <string_view>
#include <unordered_map>

namespace zuna::ui {

namespace {

struct Kept {
  std::optional<gui::ListState> state;
  std::string scope;
  std::vector<std::string> keys;
};

// Brings the list from the `old` rows to `now` by splices: rows kept keep their heights, and
// a row that moved (the sponsored card, when a post arrives above it) is removed and put back
// where it is now. At each step the list holds now[0, j) followed by old[i, end).
void splice_to(gui::ListState& list, const std::vector<std::string>& old, const std::vector<std::string>& now) {
  std::unordered_map<std::string_view, size_t> old_at, now_at;
  for (size_t k = 0; k < old.size(); ++k) old_at[old[k]] = k;
  for (size_t k = 0; k < now.size(); ++k) now_at[now[k]] = k;
  size_t i = 0, j = 0;
  while (i < old.size() || j < now.size()) {
    if (i < old.size() && j < now.size() && old[i] == now[j]) {
      ++i, ++j;
      continue;
    }
    bool drop = false;
    if (i < old.size()) {
      const auto there = now_at.find(old[i]);
      if (there == now_at.end() || there->second < j || j == now.size()) {
        drop = true;
      } else if (const auto was = old_at.find(now[j]); was != old_at.end() && was->second > i) {
        // Both rows are further on in the other list: undo the shorter way round.
        drop = was->second - i <= there->second - j;
      }
    }
    if (drop) {
      list.splice(j, j + 1, 0);
      ++i;
    } else {
      list.splice(j, j, 1);
      ++j;
    }
  }
}

}  // namespace

gui::LayoutId KeyedList::request_layout(gui::Window& w) {
  // Apart from the list's own identity, which its inner box takes.
  Kept& kept = w.element_state<Kept>(w.peek_element_id(id_) ^ 0x6b657965645f6cULL);
  if (!kept.state) {
    // The first rows: the list starts at its top.
    kept.state.emplace(keys_.size(), gui::ListAlignment::Top, options_.overdraw_px);
  } else if (kept.scope != scope_) {
    kept.state->reset(keys_.size());
  } else if (kept.keys != keys_) {
    splice_to(*kept.state, kept.keys, keys_);
    if (options_.remeasure_on_change) kept.state->remeasure();
  }
  // The list follows appended rows only while pinned, which reaching its end does.
  if (options_.unpin) kept.state->set_pinned_to_end(false);
  kept.scope = std::move(scope_);
  kept.keys = std::move(keys_);
  gui::List list = gui::list(*kept.state, std::move(render_)).id(id_);
  list.style() = style_;
  list_.emplace(std::move(list));
  return list_->request_layout(w);
}

}  // namespace zuna::ui
