// Readers the frame handlers share: a missing key or one of the wrong kind reads as absent.
#pragma once

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zuna::store::fr {

const boost::json::value& field(const boost::json::value& frame, std::string_view key);
std::optional<std::string_view> str(const boost::json::value& frame, std::string_view key);
std::string str_or(const boost::json::value& frame, std::string_view key, std::string_view dflt);
std::optional<uint64_t> u64(const boost::json::value& v);
// An integer that fits a signed 64-bit number.
std::optional<int64_t> i64(const boost::json::value& v);
bool flag(const boost::json::value& frame, std::string_view key);
// The Portuguese or the English text.
inline std::string pick(bool english, std::string_view pt, std::string_view en) {
  return std::string(english ? en : pt);
}
inline bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace zuna::store::fr
