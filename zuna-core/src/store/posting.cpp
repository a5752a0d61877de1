/*
 * Decides from the store's timeouts and locks whether a chat accepts writing, and spaces out
 * typing signals using a time the caller owns.
 */
#include "zuna-core/src/store/posting.hpp"

#include <boost/json.hpp>

#include "zuna-core/src/store/store.hpp"

namespace zuna::store {

bool may_post(const Store& s, std::string_view chat) {
  const std::string community(chat.substr(0, chat.find('/')));
  if (s.timeout_until(community).first) return false;
  if (s.is_room_locked(chat)) return false;
  return true;
}

bool send_typing(Store& s, std::string_view chat, std::optional<Instant>& last) {
  const Instant now = s.clock().now();
  if (last && (now < *last || now - *last < kTypingEvery)) return false;
  // Set before the gateway check, so a call made while offline uses up the interval too.
  last = now;
  if (s.gateway_state == GatewayState::ready && !chat.empty())
    s.send_value(boost::json::object{{"t", "typing"}, {"channel", chat}});
  return true;
}

}  // namespace zuna::store
