// The feed's manifest, its detached signature and the rollback marker.
#include "zuna-update/src/update.hpp"

#include "zuna-base/src/persist.hpp"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/parse.hpp>
#include <sodium.h>

#include <charconv>
#include <fstream>
#include <set>
#include <sstream>

namespace zuna::update {

namespace json = boost::json;

namespace {

// A pass over the text that refuses a key repeated within one object, which the value reader
// would silently collapse.
struct DupHandler {
  // basic_parser requires these limits from its handler; the largest size_t means no practical
  // limit.
  static constexpr std::size_t max_object_size = std::size_t(-1);
  static constexpr std::size_t max_array_size = std::size_t(-1);
  static constexpr std::size_t max_key_size = std::size_t(-1);
  static constexpr std::size_t max_string_size = std::size_t(-1);
  // One set for each object still open, the innermost at the back. The same key in a nested object
  // is therefore allowed: {"a":1,"b":{"a":2}} passes, {"a":1,"a":2} does not.
  std::vector<std::set<std::string>> keys;
  // Collects the pieces of a key that the parser delivers in several calls.
  std::string key;
  bool dup = false;
  using ec_t = json::error_code;
  bool on_document_begin(ec_t&) { return true; }
  bool on_document_end(ec_t&) { return true; }
  bool on_object_begin(ec_t&) { keys.emplace_back(); return true; }
  bool on_object_end(std::size_t, ec_t&) { keys.pop_back(); return true; }
  bool on_array_begin(ec_t&) { return true; }
  bool on_array_end(std::size_t, ec_t&) { return true; }
  bool on_key_part(std::string_view s, std::size_t, ec_t&) { key += s; return true; }
  bool on_key(std::string_view s, std::size_t, ec_t& ec) {
    key += s;
    // on_key brings the last piece. The exchange hands over the whole key and leaves key empty for
    // the next one.
    if (!keys.back().insert(std::exchange(key, {})).second) {
      dup = true;
      // A handler that returns false must also set the error code.
      ec = json::error::syntax;
      return false;
    }
    return true;
  }
  bool on_string_part(std::string_view, std::size_t, ec_t&) { return true; }
  bool on_string(std::string_view, std::size_t, ec_t&) { return true; }
  bool on_number_part(std::string_view, ec_t&) { return true; }
  bool on_int64(std::int64_t, std::string_view, ec_t&) { return true; }
  bool on_uint64(std::uint64_t, std::string_view, ec_t&) { return true; }
  bool on_double(double, std::string_view, ec_t&) { return true; }
  bool on_bool(bool, ec_t&) { return true; }
  bool on_null(ec_t&) { return true; }
  bool on_comment_part(std::string_view, ec_t&) { return true; }
  bool on_comment(std::string_view, ec_t&) { return true; }
};

Result<void> no_duplicates(std::string_view body) {
  json::basic_parser<DupHandler> p(json::parse_options{});
  json::error_code ec;
  p.write_some(false, body.data(), body.size(), ec);
  // Looks at dup and not at ec, because ec is also set by ordinary syntax errors.
  if (p.handler().dup) return std::unexpected(Error("chave repetida"));
  return {};  // other faults are the value reader's to report
}

// A null is not a string and is refused like any other type, while an empty string is accepted.
Result<std::string> req_string(const json::object& o, std::string_view k) {
  auto* v = o.if_contains(k);
  if (!v) return std::unexpected(Error("falta o campo " + std::string(k)));
  if (!v->is_string()) return std::unexpected(Error("campo " + std::string(k) + " não é texto"));
  return std::string(v->get_string());
}

// Absent and null both mean no value; any other type is an error and is not treated as absent.
Result<std::optional<std::string>> opt_string(const json::object& o, std::string_view k) {
  auto* v = o.if_contains(k);
  if (!v || v->is_null()) return std::optional<std::string>{};
  if (!v->is_string()) return std::unexpected(Error("campo " + std::string(k) + " não é texto"));
  return std::optional<std::string>(std::string(v->get_string()));
}

// JSON integers only: a fraction or an exponent reads as a double and is refused.
Result<std::optional<int64_t>> opt_i64(const json::object& o, std::string_view k) {
  auto* v = o.if_contains(k);
  if (!v || v->is_null()) return std::optional<int64_t>{};
  // Boost.JSON stores an integer as int64 if it fits and otherwise as uint64, so
  // 9223372036854775808 is refused here.
  if (v->is_int64()) return std::optional<int64_t>(v->get_int64());
  return std::unexpected(Error("campo " + std::string(k) + " não é inteiro de 64 bits"));
}

Result<std::optional<uint64_t>> opt_u64(const json::object& o, std::string_view k) {
  auto* v = o.if_contains(k);
  if (!v || v->is_null()) return std::optional<uint64_t>{};
  if (v->is_uint64()) return std::optional<uint64_t>(v->get_uint64());
  // Small positive numbers arrive as int64: 5 takes this branch, and -1 falls through to the
  // error.
  if (v->is_int64() && v->get_int64() >= 0) return std::optional<uint64_t>(static_cast<uint64_t>(v->get_int64()));
  return std::unexpected(Error("campo " + std::string(k) + " não é inteiro sem sinal"));
}

// One faulty entry fails the whole map, so a caller never gets a partial list. An empty object is
// valid and gives an empty map. url and sha256 are kept as the text that was read.
Result<std::map<std::string, Artifact>> parse_artifacts(const json::value& v) {
  if (!v.is_object()) return std::unexpected(Error("artifacts não é objeto"));
  std::map<std::string, Artifact> out;
  for (auto& [key, val] : v.get_object()) {
    if (!val.is_object()) return std::unexpected(Error("artefato " + std::string(key) + " não é objeto"));
    auto& o = val.get_object();
    Artifact a;
    auto url = req_string(o, "url");
    if (!url) return std::unexpected(url.error());
    auto sha = req_string(o, "sha256");
    if (!sha) return std::unexpected(sha.error());
    auto size = opt_u64(o, "size");
    if (!size) return std::unexpected(size.error());
    a.url = *url;
    a.sha256 = *sha;
    a.size = *size;
    out[std::string(key)] = std::move(a);
  }
  return out;
}

}  // namespace

// The first fault ends the parse and becomes the result. version and artifacts are required, the
// other fields may be absent or null, and unknown fields are ignored. Dates are only read here;
// judging issued_at and expires is left to the caller.
Result<Manifest> Manifest::parse(std::string_view body) {
  // Must run on the text itself, since a repeated key can no longer be seen in the parsed value.
  if (auto d = no_duplicates(body); !d) return std::unexpected(d.error());
  json::error_code ec;
  json::value doc = json::parse(body, ec);
  if (ec) return std::unexpected(Error(ec.message()));
  if (!doc.is_object()) return std::unexpected(Error("o documento não é objeto"));
  auto& o = doc.get_object();
  Manifest m;
  auto version = req_string(o, "version");
  if (!version) return std::unexpected(version.error());
  m.version = *version;
  auto notes = opt_string(o, "notes_url");
  if (!notes) return std::unexpected(notes.error());
  m.notes_url = *notes;
  auto pub = opt_string(o, "pub_date");
  if (!pub) return std::unexpected(pub.error());
  m.pub_date = *pub;
  auto issued = opt_i64(o, "issued_at");
  if (!issued) return std::unexpected(issued.error());
  m.issued_at = *issued;
  auto expires = opt_i64(o, "expires");
  if (!expires) return std::unexpected(expires.error());
  m.expires = *expires;
  auto* arts = o.if_contains("artifacts");
  if (!arts) return std::unexpected(Error("falta o campo artifacts"));
  auto parsed = parse_artifacts(*arts);
  if (!parsed) return std::unexpected(parsed.error());
  m.artifacts = std::move(*parsed);
  return m;
}

// The pointer leads into this manifest's map, so it is valid only while the manifest lives and the
// entry stays. An unknown key gives null.
const Artifact* Manifest::artifact(std::string_view key) const {
  auto it = artifacts.find(std::string(key));
  return it == artifacts.end() ? nullptr : &it->second;
}

// Checks an Ed25519 signature over the exact bytes of manifest. Pass the body as it was received:
// parsing it and writing it out again may change spacing or key order, and the signature would no
// longer match.
Result<void> verify_signature(std::string_view manifest, std::string_view signature_text,
                              std::string_view public_key_hex) {
  // A static initializer runs once, even when several threads arrive together.
  static const int init = sodium_init();
  (void)init;
  auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!signature_text.empty() && ws(signature_text.front())) signature_text.remove_prefix(1);
  while (!signature_text.empty() && ws(signature_text.back())) signature_text.remove_suffix(1);

