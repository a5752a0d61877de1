#pragma once
// Text the other party chose, quoted in an error that ends up in the log: its first 80 bytes
// (cut at a character's end), control characters shown as '?', and the length when cut, so one
// long or odd value cannot fill or garble the log.

#include <string>
#include <string_view>

namespace zuna::rtc {

std::string quote_peer_text(std::string_view text);

}  // namespace zuna::rtc
