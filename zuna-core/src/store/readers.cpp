/*
 * Turns parsed JSON into the store's records, treating absent or mistyped fields as empty values
 * instead of errors. The field readers at the top go through member, which answers with a shared
 * null, so lookups can be chained through nested objects without checks. Readers that return an
 * optional give nothing when a field the record depends on is missing, while the others return a
 * record filled with defaults. The remaining functions clean text, compare ids, set the upload
 * limit and decide whether a user's media is blurred.
 */
#include "zuna-core/src/store/readers.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <algorithm>
#include <array>

#include "zuna-base/src/log.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::store {

namespace {
using boost::json::object;
// Lives as long as the program, so member can return a reference to it.
const JsonValue kNull;

// The result refers into v or to kNull, so v must outlive it; do not pass a temporary and keep the
// reference.
const JsonValue& member(const JsonValue& v, std::string_view key) {
  const auto* o = v.if_object();
  if (!o) return kNull;
  auto it = o->find(key);
  return it == o->end() ? kNull : it->value();
}
// The default stands in for a missing or non-text field only. A text that is present but empty
// stays empty.
std::string text(const JsonValue& v, std::string_view key, std::string_view dflt = "") {
  const auto& m = member(v, key);
  return m.is_string() ? std::string(m.get_string()) : std::string(dflt);
}
// Keeps an empty text apart from a missing one; opt_nonempty below treats both as missing.
std::optional<std::string> opt_text(const JsonValue& v, std::string_view key) {
  const auto& m = member(v, key);
  return m.is_string() ? std::optional<std::string>(std::string(m.get_string())) : std::nullopt;
}
std::optional<std::string> opt_nonempty(const JsonValue& v, std::string_view key) {
  auto t = opt_text(v, key);
  return t && !t->empty() ? t : std::nullopt;
}
// Only a JSON true counts: the number 1 and the text "true" both read as false.
bool flag(const JsonValue& v, std::string_view key) {
  const auto& m = member(v, key);
  return m.is_bool() && m.get_bool();
}
// A whole number may be held as signed or unsigned, so both are tried. Negative numbers, fractions
// and other types give 0, and so does 3.0, because it is held as a double.
uint64_t unsigned_of(const JsonValue& m) {
  if (m.is_uint64()) return m.get_uint64();
  if (m.is_int64() && m.get_int64() >= 0) return static_cast<uint64_t>(m.get_int64());
  return 0;
}
uint64_t u64(const JsonValue& v, std::string_view key) { return unsigned_of(member(v, key)); }
// An unsigned number above INT64_MAX gives nothing rather than wrapping to a negative one.
std::optional<int64_t> opt_i64(const JsonValue& v, std::string_view key) {
  const auto& m = member(v, key);
  if (m.is_int64()) return m.get_int64();
  if (m.is_uint64() && m.get_uint64() <= static_cast<uint64_t>(INT64_MAX))
    return static_cast<int64_t>(m.get_uint64());
  return std::nullopt;
}
// Cannot tell a missing number from 0; use opt_i64 where that matters, as event_from_json does for
// the price.
int64_t i64(const JsonValue& v, std::string_view key) { return opt_i64(v, key).value_or(0); }
json::Framing framing(const JsonValue& v, std::string_view key) {
  return json::Framing::from_json(member(v, key));
}

// The caller supplies id and online, because the readers built on this differ in whether an id is
// required and whether the person counts as online.
UserCard card_of(const JsonValue& v, std::string id, bool online) {
  UserCard c;
  c.id = std::move(id);
  c.name = text(v, "name");
  c.photo = opt_nonempty(v, "photo");
  c.frame = framing(v, "photoFrame");
  c.tone = text(v, "tone");
  c.online = online;
  return c;
}

// Folds only A to Z, so the result does not depend on the locale and bytes outside ASCII must
// match exactly.
bool ieq(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lo = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lo(a[i]) != lo(b[i])) return false;
  }
  return true;
}

