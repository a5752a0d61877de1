// Mini-app URLs and the small encoders the mini-app host, the rankings requests and the invite
// views share: the one URL prefix an app version may live under, the origin of a published
// preview, hashed ids for per-app storage files, percent-encoding, the web invite link, the size
// of a JSON value, the claims of a backend token and the framing of an app image.
//
// All are pure functions of their arguments; `dev_http_origin_ok` and `app_url_prefix` also read
// the environment (ZUNA_APPS_ORIGIN). None fails or logs: a refusal is none, false, 0 or the
// defaults.
//
// Decisions:
// - `app_url_prefix` refuses a page URL whose path below the prefix holds a "." or ".." segment,
//   not only the percent-encoded forms: a web view resolves dot segments before loading, so
//   "<prefix>../other-app/" would otherwise leave the app's own directory.
// - The preview domain and the web invite root are this deployment's hosts, the same site as the
//   built-in backend root.
// - `token_claims` decodes base64url strictly: a length that leaves 1 character over, a
//   character outside the alphabet or non-zero padding bits make the segment undecodable.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zuna-base/src/json/framing.hpp"
#include "zuna-base/src/json/value.hpp"
#include "zuna-core/src/records/apps.hpp"

namespace zuna::apps {

// ".p." and the service's domain: a published site's host is one label followed by it.
inline constexpr std::string_view kPreviewSuffix = ".p.tavrofanu.com.br";

// The prefix origin + "/a/" + app + "/" + version + "/" when `page_url` lies under it.
std::optional<std::string> app_url_prefix(std::string_view app, std::string_view version,
                                          std::string_view page_url);
// A plain-http loopback origin with a port, allowed only while ZUNA_APPS_ORIGIN is set.
bool dev_http_origin_ok(std::string_view origin);
// "https://" + host of a published site's URL.
std::optional<std::string> preview_origin(std::string_view url);
// 16 characters of "a-z2-7": base32 of the first 10 bytes of SHA-256(a + ":" + b).
std::string hashed_id(std::string_view a, std::string_view b);
// Every byte other than A-Z a-z 0-9 - . _ ~ becomes %XX (upper-case hex).
std::string percent_encode(std::string_view text);
// Length in bytes of the value's compact JSON text.
size_t json_size(const json::Value& value);
// The same length when it is at most `limit`, else none, found without writing the text and
// stopping as soon as the limit is passed.
std::optional<size_t> json_size_within(const json::Value& value, size_t limit);
// The JSON claims of a token "<header>.<claims>[.<signature>]"; the signature is not checked.
std::optional<json::Value> token_claims(std::string_view token);
// The framing under `key` in the media record's "quadros"; the defaults when absent.
json::Framing media_framing(const records::AppMedia& media, std::string_view key);

}  // namespace zuna::apps

namespace zuna::store {

inline constexpr std::string_view kInviteRoot = "https://tavrofanu.com.br/c/";

std::string percent_encode_bytes(std::span<const uint8_t> bytes);
// The invite root followed by the code's ASCII letters, digits, "_" and "-".
std::string invite_link(std::string_view code);

}  // namespace zuna::store

