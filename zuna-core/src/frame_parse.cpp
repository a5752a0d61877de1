#include "zuna-core/src/frame_parse.hpp"

#include <boost/json/monotonic_resource.hpp>

#include "zuna-base/src/json/text_storage.hpp"

namespace zuna::gateway {

std::expected<boost::json::value, std::string> parse_frame(std::string_view text) {
  boost::json::storage_ptr storage;
  // The first block holds the whole tree of a typical frame (about 1.5 times its text).
  if (text.size() >= kArenaFrameBytes)
    storage = boost::json::make_shared_resource<boost::json::monotonic_resource>(text.size() + text.size() / 2);
  // Only WebSocket text messages get here, and the WebSocket layer has checked their UTF-8.
  auto v = json::parse_utf8_checked(text, std::move(storage));
  if (!v) return std::unexpected(std::move(v.error().message));
  return std::move(*v);
}

}  // namespace zuna::gateway