// Goes left to right once and never searches inserted text again. The searched text must not be
// empty, or the position would never advance.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  std::string out;
  size_t i = 0;
  while (true) {
    const size_t at = s.find(from, i);
    if (at == std::string::npos) break;
    out.append(s, i, at - i);
    out.append(to);
    i = at + from.size();
  }
  out.append(s, i, std::string::npos);
  s = std::move(out);
}
}  // namespace

// Requires a text id and marks the person as online; the payload is not asked about that.
std::optional<UserCard> user_card_from_item(const JsonValue& v) {
  const auto& id = member(v, "id");
  if (!id.is_string()) return std::nullopt;
  return card_of(v, std::string(id.get_string()), true);
}

// Always gives a card, offline and with an empty id when none was sent, so a summary can keep an
// owner it knows little about.
UserCard user_card_ref_from_json(const JsonValue& v) { return card_of(v, text(v, "id"), false); }

// Without a user that has an id there is no entry. A missing room stays unset rather than becoming
// empty text.
std::optional<FeedFriend> feed_friend_from_json(const JsonValue& v) {
  auto user = user_card_from_item(member(v, "user"));
  if (!user) return std::nullopt;
  return FeedFriend{std::move(*user), opt_text(v, "room"), flag(v, "with_me")};
}

std::optional<FeedRoom> feed_item_from_json(const JsonValue& v) {
  const auto& room = member(v, "room");
  if (!room.is_string()) return std::nullopt;
  FeedRoom r;
  r.room = std::string(room.get_string());
  r.cid = text(v, "cid");
  r.community = text(v, "community");
  r.photo = text(v, "photo");
  r.channel = text(v, "channel");
  r.n = u64(v, "n");
  r.member = flag(v, "member");
  r.productive = flag(v, "productive");
  r.friends = read_list(member(v, "friends"), user_card_from_item);
  // The reasons are copied as raw JSON values, with no check of their type.
  if (const auto* a = member(v, "reasons").if_array()) r.reasons.assign(a->begin(), a->end());
  return r;
}

// Needs two ids, the user's and the activity's own; either one missing drops the entry.
std::optional<FeedActivity> cheer_from_json(const JsonValue& v) {
  const auto& user = member(v, "user");
  const auto& uid = member(user, "id");
  if (!uid.is_string()) return std::nullopt;
  const auto& id = member(v, "id");
  if (!id.is_string()) return std::nullopt;
  FeedActivity a;
  a.user = card_of(user, std::string(uid.get_string()), false);
  // The "congrats" count is kept out of this list and goes into data instead. With {"congrats": 4,
  // "fire": 2}, cheers holds only fire with 2, and congrats_n becomes 4.
  const auto& cheers = member(v, "cheers");
  if (const auto* o = cheers.if_object())
    for (const auto& kv : *o)
      if (kv.key() != "congrats") a.cheers.emplace_back(std::string(kv.key()), unsigned_of(kv.value()));
  // Highest count first; the stable sort keeps equal counts in the order they were sent.
  std::stable_sort(a.cheers.begin(), a.cheers.end(),
                   [](const auto& x, const auto& y) { return x.second > y.second; });
  // Data that is not an object is kept under "value" so the two members still have a home.
  JsonValue data = member(v, "data");
  // Null must become an empty object before the next check, which would otherwise wrap it as
  // {"value": null}. A plain 7 does become {"value": 7}.
  if (data.is_null()) data = object();
  if (!data.is_object()) data = object{{"value", std::move(data)}};
  // Overwrites a member of the same name already in data. When the source field is missing, null
  // is stored, so both keys always exist.
  data.get_object()["congrats_n"] = member(cheers, "congrats");
  data.get_object()["congrats_by"] = member(v, "congrats_by");
  a.data = std::move(data);
  a.id = std::string(id.get_string());
  a.at = i64(v, "at");
  a.kind = text(v, "kind");
  a.mine = opt_text(v, "mine");
  return a;
}

