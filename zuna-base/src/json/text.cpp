#include "zuna-base/src/json/text.hpp"

#include <boost/json/parser.hpp>

#include <fmt/format.h>

#include <algorithm>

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

std::string syntax_message(const boost::json::error_code& ec, bool at_end) {
  using boost::json::error;
  if (ec == error::too_deep) return "recursion limit exceeded";
  if (ec == error::incomplete || at_end) return "EOF while parsing a value";
  return fmt::format("{}", ec.message());
}

struct Parsed {
  Value value;
  size_t end;  // absolute, trailing white space excluded
};

// Parses one value that starts at `pos`; stops at the first byte after it.
Result<Parsed> parse_one(std::string_view text, size_t pos, size_t max_depth) {
  boost::json::parse_options opt;
  opt.max_depth = max_depth;
  boost::json::parser p({}, opt);
  boost::json::error_code ec;
  size_t n = p.write_some(text.data() + pos, text.size() - pos, ec);
  if (ec) {
    size_t at_byte = std::min(text.size(), pos + n + 1);
    return std::unexpected(
        at(Error{syntax_message(ec, pos + n >= text.size())}, text, at_byte));
  }
  return Parsed{p.release(), trim_back(text, pos, pos + n)};
}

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

Result<Value> parse(std::string_view text) {
  size_t pos = skip_ws(text, 0);
  auto one = parse_one(text, pos, kMaxDepth);
  if (!one) return std::unexpected(std::move(one.error()));
  size_t rest = skip_ws(text, one->end);
  if (rest != text.size()) return std::unexpected(syntax("trailing characters", text, rest));
  return std::move(one->value);
}

Result<TopLevel> parse_top(std::string_view text) {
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
      auto k = parse_one(text, pos, 1);
      if (!k) return std::unexpected(std::move(k.error()));
      e.key = std::string(k->value.get_string());
      e.key_end = k->end;
      pos = skip_ws(text, k->end);
      if (pos == text.size()) return std::unexpected(at(Error{eof_msg}, text, pos));
      if (text[pos] != ':') return std::unexpected(syntax("expected `:`", text, pos));
      pos = skip_ws(text, pos + 1);
    } else {
      e.key_end = pos;
    }
    if (pos == text.size()) return std::unexpected(at(Error{"EOF while parsing a value"}, text, pos));
    auto v = parse_one(text, pos, kMaxDepth - 1);
    if (!v) return std::unexpected(std::move(v.error()));
    e.value = std::move(v->value);
    e.value_end = v->end;
    top.entries.push_back(std::move(e));
    pos = skip_ws(text, v->end);
    first = false;
    if (pos == text.size()) return std::unexpected(at(Error{eof_msg}, text, pos));
    if (text[pos] == ',') {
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