  // Four base64 characters make three bytes, and the extra 3 cover a rest. The 88 characters of a
  // 64-byte signature give 88 / 4 * 3 + 3 = 69.
  std::vector<unsigned char> sig(signature_text.size() / 4 * 3 + 3);
  size_t len = 0;
  const char* end = nullptr;
  int rc = sodium_base642bin(sig.data(), sig.size(), signature_text.data(), signature_text.size(), nullptr,
                             &len, &end, sodium_base64_VARIANT_ORIGINAL);
  // Because end is passed, sodium may stop early at a foreign character and still return 0. The
  // comparison with the end of the text refuses such leftovers.
  if (rc != 0 || end != signature_text.data() + signature_text.size())
    return std::unexpected(Error("assinatura ilegível", "base64 inválido"));
  // The verify call below reads crypto_sign_BYTES from the buffer without being told its length,
  // so the length is settled first.
  if (len != crypto_sign_BYTES) return std::unexpected(Error("assinatura com tamanho errado"));

  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  size_t pk_len = 0;
  const char* hex_end = nullptr;
  // 64 hex digits make the 32 key bytes. With hex_end passed, a non-hex digit only stops the
  // decoding, and pk_len then reveals the short key. The bytes must also be a valid curve point.
  if (public_key_hex.size() != 64 ||
      sodium_hex2bin(pk, sizeof pk, public_key_hex.data(), public_key_hex.size(), nullptr, &pk_len, &hex_end) != 0 ||
      pk_len != sizeof pk || crypto_core_ed25519_is_valid_point(pk) != 1)
    return std::unexpected(Error("chave pública inválida"));

