// One received gateway text frame as a value.
//
// A large frame (a session snapshot, a history page) is parsed into one growing arena shared by
// its parts: building and freeing its hundred thousand strings and containers one malloc at a
// time was most of the cost of applying it. The arena is reference-counted, so a part the store
// keeps by copy stays valid (and keeps the arena alive) until that copy is gone; the store makes
// its long-lived copies on the default resource instead. Small frames use the default resource.
#pragma once

#include <boost/json/value.hpp>

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace zuna::gateway {

inline constexpr size_t kArenaFrameBytes = 64 * 1024;

// `text` is a WebSocket text message: its UTF-8 was checked when it was received.
std::expected<boost::json::value, std::string> parse_frame(std::string_view text);

}  // namespace zuna::gateway