ImageLink link_from_json(const JsonValue& v) { return ImageLink{text(v, "key"), opt_nonempty(v, "url")}; }

std::optional<ProjectSummary> project_summary_from_json(const JsonValue& v) {
  const auto& id = member(v, "id");
  if (!id.is_string()) return std::nullopt;
  ProjectSummary p;
  p.id = std::string(id.get_string());
  p.name = text(v, "name");
  p.description = text(v, "description");
  p.cover = link_from_json(member(v, "cover"));
  p.visibility = text(v, "visibility", "public");
  p.role = text(v, "role", "none");
  p.owner = user_card_ref_from_json(member(v, "owner"));
  // Set only when the field is an object, whose id and name may still be empty.
  if (const auto& c = member(v, "community"); c.is_object())
    p.community = std::pair{text(c, "id"), text(c, "name")};
  p.reactions = u64(v, "reactions");
  p.score = u64(v, "score");
  // Narrowed to 32 bits, so a position must stay below 4294967296 to keep its value.
  p.pos = static_cast<uint32_t>(u64(v, "pos"));
  return p;
}

std::optional<NameRef> name_ref_from_json(const JsonValue& v) {
  const auto& id = member(v, "id");
  if (!id.is_string()) return std::nullopt;
  return NameRef{std::string(id.get_string()), text(v, "name")};
}

std::optional<ProfileLink> profile_link_from_json(const JsonValue& v) {
  static constexpr std::array<std::string_view, 8> kKinds{"x",      "youtube", "website",  "tiktok",
                                                          "twitch", "github",  "linkedin", "instagram"};
  const auto& kind = member(v, "kind");
  const auto& url = member(v, "url");
  if (!kind.is_string() || !url.is_string()) return std::nullopt;
  if (std::find(kKinds.begin(), kKinds.end(), std::string_view(kind.get_string())) == kKinds.end())
    return std::nullopt;
  const std::string_view u = url.get_string();
  if (u.size() < 8 || u.substr(0, 8) != "https://") return std::nullopt;
  return ProfileLink{std::string(kind.get_string()), std::string(u)};
}

// Never refuses a post: missing fields become empty text, 0 or false, so a caller that needs an id
// has to check for it.
WallPost wall_post_from_json(const JsonValue& v) {
  WallPost p;
  p.id = text(v, "id");
  p.topic = text(v, "topic");
  p.author = text(v, "author");
  p.name = text(v, "name");
  p.photo = opt_nonempty(v, "photo");
  p.at = i64(v, "at");
  p.edited = i64(v, "edited");
  p.material = text(v, "kind") == "material" && member(v, "kind").is_string();
  p.title = text(v, "title");
  p.text = text(v, "text");
  // An attachment that FileInfo cannot read becomes an empty optional here instead of a
  // half-filled file.
  p.files = read_list(member(v, "files"), [](const JsonValue& e) -> std::optional<records::FileInfo> {
    auto f = records::FileInfo::from_value(e);
    return f ? std::optional(std::move(*f)) : std::nullopt;
  });
  p.pinned = flag(v, "pinned");
  p.comments = u64(v, "comments");
  return p;
}

EventInfo event_from_json(const JsonValue& v) {
  EventInfo e;
  e.faces = records::PersonRef::read_list(member(v, "faces"));
  e.id = text(v, "id");
  e.community = text(v, "community");
  e.title = text(v, "title");
  e.description = text(v, "description");
  e.cover = text(v, "cover");
  e.start_at = i64(v, "startAt");
  e.ends_at = i64(v, "endsAt");
  e.duration = i64(v, "duration");
  e.tz = text(v, "tz");
  e.tz_offset = i64(v, "tzOffset");
  const auto& link = member(v, "link");
  e.link_kind = opt_text(link, "kind");
  e.link_channel = opt_text(link, "channel");
  // Public only on the exact word; a missing or unfamiliar access value leaves the event
  // non-public.
  e.is_public = member(v, "access").is_string() && text(v, "access") == "public";
  e.featured = flag(v, "featured");
  e.going = u64(v, "going");
  e.me = flag(v, "me");
  const auto& ticket = member(v, "ticket");
  // The ticket exists only for an object, while the price is read separately. A ticket without
  // price_cents is therefore kept with no price, and with no ticket the price is unset too.
  if (ticket.is_object()) e.ticket = EventTicket{i64(ticket, "before"), i64(ticket, "after")};
  e.price_cents = opt_i64(ticket, "price_cents");
  return e;
}

