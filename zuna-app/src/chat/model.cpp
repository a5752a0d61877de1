#include "zuna-app/src/chat/model.hpp"

#include <algorithm>
#include <cstring>

#include "zuna-base/src/hash/siphash.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::chat {

namespace {
uint64_t message_key(std::string_view kind, const records::Msg& m) {
  SipHasher13 h;
  h.write_str(kind);
  h.write_str(m.id);
  h.write_str(m.text);
  h.write_bool(m.pending);
  h.write_bool(m.failed);
  h.write_u64(m.reactions.size());
  for (const auto& [emoji, users] : m.reactions) {
    h.write_str(emoji);
    h.write_u64(users.size());
    for (const auto& u : users) h.write_str(u);
  }
  return h.finish();
}

// Whether message `j` joins the group of `first` (on day `day`), the messages between having
// joined it.
bool joins(const std::vector<records::Msg>& msgs, size_t first, LocalDate day, size_t j, std::optional<size_t> divider) {
  const auto& head = msgs[first];
  const auto& m = msgs[j];
  return !head.sys && !(divider && j == *divider) && !m.sys && !m.replyTo && m.author == head.author &&
         m.at - msgs[j - 1].at <= kGroupGapMs && local_date(m.at) == day;
}
}  // namespace

uint64_t group_key(const std::vector<records::Msg>& msgs, size_t first) { return message_key("group", msgs[first]); }
uint64_t follow_key(const std::vector<records::Msg>& msgs, size_t ix) { return message_key("follow", msgs[ix]); }

std::optional<size_t> divider_position(const std::vector<records::Msg>& msgs,
                                       std::optional<int64_t> mark_ms, std::string_view me) {
  if (!mark_ms) return std::nullopt;
  for (size_t i = 0; i < msgs.size(); ++i)
    if (msgs[i].at > *mark_ms && msgs[i].author != me && !msgs[i].pending) return i;
  return std::nullopt;
}

BuiltItems build_items(const std::vector<records::Msg>& msgs, std::optional<size_t> divider) {
  BuiltItems out = build_items_from(msgs, 0, std::nullopt, divider);
  out.items.insert(out.items.begin(), item::Intro{});
  out.keys.insert(out.keys.begin(), 1);
  return out;
}

BuiltItems build_items_from(const std::vector<records::Msg>& msgs, size_t start, std::optional<LocalDate> previous,
                            std::optional<size_t> divider, const GroupTail* known, size_t stop) {
  static const uint64_t kNewDividerKey = siphash13({"new-divider"});
  BuiltItems out;
  const size_t n = std::min(msgs.size(), stop);
  // One group's rows from `j` on, its head at `first`; its tail when it reaches the end.
  auto follow = [&](size_t first, size_t j) {
    const LocalDate day = local_date(msgs[first].at);
    for (; j < n && joins(msgs, first, day, j, divider); ++j) {
      out.items.push_back(item::Follow{first, j});
      out.keys.push_back(follow_key(msgs, j));
    }
    if (j == n) out.tail = GroupTail{first, j};
    return j;
  };
  size_t i = start;
  if (known && known->end == start && known->first < start && start < n &&
      !(divider && *divider > known->first && *divider <= start))
    i = follow(known->first, start);
  while (i < n) {
    const LocalDate d = local_date(msgs[i].at);
    if (d != previous) {
      out.items.push_back(item::Day{d});
      SipHasher13 h;
      h.write_str("day");
      h.write_u64(static_cast<uint64_t>(static_cast<int64_t>(d.year)));
      h.write_u8(d.month);
      h.write_u8(d.day);
      out.keys.push_back(h.finish());
      previous = d;
    }
    if (divider && i == *divider) {
      out.items.push_back(item::NewDivider{});
      out.keys.push_back(kNewDividerKey);
    }
    const size_t head = out.items.size();
    out.items.push_back(item::Group{msgs[i].author, i, i + 1});
    out.keys.push_back(group_key(msgs, i));
    const size_t j = follow(i, i + 1);
    std::get<item::Group>(out.items[head]).end = j;
    i = j;
  }
  return out;
}

