// Small channel and home messages: channel creation and settings, the home watch and the feed.
#include <boost/json/object.hpp>

#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna {

void Store::create_channel(std::string_view community, std::string_view name, bool voice, uint32_t limit) {
  boost::json::object m;
  m["t"] = "channel:create";
  m["id"] = community;
  m["name"] = name;
  m["kind"] = voice ? "voice" : "text";
  m["limit"] = voice ? limit : 0u;
  send_value(m);
}

void Store::save_channel_settings(std::string_view community, std::string_view channel,
                                  std::optional<std::string_view> name, std::optional<uint32_t> limit) {
  boost::json::object m;
  m["t"] = "channel:update";
  m["id"] = community;
  m["channel"] = channel;
  if (name) {
    const std::string_view trimmed = texts::trim_white_space(*name);
    if (!trimmed.empty()) m["name"] = trimmed;
  }
  if (limit) m["limit"] = *limit;
  send_value(m);
}

void Store::watch_home(bool on) {
  if (gateway_state != GatewayState::ready) {
    home_watch = false;
    return;
  }
  boost::json::object m;
  if (on) {
    home_watch = true;
    m["t"] = "home:get";
    m["watch"] = true;
  } else {
    if (!home_watch) return;
    home_watch = false;
    m["t"] = "home:watch";
    m["on"] = false;
  }
  send_value(m);
}

void Store::get_feed() {
  if (account.session_state != account::SessionState::signed_in || !account.account) return;
  boost::json::object m;
  m["t"] = "feed:get";
  send_value(m);
}

}  // namespace zuna
