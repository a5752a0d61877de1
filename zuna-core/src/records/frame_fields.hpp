// Single fields the gateway frame dispatcher takes out of frames. None fails; a missing key or a
// non-object where an object is looked into reads as null. An absent local identity compares
// as the empty text.
#pragma once

#include "zuna-core/src/records/common.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace zuna::records {

// A JSON integer that fits i64 (floats, strings and integers above 2^63-1 are not).
std::optional<int64_t> start_time(const Value& v);

// `found` when set, else the frame's `url` when it is a string (a view into the frame).
std::optional<std::string_view> read_url_field(std::optional<std::string_view> found,
                                               const Value& frame);

// (flag && room.radio.by == local id, start) — `start` passed through unchanged.
std::pair<bool, int64_t> read_radio_by(bool flag, int64_t start, const Value& room,
                                       std::optional<std::string_view> local_id);

struct FocusSession {
  // Flag set: (true, start). Else (true, focus.startedAt) when room.focus.startedAt is a start
  // time and room.focus.by is the local id; else (false, start).
  static std::pair<bool, int64_t> from_value(bool flag, int64_t start, const Value& room,
                                             std::optional<std::string_view> local_id);
};

// The ids of the held wall posts (anything with a string `id` member).
template <typename Posts>
std::unordered_set<std::string> wall_post_ids(const Posts& posts) {
  std::unordered_set<std::string> ids;
  ids.reserve(std::size(posts));
  for (const auto& p : posts) ids.insert(p.id);
  return ids;
}

}  // namespace zuna::records
