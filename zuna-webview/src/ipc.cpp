/*
 * Turns command lines into typed values and events into JSON text. A line goes through parse_line
 * and read_command, and the command's body is then read field by field by read_rect, read_target
 * and read_parent. These differ in how they meet bad input: rectangles fall back to defaults, a
 * target gives an error text, and a parent gives nothing. The event functions all write through
 * sorted_json, so the same content gives the same bytes. Nothing here keeps state between calls.
 */
#include "zuna-webview/src/ipc.hpp"

#include <boost/json/object.hpp>
#include <boost/json/parser.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <vector>

namespace zuna::webview {

namespace json = boost::json;

std::optional<json::value> parse_line(std::string_view line) {
  json::parser p;
  boost::system::error_code ec;
  // write_some stops after the first complete value and reports how much it used; an empty or
  // cut-off line sets ec. The loop below then decides about the rest, so a second object on the
  // same line drops the whole line.
  const size_t used = p.write_some(line.data(), line.size(), ec);
  if (ec) return std::nullopt;
  for (char c : line.substr(used))
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return std::nullopt;
  return p.release();
}

std::optional<Command> read_command(const json::value& v) {
  const auto* o = v.if_object();
  if (!o) return std::nullopt;
  const auto* op = o->if_contains("op");
  const auto* id = o->if_contains("id");
  if (!op || !op->is_string() || !id || !id->is_string()) return std::nullopt;
  return Command{std::string(op->get_string()), std::string(id->get_string()), *o};
}

namespace {
int64_t integer_or_zero(const json::object& o, std::string_view key) {
  const auto* v = o.if_contains(key);
  if (!v) return 0;
  if (v->is_int64()) return v->get_int64();
  return 0;  // fractions, exponents, text and numbers past the signed range all count as 0
}
}  // namespace

Rect read_rect(const json::object& o) {
  Rect r;
  // Going through uint32_t keeps the low 32 bits, so large numbers wrap and are not clamped:
  // 4294967306 is 2^32 + 10 and gives 10, and -1 stays -1.
  r.x = static_cast<int32_t>(static_cast<uint32_t>(integer_or_zero(o, "x")));
  r.y = static_cast<int32_t>(static_cast<uint32_t>(integer_or_zero(o, "y")));
  // The floor of 1 is applied while the value is still signed. Cast first, -5 would become a width
  // of over four billion.
  r.w = static_cast<uint32_t>(std::max<int64_t>(integer_or_zero(o, "w"), 1));
  r.h = static_cast<uint32_t>(std::max<int64_t>(integer_or_zero(o, "h"), 1));
  return r;
}

std::expected<Target, std::string> read_target(const json::value& v) {
  const auto* o = v.if_object();
  if (!o) return std::unexpected("invalid type: expected internally tagged enum Target");
  auto text = [&](std::string_view key) -> std::expected<std::string, std::string> {
    const auto* f = o->if_contains(key);
    if (!f) return std::unexpected("missing field `" + std::string(key) + "`");
    if (!f->is_string()) return std::unexpected("invalid type: field `" + std::string(key) + "`, expected a string");
    return std::string(f->get_string());
  };
  // Fields are checked in the order kind, url, bound, and the first problem is the one returned.
  // The kind has to come first because it decides whether the bound is read from "prefix" or
  // "origin".
  auto kind = text("kind");
  if (!kind) return std::unexpected(kind.error());
  Target t;
  if (*kind == "app") {
    t.kind = Target::Kind::App;
  } else if (*kind == "preview") {
    t.kind = Target::Kind::Preview;
  } else {
    return std::unexpected("unknown variant `" + *kind + "`, expected `app` or `preview`");
  }
  auto url = text("url");
  if (!url) return std::unexpected(url.error());
  auto bound = text(t.kind == Target::Kind::App ? "prefix" : "origin");
  if (!bound) return std::unexpected(bound.error());
  t.url = std::move(*url);
  t.bound = std::move(*bound);
  return t;
}

std::optional<uint64_t> read_parent(const json::object& o) {
  const auto* v = o.if_contains("parent");
  if (!v) return std::nullopt;
  if (v->is_int64() && v->get_int64() > 0) return static_cast<uint64_t>(v->get_int64());
  // The parser uses the unsigned kind for integers too large for int64_t, so both kinds must be
  // tried.
  if (v->is_uint64() && v->get_uint64() > 0) return v->get_uint64();
  return std::nullopt;
}

bool valid_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3, cp = c & 0x07;
    } else {
      return false;
    }
    for (size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Smallest code point for each count of continuation bytes, indexed by n. It rejects overlong
    // forms: C0 AF decodes to 0x2F, which is below 0x80. Surrogates and values past 0x10FFFF are
    // refused in the same test.
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

namespace {
void write_sorted(const json::value& v, std::string& out) {
  if (const auto* o = v.if_object()) {
    std::vector<const json::key_value_pair*> kv;
    for (const auto& p : *o) kv.push_back(&p);
    // Sorts pointers into the object, so the value itself is neither copied nor reordered. Array
    // elements below keep their order, since it carries meaning.
    std::sort(kv.begin(), kv.end(), [](auto* a, auto* b) { return a->key() < b->key(); });
    out += '{';
    for (size_t i = 0; i < kv.size(); ++i) {
      if (i) out += ',';
      // Serialized as a JSON string so that quotes and control characters in a key come out
      // escaped.
      out += json::serialize(json::value(kv[i]->key()));
      out += ':';
      write_sorted(kv[i]->value(), out);
    }
    out += '}';
  } else if (const auto* a = v.if_array()) {
    out += '[';
    for (size_t i = 0; i < a->size(); ++i) {
      if (i) out += ',';
      write_sorted((*a)[i], out);
    }
    out += ']';
  } else {
    out += json::serialize(v);
  }
}
}  // namespace

std::string sorted_json(const json::value& v) {
  std::string out;
  write_sorted(v, out);
  return out;
}

std::string ready_event(bool ready) { return sorted_json(json::object{{"ready", ready}}); }
std::string failed_event(std::string_view id, std::string_view why) {
  return sorted_json(json::object{{"id", id}, {"failed", why}});
}
std::string loaded_event(std::string_view id) { return sorted_json(json::object{{"id", id}, {"loaded", true}}); }
std::string gone_event(std::string_view id) { return sorted_json(json::object{{"id", id}, {"gone", true}}); }
std::string sdk_event(std::string_view id, const json::object& message) {
  return sorted_json(json::object{{"id", id}, {"sdk", message}});
}

}  // namespace zuna::webview
