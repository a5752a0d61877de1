/*
 * Checks app and preview URLs against the origin they must have, and provides percent-encoding,
 * hashed ids, JSON size counting and token reading. The URL checks return the accepted prefix or
 * origin, or nullopt as soon as one rule fails. json_size_within counts what json_size would
 * measure without building the text, so its numbers must follow the compact writer's rules.
 * token_claims feeds the base64url decoder into the JSON parser. No function keeps state between
 * calls.
 */
#include "zuna-core/src/store/apps_urls.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <vector>

#include "zuna-base/src/json/text.hpp"
#include "zuna-base/src/json/write.hpp"
#include "zuna-core/src/endpoints.hpp"

namespace zuna::apps {

namespace {

constexpr size_t kMaxIdLength = 80;

bool is_ascii_alnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Used for the version as well as the app. Dots are refused, so a version like "1.2" fails, and so
// are slashes, which lets both go into a path without encoding.
bool is_app_id(std::string_view id) {
  if (id.empty() || id.size() > kMaxIdLength) return false;
  for (char c : id) {
    if (!is_ascii_alnum(c) && c != '-' && c != '_') return false;
  }
  return true;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// A "." or ".." segment in a path (segments split at "/").
bool has_dot_segment(std::string_view path) {
  size_t start = 0;
  // The bound includes path.size() so that the last segment is examined: "a/.." is checked as "a"
  // and then "..". An empty path has one empty segment and passes.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view seg = path.substr(start, end - start);
    if (seg == "." || seg == "..") return true;
    start = end + 1;
  }
  return false;
}

bool is_unreserved(unsigned char c) {
  return is_ascii_alnum(static_cast<char>(c)) || c == '-' || c == '.' || c == '_' || c == '~';
}

// Works byte by byte with upper-case hex, so a space becomes "%20" and the two UTF-8 bytes of "é"
// become "%C3%A9".
std::string encode_bytes(std::span<const unsigned char> bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    if (is_unreserved(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

// The 6-bit value of a base64url character, or -1.
int base64url_digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

std::optional<std::string> decode_base64url(std::string_view text) {
  // One leftover character carries 6 bits, too few for a byte, so such a length cannot be valid.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() * 3 / 4);
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    const int d = base64url_digit(c);
    if (d < 0) return std::nullopt;
    // Old bits run off the top of `acc` without harm, since at most the lowest 12 are still in
    // use. "QQ" gives 16 and 16, which makes the byte 65 ("A") and four zero bits; "QR" leaves a 1
    // there and is refused below.
    acc = (acc << 6) | static_cast<uint32_t>(d);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  // What is left over must be padding bits of zero.
  if ((acc & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

}  // namespace

bool dev_http_origin_ok(std::string_view origin) {
  // Plain http is considered only while this variable is set; its value is not read here.
  if (std::getenv("ZUNA_APPS_ORIGIN") == nullptr) return false;
  return origin.size() > 16 &&
         (origin.starts_with("http://localhost:") || origin.starts_with("http://127.0.0.1:"));
}

std::optional<std::string> app_url_prefix(std::string_view app, std::string_view version,
                                          std::string_view page_url) {
  if (!is_app_id(app) || !is_app_id(version)) return std::nullopt;
  const std::string origin = endpoints::apps_origin();
  std::string prefix;
  prefix.reserve(origin.size() + app.size() + version.size() + 5);
  prefix.append(origin).append("/a/").append(app).push_back('/');
  // The closing slash matters: a prefix ending in "/v1/" does not match a page under "/v10/".
  prefix.append(version).push_back('/');

  const size_t cut = std::min(page_url.find_first_of("#?"), page_url.size());
  // The whole prefix must lie before any query or fragment. This also keeps cut - prefix.size()
  // below from wrapping around.
  if (cut < prefix.size() || !page_url.starts_with(prefix)) return std::nullopt;
  // Searches the full URL, so an "@" or a backslash in the query is refused too.
  if (page_url.find_first_of("@\\") != std::string_view::npos) return std::nullopt;

  std::string rest(page_url.substr(prefix.size(), cut - prefix.size()));
  for (char& c : rest) c = ascii_lower(c);
  // An encoded dot, slash or backslash could form a segment that has_dot_segment does not
  // recognise. The text was lowered first so that "%2E" is caught as well as "%2e".
  for (std::string_view encoded : {"%2e", "%2f", "%5c"}) {
    if (rest.find(encoded) != std::string::npos) return std::nullopt;
  }
  if (has_dot_segment(rest)) return std::nullopt;

  if (!origin.starts_with("https://") && !dev_http_origin_ok(origin)) return std::nullopt;
  return prefix;
}

std::optional<std::string> preview_origin(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (!url.starts_with(kScheme)) return std::nullopt;
  std::string_view host = url.substr(kScheme.size());
  host = host.substr(0, std::min(host.find_first_of("#/?"), host.size()));
  // At least one character must stand before the suffix, so the bare suffix is no preview host.
  if (host.size() <= kPreviewSuffix.size() || !host.ends_with(kPreviewSuffix)) {
    return std::nullopt;
  }
  for (char c : host.substr(0, host.size() - kPreviewSuffix.size())) {
    // Only lower-case letters, digits and hyphens may precede the suffix, which rules out further
    // dots, an "@" and capitals. The result holds scheme and host without the path.
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return std::nullopt;
  }
  return std::string(kScheme).append(host);
}

// Hashes "a:b" with SHA-256 and writes the first 10 bytes as 16 lower-case base32 characters. The
// same pair gives the same id, and the colon keeps ("ab", "c") apart from ("a", "bc").
std::string hashed_id(std::string_view a, std::string_view b) {
  std::string input;
  input.reserve(a.size() + b.size() + 1);
  input.append(a).append(":").append(b);
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int len = 0;
  EVP_Digest(input.data(), input.size(), digest.data(), &len, EVP_sha256(), nullptr);

  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz234567";
  std::string out;
  out.reserve(16);
  // 10 bytes are 80 bits: 16 groups of five, most significant first.
  uint64_t acc = 0;
  int bits = 0;
  for (size_t i = 0; i < 10; ++i) {
    acc = (acc << 8) | digest[i];
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      // Takes the top five waiting bits: a first byte of 0x08 (00001000) gives 00001, so "b", and
      // leaves three bits for the next byte.
      out.push_back(kAlphabet[(acc >> bits) & 0x1F]);
    }
  }
  return out;
}

// Slashes, "?" and "&" are encoded too, so pass a single URL component, not a whole URL.
std::string percent_encode(std::string_view text) {
  return encode_bytes({reinterpret_cast<const unsigned char*>(text.data()), text.size()});
}

size_t json_size(const json::Value& value) { return json::to_compact(value).size(); }

namespace {

// The length of a string's JSON text, quotes included, as the writer escapes it.
size_t escaped_size(std::string_view s) {
  size_t n = 2;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\' || c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r') {
      n += 2;
    } else {
      n += c < 0x20 ? 6 : 1;
    }
  }
  return n;
}

size_t scalar_size(const json::Value& v) {
  char buf[24];
  switch (v.kind()) {
    case boost::json::kind::bool_: return v.get_bool() ? 4 : 5;
    case boost::json::kind::int64: return static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, v.get_int64()).ptr - buf);
    case boost::json::kind::uint64: return static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, v.get_uint64()).ptr - buf);
    case boost::json::kind::double_: return json::format_f64(v.get_double()).size();
    default: return 4;  // null
  }
}

}  // namespace

