/*
 * Values are read without throwing on a wrong shape: a missing key or a field of another type
 * becomes an absent, empty or zero value. Both readers return filled records, so a caller must
 * check for itself whether a needed field came through.
 */
#include "zuna-core/src/store/conta_readers.hpp"

#include <boost/json.hpp>

#include "zuna-core/src/account/rules.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::store {

namespace json = boost::json;

namespace {
const json::value* at(const json::value& v, std::string_view key) {
  const auto* o = v.if_object();
  return o ? o->if_contains(key) : nullptr;
}
std::string text_or_empty(const json::value& v, std::string_view key) {
  const auto* t = at(v, key);
  return t && t->is_string() ? std::string(t->as_string()) : std::string();
}
}  // namespace

RoomStatus RoomStatus::from_value(const json::value& v) {
  RoomStatus r;
  // The whole value is kept before any check, so a room without a status still carries it.
  r.room = v;
  const json::value* status = at(v, "status");
  if (!status) return r;
  std::optional<std::string_view> text;
  // The status may be an object with a "text" or a plain string; the object form is tried first.
  // Only the object form can also name who set it.
  if (const auto* t = at(*status, "text"); t && t->is_string()) {
    text = std::string_view(t->as_string());
  } else if (status->is_string()) {
    text = std::string_view(status->as_string());
  }
  if (text) {
    std::string_view trimmed = texts::trim_white_space(*text);
    if (!trimmed.empty()) r.text = std::string(trimmed);
  }
  if (const auto* b = at(*status, "by"); b && b->is_string()) r.by = std::string(b->as_string());
  return r;
}

Invite Invite::from_value(const json::value& v) {
  Invite i;
  i.code = text_or_empty(v, "code");
  i.by = text_or_empty(v, "by");
  i.byName = text_or_empty(v, "byName");
  // Missing counts become 0, while expiry and use limit stay absent, because 0 there would be a
  // real value.
  i.createdAt = account::read_i64(at(v, "createdAt")).value_or(0);
  i.expiresAt = account::read_i64(at(v, "expiresAt"));
  i.maxUses = account::read_i64(at(v, "maxUses"));
  i.uses = account::read_i64(at(v, "uses")).value_or(0);
  return i;
}

bool ai_allowed_in(std::string_view key, const std::set<std::string>& ai_off,
                   const std::vector<records::RelayCommunity>& communities) {
  // "abc/general" gives "abc"; a key without a slash is taken whole, since substr accepts npos as
  // the length.
  std::string community(key.substr(0, key.find('/')));
  if (ai_off.contains(community)) return false;
  for (const auto& c : communities) {
    if (c.id == community) return c.ai.value_or(true);
  }
  return true;
}

}  // namespace zuna::store
