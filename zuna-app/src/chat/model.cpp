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
                            std::optional<size_t> divider, const GroupTail* known) {
  static const uint64_t kNewDividerKey = siphash13({"new-divider"});
  BuiltItems out;
  const size_t n = msgs.size();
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
