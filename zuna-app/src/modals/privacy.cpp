/*
 * Reads and changes single keys of the account's settings object. Both readers share one lookup
 * that gives null at the first missing level, so an absent value reads as false or as empty text.
 * Both writers pass one gate and end in account::update_account_settings; their bool tells the
 * caller whether that call was made.
 */
#include "zuna-app/src/modals/privacy.hpp"

#include <boost/json/value.hpp>

#include <algorithm>

#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::modals {

namespace {

// Null covers an account value that is not an object, a missing or non-object "settings", and an
// absent key. The pointer reaches into the store's own JSON, so use it before anything changes
// that value.
const boost::json::value* setting(const Store& s, std::string_view key) {
  const auto* o = s.account.account_value.if_object();
  if (!o) return nullptr;
  const auto* settings = o->if_contains("settings");
  if (!settings || !settings->is_object()) return nullptr;
  return settings->as_object().if_contains(key);
}

// Whether the store would send the change: an account, a key it may change, a connection.
bool may_change(Store& s, std::string_view key) {
  const auto& acc = s.account.account;
  if (!acc) return false;
  if (std::find(acc->locked.begin(), acc->locked.end(), key) != acc->locked.end()) return false;
  // Reached only for an unlocked key: a missing account or a locked key has already returned
  // without a notice.
  if (s.gateway_state != GatewayState::ready || !s.link()) {
    store::with_account(s, [](auto&, auto& h) { account::needs_connection(h); });
    return false;
  }
  return true;
}

bool send(Store& s, std::string_view key, boost::json::value value) {
  if (!may_change(s, key)) return false;
  store::with_account(s, [&](auto& st, auto& h) { account::update_account_settings(st, h, key, value); });
  return true;
}

}  // namespace

bool account_setting_on(const Store& store, std::string_view key) {
  const auto* v = setting(store, key);
  return v && v->is_bool() && v->as_bool();
}

std::string account_choice(const Store& store, std::string_view key) {
  const auto* v = setting(store, key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

bool toggle_account_setting(Store& store, std::string_view key) {
  // An absent or non-boolean value counts as off, so its first toggle sends true.
  return send(store, key, !account_setting_on(store, key));
}

bool choose_account_setting(Store& store, std::string_view key, std::string_view value) {
  return send(store, key, boost::json::string(value));
}

std::string_view privacy_choice_label(std::string_view value, bool en) {
  if (value == "todos") return en ? "Everyone" : "Todo mundo";
  if (value == "comunidades") return en ? "People in your communities" : "Quem divide comunidade";
  if (value == "confiaveis") return en ? "Friends and small private communities" : "Amigos e comunidades privadas pequenas";
  return en ? "Friends only" : "Só amigos";
}

}  // namespace zuna::modals
