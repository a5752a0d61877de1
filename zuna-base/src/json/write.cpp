/*
 * Serialises values to JSON text, compact or indented, by appending to one output string. Each
 * value method first calls `before_value`, which adds the comma and line break owed to the
 * enclosing container; `key` does this for object members and sets `after_key_` so that the value
 * behind it adds nothing. `stack_` holds a frame for each open container, and its height gives the
 * indentation. Calls must therefore nest, with each begin matched by its end.
 */
#include "zuna-base/src/json/write.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace zuna::json {

namespace {

// Lays shortest scientific digits out in the writer's form. `int_limit` is the largest decimal
// exponent still written without an exponent; `frac_limit` the smallest.
template <typename F>
std::string format_shortest(F v, int int_limit, int frac_limit) {
  // JSON has no notation for NaN or infinity, so both become null.
  if (!std::isfinite(v)) return "null";
  char buf[64];
  // Gives the fewest digits that read back as the same `F`. Widening a float first would turn 0.1
  // into 0.10000000149011612.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  if (ec != std::errc()) return "null";
  std::string_view s(buf, static_cast<size_t>(end - buf));
  std::string out;
  if (s.front() == '-') {
    out += '-';
    s.remove_prefix(1);
  }
  size_t epos = s.find('e');
  std::string digits;
  for (char c : s.substr(0, epos))
    if (c != '.') digits += c;
  int exp10 = std::atoi(std::string(s.substr(epos + 1)).c_str());
  const int length = static_cast<int>(digits.size());
  // Both limits are compared with `kk`, one more than the scientific exponent. For 1200 the digits
  // are `12` and the exponent is 3, so `kk` is 4 and `k`, the zeros to append, is 2.
  const int kk = exp10 + 1;  // position of the decimal point relative to the digits
  const int k = kk - length;
  if (k >= 0 && kk <= int_limit) {
    out += digits;
    out.append(static_cast<size_t>(k), '0');
    // Keeps a whole number a double when it is read back: `1200` would parse as an integer.
    out += ".0";
  } else if (kk > 0 && kk <= int_limit) {
    out += digits.substr(0, static_cast<size_t>(kk));
    out += '.';
    out += digits.substr(static_cast<size_t>(kk));
  } else if (kk > frac_limit && kk <= 0) {
    // 0.0012 has `kk` -2, so two zeros go between the point and `12`.
    out += "0.";
    out.append(static_cast<size_t>(-kk), '0');
    out += digits;
  } else {
    out += digits[0];
    if (length > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += std::to_string(kk - 1);
  }
  return out;
}

}  // namespace

// 1e15 is still written out in full and 1e16 keeps its exponent; 0.00001 is plain, 1e-6 is not.
std::string format_f64(double d) { return format_shortest(d, 16, -5); }
std::string format_f32(float f) { return format_shortest(f, 13, -6); }

void append_escaped(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  for (char ch : s) {
    // Where char is signed, bytes of multi-byte UTF-8 characters would otherwise be negative and
    // count as below 0x20.
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

void Writer::newline_indent(size_t depth) {
  out_ += '\n';
  out_.append(depth * 2, ' ');
}

void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (stack_.empty()) return;
  Frame& f = stack_.back();
  if (f.count++ > 0) out_ += ',';
  if (style_ == Style::pretty) newline_indent(stack_.size());
}

// Needs an open object, as the frame is read unchecked. The member is counted here and not again
// by its value.
Writer& Writer::key(std::string_view k) {
  Frame& f = stack_.back();
  if (f.count++ > 0) out_ += ',';
  if (style_ == Style::pretty) newline_indent(stack_.size());
  append_escaped(out_, k);
  out_ += style_ == Style::pretty ? ": " : ":";
  after_key_ = true;
  return *this;
}

Writer& Writer::begin_object() {
  before_value();
  out_ += '{';
  stack_.push_back({true, 0});
  return *this;
}

Writer& Writer::end_object() {
  Frame f = stack_.back();
  // Popped before indenting, so the bracket lines up with the line that opened it. An empty object
  // stays `{}` in both styles.
  stack_.pop_back();
  if (f.count > 0 && style_ == Style::pretty) newline_indent(stack_.size());
  out_ += '}';
  return *this;
}

Writer& Writer::begin_array() {
  before_value();
  out_ += '[';
  stack_.push_back({false, 0});
  return *this;
}

Writer& Writer::end_array() {
  Frame f = stack_.back();
  stack_.pop_back();
  if (f.count > 0 && style_ == Style::pretty) newline_indent(stack_.size());
  out_ += ']';
  return *this;
}

Writer& Writer::null() {
  before_value();
  out_ += "null";
  return *this;
}
Writer& Writer::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
  return *this;
}
Writer& Writer::string(std::string_view s) {
  before_value();
  append_escaped(out_, s);
  return *this;
}
Writer& Writer::i64(int64_t n) {
  before_value();
  out_ += std::to_string(n);
  return *this;
}
Writer& Writer::u64(uint64_t n) {
  before_value();
  out_ += std::to_string(n);
  return *this;
}
Writer& Writer::f64(double d) {
  before_value();
  out_ += format_f64(d);
  return *this;
}
Writer& Writer::f32(float f) {
  before_value();
  out_ += format_f32(f);
  return *this;
}

Writer& Writer::value(const Value& v) {
  // An explicit stack, so hostile nesting cannot exhaust the call stack.
  struct Item {
    const Value* v;
    size_t next;  // next child index for containers
  };
  // Holds the path from the root to the current value, so it grows with depth, not with the number
  // of values.
  std::vector<Item> todo{{&v, 0}};
  while (!todo.empty()) {
    Item& it = todo.back();
    const Value& cur = *it.v;
    if (cur.is_object()) {
      const auto& o = cur.get_object();
      // `next` is 0 only on the first visit, so the bracket opens once; an empty object opens and
      // closes in the same pass.
      if (it.next == 0) begin_object();
      if (it.next == o.size()) {
        end_object();
        todo.pop_back();
        continue;
      }
      // `next` must advance before the `push_back` below, which can move the items and invalidate
      // `it`.
      const auto& kv = *(o.begin() + static_cast<std::ptrdiff_t>(it.next++));
      key(kv.key());
      todo.push_back({&kv.value(), 0});
      continue;
    }
    if (cur.is_array()) {
      const auto& a = cur.get_array();
      if (it.next == 0) begin_array();
      if (it.next == a.size()) {
        end_array();
        todo.pop_back();
        continue;
      }
      // For `[1,[]]` the outer item is visited with `next` at 0, 1 and 2, and the last visit
      // closes it.
      const Value* child = &a[it.next++];
      todo.push_back({child, 0});
      continue;
    }
    switch (cur.kind()) {
      case boost::json::kind::null: null(); break;
      case boost::json::kind::bool_: boolean(cur.get_bool()); break;
      case boost::json::kind::int64: i64(cur.get_int64()); break;
      case boost::json::kind::uint64: u64(cur.get_uint64()); break;
      case boost::json::kind::double_: f64(cur.get_double()); break;
      case boost::json::kind::string: string(cur.get_string()); break;
      default: break;
    }
    todo.pop_back();
  }
  return *this;
}

std::string to_compact(const Value& v) { return Writer(Style::compact).value(v).take(); }
std::string to_pretty(const Value& v) { return Writer(Style::pretty).value(v).take(); }

}  // namespace zuna::json