// Requires a non-empty token and the exact label "sponsored", so an item that is not marked as
// sponsored is never returned as one.
std::optional<SponsoredItem> sponsored_from_json(const JsonValue& v) {
  const auto token = opt_nonempty(v, "token");
  if (!token || opt_text(v, "label") != std::optional<std::string>("sponsored")) return std::nullopt;
  return SponsoredItem{*token,          text(v, "campaign"), text(v, "title"),    text(v, "text"),
                       text(v, "cta"),  text(v, "image"),    text(v, "destKind"), text(v, "destName"),
                       u64(v, "slot")};
}

// The status comes from the nested "creator" object, the two lists from v itself. Entries of
// locked that are not text are skipped.
CreatorState creator_from_json(const JsonValue& v) {
  CreatorState c;
  const auto& cr = member(v, "creator");
  c.on = flag(cr, "on");
  c.payouts = flag(cr, "payouts");
  c.state = text(cr, "state", "none");
  if (const auto* a = member(v, "entitlements").if_array())
    for (const auto& e : *a) c.entitlements.push_back(records::Entitlement::from_value(e));
  if (const auto* a = member(v, "locked").if_array())
    for (const auto& e : *a)
      if (e.is_string()) c.locked.insert(std::string(e.get_string()));
  return c;
}

std::optional<CommunityCard> community_card_from_json(const JsonValue& v) {
  const auto& id = member(v, "id");
  if (!id.is_string()) return std::nullopt;
  return CommunityCard{std::string(id.get_string()), text(v, "name"),        text(v, "photo"),
                       text(v, "icon"),              framing(v, "coverFrame"), framing(v, "iconFrame"),
                       u64(v, "members"),            flag(v, "joined"),       flag(v, "hidden")};
}

// The kind alone decides whether this is a gift: a gift without a sku gives an empty text, not an
// empty optional.
std::optional<std::string> gift_from_json(std::string_view kind, const JsonValue& v) {
  if (kind != "gift") return std::nullopt;
  return text(v, "sku");
}

VoiceMap voice_rooms_from_json(const JsonValue& v) {
  VoiceMap out;
  const auto* o = v.if_object();
  if (!o) return out;
  for (const auto& room : *o) {
    // Creates the room before its users are looked at, so a room with nobody in it still appears
    // in the map.
    auto& users = out[std::string(room.key())];
    if (const auto* u = room.value().if_object())
      for (const auto& kv : *u) {
        auto flags = records::VoiceFlags::from_value(kv.value());
        // Unreadable flags fall back to the defaults, because the person is in the room either
        // way.
        users[std::string(kv.key())] = flags ? *flags : records::VoiceFlags{};
      }
  }
  return out;
}

records::Reactions reactions_from_json(const JsonValue& v) {
  records::Reactions out;
  const auto* o = v.if_object();
  if (!o) return out;
  for (const auto& kv : *o) {
    const auto* a = kv.value().if_array();
    if (!a) continue;
    std::vector<std::string> users;
    for (const auto& e : *a)
      if (e.is_string()) users.emplace_back(e.get_string());
    // An emoji with no readable user is left out, which matches Store::react removing an entry
    // when its last user goes.
    if (!users.empty()) out.emplace_back(std::string(kv.key()), std::move(users));
  }
  return out;
}

// Lets through a single header, matched without regard to case, and returns its name in the
// spelling received.
std::optional<std::pair<std::string, std::string>> checksum_header_of(std::string_view name,
                                                                      const JsonValue& value) {
  if (!ieq(name, "x-amz-checksum-sha256") || !value.is_string()) return std::nullopt;
  return std::pair{std::string(name), std::string(value.get_string())};
}

