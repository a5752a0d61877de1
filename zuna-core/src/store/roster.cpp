// Community member rosters, paged in 100 rows at a time as the list scrolls; the member count
// the server reports is carried into the community records.
//
// Decision: rows are kept by position, so a huge `shown` from the server costs nothing.
#include <boost/json/object.hpp>

#include <algorithm>

#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/index_revs.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {

namespace {
namespace fr = store::fr;
using boost::json::value;
// While a page request of the current generation is younger than this, load_members_page does not
// repeat it.
constexpr auto kPageRetry = std::chrono::seconds(5);

// Merges one page into the roster by position and replaces its sections and totals. An id with no
// roster yet gets one here, and the loaded flag lets load_members_page ask for pages past the
// first.
void on_roster(Store& s, const value& frame) {
  const std::string id = fr::str_or(frame, "id", "");
  const uint64_t from = fr::u64(fr::field(frame, "from")).value_or(0);
  std::vector<records::MemberRow> rows;
  if (const auto* a = fr::field(frame, "rows").if_array())
    for (const auto& v : *a)
      if (v.is_object()) rows.push_back(records::MemberRow::from_value(v));
  // Has to come before the loop that moves the rows into the roster, since that leaves their
  // strings unspecified.
  for (const auto& r : rows) store::learn_person(s, r.id, r.name, r.photo, store::PersonRule::overwrite);
  const uint64_t members = fr::u64(fr::field(frame, "members")).value_or(0);
  auto& roster = s.rosters[id];
  store::move_roster_rev(s, id);
  roster.loaded = true;
  roster.sections.clear();
  if (const auto* a = fr::field(frame, "sections").if_array())
    for (const auto& v : *a) roster.sections.push_back(records::MemberGroup::from_value(v));
  roster.shown = fr::u64(fr::field(frame, "shown")).value_or(0);
  roster.members = members;
  // A list that shrank loses its tail here: with shown = 150, positions 150 and up are erased
  // while 0 to 149 stay.
  roster.rows.erase(roster.rows.lower_bound(roster.shown), roster.rows.end());
  const uint64_t page = from / store::kRosterPage;
  roster.requested_pages.erase(page);
  // The stamp makes load_members_page skip this page until on_roster_dirty raises the generation.
  roster.loaded_pages[page] = roster.generation;
  for (size_t i = 0; i < rows.size(); ++i) {
    // The first test keeps shown - from from wrapping below zero. With from = 100 and shown = 130
    // the loop stops at i = 30, so no row is stored at or past shown.
    if (from >= roster.shown || i >= roster.shown - from) break;
    roster.rows[from + i] = std::move(rows[i]);
  }
  if (const auto& denied = fr::field(frame, "denied"); !(denied.is_bool() && denied.get_bool()))
    s.set_member_count(id, members);
}

// Raising the generation makes every loaded page stale and lets pages already requested be asked
// for again at once. The old rows stay in place until fresh pages overwrite them.
void on_roster_dirty(Store& s, const value& frame) {
  const std::string id = fr::str_or(frame, "id", "");
  if (auto it = s.rosters.find(id); it != s.rosters.end()) {
    ++it->second.generation;
    store::move_roster_rev(s, id);
  }
  if (auto members = fr::u64(fr::field(frame, "members"))) s.set_member_count(id, *members);
}

}  // namespace

// Asks for the pages covering rows first to last, both inclusive, skipping those that are current
// or recently requested.
void Store::load_members_page(std::string_view community, uint64_t first, uint64_t last) {
  if (gateway_state != GatewayState::ready) return;
  const std::string id(community);
  auto& roster = rosters[id];
  std::vector<uint64_t> candidates;
  if (roster.loaded) {
    const uint64_t a = first / store::kRosterPage, b = last / store::kRosterPage;
    // At least 1, so page 0 can still be requested when the roster is empty. For rows 150 to 320
    // with shown = 250, pages 1 and 2 qualify and page 3, starting at 300, does not.
    const uint64_t end = std::max<uint64_t>(roster.shown, 1);
    for (uint64_t p = a; p <= b && p * store::kRosterPage < end; ++p) candidates.push_back(p);
  } else {
    candidates.push_back(0);
  }
  const Instant now = clock_->now();
  for (const uint64_t p : candidates) {
    if (auto it = roster.loaded_pages.find(p); it != roster.loaded_pages.end() && it->second == roster.generation)
      continue;
    // A request time later than now counts as recent. At exactly five seconds the page is asked
    // for again.
    if (auto it = roster.requested_pages.find(p);
        it != roster.requested_pages.end() && it->second.first == roster.generation &&
        (now < it->second.second || now - it->second.second < kPageRetry))
      continue;
    roster.requested_pages[p] = {roster.generation, now};
    boost::json::object m;
    m["t"] = "members:page";
    m["id"] = id;
    m["from"] = p * store::kRosterPage;
    m["limit"] = store::kRosterPage;
    send_value(m);
  }
}

bool Store::on_members_page(std::string_view t, const boost::json::value& frame) {
  if (t == "community:roster") on_roster(*this, frame);
  else if (t == "community:roster-dirty") on_roster_dirty(*this, frame);
  else return false;
  return true;
}

void Store::set_member_count(std::string_view community, uint64_t count) {
  const std::string id(community);
  if (auto it = rosters.find(id); it != rosters.end() && it->second.members != count) {
    it->second.members = count;
    store::move_roster_rev(*this, id);
  }
  // These two keep their count in official_counts, so the community lists below are left alone.
  if (id == "tavro" || id == "builders") {
    official_counts[id] = count;
    return;
  }
  bool changed = false;
  for (auto* list : {&frames.communities, &frames.directory})
    for (auto& c : *list)
      if (c.id == id && c.memberCount != count) {
        c.memberCount = count;
        changed = true;
      }
  if (changed) apply_community_directory();
}

std::vector<store::Community> Store::missing_official_communities() const {
  std::vector<store::Community> out;
  // Without an announcement every official community is already in my list.
  if (!official_ids) return out;
  const auto builtin = store::official_channels();
  for (std::string_view id : {"builders", "tavro"}) {
    if (official_ids->contains(std::string(id))) continue;
    for (const auto& c : builtin)
      if (c.id == id) out.push_back(c);
  }
  return out;
}

}  // namespace zuna