uint64_t message_stamp(const records::Msg& m) {
  // Independent lanes summed and mixed once: the check runs over every message of a
  // conversation on each sync, where one chain of dependent multiplies cost more than the loads.
  // Every byte of a string counts: an edit that keeps a text's length and ends, arriving with a
  // new message, would otherwise leave the old text on screen.
  auto rot = [](uint64_t v, int r) { return (v << r) | (v >> (64 - r)); };
  auto ends = [&](const std::string& s) -> uint64_t {
    const size_t n = s.size();
    const char* p = s.data();
    if (n < 8) {
      uint64_t v = 0;
      for (size_t i = 0; i < n; ++i) v |= uint64_t(uint8_t(p[i])) << (8 * i);
      return (v * 0x9E3779B97F4A7C15ULL) ^ (n * 0x165667B19E3779F9ULL);
    }
    // Two lanes of invertible steps: equal lengths that differ in any word end apart.
    uint64_t a = n * 0x165667B19E3779F9ULL, b = 0;
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
      uint64_t w0, w1;
      std::memcpy(&w0, p + i, 8);
      std::memcpy(&w1, p + i + 8, 8);
      a = rot(a ^ (w0 * 0x9E3779B97F4A7C15ULL), 29);
      b = rot(b ^ (w1 * 0xC2B2AE3D27D4EB4FULL), 31);
    }
    if (i + 8 <= n) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      a = rot(a ^ (w * 0xC2B2AE3D27D4EB4FULL), 23);
    }
    uint64_t tail;
    std::memcpy(&tail, p + n - 8, 8);  // overlaps what came before when n is not a multiple of 8
    b = rot(b ^ (tail * 0x9E3779B97F4A7C15ULL), 17);
    return a + rot(b, 11);
  };
  uint64_t flags = uint64_t(m.pending) | uint64_t(m.failed) << 1 | uint64_t(m.uploading) << 2 |
                   uint64_t(m.sys.has_value()) << 3 | uint64_t(m.file.has_value()) << 4 |
                   uint64_t(m.image.has_value()) << 5;
  uint32_t progress = 0;
  std::memcpy(&progress, &m.upload_progress, sizeof progress);
  uint64_t h = ends(m.id) + rot(ends(m.text), 21) + uint64_t(m.author.size()) * 0xD6E8FEB86659FD93ULL +
               uint64_t(m.at) * 0xFF51AFD7ED558CCDULL + rot(uint64_t(m.images.size()) * 0xC4CEB9FE1A85EC53ULL, 13) +
               (flags | uint64_t(progress) << 8) * 0x94D049BB133111EBULL;
  if (!m.reactions.empty()) {
    uint64_t r = m.reactions.size();
    for (const auto& [emoji, users] : m.reactions) {
      r = rot(r * 0xBF58476D1CE4E5B9ULL ^ ends(emoji), 27) + users.size();
      for (const auto& u : users) r = rot(r * 0x9E3779B97F4A7C15ULL ^ ends(u), 31);
    }
    h += rot(r, 41);
  }
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  return h;
}

namespace {
// The message an item shows (a group's head or a follow); none for the intro, a day, the divider.
std::optional<size_t> message_of(const MessageListItem& it) {
  if (const auto* g = std::get_if<item::Group>(&it)) return g->first;
  if (const auto* f = std::get_if<item::Follow>(&it)) return f->ix;
  return std::nullopt;
}

// Lookups in items built over `count` messages: every message has one row, in message order,
// and a day or the divider stands only right before a group's head.
struct Rows {
  const std::vector<MessageListItem>& items;
  size_t count;

