// The record-reading mechanism: each record declares its keys once, in declared order, and gets
// both forms from that one table.
//
//   struct Msg {
//     std::string id; ...
//     static const json::Spec<Msg>& json_spec();
//   };
//   const json::Spec<Msg>& Msg::json_spec() {
//     static const json::Field<Msg> fields[] = {
//         json::field<&Msg::id>("id", json::Key::defaulted),
//         json::field_with<&Msg::text, read_text_or_empty>("text", json::Key::defaulted), ...};
//     static const json::Spec<Msg> spec{"Msg", fields};
//     return spec;
//   }
//   json::read_record<Msg>(value);        // value reader
//   json::read_record_text<Msg>(text);    // text reader (rejects a repeated known key)
//
// Key kinds:
//   required      absent: "missing field `k`" (checked after the walk, in declared order)
//   optional      absent or null: the member keeps its empty std::optional
//   defaulted     absent: the member keeps its default initializer; null goes to the field's
//                 reader, which fails for every type that has no null
//   null_default  as defaulted, but null also keeps the default
// A record type's default constructor must give every default.
//
// Object form walks the entries in order; unknown keys are skipped with their values (or handed
// to `Spec::rest` after the walk, for records that share their object with another key set).
// Array form reads element i as field i; a short array may omit every field that is not
// required ("invalid length {i}, expected struct X with {n} elements" otherwise), and a long one
// fails with "invalid length {len}, expected fewer elements in array" once the fields are read.
// Any other value fails with "invalid type: {unexpected}, expected struct X".
// The first problem met is the one reported; nothing of a failed record is returned.
#pragma once

#include "zuna-base/src/json/text.hpp"
#include "zuna-base/src/json/value.hpp"

#include <fmt/format.h>

#include <concepts>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace zuna::json {

enum class Key { required, optional, defaulted, null_default };

template <typename T>
struct Field {
  std::string_view key;
  Key kind;
  Status (*read)(T&, const Value&);
};

template <typename T>
struct Spec {
  std::string_view name;  // the type name; messages say "struct " + name
  std::span<const Field<T>> fields;
  bool array_form = true;
  Status (*rest)(T&, std::string_view key, const Value&) = nullptr;
};

template <typename T>
concept Record = requires {
  { T::json_spec() } -> std::convertible_to<const Spec<T>&>;
};

template <typename M>
struct member_of;
template <typename C, typename T>
struct member_of<T C::*> {
  using record = C;
  using type = T;
};

// A field read with the reader of its member's type (Decode<T>).
template <auto M>
constexpr Field<typename member_of<decltype(M)>::record> field(std::string_view key, Key kind) {
  using R = typename member_of<decltype(M)>::record;
  using T = typename member_of<decltype(M)>::type;
  return {key, kind, +[](R& r, const Value& v) -> Status {
            auto x = Decode<T>::read(v);
            if (!x) return std::unexpected(std::move(x.error()));
            r.*M = std::move(*x);
            return {};
          }};
}

// A field with its own rule: `Read` is `Result<T>(const Value&)` for the member type T.
template <auto M, auto Read>
constexpr Field<typename member_of<decltype(M)>::record> field_with(std::string_view key, Key kind) {
  using R = typename member_of<decltype(M)>::record;
  return {key, kind, +[](R& r, const Value& v) -> Status {
            auto x = Read(v);
            if (!x) return std::unexpected(std::move(x.error()));
            r.*M = std::move(*x);
            return {};
          }};
}

inline std::string struct_name(std::string_view name) { return fmt::format("struct {}", name); }

// Index of the field named `key`, or -1. Also the key matcher of records that need one.
template <typename T>
int field_index(const Spec<T>& s, std::string_view key) {
  for (size_t i = 0; i < s.fields.size(); ++i)
    if (s.fields[i].key.size() == key.size() && !key.empty() && s.fields[i].key[0] == key[0] &&
        s.fields[i].key == key)
      return static_cast<int>(i);
  if (key.empty())
    for (size_t i = 0; i < s.fields.size(); ++i)
      if (s.fields[i].key.empty()) return static_cast<int>(i);
  return -1;
}

