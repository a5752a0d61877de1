/*
 * Checks the chat list's pure logic with small tables: how messages become rows, how rows get keys
 * and stamps, and how both are updated after an edit. The central checks compare a shortcut with
 * build_items on the same messages: build_items_from must give the tail of the full list, and
 * patch_items must give the whole of it. A message's stamp is taken before an edit and handed to
 * the patch, which needs it to tell what the old list held. Tests that group by day run under a
 * fixture that pins the time zone. The remaining tests cover key diffs, emoji bursts, reaction
 * animation, invite art and custom emoji splitting.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ctime>

#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/chat/model.hpp"

namespace zuna::chat {
namespace {

using records::Msg;

// Builds a message with just these four fields set. Tests then change one further field, so a
// differing key or stamp can be traced to that field.
Msg msg(std::string id, std::string author, int64_t at, std::string text = "oi") {
  Msg m;
  m.id = std::move(id);
  m.author = std::move(author);
  m.at = at;
  m.text = std::move(text);
  return m;
}

struct Shape {
  std::vector<std::string> kinds;  // "I", "D", "N", "G0-2" (first-end), "+1" (a row joining it)
  friend bool operator==(const Shape&, const Shape&) = default;
};

// Turns rows into short strings, so a failed comparison prints a readable list. A group's end is
// exclusive: two messages in one group give "G0-2" followed by "+1", because the head carries
// message 0 and message 1 gets a row of its own.
std::vector<std::string> shape(const BuiltItems& b) {
  std::vector<std::string> out;
  for (const auto& it : b.items) {
    if (std::holds_alternative<item::Intro>(it)) out.push_back("I");
    else if (std::holds_alternative<item::Day>(it)) out.push_back("D");
    else if (std::holds_alternative<item::NewDivider>(it)) out.push_back("N");
    else if (const auto* f = std::get_if<item::Follow>(&it)) out.push_back("+" + std::to_string(f->ix));
    else {
      const auto& g = std::get<item::Group>(it);
      out.push_back("G" + std::to_string(g.first) + "-" + std::to_string(g.end));
    }
  }
  return out;
}

class ModelTest : public ::testing::Test {
 protected:
  // Day rows depend on the local date, so the zone is fixed before each test. Setting the variable
  // alone is not enough; tzset makes the C library read it again.
  void SetUp() override {
    ::setenv("TZ", "America/Sao_Paulo", 1);
    ::tzset();
  }
  // The zone belongs to the whole process, so it is dropped again before tests outside this
  // fixture run.
  void TearDown() override {
    ::unsetenv("TZ");
    ::tzset();
  }
};

// 2023-11-15 12:00 local (UTC-3).
constexpr int64_t kNoon = 1'700'060'400'000;
// 2023-11-15 23:59 local and 00:01 the next day.
constexpr int64_t kBeforeMidnight = 1'700'103'540'000;

TEST_F(ModelTest, GroupingTable) {
  struct Case {
    const char* name;
    std::vector<Msg> msgs;
    // Index of the message the divider row goes above; that message then starts a new group even
    // when its author and time would let it join.
    std::optional<size_t> divider;
    std::vector<std::string> out;
  };
  auto reply = [](Msg m) {
    m.replyTo = "a";
    return m;
  };
  // Any non-empty value will do here; the table relies on the message being a system one, which
  // the next message of the same author must not join.
  auto sys = [](Msg m) {
    m.sys = "join";
    return m;
  };
  // The gap limit is exclusive: 359,999 ms joins and 360,000 ms splits. Only a forward gap counts,
  // so a message 500,000 ms older than the one above it still joins. The midnight pair is 120,000
  // ms apart, well within the limit, yet splits because a day row comes between. With the divider
  // at 1, message 0 stands alone and messages 1 and 2 form G1-3.
  const std::vector<Case> cases = {
      {"none", {}, std::nullopt, {"I"}},
      {"359,999 ms joins", {msg("a", "u", kNoon), msg("b", "u", kNoon + 359'999)}, std::nullopt, {"I", "D", "G0-2", "+1"}},
      {"360,000 ms splits", {msg("a", "u", kNoon), msg("b", "u", kNoon + 360'000)}, std::nullopt, {"I", "D", "G0-1", "G1-2"}},
      {"older predecessor joins", {msg("a", "u", kNoon), msg("b", "u", kNoon - 500'000)}, std::nullopt, {"I", "D", "G0-2", "+1"}},
      {"another author", {msg("a", "u", kNoon), msg("b", "v", kNoon + 1)}, std::nullopt, {"I", "D", "G0-1", "G1-2"}},
      {"midnight", {msg("a", "u", kBeforeMidnight), msg("b", "u", kBeforeMidnight + 120'000)}, std::nullopt,
       {"I", "D", "G0-1", "D", "G1-2"}},
      {"reply starts a group", {msg("a", "u", kNoon), reply(msg("b", "u", kNoon + 1))}, std::nullopt, {"I", "D", "G0-1", "G1-2"}},
      {"sys never grows", {sys(msg("a", "u", kNoon)), msg("b", "u", kNoon + 1)}, std::nullopt, {"I", "D", "G0-1", "G1-2"}},
      {"divider splits", {msg("a", "u", kNoon), msg("b", "u", kNoon + 1), msg("c", "u", kNoon + 2)}, 1,
       {"I", "D", "G0-1", "N", "G1-3", "+2"}},
  };
  for (const auto& c : cases) EXPECT_EQ(shape(build_items(c.msgs, c.divider)), c.out) << c.name;
}

// A tail built on from a known last group is the full build's tail, whatever its messages do.
TEST_F(ModelTest, TailFromAKnownGroupIsTheFullBuildsTail) {
  struct Case {
    const char* name;
    // Messages appended after a and b, which already form one group of author u.
    std::vector<Msg> added;
  };
  auto reply = [](Msg m) {
    m.replyTo = "a";
    return m;
  };
  // The first two cases extend the known group, the others start a new one at once. In the last, c
  // comes exactly 360,000 ms after b, which is the first gap that splits.
  const std::vector<Case> cases = {
      {"joins", {msg("c", "u", kNoon + 2), msg("d", "u", kNoon + 3)}},
      {"joins, then another author", {msg("c", "u", kNoon + 2), msg("d", "v", kNoon + 3), msg("e", "v", kNoon + 4)}},
      {"another author at once", {msg("c", "v", kNoon + 2)}},
      {"a reply of the same author", {reply(msg("c", "u", kNoon + 2))}},
      {"past the gap", {msg("c", "u", kNoon + 1 + 360'000)}},
  };
  for (const auto& c : cases) {
    std::vector<Msg> msgs = {msg("a", "u", kNoon), msg("b", "u", kNoon + 1)};
    const auto before = build_items(msgs, std::nullopt);
    // The tail is dereferenced below, so the case must stop here if the first build gave none.
    ASSERT_TRUE(before.tail) << c.name;
    msgs.insert(msgs.end(), c.added.begin(), c.added.end());
    const auto full = build_items(msgs, std::nullopt);
    // Index 2 is the first message not yet built, and the date is that of the last day row already
    // shown, so no second day row is made. The known group lets c become a joining row instead of
    // a head.
    const auto tail = build_items_from(msgs, 2, local_date(kNoon), std::nullopt, &*before.tail);
    const size_t kept = before.items.size();
    // Must hold before the comparisons below, which walk the full list for as many entries as the
    // tail has. Kept rows are not compared: in "joins" the old head still ends at 2 while the full
    // build's head ends at 4.
    ASSERT_EQ(kept + tail.items.size(), full.items.size()) << c.name;
    EXPECT_TRUE(std::equal(tail.keys.begin(), tail.keys.end(), full.keys.begin() + ptrdiff_t(kept))) << c.name;
    EXPECT_TRUE(std::equal(tail.items.begin(), tail.items.end(), full.items.begin() + ptrdiff_t(kept))) << c.name;
    EXPECT_EQ(tail.tail, full.tail) << c.name;
  }
}

TEST_F(ModelTest, DividerSkipsMineAndPending) {
  std::vector<Msg> msgs = {msg("a", "v", 100), msg("b", "me", 300), msg("c", "v", 400), msg("d", "v", 500)};
  msgs[2].pending = true;
  // With the read mark at 200, the message at 100 is already read, the one at 300 is mine and the
  // one at 400 is pending, so the divider lands on index 3. Without a mark, or with one past the
  // newest message, there is none.
  EXPECT_EQ(divider_position(msgs, 200, "me"), std::optional<size_t>(3));
  EXPECT_EQ(divider_position(msgs, std::nullopt, "me"), std::nullopt);
  EXPECT_EQ(divider_position(msgs, 600, "me"), std::nullopt);
}

TEST_F(ModelTest, KeysFollowTextBytesNotTheirLength) {
  std::vector<Msg> msgs = {msg("a", "u", kNoon, "gato")};
  const uint64_t before = group_key(msgs, 0);
  msgs[0].text = "pato";  // same length: the old key kept stale text and height
  EXPECT_NE(group_key(msgs, 0), before);
  // Restoring the text must restore the key: it depends on the content, not on how many edits came
  // before.
  msgs[0].text = "gato";
  EXPECT_EQ(group_key(msgs, 0), before);
  // A head and a row joining a group are drawn apart: one message as either keys apart.
  EXPECT_NE(follow_key(msgs, 0), before);
  msgs[0].reactions = {{"🔥", {"me"}}};
  EXPECT_NE(group_key(msgs, 0), before);
  // Cleared first, so that the failed flag alone accounts for the next difference.
  msgs[0].reactions.clear();
  msgs[0].failed = true;
  EXPECT_NE(group_key(msgs, 0), before);
}

// What a row shows moves the stamp, short texts and long ones alike; a copy keeps it.
TEST_F(ModelTest, StampFollowsWhatTheRowShows) {
  // 47 ASCII bytes, long enough for the cases to hit places that sampling both ends would miss:
  // index 20 lies in the middle, and size() - 9 is index 38, just before the last eight bytes.
  const Msg base = msg("m-1", "u-1", kNoon, "uma frase longa o bastante para ter duas pontas");
  const Msg short_base = msg("m-2", "u-1", kNoon, "gato");
  struct Case {
    const char* what;
    // A reference, so both base messages must outlive the table; the loop changes a copy and
    // leaves them intact for the next case.
    const Msg& from;
    std::function<void(Msg&)> change;
  };
  const Case cases[] = {
      {"first bytes", base, [](Msg& m) { m.text[0] = 'U'; }},
      {"last bytes", base, [](Msg& m) { m.text.back() = 'S'; }},
      {"length", base, [](Msg& m) { m.text += "!"; }},
      {"a middle byte, same length", base, [](Msg& m) { m.text[20] = 'X'; }},
      {"the byte after the last whole word", base, [](Msg& m) { m.text[m.text.size() - 9] = 'X'; }},
      {"short text", short_base, [](Msg& m) { m.text = "pato"; }},
      {"short text's end", short_base, [](Msg& m) { m.text = "gata"; }},
      {"id", base, [](Msg& m) { m.id = "m-9"; }},
      {"time", base, [](Msg& m) { m.at += 1; }},
      {"a reaction", base, [](Msg& m) { m.reactions = {{"🔥", {"u-2"}}}; }},
      {"pending", base, [](Msg& m) { m.pending = true; }},
      {"failed", base, [](Msg& m) { m.failed = true; }},
      {"uploading", base, [](Msg& m) { m.uploading = true; }},
      {"progress", base, [](Msg& m) { m.upload_progress = 0.5f; }},
  };
  for (const auto& c : cases) {
    Msg changed = c.from;
    // Guards the check after it: if a plain copy already had another stamp, the difference after
    // the change would prove nothing.
    EXPECT_EQ(message_stamp(changed), message_stamp(c.from)) << c.what;
    c.change(changed);
    EXPECT_NE(message_stamp(changed), message_stamp(c.from)) << c.what;
  }
  // Who reacted, with the same count of people.
  Msg a = base, b = base;
  a.reactions = {{"🔥", {"u-2"}}};
  b.reactions = {{"🔥", {"u-3"}}};
  EXPECT_NE(message_stamp(a), message_stamp(b));
  b.reactions = {{"🎉", {"u-2"}}};
  EXPECT_NE(message_stamp(a), message_stamp(b));
}

// A patch of the groups around edited or removed messages gives what a build of the whole list
// gives (items, keys, last group), its splices turn the old keys into the new, and it builds a
// few groups, not the list.
TEST_F(ModelTest, PatchingTheEditedGroupsGivesTheFullBuild) {
  // Runs of one author a minute apart, another author between, a day's change, a reply.
  auto base = [] {
    std::vector<Msg> m;
    // One letter per message. By author alone the runs are 0-2, 3, 4-6, 7, 8-10, 11-14, 15, 16-17
    // and 18-19.
    const char* authors = "uuuvuuuwvvvuuuuvwwuu";
    for (int i = 0; i < 20; ++i) m.push_back(msg("m" + std::to_string(i), std::string(1, authors[i]), kNoon + i * 60'000));
    // Splits the run of v at 8-10, since a reply starts a group: 8 stands alone and 9 heads 10.
    m[9].replyTo = "m2";
    // Message 14 falls at 23:59 and 15 at 00:00, so the day row comes before 15. The jump from
    // 12:13 to 23:59 also parts 14 from 13, though both are by u.
    for (int i = 14; i < 20; ++i) m[size_t(i)].at = kBeforeMidnight + (i - 14) * 60'000;  // two days
    return m;
  };
  struct Case {
    const char* what;
    // Indexes in the list before the removals. Removed ones must be in ascending order, because
    // the loop below erases from the back.
    std::vector<size_t> changed, removed;
    std::function<void(std::vector<Msg>&)> edit;  // on the list before the removals
    std::optional<size_t> divider;                // in the list after the edit
  };
  auto react = [](size_t i) { return [i](std::vector<Msg>& m) { m[i].reactions = {{"🔥", {"w"}}}; }; };
  const auto none = std::nullopt;
  // Examples of how far an edit reaches: removing 3 leaves 0-2 and 4-6 only 120,000 ms apart, so
  // they merge into one group of six. Moving 12 on by 400,000 ms puts it 460,000 ms after 11, so
  // it heads a new group, and 13, now older than 12, joins it.
  const Case cases[] = {
      {"a reaction in a run", {5}, {}, react(5), none},
      {"a reaction on a head", {4}, {}, react(4), none},
      {"an edit of the last message", {19}, {}, [](auto& m) { m[19].text = "editada"; }, none},
      {"an echo's new time splits its run", {12}, {}, [](auto& m) { m[12].at += 400'000; }, none},
      {"two reactions far apart", {1, 18}, {}, [react](auto& m) { react(1)(m), react(18)(m); }, none},
      {"a head removed: the next heads its run", {}, {4}, nullptr, none},
      {"the one between two runs removed: they join", {}, {3}, nullptr, none},
      {"the first removed", {}, {0}, nullptr, none},
      {"the last removed", {}, {19}, nullptr, none},
      {"a run's end removed before a new day", {}, {13}, nullptr, none},
      {"the last six removed, the second day with them", {}, {14, 15, 16, 17, 18, 19}, nullptr, none},
      {"a removal and a reaction", {3}, {10}, react(3), none},
      {"a reaction past the divider", {12}, {}, react(12), 10},
      {"a removal before the divider", {}, {4}, nullptr, 9},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Msg> msgs = base();
    // The same message's index before the removals. This holds only while each removal lies above
    // the divider: 9 with one message removed was 10.
    const std::optional<size_t> old_divider =
        c.divider ? std::optional(*c.divider + c.removed.size()) : std::nullopt;
    auto before = build_items(msgs, old_divider);
    // Taken before the edit, one for each old message, so the patch can match the old rows to the
    // messages that remain.
    std::vector<uint64_t> stamps;
    for (const auto& m : msgs) stamps.push_back(message_stamp(m));
    const size_t count = msgs.size();
    if (c.edit) c.edit(msgs);
    // From the back, so that erasing one message does not shift the indexes still to be erased.
    for (auto r = c.removed.rbegin(); r != c.removed.rend(); ++r) msgs.erase(msgs.begin() + std::ptrdiff_t(*r));
    const auto full = build_items(msgs, c.divider);

    // Copies, because patch_items rewrites its first three arguments in place, while the old keys
    // are needed again to replay the splices.
    auto items = before.items;
    auto keys = before.keys;
    auto tail = before.tail;
    const auto patch = patch_items(items, keys, tail, msgs, count, stamps, {c.changed, c.removed}, c.divider);
    ASSERT_TRUE(patch);
    EXPECT_EQ(shape({items, keys, tail}), shape(full));
    EXPECT_EQ(items, full.items);
    EXPECT_EQ(keys, full.keys);
    EXPECT_EQ(tail, full.tail);
    // The bound grows with the edits and not with the list, so a patch that quietly rebuilt
    // everything would fail for a single edit.
    EXPECT_LE(patch->built, 8 * (c.changed.size() + c.removed.size())) << "a few groups a message";
    auto spliced = before.keys;
    // Splices are replayed in the order given, each on the result of those before it. The same
    // begin indexes both the half-updated keys and the final ones, so everything ahead of it must
    // already be in its final place.
    for (const auto& sp : patch->splices) {
      // Stops the test before an erase past the end of the keys.
      ASSERT_LE(sp.end, spliced.size());
      spliced.erase(spliced.begin() + std::ptrdiff_t(sp.begin), spliced.begin() + std::ptrdiff_t(sp.end));
      spliced.insert(spliced.begin() + std::ptrdiff_t(sp.begin), full.keys.begin() + std::ptrdiff_t(sp.begin),
                     full.keys.begin() + std::ptrdiff_t(sp.begin + sp.count));
    }
    EXPECT_EQ(spliced, full.keys);
  }

  // A list that does not line up with the edits is left alone, for a full build.
  std::vector<Msg> msgs = base();
  auto items = build_items(msgs, std::nullopt);
  std::vector<uint64_t> stamps;
  for (const auto& m : msgs) stamps.push_back(message_stamp(m));
  const auto kept = items.items;
  msgs.erase(msgs.begin() + 3);  // removed, but the edits name another
  // The lengths agree, 20 old messages less one removed, so counting alone would accept this. Only
  // the stamps show that message 3 went and not message 8.
  EXPECT_FALSE(patch_items(items.items, items.keys, items.tail, msgs, 20, stamps, {{}, {8}}, std::nullopt));
  // Index 25 lies outside the old list of 20.
  EXPECT_FALSE(patch_items(items.items, items.keys, items.tail, msgs, 20, stamps, {{25}, {}}, std::nullopt));
  // A refusal must come before the first write, or the caller would be left with half-patched
  // rows.
  EXPECT_EQ(items.items, kept);
}

TEST(Diff, PrefixAndSuffix) {
  EXPECT_EQ(diff_keys({1, 2, 3}, {1, 2, 3}).prefix, 3u);
  // Only what lies between prefix and suffix needs replacing: here one key, 2 becoming 9. An
  // append has a suffix of 0, and an insertion between two keys leaves both of them untouched.
  const auto d = diff_keys({1, 2, 3, 4}, {1, 9, 3, 4});
  EXPECT_EQ(d.prefix, 1u);
  EXPECT_EQ(d.suffix, 2u);
  const auto app = diff_keys({1, 2}, {1, 2, 5});
  EXPECT_EQ(app.prefix, 2u);
  EXPECT_EQ(app.suffix, 0u);
  const auto ins = diff_keys({1, 2}, {1, 7, 2});
  EXPECT_EQ(ins.prefix, 1u);
  EXPECT_EQ(ins.suffix, 1u);
}

TEST(Bursts, EmojiOnlyTable) {
  struct Case {
    std::string text;
    std::optional<std::string> out;
  };
  // The first emoji is returned when the text holds one to three of them and nothing else but
  // spaces. A joined family counts as one emoji, and variation selectors and skin tones stay in
  // the result. Flags, and a joiner with no emoji after it, give nothing.
  const std::vector<Case> cases = {
      {"🔥", "🔥"},
      {"  🔥 🎉 ", "🔥"},
      {"🔥🔥🔥", "🔥"},
      {"🔥🔥🔥🔥", std::nullopt},
      {"ok🔥", std::nullopt},
      {"👨\u200D👩\u200D👧", "👨\u200D👩\u200D👧"},
      {"🇧🇷", std::nullopt},
      {"🔥\u200D", std::nullopt},
      {"🔥\u200Da", std::nullopt},
      {"❤\uFE0F", "❤\uFE0F"},
      {"👍🏽", "👍🏽"},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(burst_emoji(c.text), c.out) << c.text;
}

// The heart is looked up with its variation selector and the thumb with its skin tone, the forms
// burst_emoji returns. The joined family shows the fallback: full lightness at a low alpha of
// 0.12.
TEST(Bursts, ColourClasses) {
  EXPECT_FLOAT_EQ(burst_color("❤\uFE0F").h, 0.96050f);
  EXPECT_FLOAT_EQ(burst_color("🔥").a, 0.28f);
  EXPECT_FLOAT_EQ(burst_color("🔥").h, 0.07317f);
  EXPECT_FLOAT_EQ(burst_color("👍🏽").h, 0.12762f);
  EXPECT_FLOAT_EQ(burst_color("🌊").h, 0.39985f);
  const auto other = burst_color("👨\u200D👩\u200D👧");
  EXPECT_FLOAT_EQ(other.l, 1.0f);
  EXPECT_FLOAT_EQ(other.a, 0.12f);
}

TEST(ReactionAnimation, PopAndParticles) {
  // The scale is 1 at both ends, so the pop starts and finishes without a jump in size; at 0.4 it
  // reaches 1.18.
  EXPECT_FLOAT_EQ(reaction_pop_scale(0), 1.0f);
  EXPECT_NEAR(reaction_pop_scale(0.4f), 1.18f, 1e-5);
  EXPECT_NEAR(reaction_pop_scale(1.0f), 1.0f, 1e-5);
  const auto a = burst_targets("m1", "🔥", 4);
  ASSERT_EQ(a.size(), 6u);
  EXPECT_EQ(a, burst_targets("m1", "🔥", 4));  // a fixed seed draws the same fan
  EXPECT_NE(a, burst_targets("m1", "🔥", 5));
  // Each target lies 28 to 44 from the centre; the small tolerance covers float rounding. Negative
  // y is up.
  for (size_t j = 0; j < 6; ++j) {
    const float d = std::hypot(a[j].x, a[j].y);
    EXPECT_GE(d, 28 - 1e-3);
    EXPECT_LE(d, 44 + 1e-3);
    EXPECT_LT(a[j].y, 0) << j;  // the fan opens upwards
  }
  // For the target (10, -30), x starts at -6.5 * 0.3 = -1.95 and ends at 10 - 6.5 = 3.5 with the
  // scale at 1, while y ends at -38. Opacity falls from 1 to 0, so nothing is left to vanish
  // abruptly.
  const Particle start = reaction_burst_particle({10, -30}, 0);
  EXPECT_FLOAT_EQ(start.x, -6.5f * 0.3f);
  EXPECT_FLOAT_EQ(start.opacity, 1);
  const Particle end = reaction_burst_particle({10, -30}, 1);
  EXPECT_FLOAT_EQ(end.x, 10 - 6.5f);
  EXPECT_FLOAT_EQ(end.y, -30 - 8);
  EXPECT_FLOAT_EQ(end.scale, 1);
  EXPECT_FLOAT_EQ(end.opacity, 0);
}

// The picture follows from the code's hash alone, so changing the order or number of the stock
// pictures would change what existing codes show.
TEST(Invites, StockArtByFnv) {
  EXPECT_EQ(invite_stock_art("abc"), invite_stock_art("abc"));
  // FNV-1a 32 of "" is the offset basis, 2166136261 % 9 == 7; of "tavro" % 9 == 4.
  EXPECT_EQ(invite_stock_art(""), "paodeacucar");
  EXPECT_EQ(invite_stock_art("tavro"), "lencois");
}

TEST(CustomEmojis, SplitTable) {
  const std::vector<records::CEmoji> fogo = {{"e1", "fogo", "file:1"}};
  // Tags each piece, E for an emoji and T for text, and gives "none" when the split returns no
  // value, which means no known emoji was found.
  auto kinds = [&](std::string_view text) {
    std::vector<std::string> out;
    auto pieces = split_custom_emojis(text, fogo);
    if (!pieces) return std::vector<std::string>{"none"};
    for (const auto& p : *pieces) out.push_back(p.emoji ? "E:" + p.emoji->name : "T:" + p.text);
    return out;
  };
  EXPECT_EQ(kinds(":fogo: :fogo:"), (std::vector<std::string>{"E:fogo", "T: ", "E:fogo"}));
  EXPECT_EQ(kinds("oi :fogo:"), (std::vector<std::string>{"T:oi ", "E:fogo"}));
  // The colon that closes the unknown ":b:" must still be able to open ":fogo:", so the text piece
  // is "a:b". Names match by exact case and in full, as the next two checks show.
  EXPECT_EQ(kinds("a:b:fogo:"), (std::vector<std::string>{"T:a:b", "E:fogo"}));
  EXPECT_EQ(kinds(":Fogo:"), (std::vector<std::string>{"none"}));
  EXPECT_EQ(kinds(":f:"), (std::vector<std::string>{"none"}));
  EXPECT_FALSE(split_custom_emojis(":fogo:", {}));
}

}  // namespace
}  // namespace zuna::chat
