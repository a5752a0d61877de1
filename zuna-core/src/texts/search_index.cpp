/*
 * Builds and queries the index behind substring search. Adding a row appends its fields to one
 * shared text and lists the row under its bytes and adjacent byte pairs. A query takes the
 * shortest list among its pairs, and a search within each listed row's fields then confirms the
 * match.
 */
#include "zuna-core/src/texts/search_index.hpp"

namespace zuna::texts {

void SubstringIndex::add(std::initializer_list<std::string_view> fields) {
  const auto row = static_cast<uint32_t>(rows_.size());
  // Must run before the loop grows `field_start_`: after a first row of "ab" and "c" that is {0,
  // 2, 3}, so the next row's first field is 2.
  rows_.push_back({static_cast<uint32_t>(field_start_.size() - 1), static_cast<uint32_t>(fields.size())});
  for (std::string_view f : fields) {
    for (size_t i = 0; i < f.size(); ++i) {
      const auto b = static_cast<unsigned char>(f[i]);
      note(bytes_[b], row);
      if (i + 1 < f.size()) note(pairs_[uint16_t(b << 8 | static_cast<unsigned char>(f[i + 1]))], row);
    }
    text_.append(f);
    field_start_.push_back(static_cast<uint32_t>(text_.size()));
  }
}

bool SubstringIndex::holds(size_t row, std::string_view needle) const {
  const Row& r = rows_[row];
  const std::string_view all(text_);
  for (uint32_t k = r.first_field; k < r.first_field + r.fields; ++k) {
    const std::string_view f = all.substr(field_start_[k], field_start_[k + 1] - field_start_[k]);
    if (f.find(needle) != std::string_view::npos) return true;
  }
  return false;
}

const std::vector<uint32_t>* SubstringIndex::candidates(std::string_view needle) const {
  if (needle.size() == 1) {
    const auto& list = bytes_[static_cast<unsigned char>(needle[0])];
    return list.empty() ? nullptr : &list;
  }
  const std::vector<uint32_t>* best = nullptr;
  for (size_t i = 0; i + 1 < needle.size(); ++i) {
    auto it = pairs_.find(uint16_t(static_cast<unsigned char>(needle[i]) << 8 | static_cast<unsigned char>(needle[i + 1])));
    // One pair that no row has already rules out a match.
    if (it == pairs_.end()) return nullptr;
    if (!best || it->second.size() < best->size()) best = &it->second;
  }
  return best;
}

}  // namespace zuna::texts