namespace detail {

inline constexpr size_t kAfterWalk = static_cast<size_t>(-1);

struct Failure {
  Error error;
  size_t index;  // entry or element that failed; kAfterWalk for missing or length problems
  bool at_key = false;
};

template <typename T>
std::expected<void, Failure> read_field(T& out, const Field<T>& f, const Value& v, size_t i) {
  if (v.is_null() && (f.kind == Key::null_default || f.kind == Key::optional)) return {};
  auto r = f.read(out, v);
  if (!r) return std::unexpected(Failure{std::move(r.error()), i});
  return {};
}

// `entries` yields (key, value) pairs through `key_of` / `value_of`.
// Fills `out`, a default-constructed record, in place: a record read by the thousand is not
// moved from one wrapper to the next.
template <typename T, typename Range, typename KeyOf, typename ValueOf>
std::expected<void, Failure> read_object(T& out, const Spec<T>& s, const Range& entries, KeyOf key_of,
                                         ValueOf value_of, bool reject_repeats) {
  // Records have few fields: the seen marks live on the stack unless a table is unusually long.
  uint64_t seen_bits = 0;
  std::vector<bool> seen_long(s.fields.size() > 64 ? s.fields.size() : 0, false);
  auto seen = [&](size_t f) -> bool { return f < 64 ? (seen_bits >> f) & 1 : seen_long[f]; };
  auto mark = [&](size_t f) {
    if (f < 64) seen_bits |= uint64_t{1} << f;
    else seen_long[f] = true;
  };
  struct Aside {
    size_t index;
    std::string_view key;
    const Value* value;
  };
  std::vector<Aside> rest;
  size_t i = 0;
  for (const auto& e : entries) {
    std::string_view k = key_of(e);
    int fi = field_index(s, k);
    if (fi < 0) {
      if (s.rest) rest.push_back({i, k, &value_of(e)});
      ++i;
      continue;
    }
    if (seen(static_cast<size_t>(fi)) && reject_repeats)
      return std::unexpected(Failure{duplicate_field(k), i, true});
    mark(static_cast<size_t>(fi));
    if (auto r = read_field(out, s.fields[static_cast<size_t>(fi)], value_of(e), i); !r)
      return std::unexpected(std::move(r.error()));
    ++i;
  }
  for (size_t f = 0; f < s.fields.size(); ++f)
    if (!seen(f) && s.fields[f].kind == Key::required)
      return std::unexpected(Failure{missing_field(s.fields[f].key), kAfterWalk});
  for (const Aside& a : rest)
    if (auto r = s.rest(out, a.key, *a.value); !r)
      return std::unexpected(Failure{std::move(r.error()), a.index});
  return {};
}

template <typename T, typename ElemAt>
std::expected<T, Failure> read_array(const Spec<T>& s, size_t len, ElemAt elem_at) {
  T out{};
  const size_t n = s.fields.size();
  for (size_t i = 0; i < n; ++i) {
    if (i >= len) {
      if (s.fields[i].kind == Key::required)
        return std::unexpected(Failure{
            Error{fmt::format("invalid length {}, expected struct {} with {} elements", len,
                              s.name, n)},
            kAfterWalk});
      continue;
    }
    if (auto r = read_field(out, s.fields[i], elem_at(i), i); !r)
      return std::unexpected(std::move(r.error()));
  }
  if (len > n)
    return std::unexpected(Failure{
        Error{fmt::format("invalid length {}, expected fewer elements in array", len)},
        kAfterWalk});
  return out;
}

}  // namespace detail

// Value reader with an explicit table.
template <typename T>
Result<T> read_record_with(const Value& v, const Spec<T>& s) {
  if (v.is_object()) {
    Result<T> out{std::in_place};
    const auto& o = v.get_object();
    auto r = detail::read_object(
        *out, s, o, [](const auto& kv) { return std::string_view(kv.key()); },
        [](const auto& kv) -> const Value& { return kv.value(); }, false);
    if (!r) return std::unexpected(std::move(r.error().error));
    return out;
  }
  std::expected<T, detail::Failure> r;
  if (v.is_array() && s.array_form) {
    const auto& a = v.get_array();
    r = detail::read_array(s, a.size(), [&](size_t i) -> const Value& { return a[i]; });
  } else {
    return std::unexpected(invalid_type(v, struct_name(s.name)));
  }
  if (!r) return std::unexpected(std::move(r.error().error));
  return std::move(*r);
}

template <Record T>
Result<T> read_record(const Value& v) {
  return read_record_with(v, T::json_spec());
}

// Text reader with an explicit table: positions are those of the top-level entry that failed
// (its key for a repeat, the end of its value otherwise), or of the end of the record.
template <typename T>
Result<T> read_record_text_with(std::string_view text, const Spec<T>& s) {
  auto top = parse_top(text);
  if (!top) return std::unexpected(std::move(top.error()));
  std::expected<T, detail::Failure> r;
  if (top->kind == TopLevel::Kind::object) {
    T out{};
    auto filled = detail::read_object(
        out, s, top->entries, [](const TopEntry& e) { return std::string_view(e.key); },
        [](const TopEntry& e) -> const Value& { return e.value; }, true);
    if (filled) r = std::move(out);
    else r = std::unexpected(std::move(filled.error()));
  } else if (top->kind == TopLevel::Kind::array && s.array_form) {
    r = detail::read_array(s, top->entries.size(),
                           [&](size_t i) -> const Value& { return top->entries[i].value; });
  } else {
    std::string unexpected = top->kind == TopLevel::Kind::array ? "sequence" : describe(top->scalar);
    return std::unexpected(at(invalid_type_text(unexpected, struct_name(s.name)), text, top->end));
  }
  if (!r) {
    const auto& f = r.error();
    size_t pos = top->end;
    if (f.index != detail::kAfterWalk && f.index < top->entries.size())
      pos = f.at_key ? top->entries[f.index].key_end : top->entries[f.index].value_end;
    return std::unexpected(at(f.error, text, pos));
  }
  return std::move(*r);
}

template <Record T>
Result<T> read_record_text(std::string_view text) {
  return read_record_text_with(text, T::json_spec());
}

template <Record T>
struct Decode<T> {
  static Result<T> read(const Value& v) { return read_record<T>(v); }
};

}  // namespace zuna::json
