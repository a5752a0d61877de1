// Recounting a channel's unread state from the messages the store holds.
#include "zuna-core/tests/frames_fixture.hpp"

namespace zuna::test {
namespace {

// One channel as the store holds it before the recount, followed by the counts expected after it.
// Ages are in hours before the test clock's now, so a larger number is older.
struct UnreadCase {
  const char* name;
  std::string channel;
  std::vector<std::tuple<std::string, int64_t, bool>> msgs;  // author, age in hours, pending
  std::optional<int64_t> mark_age_h;
  std::optional<store::UnreadSummary> summary;
  uint32_t cap;
  bool open_focused;
  uint32_t unread, attention;
  bool more;
};

class UnreadRefresh : public FramesTest, public ::testing::WithParamInterface<UnreadCase> {};

TEST_P(UnreadRefresh, Counts) {
  const UnreadCase& c = GetParam();
  build_ready();
  // Blocked for every case, so a message by "bad" must never count.
  store->frames.blocked_set.insert("bad");
  const int64_t now = clock->wall_ms();
  auto& list = store->messages[c.channel];
  for (size_t i = 0; i < c.msgs.size(); ++i) {
    records::Msg m;
    m.id = "m" + std::to_string(i);
    m.author = std::get<0>(c.msgs[i]);
    m.at = now - std::get<1>(c.msgs[i]) * 3'600'000;
    m.pending = std::get<2>(c.msgs[i]);
    list.push_back(m);
  }
  if (c.mark_age_h) store->read_marks[c.channel] = now - *c.mark_age_h * 3'600'000;
  if (c.summary) store->frames.unread_summary[c.channel] = *c.summary;
  store->frames.summary_cap = c.cap;
  store->window_focused = c.open_focused;
  store->place = c.open_focused ? Place(place::Channel{"c", c.channel}) : Place(place::Home{});
  // A value of -1 stands for no mark, so a mark created by the recount also shows as a change.
  const int64_t mark_before = store->read_marks.contains(c.channel) ? store->read_marks[c.channel] : -1;

  store->refresh_channel_unread(c.channel);
  // A missing entry reads as 0, so the check holds whether the recount stores a zero or erases the
  // channel.
  auto get = [&](const auto& m) { return m.contains(c.channel) ? m.at(c.channel) : 0u; };
  EXPECT_EQ(get(store->unread), c.unread);
  EXPECT_EQ(get(store->mentions), c.attention);
  EXPECT_EQ(store->frames.more.contains(c.channel), c.more);
  // Reading the open channel in a focused window must also move its mark, or the same messages
  // would count again later.
  if (c.open_focused) {
    EXPECT_NE(store->read_marks[c.channel], mark_before);
  }
}

// Twenty messages two hours old, well after the 48 h mark of the case that uses them, so all of
// them count.
std::vector<std::tuple<std::string, int64_t, bool>> twenty_unread() {
  std::vector<std::tuple<std::string, int64_t, bool>> v;
  for (int i = 0; i < 20; ++i) v.emplace_back("u2", 2, false);
  return v;
}

// Without a mark only the last 24 hours count, so of messages 30 h and 2 h old one is unread. The
// server's summary can raise the count: 1 loaded and 3 reported gives 3. That total is open-ended
// when the summary reaches the cap, here 3, while a cap of 0 means no cap. Twenty loaded unread
// messages are open-ended without any summary.
INSTANTIATE_TEST_SUITE_P(
    Table, UnreadRefresh,
    ::testing::Values(
        UnreadCase{"NoMarkCountsOnlyTheLastDay", "c/g", {{"u2", 30, false}, {"u2", 2, false}}, {}, {}, 0, false, 1, 0, false},
        UnreadCase{"OwnPendingAndBlockedNeverCount", "c/g",
                   {{"u-me", 1, false}, {"u2", 1, true}, {"bad", 1, false}, {"u2", 1, false}}, 5, {}, 0, false, 1, 0, false},
        UnreadCase{"DirectMessagesAskForAttention", "dm:u-me|u2", {{"u2", 1, false}}, {}, {}, 0, false, 1, 1, false},
        UnreadCase{"DmWithoutMyIdIsIgnored", "dm:x|y", {{"x", 1, false}}, {}, {}, 0, false, 0, 0, false},
        UnreadCase{"ServerSummaryRaisesTheCount", "c/g", {{"u2", 1, false}}, {}, store::UnreadSummary{3, 0, 0}, 0, false, 3, 0, false},
        UnreadCase{"SummaryAtTheCapIsOpenEnded", "c/g", {{"u2", 1, false}}, {}, store::UnreadSummary{3, 0, 0}, 3, false, 3, 0, true},
        UnreadCase{"TwentyUnreadLoadedIsOpenEnded", "c/g", twenty_unread(), 48, {}, 0, false, 20, 0, true},
        UnreadCase{"OpenAndFocusedMarksRead", "c/g", {{"u2", 1, false}}, 5, {}, 0, true, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zuna::test
