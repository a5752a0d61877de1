// The home summary, the activity feed, profile statistics and community rankings, and the
// people directory's one entry point.
//
// Decisions:
// - The congratulation notice of a "feed:update" shows only for an item of mine: the server
//   echoes every cheer to everyone watching, and the text says "congratulated you".
// - The ranking marker is set only when the request went out and a closed connection clears it,
//   so a request dropped offline never leaves the page waiting.
#include "zuna-core/src/store/feed.hpp"

#include <boost/json/object.hpp>

#include <algorithm>

#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/index_revs.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/feed.hpp"

namespace zuna {

namespace fr = store::fr;
using boost::json::object;
using boost::json::value;

namespace store {

bool learn_person(Store& s, const std::string& id, std::string_view name,
                  std::optional<std::string> photo, PersonRule rule) {
  if (id.empty() || id == s.my_id() || s.knows_user(id)) return false;
  if (name.empty() && rule != PersonRule::overwrite_any) return false;
  // Only this rule looks at what the directory already holds; the other two fall through and
  // replace the card, handing over the photo as given, even when there is none.
  if (rule == PersonRule::add_missing && s.frames.authors.contains(id)) return false;
  put_author(s, id, AuthorCard{std::string(name), std::move(photo)});
  return true;
}

namespace {

// 0 for anything but an integer that fits a signed 64-bit value.
int64_t i64_or0(const value& frame, std::string_view key) { return fr::i64(fr::field(frame, key)).value_or(0); }

void learn_card(Store& s, const UserCard& u) { learn_person(s, u.id, u.name, u.photo, PersonRule::add_missing); }

std::optional<std::string> text_of(const value& v, std::string_view key) {
  if (auto t = fr::str(v, key)) return std::string(*t);
  return std::nullopt;
}

// Each home frame replaces the lists and highlights whole instead of merging, so a highlight the
// new frame lacks becomes none.
void on_home(Store& s, const value& frame) {
  auto& f = s.feed;
  f.home_loaded = true;
  f.home_calls = read_list(fr::field(frame, "calls"), feed_item_from_json);
  f.home_friends = read_list(fr::field(frame, "friends"), feed_friend_from_json);
  const value& h = fr::field(frame, "highlights");
  f.highlights = HomeHighlights{text_of(h, "recommended"), text_of(h, "friends"), text_of(h, "productive")};
  // Friends go before the people in calls: the first sighting wins, so someone in both lists keeps
  // the name and photo of the friends list.
  for (const auto& fa : f.home_friends) learn_card(s, fa.user);
  for (const auto& call : f.home_calls)
    for (const auto& u : call.friends) learn_card(s, u);
}

// None for a hidden or empty profile. The caller still stores that none under the profile's id,
// which keeps "answered, nothing to show" apart from "no answer yet".
std::optional<ProfileStats> stats_of(const value& frame) {
  if (fr::flag(frame, "hidden") || fr::flag(frame, "empty")) return std::nullopt;
  ProfileStats st;
  st.week_secs = i64_or0(frame, "week_secs");
  st.streak = i64_or0(frame, "streak");
  // A day that is not an integer becomes 0 instead of being skipped, so the days after it keep
  // their positions.
  if (const auto* a = fr::field(frame, "days").if_array())
    for (const auto& d : *a) st.days.push_back(fr::i64(d).value_or(0));
  st.today = i64_or0(frame, "today");
  // Stays none when the frame gives no usable number, unlike the counters above, which fall back
  // to 0.
  st.in_common = fr::u64(fr::field(frame, "in_common"));
  const value& m = fr::field(frame, "milestone");
  if (m.is_object())
    st.milestone = Milestone{fr::str_or(m, "what", ""), i64_or0(m, "n"), fr::str_or(m, "community", ""),
                             fr::u64(fr::field(m, "congrats")).value_or(0)};
  return st;
}

void on_ranking(Store& s, const value& frame) {
  const std::string period = fr::str_or(frame, "period", "week");
  CommunityRanking r;
  if (const auto* a = fr::field(frame, "items").if_array())
    for (const auto& e : *a)
      if (e.is_object()) r.items.push_back(records::RankEntry::from_value(e));
  const value& mine = fr::field(frame, "mine");
  if (mine.is_object()) {
    const uint64_t pos = fr::u64(fr::field(mine, "pos")).value_or(0);
    // A position too large for 32 bits becomes 0 instead of being cut: 4294967297 would otherwise
    // wrap to 1 and read as first place.
    r.mine = MyRank{fr::str_or(mine, "id", ""), pos > UINT32_MAX ? 0u : static_cast<uint32_t>(pos)};
  }
  // Kept per period, so a reply replaces only its own period's ranking; a frame that names no
  // period counts as "week".
  s.feed.community_rankings[period] = std::move(r);
  s.feed.ranking_in_flight.reset();
}

void on_feed_update(Store& s, const value& frame) {
  auto item = cheer_from_json(fr::field(frame, "item"));
  if (!item) return;
  // The check for an empty id of mine matters: without it, an item whose author id is empty would
  // match before my own id is known.
  if (fr::str_or(frame, "emoji", "") == "congrats" && item->kind == "milestone" && !s.my_id().empty() &&
      item->user.id == s.my_id()) {
    const auto lang = texts::lang_of(s.english);
    // A reference into the item, so the notice has to be built before the item is moved into the
    // list below.
    const value& data = item->data;
    const std::string label =
        texts::stat_label(fr::str_or(data, "what", ""), i64_or0(data, "n"), lang);
    const std::string who = fr::str_or(fr::field(frame, "by"), "name", "");
    s.push_toast(fr::pick(s.english, "Parabéns", "Congrats"), texts::congrats_notice(who, label, lang));
  }
  auto& items = s.feed.items;
  auto it = std::find_if(items.begin(), items.end(), [&](const FeedActivity& a) { return a.id == item->id; });
  // Only an item still in the list is replaced. An update for one already trimmed away is not
  // added back.
  if (it != items.end()) *it = std::move(*item);
}

}  // namespace
}  // namespace store

// Returns true for each type handled here, even when its item cannot be read and nothing changes;
// false means only that the type belongs elsewhere.
bool Store::on_feed_frame(std::string_view type, const boost::json::value& frame) {
  if (type == "home") {
    store::on_home(*this, frame);
  } else if (type == "feed:list") {
    feed.items = store::read_list(fr::field(frame, "items"), store::cheer_from_json);
    feed.loaded = true;
    learn_feed_authors();
  } else if (type == "feed:new") {
    auto item = store::cheer_from_json(fr::field(frame, "item"));
    if (!item) return true;
    // Removing the earlier copy first keeps ids unique: an item sent again moves to the front
    // instead of appearing twice.
    std::erase_if(feed.items, [&](const store::FeedActivity& a) { return a.id == item->id; });
    feed.items.insert(feed.items.begin(), std::move(*item));
    // The cut applies to new items only, while "feed:list" keeps all it brings: after a list of
    // 20, the first "feed:new" makes 21 and leaves the newest 6.
    if (feed.items.size() > store::kFeedNewKept) feed.items.resize(store::kFeedNewKept);
    learn_feed_authors();
  } else if (type == "feed:update") {
    store::on_feed_update(*this, frame);
  } else if (type == "profile:stats") {
    feed.profile_stats[fr::str_or(frame, "id", "")] = store::stats_of(frame);
  } else if (type == "rank:communities") {
    store::on_ranking(*this, frame);
  } else {
    return false;
  }
  return true;
}

// Walks the whole list after each change; people the directory already has are left as they are,
// so repeating it does no harm.
void Store::learn_feed_authors() {
  for (const auto& item : feed.items) store::learn_card(*this, item.user);
}

bool Store::request_community_ranking(std::string_view period) {
  object m;
  m["t"] = "rank:communities";
  m["period"] = period;
  if (!send_if_ready(m)) return false;
  feed.ranking_in_flight = std::string(period);
  return true;
}

void Store::get_profile_stats(std::string_view id) {
  if (account.session_state != account::SessionState::signed_in || !account.account) return;
  object m;
  m["t"] = "profile:stats";
  m["id"] = id;
  send_value(m);
}

}  // namespace zuna
