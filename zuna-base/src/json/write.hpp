// Our JSON writer, compact and pretty, so the bytes of every file and frame we emit are fixed by
// this code rather than by a library's version.
//
// Pretty form: "{" and a line break, each entry on its own line indented two spaces per level,
// ": " between key and value, "," at the end of every entry but the last, the closing bracket on
// its own line at the outer indentation; empty containers as "{}" and "[]"; no final line break.
// Strings: only the quotation mark, the reverse solidus and U+0000..U+001F are escaped (\b \t \n
// \f \r, else \u00xx in lower case); everything else is written as its UTF-8 bytes.
// Floats: the shortest digits that read back to the same value (an f32 field is formatted from
// the f32, so 0.7f is "0.7"), ".0" on whole values, an exponent only far from 1 ("1e16",
// "1.5e-7"). A non-finite float has no JSON form and is written as null; record writers put the
// key's default there instead.
#pragma once

#include "zuna-base/src/json/value.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zuna::json {

enum class Style { compact, pretty };

class Writer {
 public:
  explicit Writer(Style style = Style::compact) : style_(style) {}

  Writer& begin_object();
  Writer& end_object();
  Writer& begin_array();
  Writer& end_array();
  Writer& key(std::string_view k);

  Writer& null();
  Writer& boolean(bool b);
  Writer& string(std::string_view s);
  Writer& i64(int64_t n);
  Writer& u64(uint64_t n);
  Writer& f64(double d);
  Writer& f32(float f);
  Writer& value(const Value& v);

  const std::string& str() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();
  void newline_indent(size_t depth);

  struct Frame {
    bool object;
    size_t count;
  };
  Style style_;
  std::string out_;
  std::vector<Frame> stack_;
  bool after_key_ = false;
};

std::string to_compact(const Value& v);
std::string to_pretty(const Value& v);

// The number forms of the writer (see the header comment); non-finite values give "null".
std::string format_f64(double d);
std::string format_f32(float f);
void append_escaped(std::string& out, std::string_view s);  // with the surrounding quotes

}  // namespace zuna::json
