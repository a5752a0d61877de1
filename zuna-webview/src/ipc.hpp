// The lines between the app and this program: commands in, events out, one JSON object per
// line. Events are written with their keys in byte order at every level.
#pragma once

#include <boost/json/value.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace zuna::webview {

// Where a frame may go: an app version's address prefix, or a published site's origin.
struct Target {
  enum class Kind : uint8_t { App, Preview };
  Kind kind = Kind::App;
  std::string url;
  std::string bound;  // "prefix" for App, "origin" for Preview
  bool operator==(const Target&) const = default;
};

struct Rect {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t w = 1;
  uint32_t h = 1;
  bool operator==(const Rect&) const = default;
};

// One command line: an object whose "op" and "id" are strings; none for anything else
// (the line is dropped).
struct Command {
  std::string op;
  std::string id;
  boost::json::object body;
};

// The longest message a page may send, as it posted it and as its app message is written out
// again: a longer one is dropped. Only the page's direction is bounded: the app's command lines
// have no length limit.
inline constexpr size_t kMaxPageMessage = 256 * 1024;

// Parses one line (a trailing carriage return already removed): whitespace may surround the
// value, nothing else may follow it.
std::optional<boost::json::value> parse_line(std::string_view line);
std::optional<Command> read_command(const boost::json::value& v);
Rect read_rect(const boost::json::object& o);
// The reader's messages name the missing field, the variants or `Target`.
std::expected<Target, std::string> read_target(const boost::json::value& v);
// "parent" as an X11 window id; none unless an integer above 0.
std::optional<uint64_t> read_parent(const boost::json::object& o);
// Whether a byte string is valid UTF-8.
bool valid_utf8(std::string_view s);

// Compact JSON text with every object's keys in ascending byte order.
std::string sorted_json(const boost::json::value& v);

// The event lines, without their line feed.
std::string ready_event(bool ready);
std::string failed_event(std::string_view id, std::string_view why);
std::string loaded_event(std::string_view id);
std::string gone_event(std::string_view id);
std::string sdk_event(std::string_view id, const boost::json::object& message);

}  // namespace zuna::webview
