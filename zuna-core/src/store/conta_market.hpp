// Marketplace purchases and creator actions: the requests the views send through the gateway,
// and the marketplace state the snapshot and the purchase frames apply, which confirms a finished
// checkout once and joins a community whose subscription just became active (unless already a
// member).
#pragma once

#include <boost/json/value.hpp>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zuna-core/src/records/items.hpp"

namespace zuna {
class Store;
}

namespace zuna::store {

struct Creator {
  std::string state = "none";
  bool on = false;
  bool payouts = false;
  bool operator==(const Creator&) const = default;
};

struct Market {
  bool on = false;  // the marketplace is open to this user
  Creator creator;
  std::set<std::string> locked;
  std::vector<records::Entitlement> entitlements;
  std::optional<std::string> busy;  // label of the request waiting for its reply
  std::optional<std::pair<std::string, std::string>> pending_checkout;  // kind, ref
};

// `creator`, `entitlements` and `locked` of a marketplace state; anything missing is empty.
void creator_from_json(const boost::json::value& state, Creator& creator,
                       std::vector<records::Entitlement>& entitlements,
                       std::set<std::string>& locked);

void checkout(Store& s, std::string_view kind, std::string_view ref);
void request_refund(Store& s, std::string_view kind, std::string_view ref);
void manage_purchases(Store& s);
void set_creator_mode(Store& s, bool on);
void start_creator_onboarding(Store& s);
void request_creator_dashboard(Store& s);
void refresh_entitlements(Store& s);
void apply_purchases(Store& s, const boost::json::value& state);

}  // namespace zuna::store
