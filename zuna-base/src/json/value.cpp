/*
 * Reads typed C++ values out of a parsed `Value` and builds the error texts for those that do not
 * fit. In the strict readers a wrong kind goes to `invalid_type` and an integer out of range to
 * `invalid_value`; both quote the culprit through `describe`. Lists and maps are handed to the
 * `Decode` templates, which call back into the strict readers for their elements. The lenient
 * lookups start at `find` and answer a mismatch with none or the fallback.
 */
#include "zuna-base/src/json/value.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace zuna::json {

std::string describe_float(double f) {
  // Non-finite values leave first, or the step that adds `.0` would turn `inf` into `inf.0`.
  if (std::isnan(f)) return "NaN";
  if (std::isinf(f)) return f < 0 ? "-inf" : "inf";
  // Fixed notation gets long: values near 1e308 have 309 digits, and tiny ones need over 320
  // characters.
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed);
  std::string s(buf, ec == std::errc() ? end : buf);
  if (s.find('.') == std::string::npos) s += ".0";
  return s;
}

namespace {

std::string quote_for_message(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string describe(const Value& v) {
  switch (v.kind()) {
    case boost::json::kind::null: return "null";
    case boost::json::kind::bool_: return v.get_bool() ? "boolean `true`" : "boolean `false`";
    case boost::json::kind::int64: return fmt::format("integer `{}`", v.get_int64());
    case boost::json::kind::uint64: return fmt::format("integer `{}`", v.get_uint64());
    case boost::json::kind::double_: return fmt::format("floating point `{}`", describe_float(v.get_double()));
    case boost::json::kind::string: return "string " + quote_for_message(v.get_string());
    case boost::json::kind::array: return "sequence";
    case boost::json::kind::object: return "map";
  }
  return "null";
}

Error invalid_type(const Value& v, std::string_view expected) {
  return invalid_type_text(describe(v), expected);
}
Error invalid_type_text(std::string_view unexpected, std::string_view expected) {
  return {fmt::format("invalid type: {}, expected {}", unexpected, expected)};
}
Error invalid_value(const Value& v, std::string_view expected) {
  return {fmt::format("invalid value: {}, expected {}", describe(v), expected)};
}
Error missing_field(std::string_view key) { return {fmt::format("missing field `{}`", key)}; }
Error duplicate_field(std::string_view key) { return {fmt::format("duplicate field `{}`", key)}; }

// An empty list reads "expected no variants" and is handled before `names.begin()` is
// dereferenced.
Error unknown_variant(std::string_view name, std::initializer_list<std::string_view> names) {
  std::string list;
  if (names.size() == 0) {
    list = "no variants";
  } else if (names.size() == 1) {
    list = fmt::format("`{}`", *names.begin());
  } else if (names.size() == 2) {
    list = fmt::format("`{}` or `{}`", *names.begin(), *(names.begin() + 1));
  } else {
    list = "one of ";
    bool first = true;
    for (auto n : names) {
      if (!first) list += ", ";
      first = false;
      list += fmt::format("`{}`", n);
    }
  }
  return {fmt::format("unknown variant `{}`, expected {}", name, list)};
}

Result<std::string> read_string(const Value& v) {
  if (!v.is_string()) return std::unexpected(invalid_type(v, "a string"));
  return std::string(v.get_string());
}

Result<bool> read_bool(const Value& v) {
  if (!v.is_bool()) return std::unexpected(invalid_type(v, "a boolean"));
  return v.get_bool();
}

// A `uint64` is refused by kind, without a look at its number. This relies on integers that fit
// being stored as int64, so one that arrives as uint64 is at least 2^63.
Result<int64_t> read_i64(const Value& v) {
  if (v.is_int64()) return v.get_int64();
  if (v.is_uint64()) return std::unexpected(invalid_value(v, "i64"));
  return std::unexpected(invalid_type(v, "i64"));
}

namespace {
// The sign is tested before the cast, since -1 would become 2^64-1 and pass for `uint64_t`. For
// `uint32_t`, 4294967295 is accepted and 4294967296 gives `invalid_value`.
template <typename U>
Result<U> read_unsigned(const Value& v, std::string_view name) {
  if (v.is_int64()) {
    int64_t i = v.get_int64();
    if (i < 0 || static_cast<uint64_t>(i) > std::numeric_limits<U>::max())
      return std::unexpected(invalid_value(v, name));
    return static_cast<U>(i);
  }
  if (v.is_uint64()) {
    uint64_t u = v.get_uint64();
    if (u > std::numeric_limits<U>::max()) return std::unexpected(invalid_value(v, name));
    return static_cast<U>(u);
  }
  return std::unexpected(invalid_type(v, name));
}
}  // namespace

Result<uint64_t> read_u64(const Value& v) { return read_unsigned<uint64_t>(v, "u64"); }
Result<uint32_t> read_u32(const Value& v) { return read_unsigned<uint32_t>(v, "u32"); }

// Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
Result<double> read_f64(const Value& v) {
  if (v.is_double()) return v.get_double();
  if (v.is_int64()) return static_cast<double>(v.get_int64());
  if (v.is_uint64()) return static_cast<double>(v.get_uint64());
  return std::unexpected(invalid_type(v, "f64"));
}

// Checks the kind itself so that the message names f32. After that `read_f64` cannot fail, which
// allows the dereference.
Result<float> read_f32(const Value& v) {
  if (!is_number(v)) return std::unexpected(invalid_type(v, "f32"));
  return static_cast<float>(*read_f64(v));
}

Result<std::optional<int64_t>> read_opt_i64(const Value& v) {
  if (v.is_null()) return std::optional<int64_t>{};
  auto r = read_i64(v);
  if (!r) return std::unexpected(std::move(r.error()));
  return std::optional<int64_t>(*r);
}

Result<std::vector<std::string>> read_string_list(const Value& v) {
  return Decode<std::vector<std::string>>::read(v);
}

Result<std::unordered_map<std::string, std::string>> read_string_map(const Value& v) {
  return Decode<std::unordered_map<std::string, std::string>>::read(v);
}

// The pointer leads into `obj` and holds only while that object lives unchanged. A key whose value
// is null gives a non-null pointer, so callers still test the kind.
const Value* find(const Value& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  return obj.get_object().if_contains(key);
}

// Returns a view into `obj` or the caller's `fallback`, without copying; whichever it is must
// outlive the view. `opt_str` gives an owned copy.
std::string_view str_or(const Value& obj, std::string_view key, std::string_view fallback) {
  const Value* v = find(obj, key);
  if (v && v->is_string()) return v->get_string();
  return fallback;
}

std::optional<std::string> opt_str(const Value& obj, std::string_view key) {
  const Value* v = find(obj, key);
  if (v && v->is_string()) return std::string(v->get_string());
  return std::nullopt;
}

bool bool_or(const Value& obj, std::string_view key, bool fallback) {
  const Value* v = find(obj, key);
  if (v && v->is_bool()) return v->get_bool();
  return fallback;
}

std::optional<int64_t> opt_int(const Value& obj, std::string_view key) {
  const Value* v = find(obj, key);
  if (v && v->is_int64()) return v->get_int64();
  return std::nullopt;
}

// Both integer kinds are tried because counts up to 2^63-1 are stored as int64 and larger ones as
// uint64.
std::optional<uint64_t> opt_count(const Value& obj, std::string_view key) {
  const Value* v = find(obj, key);
  if (!v) return std::nullopt;
  if (v->is_uint64()) return v->get_uint64();
  if (v->is_int64() && v->get_int64() >= 0) return static_cast<uint64_t>(v->get_int64());
  return std::nullopt;
}

std::optional<double> opt_number(const Value& obj, std::string_view key) {
  const Value* v = find(obj, key);
  if (!v || !is_number(*v)) return std::nullopt;
  return *read_f64(*v);
}

}  // namespace zuna::json
