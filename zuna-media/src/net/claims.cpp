/*
 * Turns a session token into claims and rights: the text is base64-decoded, parsed as JSON, and
 * then single fields are read with their types checked. A claim of the wrong type never throws; it
 * counts as missing or falls back to a fixed value.
 */
#include "zuna-media/src/net/claims.hpp"

#include "zuna-base/src/json/text.hpp"

#include <cstdint>

namespace zuna::net {
namespace {

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-' || c == '+') return 62;
  if (c == '_' || c == '/') return 63;
  return -1;
}

std::string base64_decode(std::string_view in) {
  std::string out;
  out.reserve(in.size() * 3 / 4);
  uint32_t acc = 0;
  int bits = 0;
  for (char c : in) {
    int v = sextet(c);
    if (v < 0) continue;
    // At most 6 bits are pending before a character is added, so 16 bits are enough. Example: "ey"
    // is 30 and 50, giving 1970; shifted right by 4 that is 123, the byte "{", with 4 bits left
    // over.
    acc = ((acc << 6) | static_cast<uint32_t>(v)) & 0xffff;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xff));
    }
  }
  return out;
}

}  // namespace

std::optional<boost::json::value> decode_jwt_payload(std::string_view token) {
  auto bytes = base64_decode(token.substr(0, token.find('.')));
  auto v = json::parse(bytes);
  if (!v) return std::nullopt;
  return std::move(*v);
}

std::optional<std::string> token_room(std::string_view token) {
  auto claims = decode_jwt_payload(token);
  if (!claims || !claims->is_object()) return std::nullopt;
  const auto* room = claims->as_object().if_contains("room");
  if (!room || !room->is_string()) return std::nullopt;
  return std::string(room->as_string());
}

std::optional<PublishRights> publish_rights(const boost::json::value& claims) {
  if (!claims.is_object()) return std::nullopt;
  const auto& o = claims.as_object();
  const auto* room = o.if_contains("room");
  const auto* user = o.if_contains("user");
  if (!room || !room->is_string() || !user || !user->is_string()) return std::nullopt;
  PublishRights r;
  const auto* pub = o.if_contains("pub");
  // Without "pub", or with null, both rights stay true. Once it is present, a right needs an
  // explicit true: {"cam": true} gives no screen, and a "pub" that is not an object gives neither.
  if (pub && !pub->is_null()) {
    auto flag = [&](const char* key) {
      if (!pub->is_object()) return false;
      const auto* v = pub->as_object().if_contains(key);
      return v && v->is_bool() && v->as_bool();
    };
    r.cam = flag("cam");
    r.screen = flag("screen");
  }
  const auto* vin = o.if_contains("vin");
  r.vin = !(vin && vin->is_bool() && !vin->as_bool());
  return r;
}

}  // namespace zuna::net
