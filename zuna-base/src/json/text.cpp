/*
 * Turns JSON text into values on top of Boost.JSON's streaming parser, which `parse_one` runs over
 * one value at a time. `parse` and `parse_utf8_checked` go through `parse_whole`, while
 * `parse_top` walks the outer brackets, colons and commas itself and hands over only the keys and
 * values in between, so repeats and byte offsets survive. Offsets refer to the full text
 * throughout, which lets `at` work out line and column even when a nested parse fails.
 */
#include "zuna-base/src/json/text.hpp"
#include "zuna-base/src/json/text_storage.hpp"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/value_stack.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

namespace zuna::json {

namespace {

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

size_t skip_ws(std::string_view text, size_t pos) {
  while (pos < text.size() && is_ws(text[pos])) ++pos;
  return pos;
}

// End of the value proper, with the white space the parser swallowed after it given back.
size_t trim_back(std::string_view text, size_t begin, size_t end) {
  while (end > begin && is_ws(text[end - 1])) --end;
  return end;
}

// Depth is tested first, so text that nests too deeply and ends right there still reports the
// limit. Any other error with all bytes consumed counts as end of text, whatever the parser calls
// it.
std::string syntax_message(const boost::json::error_code& ec, bool at_end) {
  using boost::json::error;
  if (ec == error::too_deep) return "recursion limit exceeded";
  if (ec == error::incomplete || at_end) return "EOF while parsing a value";
  return fmt::format("{}", ec.message());
}

// Boost.JSON's own builder, except that fractional numbers are converted again from their text
// with std::from_chars: Boost 1.81 can miss the nearest double by an ulp ("2.50e300").
struct ExactHandler {
  static constexpr std::size_t max_object_size = boost::json::object::max_size();
  static constexpr std::size_t max_array_size = boost::json::array::max_size();
  static constexpr std::size_t max_key_size = boost::json::string::max_size();
  static constexpr std::size_t max_string_size = boost::json::string::max_size();
  using sv = boost::json::string_view;
  using ec_t = boost::json::error_code;

  // Finished values wait here until their container closes. For `[1,2]` two integers are pushed,
  // then `push_array(2)` folds them into one array.
  boost::json::value_stack st;
  // Text of the number being read, gathered across parts. Each callback that ends a number clears
  // it, or old digits would run into the next fraction.
  std::string num;

