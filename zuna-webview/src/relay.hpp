// Messages between a view's page and the app: the page's "ipc" text turned into an event line,
// and the script that delivers a message from the app into the frame.
#pragma once

#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace zuna::webview {

// The event line for one page message, or none (wrong key, unknown content, not JSON, longer
// than `kMaxPageMessage` as posted or as its app message is written out).
std::optional<std::string> on_page_ipc(std::string_view text, std::string_view key, std::string_view id);
// "window.__zunaHost&&window.__zunaHost(" + the message as sorted compact JSON + ")".
std::string delivery_script(const boost::json::value& msg);

}  // namespace zuna::webview