  std::optional<size_t> row(size_t i) const {
    auto next_message = [&](size_t k) {
      while (k < items.size() && !message_of(items[k])) ++k;
      return k;
    };
    size_t lo = 1, hi = items.size();
    while (lo < hi) {
      const size_t mid = lo + (hi - lo) / 2;
      const size_t k = next_message(mid);
      if (k == items.size() || *message_of(items[k]) >= i) hi = mid;
      else lo = mid + 1;
    }
    const size_t k = next_message(lo);
    if (k < items.size() && message_of(items[k]) == i) return k;
    return std::nullopt;
  }
  // The group [first, end) that holds message `i`.
  std::optional<GroupTail> group(size_t i) const {
    const auto r = row(i);
    if (!r) return std::nullopt;
    size_t h = *r;
    if (const auto* f = std::get_if<item::Follow>(&items[h])) {
      if (f->ix - f->first > h) return std::nullopt;
      h -= f->ix - f->first;
    }
    const auto* g = std::get_if<item::Group>(&items[h]);
    if (!g || g->first > i || g->end <= i) return std::nullopt;
    return GroupTail{g->first, g->end};
  }
  // The first of the items message `i` brings (a day or the divider before a head); the end for
  // `count`.
  std::optional<size_t> first_item(size_t i) const {
    if (i == 0) return 1;
    if (i >= count) return items.size();
    const auto r = row(i - 1);
    if (!r) return std::nullopt;
    return *r + 1;
  }
};

void shift_items(std::vector<MessageListItem>& items, size_t begin, size_t end, size_t by) {
  if (by == 0) return;
  for (size_t k = begin; k < end; ++k) {
    if (auto* g = std::get_if<item::Group>(&items[k])) {
      g->first -= by;
      g->end -= by;
    } else if (auto* f = std::get_if<item::Follow>(&items[k])) {
      f->first -= by;
      f->ix -= by;
    }
  }
}
}  // namespace

