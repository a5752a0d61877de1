/*
 * Builds list items from JSON by looking up one key at a time, with a default for whatever is
 * missing or of the wrong kind. Small helpers fix the default for each kind of value, and the
 * `from_value` functions are mostly lists of calls to them. Nested objects are fetched as null
 * when absent and read by the same rules, so a partial item still comes out whole.
 * `AdCreative::to_json` and `ids_to_objects` go the other way and build JSON.
 */
#include "zuna-core/src/records/items.hpp"

#include <algorithm>
#include <cmath>

namespace zuna {

namespace {
using json::Value;
std::string txt(const Value& o, std::string_view k) { return std::string(json::str_or(o, k)); }
// Folds "" into unset, so callers need only one test for "no photo".
std::optional<std::string> nonempty(const Value& o, std::string_view k) {
  auto s = json::opt_str(o, k);
  if (s && s->empty()) return std::nullopt;
  return s;
}
uint64_t count(const Value& o, std::string_view k) { return json::opt_count(o, k).value_or(0); }
int64_t integer(const Value& o, std::string_view k) { return json::opt_int(o, k).value_or(0); }
const Value& member_or_null(const Value& o, std::string_view k) {
  // One shared null, static because callers keep the returned reference while they read from it.
  static const Value null;
  const Value* v = json::find(o, k);
  return v ? *v : null;
}
}  // namespace

namespace store {
UserRef user_ref_from_json(const json::Value& v) {
  UserRef u;
  u.id = txt(v, "id");
  u.name = txt(v, "name");
  u.tone = txt(v, "tone");
  u.photo = nonempty(v, "photo");
  u.photoFrame = json::Framing::from_json(member_or_null(v, "photoFrame"));
  return u;
}
}  // namespace store

namespace records {

ProjectFile ProjectFile::from_value(const Value& v) {
  // Filled by position: the values must follow the declaration order in the struct. Two
  // neighbouring texts swapped here would still compile.
  return {txt(v, "id"), txt(v, "name"), count(v, "size"), txt(v, "type"), integer(v, "at"),
          store::user_ref_from_json(member_or_null(v, "by"))};
}

PersonRef PersonRef::from_value(const Value& v) {
  return {txt(v, "id"), txt(v, "name"), txt(v, "photo")};
}

AdStatRow AdStatRow::from_value(const Value& v) {
  // The two counters stay unset when absent, so "no figure" is not shown as 0, while `day` falls
  // back to 0.
  return {txt(v, "placement"), integer(v, "day"), json::opt_count(v, "impressions"),
          json::opt_count(v, "clicks")};
}

AdTargetEvent AdTargetEvent::from_value(const Value& v) {
  return {txt(v, "id"), txt(v, "name"), integer(v, "startAt")};
}

TicketEvent TicketEvent::from_value(const Value& v) {
  return {txt(v, "id"), txt(v, "community"), txt(v, "title"), integer(v, "startAt"),
          count(v, "holders"), json::opt_int(v, "price_cents")};
}

PaidCommunity PaidCommunity::from_value(const Value& v) {
  return {txt(v, "id"), txt(v, "name"), txt(v, "photo"), json::bool_or(v, "paid"),
          count(v, "members"), count(v, "subscribers"), json::opt_int(v, "price_cents")};
}

RankEntry RankEntry::from_value(const Value& v) {
  RankEntry r;
  // A larger count wraps: 4294967297 becomes 1.
  r.pos = static_cast<uint32_t>(count(v, "pos"));  // low 32 bits
  r.id = txt(v, "id");
  r.name = txt(v, "name");
  r.photo = txt(v, "photo");
  r.members = count(v, "members");
  r.secs = integer(v, "secs");
  const Value& tp = member_or_null(v, "topProject");
  // The project is set only when its `id` is text. Without this test a null or `{}` would yield a
  // project of blanks; the rest of the entry is kept either way.
  if (tp.is_object() && json::find(tp, "id") && json::find(tp, "id")->is_string())
    r.topProject = TopProject{txt(tp, "id"), txt(tp, "name"), count(tp, "score")};
  return r;
}

MemberRow MemberRow::from_value(const Value& v) {
  return {txt(v, "id"), txt(v, "name"), nonempty(v, "photo"), json::bool_or(v, "online"),
          txt(v, "role")};
}

MemberGroup MemberGroup::from_value(const Value& v) {
  return {txt(v, "key"), txt(v, "name"), count(v, "n"), count(v, "shown")};
}

Entitlement Entitlement::from_value(const Value& v) {
  return {txt(v, "kind"), txt(v, "ref"), integer(v, "until")};
}

ProjectMember ProjectMember::from_value(const Value& v) {
  // The fallback repeats the member's initialiser in the header; change both together.
  return {store::user_ref_from_json(member_or_null(v, "user")),
          std::string(json::str_or(v, "role", "viewer"))};
}

ProjectLink ProjectLink::from_value(const Value& v) { return {txt(v, "label"), txt(v, "url")}; }

CommunityListRow CommunityListRow::from_value(const Value& v) {
  // `username` keeps an empty text as set, unlike `photo`, where "" becomes unset.
  return {txt(v, "id"),           txt(v, "name"),   json::opt_str(v, "username"),
          nonempty(v, "photo"),    json::bool_or(v, "online"), txt(v, "role"),
          integer(v, "joinedAt"),  json::opt_int(v, "timeoutUntil"), txt(v, "byName"),
          integer(v, "at"),        txt(v, "reason")};
}

AdCreative AdCreative::from_value(const Value& v) {
  return {txt(v, "id"),    txt(v, "image"), integer(v, "w"), integer(v, "h"),
          txt(v, "title"), txt(v, "text"),  txt(v, "cta")};
}

// Writes the keys that `from_value` reads, including empty texts and zeros, so no key is ever left
// out.
Value AdCreative::to_json() const {
  json::Object o;
  o["id"] = id;
  o["image"] = image;
  o["w"] = w;
  o["h"] = h;
  o["title"] = title;
  o["text"] = text;
  o["cta"] = cta;
  return o;
}

std::vector<std::pair<std::string, float>> RadioState::read_ambient(const Value& radio) {
  std::vector<std::pair<std::string, float>> out;
  const Value& ambient = member_or_null(radio, "ambient");
  // This list, not the order of keys in the JSON, fixes the order of the result; other layers are
  // ignored.
  for (std::string_view layer : {"chuva", "mar", "floresta", "vento", "fogueira"}) {
    auto d = json::opt_number(ambient, layer);
    if (!d) continue;
    float f = static_cast<float>(std::clamp(*d, -1.0, 2.0));  // keeps the narrowing in range
    if (std::isnan(f)) continue;
    f = std::min(std::max(f, 0.0f), 1.0f);
    // Tested after narrowing and clamping: 1.7 gives 1, -3 becomes -1 and then 0 and is left out,
    // and so is a level too small for a float, such as 1e-50.
    if (f > 0.0f) out.emplace_back(std::string(layer), f);
  }
  return out;
}

// Empty slots are skipped, so positions shift: "a", unset, "b" gives two objects, with "b" at
// index 1. With no ids the result is an empty array, not null.
Value ids_to_objects(const std::vector<std::optional<std::string>>& slots) {
  json::Array out;
  for (const auto& s : slots) {
    if (!s) continue;
    json::Object o;
    o["id"] = *s;
    out.push_back(std::move(o));
  }
  return out;
}

}  // namespace records
}  // namespace zuna