  if (crypto_sign_verify_detached(sig.data(), reinterpret_cast<const unsigned char*>(manifest.data()),
                                  manifest.size(), pk) != 0)
    return std::unexpected(Error("assinatura do manifesto não confere"));
  return {};
}

// Returns 0 when the marker is missing, is not a whole decimal number or does not fit in 64 bits,
// so a caller can't tell these cases from a stored 0. Surrounding white space and one plus sign
// are accepted.
int64_t read_issued_marker(const fs::path& cache_dir) {
  std::ifstream f(cache_dir / "manifest-issued-at", std::ios::binary);
  if (!f) return 0;
  std::stringstream ss;
  ss << f.rdbuf();
  std::string s = ss.str();
  std::string_view t = s;
  auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!t.empty() && ws(t.front())) t.remove_prefix(1);
  while (!t.empty() && ws(t.back())) t.remove_suffix(1);
  if (t.starts_with('+')) t.remove_prefix(1);
  int64_t v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc{} || p != t.data() + t.size() || t.empty()) return 0;
  return v;
}

// Best effort: neither a failed directory creation nor a failed write is reported to the caller.
void write_issued_marker(const fs::path& cache_dir, int64_t issued_at) {
  std::error_code ec;
  fs::create_directories(cache_dir, ec);
  // Atomic: a torn marker would read as 0 and let an older manifest back in.
  (void)persist::write_atomic(cache_dir / "manifest-issued-at", std::to_string(issued_at));
}

}  // namespace zuna::update
