// Small lookups the events tab and the rankings view read.
#include <algorithm>

#include "zuna-core/src/store/chatx.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {

// An event that has started but not ended is still included; one whose end equals now_ms is left
// out.
std::vector<store::EventInfo> Store::community_upcoming_events(std::string_view community,
                                                               int64_t now_ms) const {
  std::vector<store::EventInfo> out;
  for (const auto& [id, e] : known_events)
    if (e.community == community && e.ends_at > now_ms) out.push_back(e);
  // Featured events come first, then the earliest start. Ties keep the order of known_events.
  std::stable_sort(out.begin(), out.end(), [](const store::EventInfo& a, const store::EventInfo& b) {
    if (a.featured != b.featured) return a.featured;
    return a.start_at < b.start_at;
  });
  return out;
}

namespace store {

// An empty host counts as missing, and the host is then taken from the URL.
std::optional<std::string> link_host_label(const std::optional<std::string>& host,
                                           const std::optional<std::string>& url) {
  if (host && !host->empty()) return host;
  if (url) {
    std::string h = host_of(*url);
    if (!h.empty()) return h;
  }
  return std::nullopt;
}

}  // namespace store
}  // namespace zuna