std::optional<size_t> json_size_within(const json::Value& value, size_t limit) {
  // Every value adds at least a byte, so the walk stops within `limit` steps of any input.
  struct Item {
    const json::Value* v;
    size_t next;
  };
  // An explicit stack replaces recursion, so deep nesting cannot exhaust the call stack. `next` is
  // the index of the child to visit next.
  std::vector<Item> todo{{&value, 0}};
  size_t total = 0;
  auto add = [&](size_t n) { return (total += n) <= limit; };
  // The raw length plus quotes is the least a string can take, so an oversized one is refused
  // before its characters are scanned.
  auto add_string = [&](std::string_view s) { return s.size() + 2 <= limit - std::min(total, limit) && add(escaped_size(s)); };
  while (!todo.empty()) {
    Item& it = todo.back();
    const json::Value& cur = *it.v;
    if (const auto* o = cur.if_object()) {
      if (it.next == o->size()) {
        todo.pop_back();
        // The opening brace was counted with the first member, so only the closing one is left, or
        // both when empty. {"a":1} adds 1 + 3 + 1 + 1 + 1 = 7.
        if (!add(o->empty() ? 2 : 1)) return std::nullopt;
        continue;
      }
      const auto& kv = *(o->begin() + static_cast<std::ptrdiff_t>(it.next));
      // Must happen before push_back, which may move the stack's storage and leave `it` dangling.
      ++it.next;
      // The opening brace or a comma, the key, the colon.
      if (!add(1) || !add_string(kv.key()) || !add(1)) return std::nullopt;
      todo.push_back({&kv.value(), 0});
      continue;
    }
    if (const auto* a = cur.if_array()) {
      if (it.next == a->size()) {
        todo.pop_back();
        if (!add(a->empty() ? 2 : 1)) return std::nullopt;
        continue;
      }
      const json::Value* child = &(*a)[it.next];
      if (!add(1)) return std::nullopt;  // the opening bracket, then a comma before each further item
      ++it.next;
      todo.push_back({child, 0});
      continue;
    }
    const bool fits = cur.is_string() ? add_string(cur.get_string()) : add(scalar_size(cur));
    if (!fits) return std::nullopt;
    todo.pop_back();
  }
  return total;
}

// Reads the part between the first and second dot, or to the end if there is no second. Any JSON
// value may come back, so the caller must check that it is an object.
std::optional<json::Value> token_claims(std::string_view token) {
  const size_t dot = token.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string_view claims = token.substr(dot + 1);
  claims = claims.substr(0, std::min(claims.find('.'), claims.size()));
  while (claims.ends_with('=')) claims.remove_suffix(1);
  // Trailing "=" had to be removed first, because the decoder refuses that character.
  const std::optional<std::string> bytes = decode_base64url(claims);
  if (!bytes) return std::nullopt;
  json::Result<json::Value> parsed = json::parse(*bytes);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

json::Framing media_framing(const records::AppMedia& media, std::string_view key) {
  return media.frame(key);
}

}  // namespace zuna::apps

namespace zuna::store {

std::string percent_encode_bytes(std::span<const uint8_t> bytes) {
  return apps::percent_encode({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

// Characters outside letters, digits, "_" and "-" are dropped, not encoded: "ab/c?d" adds "abcd".
// An empty code returns the root alone.
std::string invite_link(std::string_view code) {
  std::string out(kInviteRoot);
  for (char c : code) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
        c == '-') {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace zuna::store

