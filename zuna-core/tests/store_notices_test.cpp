/*
 * Drives the notice queue with explicit instants, so no test sleeps. The first notice in the queue
 * is the one whose display time runs; those behind it carry a far-off expiry until they move up,
 * unless a caller gives them a real one. Pushing, expiring, dismissing and hovering each take the
 * current instant, and next_deadline tells when expire next has work. The last test covers which
 * button a notice gets from its fields.
 */
#include "zuna-core/src/store/notices.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zuna::store {
namespace {

using namespace std::chrono_literals;

class NoticesTest : public ::testing::Test {
 protected:
  Instant t0 = Instant{} + 10h;
  Notices notices;

  std::vector<std::string> titles() const {
    std::vector<std::string> out;
    for (const Notice& n : notices.queue()) out.push_back(n.title);
    return out;
  }
};

// A repeat is recognised by title and body alone. The second push brings an action and a longer
// duration class, yet both are dropped: the expiry stays at t0 + 4 s and no action appears.
TEST_F(NoticesTest, SameTitleAndBodyKeepsTheFirstNoticeAndItsTimer) {
  const uint64_t first = notices.push_toast("Sala cheia", "#lobby", std::nullopt, 0, t0);
  const uint64_t again = notices.push_toast("Sala cheia", "#lobby", NoticeAction{"room", "x"}, 1, t0 + 3s);
  EXPECT_EQ(again, first);
  ASSERT_EQ(notices.queue().size(), 1u);
  EXPECT_EQ(notices.queue()[0].id, 1u);
  EXPECT_EQ(notices.queue()[0].expires, t0 + 4s);
  EXPECT_FALSE(notices.queue()[0].action);

  const uint64_t other = notices.push_toast("Sala cheia", "#hangout", std::nullopt, 0, t0 + 3s);
  // The repeated push used up no id, so the next new notice gets 2.
  EXPECT_EQ(other, 2u);
  EXPECT_EQ(notices.queue().size(), 2u);
}

// The queue holds three. D pushes out B, the oldest one waiting, because A is already on display
// and must keep its timer.
TEST_F(NoticesTest, FourthNoticeDropsTheOldestWaitingOne) {
  for (const char* t : {"A", "B", "C", "D"}) notices.push_toast(t, "", std::nullopt, 0, t0);
  EXPECT_EQ(titles(), (std::vector<std::string>{"A", "C", "D"}));
  EXPECT_EQ(notices.queue()[0].expires, t0 + 4s);
  // Ids follow the pushes, not the positions: D is third in the queue but has id 4.
  EXPECT_EQ(notices.queue().back().id, 4u);
}

TEST_F(NoticesTest, DisplayTimeFollowsTheDurationClass) {
  struct Case {
    uint8_t duration_class;
    std::chrono::milliseconds shown;
  };
  for (const Case c : {Case{0, 4000ms}, Case{1, 7000ms}, Case{2, 10000ms}}) {
    Notices q;
    q.push_toast("t", "b", std::nullopt, c.duration_class, t0);
    EXPECT_EQ(q.next_deadline(), t0 + c.shown);
    // The boundary is inclusive: one millisecond early removes nothing, the exact instant does.
    // The return value says whether the queue changed.
    EXPECT_FALSE(q.expire(t0 + c.shown - 1ms));
    EXPECT_TRUE(q.expire(t0 + c.shown));
    EXPECT_TRUE(q.queue().empty());
    EXPECT_EQ(q.next_deadline(), std::nullopt);
  }
}

TEST_F(NoticesTest, WaitingNoticeStartsItsTimeWhenTheFirstGoes) {
  notices.push_toast("A", "", std::nullopt, 0, t0);
  notices.push_toast("B", "", std::nullopt, 1, t0 + 1s);
  // B is waiting, so its 7 s have not begun; the expiry is a far-off placeholder.
  EXPECT_GT(notices.queue()[1].expires, t0 + 1h);

  EXPECT_TRUE(notices.expire(t0 + 4s));
  ASSERT_EQ(titles(), std::vector<std::string>{"B"});
  // B's time counts from A's removal, not from its own push: 4 s + 7 s = 11 s.
  EXPECT_EQ(notices.queue()[0].expires, t0 + 11s);
  EXPECT_FALSE(notices.expire(t0 + 11s - 1ms));
  EXPECT_TRUE(notices.expire(t0 + 11s));
}

TEST_F(NoticesTest, UpdateReadyNoticeStaysFourteenSecondsOnceFirst) {
  notices.push_toast("A", "", std::nullopt, 0, t0);
  const uint64_t update = notices.push_toast("Nova versão", "", std::nullopt, 0, t0);
  notices.set_update_ready(update, t0);
  EXPECT_GT(notices.queue()[1].expires, t0 + 1h);  // still waiting

  notices.expire(t0 + 4s);
  // Marking a waiting notice changes how long it will stay, not when it starts: A leaves at 4 s,
  // and 14 s more gives 18 s.
  EXPECT_EQ(notices.queue()[0].expires, t0 + 18s);

  // Already first: the 14 s start from the marking.
  Notices alone;
  const uint64_t id = alone.push_toast("Nova versão", "", std::nullopt, 0, t0);
  alone.set_update_ready(id, t0 + 1s);
  EXPECT_EQ(alone.queue()[0].expires, t0 + 15s);
}

// While the pointer rests on a notice there is no deadline. On leaving, the expiry becomes the
// later of the old one and two seconds from now: 30 s + 2 s = 32 s here, as the old 4 s has long
// passed.
TEST_F(NoticesTest, HoverHoldsPastExpiryAndLeavingGivesTwoSeconds) {
  const uint64_t id = notices.push_toast("A", "", std::nullopt, 0, t0);
  notices.notice_hover(id, true, t0 + 1s);
  EXPECT_EQ(notices.next_deadline(), std::nullopt);
  EXPECT_FALSE(notices.expire(t0 + 30s));
  ASSERT_EQ(notices.queue().size(), 1u);

  notices.notice_hover(id, false, t0 + 30s);
  EXPECT_EQ(notices.held(), std::nullopt);
  EXPECT_EQ(notices.next_deadline(), t0 + 32s);
  EXPECT_FALSE(notices.expire(t0 + 32s - 1ms));
  EXPECT_TRUE(notices.expire(t0 + 32s));

  // Leaving early keeps the later original expiry.
  const uint64_t b = notices.push_toast("B", "", std::nullopt, 1, t0 + 40s);
  notices.notice_hover(b, true, t0 + 40s);
  notices.notice_hover(b, false, t0 + 41s);
  // Two seconds after leaving would be 43 s, earlier than the original 40 s + 7 s, so 47 s stands.
  EXPECT_EQ(notices.queue()[0].expires, t0 + 47s);

  // Leaving another notice than the held one changes nothing.
  notices.notice_hover(b, true, t0 + 42s);
  notices.notice_hover(99, false, t0 + 42s);
  EXPECT_EQ(notices.held(), b);
}

TEST_F(NoticesTest, DismissingTheFirstStartsTheNextAtOnce) {
  const uint64_t a = notices.push_toast("A", "", std::nullopt, 0, t0);
  notices.push_toast("B", "", std::nullopt, 1, t0);
  notices.dismiss_notice(a, t0 + 2s);
  ASSERT_EQ(titles(), std::vector<std::string>{"B"});
  // B starts at the dismissal, 2 s + 7 s, and not at A's natural end of 4 s.
  EXPECT_EQ(notices.queue()[0].expires, t0 + 9s);
  notices.dismiss_notice(a, t0 + 3s);  // already gone: nothing moves
  EXPECT_EQ(notices.queue()[0].expires, t0 + 9s);
}

TEST_F(NoticesTest, WaitingNoticeGivenARealExpiryGoesAtThatTime) {
  notices.push_toast("A", "", std::nullopt, 1, t0);
  const uint64_t call = notices.push_toast("Ana chamou você", "", NoticeAction{"room", "c/v"}, 0, t0);
  // The pointer refers to the queued notice itself, so the edits below take effect in the queue.
  Notice* n = notices.find(call);
  ASSERT_NE(n, nullptr);
  n->channel = "c/v";
  n->expires = t0 + 3s;
  // The deadline is the earliest in the whole queue: the waiting call at 3 s comes before the
  // first notice at 7 s.
  EXPECT_EQ(notices.next_deadline(), t0 + 3s);
  EXPECT_TRUE(notices.expire(t0 + 3s));
  EXPECT_EQ(titles(), std::vector<std::string>{"A"});
  // Removing a waiting notice leaves the first one's timer alone.
  EXPECT_EQ(notices.queue()[0].expires, t0 + 7s);
  EXPECT_EQ(notices.last_titled("A"), &notices.queue()[0]);
  EXPECT_EQ(notices.last_titled("Z"), nullptr);
}

// Starts with every field set and clears the winner each time, so each step shows the next in
// rank: update, app, channel, link, action, none.
TEST(NoticeButtonTest, FirstMatchingFieldWins) {
  Notice all;
  all.update_ready = true;
  all.app_channel = "a";
  all.channel = "c";
  all.link = "https://x";
  all.action = NoticeAction{"room", "c"};
  EXPECT_EQ(notice_button(all), NoticeButton::update);
  all.update_ready = false;
  EXPECT_EQ(notice_button(all), NoticeButton::join_app);
  all.app_channel.reset();
  EXPECT_EQ(notice_button(all), NoticeButton::join);
  all.channel.reset();
  EXPECT_EQ(notice_button(all), NoticeButton::download);
  all.link.reset();
  EXPECT_EQ(notice_button(all), NoticeButton::action);
  all.action.reset();
  EXPECT_EQ(notice_button(all), NoticeButton::none);

  // The second argument picks English when true, Portuguese when false.
  EXPECT_EQ(notice_button_label(NoticeButton::update, false), "Atualizar");
  EXPECT_EQ(notice_button_label(NoticeButton::join_app, true), "Join app");
  EXPECT_EQ(notice_button_label(NoticeButton::join, false), "Entrar");
  EXPECT_EQ(notice_button_label(NoticeButton::download, false), "Baixar");
  EXPECT_EQ(notice_button_label(NoticeButton::none, true), "");
}

}  // namespace
}  // namespace zuna::store
