/*
 * Keeps each revision as one entry of `Store::revs`: the part or community picks a key, reads look
 * it up, and moves overwrite it with the next number of one process-wide counter. `put_author` and
 * `set_online_counts` compare new data with the stored data before replacing it, so that a write
 * changing nothing their readers use moves nothing. `same_channel_rows` makes such a comparison
 * for community lists and leaves the store alone.
 */
#include "zuna-core/src/store/index_revs.hpp"

#include <atomic>
#include <string_view>

#include "zuna-core/src/store/store.hpp"

namespace zuna::store {

namespace {

using namespace std::string_view_literals;

const std::string& key_of(IndexPart part) {
  // Entries must follow the order of the enum, which indexes them. The `sv` suffix keeps the
  // leading NUL; a plain literal would end there and give every part the same empty key.
  static const std::string keys[] = {std::string("\0index/communities"sv), std::string("\0index/presence"sv),
                                     std::string("\0index/cards"sv)};
  return keys[static_cast<size_t>(part)];
}

const std::string& key_of(ViewPart part) {
  static const std::string keys[] = {std::string("\0view/people"sv), std::string("\0view/wall"sv),
                                     std::string("\0view/communities"sv), std::string("\0view/online"sv),
                                     std::string("\0view/online_counts"sv)};
  return keys[static_cast<size_t>(part)];
}

std::string roster_key(std::string_view community) { return std::string("\0roster/"sv).append(community); }

uint64_t rev_at(const Store& s, const std::string& key) {
  auto it = s.revs.find(key);
  // 0 means never moved: the counter starts at 1, so no move stores it.
  return it == s.revs.end() ? 0 : it->second;
}

uint64_t fresh_rev() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

uint64_t index_rev(const Store& s, IndexPart part) { return rev_at(s, key_of(part)); }

void move_index_rev(Store& s, IndexPart part) { s.revs[key_of(part)] = fresh_rev(); }

uint64_t view_rev(const Store& s, ViewPart part) { return rev_at(s, key_of(part)); }

void move_view_rev(Store& s, ViewPart part) { s.revs[key_of(part)] = fresh_rev(); }

uint64_t roster_rev(const Store& s, std::string_view community) { return rev_at(s, roster_key(community)); }

void move_roster_rev(Store& s, std::string_view community) { s.revs[roster_key(community)] = fresh_rev(); }

IndexRevs index_revs(const Store& s) {
  return {index_rev(s, IndexPart::communities), index_rev(s, IndexPart::presence), index_rev(s, IndexPart::cards)};
}

void put_author(Store& s, const std::string& id, AuthorCard card) {
  // A new id gets an empty card first, so `added` must be tested as well as the fields. A changed
  // photo alone moves only the people view.
  auto [it, added] = s.frames.authors.try_emplace(id);
  if (added || it->second.name != card.name) move_index_rev(s, IndexPart::cards);
  if (added || it->second.name != card.name || it->second.photo != card.photo) move_view_rev(s, ViewPart::people);
  it->second = std::move(card);
}

void set_online_counts(Store& s, uint64_t online, std::map<std::string, uint64_t> communities) {
  if (s.frames.online == online && s.frames.community_online == communities) return;
  s.frames.online = online;
  s.frames.community_online = std::move(communities);
  move_view_rev(s, ViewPart::online_counts);
}

// Compares by position, so reordered channels count as a change, while a renamed category does
// not.
bool same_channel_rows(const std::vector<Community>& a, const std::vector<Community>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const Community& x = a[i];
    const Community& y = b[i];
    if (x.id != y.id || x.name != y.name || x.categories.size() != y.categories.size()) return false;
    for (size_t k = 0; k < x.categories.size(); ++k) {
      const auto& cx = x.categories[k].channels;
      const auto& cy = y.categories[k].channels;
      if (cx.size() != cy.size()) return false;
      for (size_t j = 0; j < cx.size(); ++j)
        if (cx[j].id != cy[j].id || cx[j].name != cy[j].name || cx[j].voice != cy[j].voice) return false;
    }
  }
  return true;
}

}  // namespace zuna::store
