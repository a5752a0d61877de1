// JSON text readers. Every error found in text carries " at line L column C" (both from 1; the
// column counts bytes up to and including the byte where the problem was seen).
//
// Two entry points:
// - `parse`: text to one value; a key repeated in an object keeps its first position and its last
//   value, as in the value model.
// - `parse_top`: for record text readers. The top-level object's entries are kept one by one, in
//   text order and with their repeats, so a reader can reject a repeated known key and can tell
//   where each entry ends. Everything below the top level is an ordinary value.
// Nesting deeper than `kMaxDepth` containers is an error, so hostile input cannot run readers
// or destructors out of stack. Only white space (space, tab, line feed, carriage return) may
// follow the value. Strings must be valid UTF-8.
#pragma once

#include "zuna-base/src/json/value.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zuna::json {

inline constexpr size_t kMaxDepth = 128;

// " at line L column C" for the byte count `consumed` (the bytes read up to the problem).
std::string position_suffix(std::string_view text, size_t consumed);
Error at(Error e, std::string_view text, size_t consumed);

Result<Value> parse(std::string_view text);

struct TopEntry {
  std::string key;   // empty for array elements
  Value value;
  size_t key_end;    // bytes consumed once the key was read
  size_t value_end;  // bytes consumed once the value was read
};

struct TopLevel {
  enum class Kind { object, array, scalar } kind;
  std::vector<TopEntry> entries;  // object entries or array elements
  Value scalar;                   // kind == scalar
  size_t end;                     // bytes consumed once the closing bracket (or scalar) was read
};

Result<TopLevel> parse_top(std::string_view text);

}  // namespace zuna::json
