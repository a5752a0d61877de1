#include "zuna-webview/src/relay.hpp"

#include <boost/json/object.hpp>

#include "zuna-webview/src/ipc.hpp"

namespace zuna::webview {

namespace {
// An sdk event's text around its id and its message: {"id":,"sdk":}.
constexpr size_t kEnvelope = 14;
}  // namespace

std::optional<std::string> on_page_ipc(std::string_view text, std::string_view key, std::string_view id) {
  // A page could otherwise make the app read and parse a line of any length.
  if (text.size() > kMaxPageMessage) return std::nullopt;
  const auto v = parse_line(text);
  if (!v || !v->is_object()) return std::nullopt;
  const auto& o = v->get_object();
  const auto* k = o.if_contains("k");
  if (!k || !k->is_string() || k->get_string() != key) return std::nullopt;
  const auto* m = o.if_contains("m");
  if (!m || !m->is_object()) return std::nullopt;
  const auto& mo = m->get_object();
  auto is_true = [&](std::string_view name) {
    const auto* f = mo.if_contains(name);
    return f && f->is_bool() && f->get_bool();
  };
  if (is_true("gone")) return gone_event(id);
  if (is_true("loaded")) return loaded_event(id);
  if (const auto* sdk = mo.if_contains("sdk"); sdk && sdk->is_object()) {
    // Written out again a message can grow (a number's shortest form is longer than "1e0"):
    // the bound holds for the line the app reads too.
    std::string line = sdk_event(id, sdk->get_object());
    const size_t id_text = sorted_json(boost::json::value(id)).size();
    if (line.size() > kMaxPageMessage + id_text + kEnvelope) return std::nullopt;
    return line;
  }
  return std::nullopt;
}

std::string delivery_script(const boost::json::value& msg) {
  return "window.__zunaHost&&window.__zunaHost(" + sorted_json(msg) + ")";
}

}  // namespace zuna::webview
