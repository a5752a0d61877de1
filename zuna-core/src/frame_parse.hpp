// One received gateway text frame as a value.
//
// A large frame (a session snapshot, a history page) is parsed into one growing arena shared by
// its parts: building and freeing its hundred thousand strings and containers one malloc at a
// time was most of the cost of applying it. The arena is reference-counted, so a part the store
// keeps by copy stays valid (and keeps the arena alive) until that copy is gone; the store makes
// its long-lived copies on the default resource instead. Small frames use the default resource.
//
// The gateway connection takes no message past `kMessageMax`: the largest frames are session
// snapshots ("welcome"), about 1 MB for an account in 50 communities with 2,000 members and
// 5,000 messages (the welcome bench), and the gateway relays no message past 16 MiB, so every
// frame the service sends fits under that same bound. A larger one ends the connection as a
// read error before it is kept whole.
#pragma once

#include <boost/json/value.hpp>

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace zuna::gateway {

inline constexpr size_t kArenaFrameBytes = 64 * 1024;
inline constexpr size_t kMessageMax = size_t{16} << 20;

// `text` is a WebSocket text message: its UTF-8 was checked when it was received.
std::expected<boost::json::value, std::string> parse_frame(std::string_view text);

}  // namespace zuna::gateway