std::optional<PatchedItems> patch_items(std::vector<MessageListItem>& items, std::vector<uint64_t>& keys,
                                        std::optional<GroupTail>& tail, const std::vector<records::Msg>& msgs,
                                        size_t count, const std::vector<uint64_t>& stamps,
                                        const EditedMessages& edits, std::optional<size_t> divider) {
  const auto& removed = edits.removed;
  if (count == 0 || items.size() < 2 || keys.size() != items.size() || stamps.size() != count ||
      removed.size() >= count)
    return std::nullopt;
  const size_t now_count = count - removed.size();
  if (msgs.size() < now_count) return std::nullopt;
  std::vector<size_t> touched;
  std::merge(edits.changed.begin(), edits.changed.end(), removed.begin(), removed.end(), std::back_inserter(touched));
  if (!touched.empty() && touched.back() >= count) return std::nullopt;
  if (std::adjacent_find(touched.begin(), touched.end()) != touched.end()) return std::nullopt;
  // Where message `i` of the old list (not removed, or `count`) stands now.
  auto now_ix = [&](size_t i) { return i - size_t(std::lower_bound(removed.begin(), removed.end(), i) - removed.begin()); };
  const Rows rows{items, count};

  // Each touched message's region: from the head of the group before its own (it may join that
  // one now) to the end of the group after (which may join its own).
  struct Region {
    size_t a = 0, b = 0;
    size_t first_item = 0, end_item = 0;
    BuiltItems built;
  };
  std::vector<Region> regions;
  auto next_end = [&](size_t b) -> std::optional<size_t> {
    if (b >= count) return count;
    const auto g = rows.group(b);
    if (!g) return std::nullopt;
    return g->end;
  };
  for (size_t t : touched) {
    const auto g = rows.group(t);
    if (!g) return std::nullopt;
    size_t a = g->first;
    if (a > 0) {
      const auto p = rows.group(a - 1);
      if (!p) return std::nullopt;
      a = p->first;
    }
    const auto b = next_end(g->end);
    if (!b) return std::nullopt;
    if (!regions.empty() && a <= regions.back().b) regions.back().b = std::max(regions.back().b, *b);
    else regions.push_back(Region{a, *b, 0, 0, {}});
  }

  // Each region grows a group at a time until the old rows after it follow its new ones: the
  // message after it does not join its last group, and has a day row above it exactly when it
  // had one.
  for (size_t r = 0; r < regions.size(); ++r) {
    Region& g = regions[r];
    for (;;) {
      while (r + 1 < regions.size() && regions[r + 1].a <= g.b) {
        g.b = std::max(g.b, regions[r + 1].b);
        regions.erase(regions.begin() + std::ptrdiff_t(r) + 1);
      }
      const size_t na = now_ix(g.a), nb = g.b >= count ? now_count : now_ix(g.b);
      // The untouched neighbours must be the messages they were.
      if (g.a > 0 && stamps[g.a - 1] != message_stamp(msgs[na - 1])) return std::nullopt;
      if (g.b < count && stamps[g.b] != message_stamp(msgs[nb])) return std::nullopt;
      g.built = build_items_from(msgs, na, na > 0 ? std::optional(local_date(msgs[na - 1].at)) : std::nullopt,
                                 divider, nullptr, nb);
      if (g.b >= count) {
        if (!g.built.tail) return std::nullopt;
        break;
      }
      const auto after = rows.first_item(g.b);
      if (!after || *after >= items.size()) return std::nullopt;
      const bool had_day = std::holds_alternative<item::Day>(items[*after]);
      const bool has_day = nb == 0 || local_date(msgs[nb - 1].at) != local_date(msgs[nb].at);
      const auto& last = g.built.tail;
      const bool joined = last && joins(msgs, last->first, local_date(msgs[last->first].at), nb, divider);
      if (had_day == has_day && !joined) break;
      const auto b = next_end(g.b);
      if (!b) return std::nullopt;
      g.b = *b;
    }
    const auto first = rows.first_item(g.a), end = rows.first_item(g.b);
    if (!first || !end || *first > *end) return std::nullopt;
    g.first_item = *first;
    g.end_item = *end;
  }

  // Nothing fails from here on: splice each region's items in, the rows between moved up by the
  // messages removed above them.
  PatchedItems out;
  ptrdiff_t delta = 0;
  size_t gone = 0, kept_from = 1;
  for (auto& g : regions) {
    shift_items(items, size_t(ptrdiff_t(kept_from) + delta), size_t(ptrdiff_t(g.first_item) + delta), gone);
    const size_t at = size_t(ptrdiff_t(g.first_item) + delta), old_len = g.end_item - g.first_item;
    auto& fresh = g.built;
    size_t prefix = 0, suffix = 0;
    while (prefix < old_len && prefix < fresh.keys.size() && keys[at + prefix] == fresh.keys[prefix]) ++prefix;
    while (suffix < old_len - prefix && suffix < fresh.keys.size() - prefix &&
           keys[at + old_len - 1 - suffix] == fresh.keys[fresh.keys.size() - 1 - suffix])
      ++suffix;
    if (!(prefix == old_len && prefix == fresh.keys.size()))
      out.splices.push_back({at + prefix, at + old_len - suffix, fresh.keys.size() - prefix - suffix});
    // The items in common are assigned in place and only the difference is inserted or erased:
    // the rows after it move once, not out and back.
    const auto common = std::ptrdiff_t(std::min(old_len, fresh.items.size()));
    const auto from = std::ptrdiff_t(at), mid = from + common, to = std::ptrdiff_t(at + old_len);
    std::move(fresh.items.begin(), fresh.items.begin() + common, items.begin() + from);
    std::copy(fresh.keys.begin(), fresh.keys.begin() + common, keys.begin() + from);
    if (fresh.items.size() > old_len) {
      items.insert(items.begin() + mid, std::make_move_iterator(fresh.items.begin() + common),
                   std::make_move_iterator(fresh.items.end()));
      keys.insert(keys.begin() + mid, fresh.keys.begin() + common, fresh.keys.end());
    } else {
      items.erase(items.begin() + mid, items.begin() + to);
      keys.erase(keys.begin() + mid, keys.begin() + to);
    }
    out.built += fresh.items.size();
    delta += ptrdiff_t(fresh.items.size()) - ptrdiff_t(old_len);
    gone += size_t(std::lower_bound(removed.begin(), removed.end(), g.b) -
                   std::lower_bound(removed.begin(), removed.end(), g.a));
    kept_from = g.end_item;
  }
  shift_items(items, size_t(ptrdiff_t(kept_from) + delta), items.size(), gone);
  if (!regions.empty() && regions.back().b >= count) tail = regions.back().built.tail;
  else if (tail && gone > 0) tail = GroupTail{tail->first - gone, tail->end - gone};
  return out;
}

