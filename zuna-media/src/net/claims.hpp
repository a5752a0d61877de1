// The session token's claims, read without checking its signature: the forwarding unit checks
// the token; the client only reads the room, the user and the publish rights out of it.
#pragma once

#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace zuna::net {

// The JSON in the token's part before its first "." (all of it without one), in either base64
// alphabet; every other character (padding too) is skipped and leftover bits are dropped.
// None when the bytes are not JSON.
std::optional<boost::json::value> decode_jwt_payload(std::string_view token);

// The "room" claim when the claims are an object holding it as a text.
std::optional<std::string> token_room(std::string_view token);

struct PublishRights {
  bool cam = true;
  bool screen = true;
  bool vin = true;  // video in: false only when the token says so
  bool operator==(const PublishRights&) const = default;
};

// Only for claims whose "room" and "user" are both texts.
std::optional<PublishRights> publish_rights(const boost::json::value& claims);

}  // namespace zuna::net