std::vector<std::pair<std::string, std::string>> checksum_headers(const JsonValue& headers) {
  std::vector<std::pair<std::string, std::string>> out;
  if (const auto* o = headers.if_object())
    for (const auto& kv : *o)
      if (auto h = checksum_header_of(kv.key(), kv.value())) out.push_back(std::move(*h));
  return out;
}

// True for a repeat of the last id within five seconds. The difference is cut to whole seconds, so
// 4.9 s counts as 4 and matches, while 5.0 s does not. A time earlier than the recorded one also
// matches.
bool same_id(std::string_view id, const LastId& last, Instant now) {
  if (id != last.id) return false;
  if (now < last.at) return true;
  return std::chrono::duration_cast<std::chrono::seconds>(now - last.at).count() < 5;
}

// A missing or zero file_max means the default limit. An overdue verification can only lower the
// result, since the smaller of the two limits wins. With no account the default applies directly.
uint64_t limits_from_json(const JsonValue* account) {
  if (!account) return kDefaultUploadLimit;
  uint64_t limit = u64(member(*account, "limits"), "file_max");
  if (limit == 0) limit = kDefaultUploadLimit;
  if (flag(member(*account, "verify"), "overdue")) limit = std::min(limit, kOverdueUploadLimit);
  return limit;
}

std::string unescape_html(std::string_view text) {
  std::string s(text);
  replace_all(s, "&lt;", "<");
  replace_all(s, "&gt;", ">");
  replace_all(s, "&quot;", "\"");
  replace_all(s, "&#39;", "'");
  replace_all(s, "&#x27;", "'");
  // Ampersands must come last. The input "&amp;lt;" then ends as the text "&lt;"; done first, it
  // would be decoded twice and end as "<".
  replace_all(s, "&amp;", "&");
  return s;
}

std::string clean_input_text(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const size_t at = i;
    // decode_at moves i past the bytes it read, so the span from at to i is the character exactly
    // as written.
    const char32_t cp = texts::decode_at(text, i);
    const std::string_view bytes = text.substr(at, i - at);
    // Bytes that are not UTF-8 are dropped; a written U+FFFD stays.
    if (cp == 0xFFFD && bytes != "\xEF\xBF\xBD") continue;
    // Control characters go, line feeds and tabs included, so "a\nb" becomes "ab". The zero-width
    // range also holds the joiner U+200D, so a joined emoji falls apart into its pieces.
    const bool drop = cp < 32 || (cp >= 127 && cp <= 159) || (cp >= 0x200B && cp <= 0x200F) ||
                      cp == 0x2060 || cp == 0xFEFF;
    if (!drop) out.append(bytes);
  }
  // Trimming comes after the filter, so that spaces hidden behind a dropped character at either
  // end go too.
  return std::string(texts::trim_white_space(out));
}

// Matches by substring, case-sensitively, and the first hit wins: a text with both "permission"
// and "busy" gives "permission". Only an unmatched error is logged, since its code no longer says
// what happened.
std::string capture_error_code(std::string_view error) {
  if (error.find("permission") != std::string_view::npos) return "permission";
  if (error.find("not_found") != std::string_view::npos) return "not_found";
  if (error.find("busy") != std::string_view::npos) return "busy";
  log::warn("zuna_core::store", "vídeo: {}", error);
  return "error";
}

}  // namespace zuna::store

namespace zuna {

// Blurs only when an account is loaded and its setting is on. The user's own id, the fixed id
// "tavro" and friends are exempt.
bool Store::blur_strangers(std::string_view user) const {
  if (account.account_value.is_null()) return false;
  if (!account.account || !account.account->settings.blur_strangers) return false;
  return user != my_id() && user != "tavro" && !frames.friends_set.contains(std::string(user));
}

}  // namespace zuna
