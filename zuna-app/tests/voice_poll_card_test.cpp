/*
 * Checks the poll card at two levels: the computed view of a poll, and the drawn card driven by
 * clicks. The table test hands built polls straight to poll_view. The card tests put one poll in
 * the store, let a small host view render it, click elements by id, then look at the link's sent
 * messages, the store and the drawn bounds. Bounds belong to the last draw, so state changes are
 * followed by a draw before any lookup.
 */
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "zuna-app/src/voice/poll_card.hpp"
#include "zuna-core/src/texts/numbers.hpp"

namespace zuna::voice {
namespace {

// Lets counts, total and options disagree. With options at 0 there is one option per count; a
// larger number leaves the last options without a count.
store::LivePoll poll(std::vector<uint32_t> counts, uint32_t total, bool open,
                     std::optional<uint8_t> mine = std::nullopt, size_t options = 0) {
  store::LivePoll p;
  p.id = "p1";
  p.room = "c1/voz";
  p.question = "Pizza ou sushi?";
  size_t n = options ? options : counts.size();
  for (size_t i = 0; i < n; ++i) p.options.push_back("opção " + std::to_string(i));
  p.counts = std::move(counts);
  p.total = total;
  p.open = open;
  p.mine = mine;
  return p;
}

// Shares are taken of the counts' own sum when the given total is smaller: {3, 1} with total 2
// gives 3/4 and 1/4, so 75 and 25. Rows round separately, so 1/8 and 7/8 become 13 and 88, adding
// up to 101. A tie marks both leaders, but a zero count does not lead; one's own pick is marked
// even at zero.
TEST(PollView, TotalsPercentagesAndHighlights) {
  struct Case {
    std::string name;
    store::LivePoll p;
    std::vector<uint32_t> percent;
    std::vector<bool> highlighted;
    bool can_vote, results;
  } cases[] = {
      {"server behind", poll({3, 1}, 2, true, 0), {75, 25}, {true, false}, false, true},
      {"no votes", poll({0, 0}, 0, false), {0, 0}, {false, false}, false, true},
      {"tie when closed", poll({2, 2, 0}, 4, false), {50, 50, 0}, {true, true, false}, false, true},
      {"all zero, own pick", poll({0, 0}, 0, false, 1), {0, 0}, {false, true}, false, true},
      {"more options than counts", poll({1}, 1, false, std::nullopt, 3), {100, 0, 0}, {true, false, false}, false, true},
      {"open, not voted", poll({1, 2}, 3, true), {33, 67}, {false, false}, true, false},
      {"halves round away", poll({1, 7}, 8, false), {13, 88}, {false, true}, false, true},
  };
  for (const auto& c : cases) {
    PollView v = poll_view(c.p);
    // Stops the test on a mismatch, since the loop below indexes the expected vectors by row.
    ASSERT_EQ(v.rows.size(), c.percent.size()) << c.name;
    for (size_t i = 0; i < v.rows.size(); ++i) {
      EXPECT_EQ(v.rows[i].percent, c.percent[i]) << c.name << " " << i;
      EXPECT_EQ(v.rows[i].highlighted, c.highlighted[i]) << c.name << " " << i;
    }
    EXPECT_EQ(v.can_vote, c.can_vote) << c.name;
    EXPECT_EQ(v.show_results, c.results) << c.name;
  }
  EXPECT_EQ(poll_view(poll({3, 1}, 2, true, 0)).total, 4u);
  EXPECT_EQ(poll_footer(0, false), texts::votes_count(0, texts::Lang::pt) + " · Voto secreto: a sala vê só os totais.");
  EXPECT_EQ(poll_footer(4, true), texts::votes_count(4, texts::Lang::en) + " · Secret ballot: the room sees totals only.");
}

struct PollHost {
  gui::Entity<Core> core;
  // Hiding lives in this view, not in the store, and goes by poll id, so a newer poll with another
  // id would still show.
  std::set<std::string> hidden;
  bool may_end = false;
  gui::AnyElement render(gui::Window&, gui::Context<PollHost>& cx) {
    const Store& s = *core.read(cx.app()).store;
    auto it = s.live.live_polls.find("c1/voz");
    if (it == s.live.live_polls.end() || it->second.empty() || hidden.contains(it->second.back().id))
      return gui::div();
    PollCardInputs in;
    in.english = s.english;
    in.may_end = may_end;
    in.error = s.live.poll_error;
    // The card can call this after render has returned, so it holds a weak handle to the host. The
    // notify brings the render that finds the id in hidden and returns an empty div.
    in.hide = [weak = cx.weak_entity()](gui::App& app, const std::string& id) {
      weak.update(app, [&](PollHost& h, gui::Context<PollHost>& c) {
        h.hidden.insert(id);
        c.notify();
      });
    };
    return gui::div().w(360).child(live_poll_card(it->second.back(), in, core));
  }
};

class PollCard : public test::CoreFixture {
 protected:
  gui::Entity<PollHost> host;
  std::optional<gui::TestWindow> w;
  // The poll goes into the store before the first draw, because the tests look up its elements at
  // once.
  PollCard() {
    start();
    update([](Store& s) {
      s.me = Me{.id = "me1", .name = "Lia"};
      s.voice_session = store::VoiceSession{"c1/voz"};
      s.live.live_polls["c1/voz"].push_back(poll({1, 2}, 3, true));
    });
    host = app.new_entity<PollHost>(PollHost{core});
    auto h = host;
    w = t.open_window({400, 400}, [h](gui::Window&, gui::App&) { return gui::AnyView(h); });
    w->draw();
  }
  const store::LivePoll& shown() { return store().live.live_polls.at("c1/voz").back(); }
};

TEST_F(PollCard, VoteShowsResultsAndRowsStopTakingClicks) {
  // Shares stay off the card until the user has voted, and the end button needs may_end, which
  // starts false.
  EXPECT_FALSE(w->bounds("poll-p-p1-0"));
  EXPECT_FALSE(w->bounds("poll-end"));
  w->click("poll-o-p1-1");
  w->draw();
  EXPECT_EQ(shown().mine, std::optional<uint8_t>(1));
  ASSERT_FALSE(link->sent.empty());
  EXPECT_NE(link->sent.back().find("poll:vote"), std::string::npos);
  EXPECT_TRUE(w->bounds("poll-p-p1-1"));
  size_t sent = link->sent.size();
  w->click("poll-o-p1-0");  // voted: not clickable
  EXPECT_EQ(link->sent.size(), sent);
  // The fill bar is as wide as the share of the row.
  EXPECT_NEAR(w->bounds_of("poll-bar-p1-1").size.width / w->bounds_of("poll-o-p1-1").size.width,
              poll_view(shown()).rows[1].fraction, 0.02f);
}

TEST_F(PollCard, HostEndsAndAnyoneHides) {
  host.update(app, [](PollHost& h, gui::Context<PollHost>& cx) {
    h.may_end = true;
    cx.notify();
  });
  w->draw();
  w->click("poll-end");
  EXPECT_NE(link->sent.back().find("poll:close"), std::string::npos);
  update([](Store& s) { s.live.poll_error = "invalid"; });
  w->draw();
  EXPECT_TRUE(w->bounds("poll-error"));
  // may_end is still true here, so only the closed poll can account for the missing end button.
  update([](Store& s) { s.live.live_polls["c1/voz"].back().open = false; });
  w->draw();
  EXPECT_FALSE(w->bounds("poll-end"));  // closed: no end button
  w->click("poll-hide");
  w->draw();
  EXPECT_TRUE(host.read(app).hidden.contains("p1"));
  EXPECT_FALSE(w->bounds("poll-card"));
  EXPECT_EQ(store().live.live_polls.at("c1/voz").size(), 1u);  // the store is not touched
}

}  // namespace
}  // namespace zuna::voice
