// Ad campaigns as the server describes them, their reports and prices, where an ad click leads,
// and the sponsored items other users' clients show.
#pragma once

#include <boost/json/value.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zuna-core/src/records/items.hpp"

namespace zuna::store {

struct AdOrder {
  std::string state;
  int64_t amount = 0, refunded = 0, days = 0, centsPerDay = 0;
  std::optional<std::string> receipt;  // https only
  bool refundable = false;
  bool operator==(const AdOrder&) const = default;
};

struct AdCampaign {
  std::string id, name, objective, destKind, dest;
  std::optional<std::string> destName;
  bool destOk = false;
  std::vector<std::string> placements, topics, countries;
  int64_t startAt = 0, endAt = 0;
  std::string state, reason, note;
  int64_t budgetDaily = 0;
  uint32_t freqCap = 3;
  std::vector<records::AdCreative> creatives;
  std::optional<uint64_t> impressions, clicks;
  uint64_t min = 50;
  int64_t updatedAt = 0;
  bool paid = false;
  std::string region;
  int64_t days = 0;
  std::string billing;
  std::optional<AdOrder> order;
  bool operator==(const AdCampaign&) const = default;
};

struct AdReport {
  uint64_t min = 50;
  std::optional<uint64_t> impressions, reach, clicks;
  std::optional<double> ctr;
  std::vector<records::AdStatRow> days, placements;
  int64_t daysLive = 0, budgetDaily = 0, notional = 0, charged = 0;
  bool billing = false;
  bool operator==(const AdReport&) const = default;
};

struct AdPrice {
  int64_t cents_per_day = 0;
  int64_t min_days = 1;
  int64_t max_days = 30;
  bool operator==(const AdPrice&) const = default;
};

struct AdGoTarget {
  std::string kind, dest;
  std::optional<std::string> community_id;
  bool operator==(const AdGoTarget&) const = default;
};

// Never fails: a value that is not an object gives the defaults.
AdCampaign read_ad_campaign(const boost::json::value& v);

inline constexpr uint64_t kAdImageMax = 2'097'152;

}  // namespace zuna::store