Diff diff_keys(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
  Diff d;
  while (d.prefix < a.size() && d.prefix < b.size() && a[d.prefix] == b[d.prefix]) ++d.prefix;
  while (d.suffix < a.size() - d.prefix && d.suffix < b.size() - d.prefix &&
         a[a.size() - 1 - d.suffix] == b[b.size() - 1 - d.suffix])
    ++d.suffix;
  return d;
}

namespace {
bool is_emoji_char(char32_t c) {
  if (c == 0xA9 || c == 0xAE || c == 0x203C || c == 0x2049 || c == 0x2122 || c == 0x2139 || c == 0x3030 ||
      c == 0x303D || c == 0x3297 || c == 0x3299)
    return true;
  return (c >= 0x2190 && c <= 0x21FF) || (c >= 0x2300 && c <= 0x23FF) || (c >= 0x2600 && c <= 0x27BF) ||
         (c >= 0x2B00 && c <= 0x2BFF) || (c >= 0x1F000 && c <= 0x1F1E5) || (c >= 0x1F200 && c <= 0x1F3FA) ||
         (c >= 0x1F400 && c <= 0x1FAFF);
}
bool is_modifier(char32_t c) { return c == 0xFE0F || (c >= 0x1F3FB && c <= 0x1F3FF); }
}  // namespace

std::optional<std::string> burst_emoji(std::string_view text) {
  const std::string_view t = texts::trim_white_space(text);
  std::vector<std::string> clusters;
  size_t i = 0;
  bool in_cluster = false;
  while (i < t.size()) {
    const size_t at = i;
    const char32_t c = texts::decode_at(t, i);
    const std::string_view bytes = t.substr(at, i - at);
    if (in_cluster && is_modifier(c)) {
      clusters.back().append(bytes);
      continue;
    }
    if (in_cluster && c == 0x200D) {
      if (i >= t.size()) return std::nullopt;
      const size_t next_at = i;
      const char32_t next = texts::decode_at(t, i);
      if (!is_emoji_char(next)) return std::nullopt;
      clusters.back().append(bytes);
      clusters.back().append(t.substr(next_at, i - next_at));
      continue;
    }
    in_cluster = false;
    if (texts::is_white_space(c)) continue;
    if (!is_emoji_char(c)) return std::nullopt;
    clusters.emplace_back(bytes);
    in_cluster = true;
    if (clusters.size() > 3) return std::nullopt;
  }
  if (clusters.empty()) return std::nullopt;
  return clusters.front();
}

gui::Hsla burst_color(std::string_view emoji) {
  struct Class {
    std::initializer_list<std::string_view> members;
    gui::Hsla color;
  };
  static const Class kClasses[] = {
      {{"\u2764", "💖", "💗", "😍", "🥰", "💘", "💚"}, {0.96050f, 0.96648f, 0.64902f, 0.28f}},
      {{"🔥", "🚀", "💥", "⚡"}, {0.07317f, 1.0f, 0.59804f, 0.28f}},
      {{"😂", "🤣", "😄", "😆", "👍", "👏", "🎉", "⭐", "✨", "🌟", "🙌"}, {0.12762f, 1.0f, 0.65686f, 0.26f}},
      {{"🌿", "🌱", "😌", "🧘", "🌊"}, {0.39985f, 0.93443f, 0.47843f, 0.22f}},
  };
  for (const auto& k : kClasses)
    for (auto m : k.members)
      if (emoji.find(m) != std::string_view::npos) return k.color;
  return {0, 0, 1.0f, 0.12f};
}

}  // namespace zuna::chat
