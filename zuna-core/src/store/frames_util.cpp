/*
 * Reads values out of JSON frames whose shape is not guaranteed, and builds or splits the string
 * ids of channels. Lookups by key go through field, which turns a frame that is no object or a
 * missing key into a null value, so a malformed frame gives nullopt, the default or false instead
 * of an exception.
 */
#include "zuna-core/src/store/frames_util.hpp"

#include <boost/json/object.hpp>

#include "zuna-core/src/store/frames_state.hpp"

namespace zuna::store {

namespace fr {

const boost::json::value& field(const boost::json::value& frame, std::string_view key) {
  // One static null serves every miss, so that reference stays valid; a hit points into frame and
  // lives only as long as it does.
  static const boost::json::value null_value;
  const auto* o = frame.if_object();
  if (!o) return null_value;
  const auto* v = o->if_contains(key);
  return v ? *v : null_value;
}

std::optional<std::string_view> str(const boost::json::value& frame, std::string_view key) {
  const auto* s = field(frame, key).if_string();
  if (!s) return std::nullopt;
  return std::string_view(*s);
}

std::string str_or(const boost::json::value& frame, std::string_view key, std::string_view dflt) {
  return std::string(str(frame, key).value_or(dflt));
}

std::optional<uint64_t> u64(const boost::json::value& v) {
  // Boost.JSON parses 5 as int64 and only values above INT64_MAX as uint64, so both kinds are
  // tried; negatives and doubles give nullopt.
  if (const auto* u = v.if_uint64()) return *u;
  if (const auto* i = v.if_int64(); i && *i >= 0) return static_cast<uint64_t>(*i);
  return std::nullopt;
}

std::optional<int64_t> i64(const boost::json::value& v) {
  if (const auto* i = v.if_int64()) return *i;
  if (const auto* u = v.if_uint64(); u && *u <= static_cast<uint64_t>(INT64_MAX))
    return static_cast<int64_t>(*u);
  return std::nullopt;
}

bool flag(const boost::json::value& frame, std::string_view key) {
  const auto* b = field(frame, key).if_bool();
  return b && *b;
}

}  // namespace fr

std::string pair_id(std::string_view prefix, std::string_view a, std::string_view b) {
  // Sorting the two ids gives both sides the same result: "dm:" with "bob" and "ana" makes
  // "dm:ana|bob".
  if (b < a) std::swap(a, b);
  std::string out(prefix);
  out.append(a).append("|").append(b);
  return out;
}

std::optional<std::string> dm_peer(std::string_view channel, std::string_view me) {
  if (!fr::starts_with(channel, "dm:")) return std::nullopt;
  std::string_view rest = channel.substr(3);
  auto bar = rest.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  std::string_view a = rest.substr(0, bar), b = rest.substr(bar + 1);
  // For "dm:ana|bob", me "ana" gives "bob"; a stranger to the pair gets nullopt.
  if (a == me && !b.empty()) return std::string(b);
  if (b == me && !a.empty()) return std::string(a);
  return std::nullopt;
}

std::string_view community_of(std::string_view channel) {
  // "c1/r2" gives "c1"; an id without a slash comes back whole.
  auto slash = channel.find('/');
  return slash == std::string_view::npos ? channel : channel.substr(0, slash);
}

}  // namespace zuna::store