  bool on_document_begin(ec_t&) { return true; }
  bool on_document_end(ec_t&) { return true; }
  bool on_object_begin(ec_t&) { return true; }
  bool on_object_end(std::size_t n, ec_t&) {
    st.push_object(n);
    return true;
  }
  bool on_array_begin(ec_t&) { return true; }
  bool on_array_end(std::size_t n, ec_t&) {
    st.push_array(n);
    return true;
  }
  bool on_key_part(sv s, std::size_t, ec_t&) {
    st.push_chars(s);
    return true;
  }
  bool on_key(sv s, std::size_t, ec_t&) {
    st.push_key(s);
    return true;
  }
  bool on_string_part(sv s, std::size_t, ec_t&) {
    st.push_chars(s);
    return true;
  }
  bool on_string(sv s, std::size_t, ec_t&) {
    st.push_string(s);
    return true;
  }
  bool on_number_part(sv s, ec_t&) {
    num.append(s.data(), s.size());
    return true;
  }
  bool on_int64(int64_t i, sv, ec_t&) {
    num.clear();
    st.push_int64(i);
    return true;
  }
  bool on_uint64(uint64_t u, sv, ec_t&) {
    num.clear();
    st.push_uint64(u);
    return true;
  }
  // `s` is just the final piece of the number, so it joins the earlier parts before conversion.
  // The result counts only if the whole text was used.
  bool on_double(double d, sv s, ec_t&) {
    num.append(s.data(), s.size());
    double exact = 0;
    auto [ptr, err] = std::from_chars(num.data(), num.data() + num.size(), exact);
    // Out of range keeps Boost's infinity or zero.
    if (err == std::errc() && ptr == num.data() + num.size()) d = exact;
    num.clear();
    st.push_double(d);
    return true;
  }
  bool on_bool(bool b, ec_t&) {
    st.push_bool(b);
    return true;
  }
  bool on_null(ec_t&) {
    st.push_null();
    return true;
  }
  bool on_comment_part(sv, ec_t&) { return true; }
  bool on_comment(sv, ec_t&) { return true; }
};

struct Parsed {
  Value value;
  size_t end;  // absolute, trailing white space excluded
};

// Parses one value that starts at `pos`; stops at the first byte after it.
Result<Parsed> parse_one(std::string_view text, size_t pos, size_t max_depth,
                         boost::json::storage_ptr storage = {}, bool utf8_checked = false) {
  boost::json::parse_options opt;
  opt.max_depth = max_depth;
  opt.allow_invalid_utf8 = utf8_checked;
  boost::json::basic_parser<ExactHandler> p(opt);
  p.handler().st.reset(std::move(storage));
  boost::json::error_code ec;
  // `false` says no more input follows, so text that breaks off inside a value is an error, not a
  // request for more. `n` is relative to `pos`.
  size_t n = p.write_some(false, text.data() + pos, text.size() - pos, ec);
  if (ec) {
    size_t at_byte = std::min(text.size(), pos + n + 1);
    return std::unexpected(
        at(Error{syntax_message(ec, pos + n >= text.size())}, text, at_byte));
  }
  return Parsed{p.handler().st.release(), trim_back(text, pos, pos + n)};
}

// `pos` is the offset of the offending byte; adding one makes it a byte count. For `[1 2]`,
// `parse_top` finds the `2` at offset 3 and reports column 4.
Error syntax(std::string_view msg, std::string_view text, size_t pos) {
  return at(Error{std::string(msg)}, text, std::min(text.size(), pos + 1));
}

}  // namespace

std::string position_suffix(std::string_view text, size_t consumed) {
  consumed = std::min(consumed, text.size());
  size_t line = 1;
  size_t line_start = 0;
  for (size_t i = 0; i < consumed; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return fmt::format(" at line {} column {}", line, consumed - line_start);
}

Error at(Error e, std::string_view text, size_t consumed) {
  e.message += position_suffix(text, consumed);
  return e;
}

Result<Value> parse(std::string_view text) { return parse(text, {}); }

namespace {

Result<Value> parse_whole(std::string_view text, boost::json::storage_ptr storage, bool utf8_checked) {
  size_t pos = skip_ws(text, 0);
  auto one = parse_one(text, pos, kMaxDepth, std::move(storage), utf8_checked);
  if (!one) return std::unexpected(std::move(one.error()));
  size_t rest = skip_ws(text, one->end);
  if (rest != text.size()) return std::unexpected(syntax("trailing characters", text, rest));
  return std::move(one->value);
}

}  // namespace

Result<Value> parse(std::string_view text, boost::json::storage_ptr storage) {
  return parse_whole(text, std::move(storage), false);
}

Result<Value> parse_utf8_checked(std::string_view text, boost::json::storage_ptr storage) {
  return parse_whole(text, std::move(storage), true);
}

Result<TopLevel> parse_top(std::string_view text) {
  // `kind` and `end` have no initial value, so each path that returns `top` has to set them.
  TopLevel top;
  size_t pos = skip_ws(text, 0);
  if (pos == text.size()) return std::unexpected(at(Error{"EOF while parsing a value"}, text, pos));
  const char open = text[pos];
  if (open != '{' && open != '[') {
    auto one = parse_one(text, pos, kMaxDepth);
    if (!one) return std::unexpected(std::move(one.error()));
    size_t rest = skip_ws(text, one->end);
    if (rest != text.size()) return std::unexpected(syntax("trailing characters", text, rest));
    top.kind = TopLevel::Kind::scalar;
    top.scalar = std::move(one->value);
    top.end = one->end;
    return top;
  }
  const bool object = open == '{';
  const char close = object ? '}' : ']';
  top.kind = object ? TopLevel::Kind::object : TopLevel::Kind::array;
  const char* eof_msg = object ? "EOF while parsing an object" : "EOF while parsing a list";
  pos = skip_ws(text, pos + 1);
  bool first = true;
  while (true) {
    if (pos == text.size()) return std::unexpected(at(Error{eof_msg}, text, pos));
    if (text[pos] == close) {
      if (!first) return std::unexpected(syntax("trailing comma", text, pos));
      break;
    }
    TopEntry e;
    if (object) {
      if (text[pos] != '"') return std::unexpected(syntax("key must be a string", text, pos));
      // A string does not nest, so depth 1 is enough. The quote check above means a successful
      // parse holds a string, as `get_string` needs.
      auto k = parse_one(text, pos, 1);
      if (!k) return std::unexpected(std::move(k.error()));
      e.key = std::string(k->value.get_string());
      // For `{"a": 1}`, `key_end` is 4, just past the closing quote, `value_end` is 7 and
      // `top.end` is 8.
      e.key_end = k->end;
      pos = skip_ws(text, k->end);
      if (pos == text.size()) return std::unexpected(at(Error{eof_msg}, text, pos));
      if (text[pos] != ':') return std::unexpected(syntax("expected `:`", text, pos));
      pos = skip_ws(text, pos + 1);
    } else {
      // Without a key, the offset where the element starts takes its place.
      e.key_end = pos;
    }
    if (pos == text.size()) return std::unexpected(at(Error{"EOF while parsing a value"}, text, pos));
    // The container read by this loop already uses one level, so 127 remain for each value and the
    // total limit equals that of `parse`.
    auto v = parse_one(text, pos, kMaxDepth - 1);
    if (!v) return std::unexpected(std::move(v.error()));
    e.value = std::move(v->value);
    e.value_end = v->end;
    top.entries.push_back(std::move(e));
    pos = skip_ws(text, v->end);
    first = false;
    if (pos == text.size()) return std::unexpected(at(Error{eof_msg}, text, pos));
    if (text[pos] == ',') {
      // A comma needs another entry behind it. If the text ends here instead, the check at the top
      // of the loop reports it.
      pos = skip_ws(text, pos + 1);
      if (pos < text.size() && text[pos] == close)
        return std::unexpected(syntax("trailing comma", text, pos));
      continue;
    }
    if (text[pos] == close) break;
    return std::unexpected(
        syntax(object ? "expected `,` or `}`" : "expected `,` or `]`", text, pos));
  }
  top.end = pos + 1;
  size_t rest = skip_ws(text, top.end);
  if (rest != text.size()) return std::unexpected(syntax("trailing characters", text, rest));
  return top;
}

}  // namespace zuna::json
