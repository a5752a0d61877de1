// The message list model: the flat items an open conversation shows (intro, day dividers, one
// new-messages divider and author groups) with their run-local keys, and the tests that pick
// full-view emoji bursts. Pure functions of the messages; `ChatView::sync` drives them.
//
// Decisions:
// - A key hashes each message's text bytes, not their length, so an edit or echo of equal
//   length still changes the key and the row is measured and drawn again.
// - A group is one row per message: its head (avatar, name, time, the first message) and a
//   `Follow` row for each message that joined it. A message joining a group is then one new
//   row, and the rows above keep their keys, heights and laid-out subtrees, however long the
//   author's run. A row's key hashes only its own message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "gui/src/color.hpp"
#include "zuna-app/src/chat/format.hpp"
#include "zuna-base/src/hash/siphash.hpp"
#include "zuna-core/src/records/chat.hpp"

namespace zuna::chat {

namespace item {
struct Intro {
  friend bool operator==(const Intro&, const Intro&) = default;
};
struct Day {
  LocalDate date;
  friend bool operator==(const Day&, const Day&) = default;
};
struct NewDivider {
  friend bool operator==(const NewDivider&, const NewDivider&) = default;
};
// A group's head row: [first, end) are the group's messages, the row shows `first`.
struct Group {
  std::string author;
  size_t first = 0, end = 0;
  friend bool operator==(const Group&, const Group&) = default;
};
// Message `ix` of the group whose head is message `first`, below the one before it.
struct Follow {
  size_t first = 0, ix = 0;
  friend bool operator==(const Follow&, const Follow&) = default;
};
}  // namespace item

using MessageListItem = std::variant<item::Intro, item::Day, item::NewDivider, item::Group, item::Follow>;

// The last group of a build, so an append that joins it adds only its new messages' rows (a long
// run of one author costs the same per message as a short).
struct GroupTail {
  size_t first = 0, end = 0;
  friend bool operator==(const GroupTail&, const GroupTail&) = default;
};

struct BuiltItems {
  std::vector<MessageListItem> items;
  std::vector<uint64_t> keys;
  std::optional<GroupTail> tail;
};

// Messages of one author join a group while at most this far apart.
inline constexpr int64_t kGroupGapMs = 359'999;

// The items of `msgs` with the divider before message `divider` (none: no divider).
BuiltItems build_items(const std::vector<records::Msg>& msgs, std::optional<size_t> divider);
// The items of messages [start, stop) of `msgs` alone (`stop` past the end: to the end), no
// intro: a Day item only where the date differs from `previous` (the date of the Day item above
// `start`). `known`, the last group of an earlier build ending at `start` whose messages are
// unchanged: the messages that join it come first, as its `Follow` rows (its head is the
// caller's, to extend to `tail`). `tail` is the last group when it reaches `stop`.
BuiltItems build_items_from(const std::vector<records::Msg>& msgs, size_t start, std::optional<LocalDate> previous,
                            std::optional<size_t> divider, const GroupTail* known = nullptr,
                            size_t stop = SIZE_MAX);
// A cheap stamp of what a message row shows (every byte of its strings, in independent lanes),
// so an append can tell the earlier messages stayed as they were without hashing them again.
uint64_t message_stamp(const records::Msg& m);
// The divider's message: the first newer than the mark, by someone else, not pending.
std::optional<size_t> divider_position(const std::vector<records::Msg>& msgs,
                                       std::optional<int64_t> mark_ms, std::string_view me);
// The keys of a group's head row (message `first`) and of a `Follow` row (message `ix`).
uint64_t group_key(const std::vector<records::Msg>& msgs, size_t first);
uint64_t follow_key(const std::vector<records::Msg>& msgs, size_t ix);

// Earlier messages edited since `items` were built, by their index in the list as it was then
// (each sorted, no index in both): changed where they stand, or removed.
struct EditedMessages {
  std::vector<size_t> changed, removed;
};
// A splice of the list's items: [begin, end) became `count` items, in the items as the splices
// before it left them.
struct ItemSplice {
  size_t begin = 0, end = 0, count = 0;
  friend bool operator==(const ItemSplice&, const ItemSplice&) = default;
};
struct PatchedItems {
  std::vector<ItemSplice> splices;  // only the keys that moved
  size_t built = 0;                 // items built afresh
};
// Rebuilds the groups around the edited messages and nothing else: `items` and `keys` were built
// over the first `count` messages of the list before the edits (`stamps`, one per message, as
// then), `msgs` is the list now (the removed gone, maybe messages appended), `divider` the new
// index of the divider's message, which the edits must not have moved. After it `items`, `keys`
// and `tail` are what a build of the first `count - removed` messages of `msgs` gives. None (and
// nothing changed) when the list does not line up with the edits: build everything then.
std::optional<PatchedItems> patch_items(std::vector<MessageListItem>& items, std::vector<uint64_t>& keys,
                                        std::optional<GroupTail>& tail, const std::vector<records::Msg>& msgs,
                                        size_t count, const std::vector<uint64_t>& stamps,
                                        const EditedMessages& edits, std::optional<size_t> divider);

struct Diff {
  size_t prefix = 0, suffix = 0;
};
Diff diff_keys(const std::vector<uint64_t>& old_keys, const std::vector<uint64_t>& new_keys);

// The first emoji cluster of an emoji-only text of one to three clusters; none otherwise.
std::optional<std::string> burst_emoji(std::string_view text);
gui::Hsla burst_color(std::string_view emoji);

struct EmojiBurst {
  std::string emoji;
  uint64_t serial = 0;
  gui::Hsla color;
};

}  // namespace zuna::chat
