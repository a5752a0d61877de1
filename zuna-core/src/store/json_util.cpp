/*
 * Turns loosely typed JSON payloads into plain values for the store and chooses between paired
 * texts; the functions keep no state of their own.
 */
#include "zuna-core/src/store/json_util.hpp"

#include "zuna-base/src/log.hpp"

namespace zuna::store {

std::map<std::string, uint64_t> counts_of(const boost::json::object& entries) {
  std::map<std::string, uint64_t> out;
  for (const auto& m : entries) {
    uint64_t n = 0;
    // Boost.JSON's parser stores an integer as int64 when it fits and as uint64 only above that
    // range, so both kinds are tested.
    if (m.value().is_int64() && m.value().as_int64() >= 0) {
      n = static_cast<uint64_t>(m.value().as_int64());
    } else if (m.value().is_uint64()) {
      n = m.value().as_uint64();
    }
    out.emplace(std::string(m.key()), n);
  }
  return out;
}

void merge_fields(boost::json::value& target, const boost::json::value& source) {
  // Runs before the source is checked, so a non-object target becomes an empty object even when
  // there is nothing to copy.
  if (!target.is_object()) target = boost::json::object();
  if (!source.is_object()) return;
  auto& to = target.as_object();
  for (const auto& m : source.as_object()) {
    if (m.key() == "t") continue;
    to.insert_or_assign(m.key(), m.value());
  }
}

TextPair string_pair(std::string_view a, std::string_view b) {
  return TextPair{std::string(a), std::string(b)};
}

std::string pick_text(bool english, const TextPair& pair) {
  return english && !pair.en.empty() ? pair.en : pair.pt;
}

void trace_gateway_opened(bool has_identity) {
  log::debug_fields(kLogTarget, "gateway abriu", {{"me", has_identity ? "true" : "false"}});
}

}  // namespace zuna::store
