#pragma once
// Substring search over a fixed list of folded rows (`fold_for_search` forms), in row order.
// Each row holds one or more fields; a row matches a query that one of its fields contains.
// For every byte and every pair of adjacent bytes within a field the index keeps the rows that
// hold it, so a query is checked only on the rows holding its rarest pair (its byte, for one
// byte): a query few rows match costs those rows, not the whole list.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zuna::texts {

class SubstringIndex {
 public:
  // Appends a row; rows are numbered from 0 in the order they were added.
  void add(std::initializer_list<std::string_view> fields);
  size_t size() const { return rows_.size(); }

  // Calls `take(row)` for each row holding `needle`, in row order, until it returns false. An
  // empty needle matches every row.
  template <class F>
  void each_match(std::string_view needle, F&& take) const {
    if (needle.empty()) {
      for (uint32_t r = 0; r < rows_.size(); ++r)
        if (!take(size_t(r))) return;
      return;
    }
    const std::vector<uint32_t>* list = candidates(needle);
    if (!list) return;
    for (uint32_t r : *list)
      if (holds(r, needle) && !take(size_t(r))) return;
  }

  // Whether a field of `row` contains `needle`.
  bool holds(size_t row, std::string_view needle) const;

 private:
  struct Row {
    uint32_t first_field = 0;
    uint32_t fields = 0;
  };
  // The rows to check for `needle` (non-empty); null when none can hold it.
  const std::vector<uint32_t>* candidates(std::string_view needle) const;
  static void note(std::vector<uint32_t>& list, uint32_t row) {
    if (list.empty() || list.back() != row) list.push_back(row);
  }

  std::string text_;
  std::vector<uint32_t> field_start_{0};  // field k is text_[field_start_[k], field_start_[k + 1])
  std::vector<Row> rows_;
  std::array<std::vector<uint32_t>, 256> bytes_;
  std::unordered_map<uint16_t, std::vector<uint32_t>> pairs_;
};

}  // namespace zuna::texts
