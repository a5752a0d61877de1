// The JSON value model and the typed readers every record builds on.
//
// Values are Boost.JSON's: objects keep insertion order, and a key repeated in parsed text keeps
// the position of its first occurrence and the value of its last. Integers come as int64 (any
// value that fits) or uint64 (above 2^63-1); everything else numeric is a double.
//
// Readers never throw. A failure is an `Error` whose message follows one fixed grammar:
// "invalid type: {unexpected}, expected {expected}", "invalid value: ...", "invalid length ...",
// "missing field `k`", "duplicate field `k`", "unknown variant `v`, expected ...". Text readers
// append " at line L column C" (see text.hpp).
#pragma once

#include <boost/json/value.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace zuna::json {

using Value = boost::json::value;
using Object = boost::json::object;
using Array = boost::json::array;
using String = boost::json::string;

struct Error {
  std::string message;
  bool operator==(const Error&) const = default;
};

template <typename T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

// How a float is quoted in messages: shortest round-trip digits, never an exponent, ".0" added
// to whole values ("5.0", "1700000000000.0", "0.0000001").
std::string describe_float(double f);
// The {unexpected} part of a message: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe(const Value& v);

Error invalid_type(const Value& v, std::string_view expected);
Error invalid_type_text(std::string_view unexpected, std::string_view expected);
Error invalid_value(const Value& v, std::string_view expected);
Error missing_field(std::string_view key);
Error duplicate_field(std::string_view key);
// "unknown variant `x`, expected `a` or `b`" / "... expected one of `a`, `b`, `c`".
Error unknown_variant(std::string_view name, std::initializer_list<std::string_view> names);

// Scalars. A number is never read from a string and no float is rounded into an integer.
Result<std::string> read_string(const Value& v);
Result<bool> read_bool(const Value& v);
Result<int64_t> read_i64(const Value& v);
Result<uint64_t> read_u64(const Value& v);
Result<uint32_t> read_u32(const Value& v);
Result<double> read_f64(const Value& v);  // any number, integers included
Result<float> read_f32(const Value& v);   // any number, rounded to the nearest f32
// Null gives none; any other value the signed 64-bit rule ("expected i64" for other kinds).
Result<std::optional<int64_t>> read_opt_i64(const Value& v);

// Lists and maps: wrong kind fails with "expected a sequence" / "expected a map"; the first bad
// element fails the whole list.
Result<std::vector<std::string>> read_string_list(const Value& v);
Result<std::unordered_map<std::string, std::string>> read_string_map(const Value& v);

// Lenient lookups: never fail, give the fallback for anything missing or of the wrong kind.
// A non-object `obj` reads as an object without keys.
const Value* find(const Value& obj, std::string_view key);
std::string_view str_or(const Value& obj, std::string_view key, std::string_view fallback = "");
std::optional<std::string> opt_str(const Value& obj, std::string_view key);
bool bool_or(const Value& obj, std::string_view key, bool fallback = false);
// Signed 64-bit integer, or none (floats, strings and integers above 2^63-1 give none).
std::optional<int64_t> opt_int(const Value& obj, std::string_view key);
// Non-negative integer, or none (negative integers, floats and strings give none).
std::optional<uint64_t> opt_count(const Value& obj, std::string_view key);
// Any number as a double, or none.
std::optional<double> opt_number(const Value& obj, std::string_view key);

inline bool is_integer(const Value& v) { return v.is_int64() || v.is_uint64(); }
inline bool is_number(const Value& v) { return v.is_int64() || v.is_uint64() || v.is_double(); }

// ---- Decode<T>: the reader of each field type, used by the record mechanism -------------------

template <typename T>
struct Decode;  // static Result<T> read(const Value&)

template <>
struct Decode<std::string> {
  static Result<std::string> read(const Value& v) { return read_string(v); }
};
template <>
struct Decode<bool> {
  static Result<bool> read(const Value& v) { return read_bool(v); }
};
template <>
struct Decode<int64_t> {
  static Result<int64_t> read(const Value& v) { return read_i64(v); }
};
template <>
struct Decode<uint64_t> {
  static Result<uint64_t> read(const Value& v) { return read_u64(v); }
};
template <>
struct Decode<uint32_t> {
  static Result<uint32_t> read(const Value& v) { return read_u32(v); }
};
template <>
struct Decode<double> {
  static Result<double> read(const Value& v) { return read_f64(v); }
};
template <>
struct Decode<float> {
  static Result<float> read(const Value& v) { return read_f32(v); }
};
// Any JSON value, stored unchanged.
template <>
struct Decode<Value> {
  static Result<Value> read(const Value& v) { return v; }
};

template <typename T>
struct Decode<std::optional<T>> {
  static Result<std::optional<T>> read(const Value& v) {
    if (v.is_null()) return std::optional<T>{};
    auto r = Decode<T>::read(v);
    if (!r) return std::unexpected(std::move(r.error()));
    return std::optional<T>(std::move(*r));
  }
};

template <typename T>
struct Decode<std::vector<T>> {
  static Result<std::vector<T>> read(const Value& v) {
    if (!v.is_array()) return std::unexpected(invalid_type(v, "a sequence"));
    const auto& a = v.get_array();
    std::vector<T> out;
    out.reserve(a.size());
    for (const auto& e : a) {
      auto r = Decode<T>::read(e);
      if (!r) return std::unexpected(std::move(r.error()));
      out.push_back(std::move(*r));
    }
    return out;
  }
};

template <typename T>
struct Decode<std::unordered_map<std::string, T>> {
  static Result<std::unordered_map<std::string, T>> read(const Value& v) {
    if (!v.is_object()) return std::unexpected(invalid_type(v, "a map"));
    std::unordered_map<std::string, T> out;
    out.reserve(v.get_object().size());
    for (const auto& kv : v.get_object()) {
      auto r = Decode<T>::read(kv.value());
      if (!r) return std::unexpected(std::move(r.error()));
      out.insert_or_assign(std::string(kv.key()), std::move(*r));
    }
    return out;
  }
};

template <>
struct Decode<std::unordered_set<std::string>> {
  static Result<std::unordered_set<std::string>> read(const Value& v) {
    auto list = read_string_list(v);
    if (!list) return std::unexpected(std::move(list.error()));
    return std::unordered_set<std::string>(std::make_move_iterator(list->begin()),
                                           std::make_move_iterator(list->end()));
  }
};

// A list whose bad elements are skipped: for lists where losing every item over one bad one
// would hide safety notices or history. `on_skip` sees each dropped element's error.
template <typename T, typename Read, typename OnSkip>
Result<std::vector<T>> read_list_skipping(const Value& v, Read read, OnSkip on_skip) {
  if (!v.is_array()) return std::unexpected(invalid_type(v, "a sequence"));
  std::vector<T> out;
  out.reserve(v.get_array().size());
  for (const auto& e : v.get_array()) {
    Result<T> r = read(e);
    if (r) {
      out.push_back(std::move(*r));
    } else {
      on_skip(r.error());
    }
  }
  return out;
}

}  // namespace zuna::json
