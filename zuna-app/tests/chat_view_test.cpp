// The chat view over a real Store on gui::TestApp, found by element ids.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ctime>

#include "gui/src/wheel_hover.hpp"
#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/tests/app_fixture.hpp"
#include "zuna-base/src/json/write.hpp"

#include <QImage>
#include <QTextLayout>
#include <boost/json.hpp>

namespace zuna::chat {
namespace {

using namespace std::chrono_literals;

constexpr const char* kChan = "builders/geral";
// The fixture's wall clock starts at 1.7e12 ms; messages sit just before it.
constexpr int64_t kNow = 1'700'000'000'000;

class ChatViewTest : public test::CoreFixture {
 protected:
  gui::Entity<ChatView> view;
  std::optional<gui::TestWindow> win;

  void SetUp() override {
    ::setenv("TZ", "America/Sao_Paulo", 1);
    ::tzset();
    start();
    update([](Store& s) {
      s.me = Me{.id = "me", .name = "Lia Souza"};
      s.english = false;
    });
    view = ChatView::create(core, app);
    auto v = view;
    win = t.open_window({1400, 900}, [v](gui::Window&, gui::App&) { return gui::AnyView(v); });
  }
  void TearDown() override {
    win.reset();
    view = {};
    ::unsetenv("TZ");
    ::tzset();
  }
  ChatView& cv() { return const_cast<ChatView&>(view.read(app)); }
  template <class F>
  void with_view(F f) {
    view.update(app, [&](ChatView& v, gui::Context<ChatView>& cx) { f(v, cx); });
    pump();
  }
  void open(std::string key) {
    with_view([&](ChatView& v, gui::Context<ChatView>& cx) { v.open_conversation(key, &win->window(), cx); });
    draw();
  }
  void draw() {
    pump();
    win->draw();
    for (int i = 0; i < 4; ++i) {
      pump();
      if (!win->draw_if_needed()) break;
    }
    pump();
  }
  // An incoming "msg" frame, as the gateway sends it.
  void incoming(std::string id, std::string author, int64_t at, std::string text = "oi",
                std::string channel = kChan) {
    boost::json::object m{{"id", id}, {"author", author}, {"text", text}, {"at", at}};
    boost::json::object f{{"t", "msg"}, {"channel", channel}, {"msg", m}};
    update([&](Store& s) { s.handle_frame(f); });
  }
  void seed(size_t n, const std::string& key = kChan) {
    update([&](Store& s) {
      auto& list = s.messages[key];
      for (size_t i = 0; i < n; ++i) {
        records::Msg m;
        m.id = "h" + std::to_string(i);
        m.author = i % 3 == 0 ? "ana" : "bia";
        m.text = "mensagem " + std::to_string(i);
        m.at = kNow - int64_t(n - i) * 600'000;
        list.push_back(m);
      }
      s.bump_rev(key);
    });
  }
  std::vector<std::string> sent_types() {
    std::vector<std::string> out;
    for (const auto& s : link->sent) out.push_back(std::string(boost::json::parse(s).at("t").as_string()));
    return out;
  }
  bool has(const std::string& id) { return win->bounds(id).has_value(); }
  std::string text_of(const std::string& id);
};

TEST_F(ChatViewTest, FirstOpenShowsTheEndAndEmptyGivesIntro) {
  open(kChan);
  ASSERT_EQ(cv().items.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<item::Intro>(cv().items[0]));
  seed(30);
  draw();
  EXPECT_GT(cv().items.size(), 10u);
  EXPECT_TRUE(cv().list.pinned_to_end());
  EXPECT_TRUE(has("bw-h29"));
  EXPECT_FALSE(has("bw-h0"));
}

TEST_F(ChatViewTest, OnlyTheChangedRangeIsSpliced) {
  seed(6);
  open(kChan);
  const auto before = cv().item_keys;
  const size_t n = before.size();
  for (size_t i = 0; i < n; ++i) EXPECT_TRUE(cv().list.item_height(i)) << i;
  update([](Store& s) {
    s.messages[kChan][5].reactions = {{"🔥", {"ana"}}};
    s.bump_rev(kChan);
  });
  ASSERT_EQ(cv().item_keys.size(), n);
  EXPECT_NE(cv().item_keys[n - 1], before[n - 1]);
  for (size_t i = 0; i + 1 < n; ++i) EXPECT_TRUE(cv().list.item_height(i)) << "kept " << i;
  EXPECT_FALSE(cv().list.item_height(n - 1));  // measured again
  // An equal-length edit changes the key too.
  const auto keys = cv().item_keys;
  update([](Store& s) {
    s.messages[kChan][5].text = "MENSAGEM 5";
    s.bump_rev(kChan);
  });
  EXPECT_NE(cv().item_keys[n - 1], keys[n - 1]);
}

// An append builds only the last group and what follows; the result is the full build's, and
// an older message changed in the same update is not missed.
TEST_F(ChatViewTest, AnAppendBuildsTheTailAsAFullBuildWould) {
  seed(6);  // six groups of one message, ten minutes apart; the last by "bia"
  open(kChan);
  struct Case {
    const char* what;
    std::string author;
    int64_t after_last_ms;  // the new message's time after the newest one
    bool react_old;         // and a reaction on the oldest message in the same update
    ptrdiff_t items_added;
  };
  const Case cases[] = {
      {"joins the last group", "bia", 60'000, false, 1},
      {"starts a group", "ana", 60'000, false, 1},
      {"starts a day", "ana", 26 * 3'600'000LL, false, 2},
      {"with an older message's reaction", "ana", 60'000, true, 1},
  };
  size_t serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = cv().items.size();
    const auto old_keys = cv().item_keys;
    const std::string id = "new" + std::to_string(++serial);
    update([&](Store& s) {
      auto& list = s.messages[kChan];
      records::Msg m;
      m.id = id;
      m.author = c.author;
      m.text = "nova";
      m.at = list.back().at + c.after_last_ms;
      list.push_back(m);
      if (c.react_old) list.front().reactions = {{"🔥", {"ana"}}};
      s.bump_rev(kChan);
    });
    const auto& msgs = store().messages.at(kChan);
    const auto full = build_items(msgs, std::nullopt);
    EXPECT_EQ(cv().item_keys, full.keys);
    EXPECT_EQ(cv().items, full.items);
    EXPECT_EQ(ptrdiff_t(cv().items.size()) - ptrdiff_t(before), c.items_added);
    EXPECT_EQ(cv().list.item_count(), full.items.size());
    EXPECT_EQ(cv().message_index.at(id), msgs.size() - 1);
    EXPECT_EQ(cv().message_index.size(), msgs.size());
    if (c.react_old) { EXPECT_NE(cv().item_keys[2], old_keys[2]); }  // intro, day, then the oldest
    draw();
    EXPECT_TRUE(has("bw-" + id));
  }
}

// The Store's own appends (an incoming message, my send) tell the view nothing earlier changed,
// so it builds the tail without checking every older message; anything else moved with them
// (a reaction, an edit, a progress step too small to redraw) must still reach the list.
TEST_F(ChatViewTest, TheStoresAppendsBuildTheTailAndMissNoEarlierChange) {
  seed(6);
  open(kChan);
  auto react_frame = [](const std::string& id) {
    boost::json::object r{{"🔥", boost::json::array{"ana"}}};
    return boost::json::object{{"t", "react"}, {"channel", kChan}, {"id", id}, {"reactions", r}};
  };
  struct Case {
    const char* what;
    std::function<void(Store&)> change;
    std::optional<size_t> changed_item;  // an earlier item whose key must move
  };
  const Case cases[] = {
      {"an incoming message", [](Store& s) {
         boost::json::object m{{"id", "in1"}, {"author", "ana"}, {"text", "oi"}, {"at", kNow + 1}};
         s.handle_frame(boost::json::object{{"t", "msg"}, {"channel", kChan}, {"msg", m}});
       }, std::nullopt},
      {"my send", [](Store& s) { s.send_message(kChan, "enviada", std::nullopt); }, std::nullopt},
      {"a reaction on the oldest with an incoming message", [&](Store& s) {
         s.handle_frame(react_frame("h0"));
         boost::json::object m{{"id", "in2"}, {"author", "bia"}, {"text", "oi"}, {"at", kNow + 2}};
         s.handle_frame(boost::json::object{{"t", "msg"}, {"channel", kChan}, {"msg", m}});
       }, 2},
      {"a quiet edit, then my send", [](Store& s) {
         s.messages[kChan][1].text = "MENSAGEM 1";  // same length
         s.note_edit(kChan);
         s.send_message(kChan, "outra", std::nullopt);
       }, 3},
      {"mine again, joining my group", [](Store& s) {
         boost::json::object m{{"id", "in3"}, {"author", "me"}, {"text", "e mais"}, {"at", kNow + 3}};
         s.handle_frame(boost::json::object{{"t", "msg"}, {"channel", kChan}, {"msg", m}});
       }, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto old_keys = cv().item_keys;
    const size_t old_count = store().messages.at(kChan).size();
    update([&](Store& s) { c.change(s); });
    const auto& msgs = store().messages.at(kChan);
    ASSERT_EQ(msgs.size(), old_count + 1);
    const auto full = build_items(msgs, std::nullopt);
    EXPECT_EQ(cv().item_keys, full.keys);
    EXPECT_EQ(cv().items, full.items);
    EXPECT_EQ(cv().list.item_count(), full.items.size());
    EXPECT_EQ(cv().message_index.at(msgs.back().id), msgs.size() - 1);
    if (c.changed_item) { EXPECT_NE(cv().item_keys[*c.changed_item], old_keys[*c.changed_item]); }
    draw();
    EXPECT_TRUE(has("bw-" + msgs.back().id));
  }
}

// Messages joining a group are rows of their own: the rows above keep their measured heights,
// and each sits where the group's single row put it, under the one above, beside the avatar.
TEST_F(ChatViewTest, AMessageJoiningAGroupIsOneNewRowInTheGroupsPlace) {
  seed(6);  // the last group: "bia", h5 alone
  open(kChan);
  const size_t head = cv().items.size() - 1;
  ASSERT_TRUE(std::holds_alternative<item::Group>(cv().items[head]));
  ASSERT_TRUE(cv().list.item_height(head));
  const float head_h = *cv().list.item_height(head);
  const int64_t at = kNow - 600'000 + 60'000;  // a minute after h5
  incoming("j1", "bia", at, "primeira linha que se junta");
  draw();
  ASSERT_EQ(cv().items.size(), head + 2);
  ASSERT_TRUE(cv().list.item_height(head + 1));
  const float follow_h = *cv().list.item_height(head + 1);
  incoming("j2", "bia", at + 1, "e mais uma");
  EXPECT_EQ(cv().items.size(), head + 3);
  EXPECT_EQ(cv().list.item_height(head), std::optional<float>(head_h)) << "the head kept its height";
  EXPECT_EQ(cv().list.item_height(head + 1), std::optional<float>(follow_h)) << "the row above kept its height";
  EXPECT_FALSE(cv().list.item_height(head + 2));
  EXPECT_EQ(std::get<item::Group>(cv().items[head]).end, store().messages.at(kChan).size());
  advance(1200ms);  // past the entrances, which move the rows
  draw();
  auto h5 = win->bounds("bw-h5"), j1 = win->bounds("bw-j1"), j2 = win->bounds("bw-j2");
  ASSERT_TRUE(h5 && j1 && j2);
  for (const auto& b : {*j1, *j2}) {
    EXPECT_FLOAT_EQ(b.origin.x, h5->origin.x);
    EXPECT_FLOAT_EQ(b.size.width, h5->size.width);
  }
  // The group's messages stand 2 px apart, as in one column.
  EXPECT_NEAR(j1->origin.y - (h5->origin.y + h5->size.height), 2, 0.01);
  EXPECT_NEAR(j2->origin.y - (j1->origin.y + j1->size.height), 2, 0.01);
}

// Twin windows: one drew a run of one author arriving message by message, the other opens the
// conversation afresh; once the entrances are over, their pixels are the same.
TEST_F(ChatViewTest, AGroupGrownRowByRowDrawsAsOneBuiltAfresh) {
  seed(6);
  open(kChan);
  for (int i = 0; i < 8; ++i) {
    incoming("r" + std::to_string(i), "bia", kNow + 1 + i, i % 3 ? "curta" : "uma linha um pouco mais longa que as outras");
    advance(40ms);
    draw();
  }
  advance(1200ms);
  draw();
  auto fresh = ChatView::create(core, app);
  auto twin = t.open_window({1400, 900}, [fresh](gui::Window&, gui::App&) { return gui::AnyView(fresh); });
  fresh.update(app, [&](ChatView& v, gui::Context<ChatView>& cx) { v.open_conversation(kChan, &twin.window(), cx); });
  pump();
  twin.draw();
  for (int i = 0; i < 4 && twin.draw_if_needed(); ++i) pump();
  win->window().refresh();
  draw();
  ASSERT_TRUE(has("bw-r7"));
  // The list alone: the composers' carets blink on their own clocks.
  const auto a = win->bounds("messages"), b = twin.bounds("messages");
  ASSERT_TRUE(a && b);
  ASSERT_EQ(*a, *b);
  const QRect r(int(a->origin.x), int(a->origin.y), int(a->size.width), int(a->size.height));
  EXPECT_TRUE(win->image().copy(r) == twin.image().copy(r));
}

TEST_F(ChatViewTest, OpensAtTheDividerWithUnreadMessages) {
  seed(40);
  update([](Store& s) { s.frames.marker = store::NewMessagesMarker{kChan, kNow - 30 * 600'000 - 1}; });
  open(kChan);
  size_t q = 0;
  for (; q < cv().items.size(); ++q)
    if (std::holds_alternative<item::NewDivider>(cv().items[q])) break;
  ASSERT_LT(q, cv().items.size());
  EXPECT_TRUE(cv().divider_shown);
  EXPECT_FALSE(cv().list.pinned_to_end());
  EXPECT_EQ(cv().list.logical_scroll_top().item_ix, q);
  EXPECT_TRUE(has("new-divider"));
  EXPECT_EQ(text_of("new-divider"), "NOVAS");
}

TEST_F(ChatViewTest, UnseenBelowJumpAndMyMessagePinningTheEnd) {
  seed(60);
  open(kChan);
  cv().list.set_pinned_to_end(false);
  cv().list.scroll_to({2, 0});
  draw();
  for (int i = 0; i < 3; ++i) incoming("n" + std::to_string(i), "ana", kNow + i, "novidade");
  EXPECT_EQ(cv().unseen_below, 3u);
  draw();
  advance(300ms);  // the button's entrance
  draw();
  EXPECT_EQ(text_of("jump"), "Novas mensagens · 3");
  update([](Store& s) { s.english = true; });
  draw();
  advance(300ms);
  draw();
  EXPECT_EQ(text_of("jump"), "New messages · 3");
  win->click("jump");
  draw();
  EXPECT_EQ(cv().unseen_below, 0u);
  EXPECT_TRUE(cv().list.pinned_to_end());
  EXPECT_FALSE(has("jump"));
  EXPECT_TRUE(has("bw-n2"));

  cv().list.set_pinned_to_end(false);
  cv().list.scroll_to({2, 0});
  draw();
  incoming("x1", "ana", kNow + 10);
  EXPECT_EQ(cv().unseen_below, 1u);
  incoming("mine", "me", kNow + 11);
  EXPECT_EQ(cv().unseen_below, 0u);
  EXPECT_TRUE(cv().list.pinned_to_end());
}

TEST_F(ChatViewTest, ArrivalsAndBurstsOnlyForAppendedMessages) {
  seed(5);
  open(kChan);
  EXPECT_TRUE(cv().arrivals.empty());  // a first rebuild records none
  update([](Store& s) {
    records::Msg old;
    old.id = "older";
    old.author = "ana";
    old.text = "🔥";
    old.at = kNow - 10'000'000;
    auto& l = s.messages[kChan];
    l.insert(l.begin(), old);
    s.bump_rev(kChan);
  });
  EXPECT_FALSE(cv().arrivals.contains("older"));
  EXPECT_TRUE(cv().bursts.empty());
  incoming("f1", "ana", kNow + 1, "🔥");
  EXPECT_TRUE(cv().arrivals.contains("f1"));
  ASSERT_EQ(cv().bursts.size(), 1u);
  EXPECT_EQ(cv().bursts[0].emoji, "🔥");
  draw();
  EXPECT_TRUE(has("rain-" + std::to_string(cv().bursts[0].serial)));
  advance(1000ms);
  incoming("f2", "bia", kNow + 2, "🎉");
  incoming("f3", "bia", kNow + 3, "😂");
  incoming("f4", "bia", kNow + 4, "🚀 ok");  // not emoji-only
  ASSERT_EQ(cv().bursts.size(), 3u);
  incoming("f5", "ana", kNow + 5, "🌊");  // a fourth drops the oldest at once
  ASSERT_EQ(cv().bursts.size(), 3u);
  EXPECT_EQ(cv().bursts[0].emoji, "🎉");
  advance(1850ms);  // 2.85 s after the first: it had already left; the others wait
  EXPECT_EQ(cv().bursts.size(), 3u);
  advance(1000ms);
  EXPECT_TRUE(cv().bursts.empty());
  app.set_reduced_motion(true);
  incoming("f6", "ana", kNow + 6, "🔥");
  EXPECT_TRUE(cv().arrivals.contains("f6"));
  EXPECT_TRUE(cv().bursts.empty());
  // An arrival is forgotten 2 s after it came, the later ones stay.
  advance(1500ms);
  incoming("f7", "ana", kNow + 7);
  advance(600ms);
  incoming("f8", "ana", kNow + 8);
  EXPECT_FALSE(cv().arrivals.contains("f6"));
  EXPECT_TRUE(cv().arrivals.contains("f7"));
  EXPECT_TRUE(cv().arrivals.contains("f8"));
  EXPECT_EQ(cv().arrivals.size(), 2u);
}

TEST_F(ChatViewTest, RowStateTransitions) {
  bool changed = false;
  auto set = [&](std::string id, std::optional<bool> row, std::optional<bool> bar) {
    with_view([&](ChatView& v, gui::Context<ChatView>& cx) { changed = v.set_row_state(id, row, bar, cx); });
    return cv().row_state;
  };
  EXPECT_FALSE(set("a", false, std::nullopt));  // hover end of a row not holding the state
  EXPECT_FALSE(changed);
  auto s1 = set("a", true, std::nullopt);
  ASSERT_TRUE(s1);
  EXPECT_TRUE(changed);
  EXPECT_EQ(s1->generation, 1u);
  auto s2 = set("a", std::nullopt, true);
  EXPECT_EQ(s2->generation, 1u);  // onto the toolbar: no replay
  auto s3 = set("a", false, std::nullopt);
  ASSERT_TRUE(s3);
  EXPECT_TRUE(s3->toolbar);
  set("a", std::nullopt, true);  // the same value again changes nothing
  EXPECT_FALSE(changed);
  EXPECT_FALSE(set("a", std::nullopt, false));
  auto s4 = set("a", true, std::nullopt);
  EXPECT_EQ(s4->generation, 2u);
  // Quickly to B: B's enter arrives before A's leave, which then changes nothing.
  auto s5 = set("b", true, std::nullopt);
  EXPECT_EQ(s5->id, "b");
  EXPECT_EQ(s5->generation, 3u);
  EXPECT_EQ(set("a", false, std::nullopt), s5);
  EXPECT_FALSE(changed);
  // Out of B to empty space; a toolbar end with nothing held does nothing; a toolbar enter
  // alone takes the state.
  EXPECT_FALSE(set("b", false, std::nullopt));
  EXPECT_FALSE(set("b", std::nullopt, false));
  EXPECT_FALSE(changed);
  auto s6 = set("c", std::nullopt, true);
  ASSERT_TRUE(s6);
  EXPECT_EQ(s6->generation, 4u);
  EXPECT_TRUE(s6->toolbar);
  EXPECT_FALSE(s6->row);
}

TEST_F(ChatViewTest, HoverShowsTheToolbarAndItsButtonsSendFrames) {
  update([](Store& s) {
    s.messages[kChan] = {};
    records::Msg a;
    a.id = "m1";
    a.author = "ana";
    a.text = "bom dia";
    a.at = kNow - 1000;
    records::Msg b = a;
    b.id = "m2";
    b.author = "me";
    b.text = "oi";
    s.messages[kChan] = {a, b};
    s.bump_rev(kChan);
  });
  open(kChan);
  EXPECT_FALSE(has("tools-m1"));
  win->move_to("bw-m1");
  draw();
  ASSERT_TRUE(has("tools-m1"));
  EXPECT_TRUE(has("q-m1-🔥"));
  EXPECT_TRUE(has("rp-m1"));
  EXPECT_TRUE(has("cp-m1"));
  EXPECT_FALSE(has("del-m1"));  // not mine, no moderation
  EXPECT_FALSE(has("rep-m1"));  // the account has not loaded
  link->sent.clear();
  win->click("q-m1-🔥");
  draw();
  EXPECT_EQ(sent_types(), (std::vector<std::string>{"react"}));
  ASSERT_EQ(store().messages[kChan][0].reactions.size(), 1u);
  EXPECT_TRUE(has("r-m1-🔥"));
  win->click("cp-m1");
  EXPECT_EQ(app.read_clipboard(), "bom dia");
  win->click("rp-m1");
  pump();
  const auto& c = cv().composer.read(app);
  ASSERT_TRUE(c.reply);
  EXPECT_EQ(c.reply->message_id, "m1");
  EXPECT_EQ(c.reply->author, "ana");

  win->move_to("bw-m2");
  draw();
  ASSERT_TRUE(has("tools-m2"));
  EXPECT_FALSE(has("tools-m1"));
  link->sent.clear();
  win->click("del-m2");
  draw();
  EXPECT_EQ(sent_types(), (std::vector<std::string>{"msg:delete"}));
  EXPECT_EQ(store().messages[kChan].size(), 1u);
}

// The wheel moves rows under a pointer that stays still: each step is one frame and one render
// of the view with no toolbar; once the wheel rests, one pass puts the toolbar on the row now
// under the pointer, shown at once (an entrance would start at opacity 0, without bounds).
TEST_F(ChatViewTest, TheWheelUnderAStillPointerCostsOneRenderAStepAndTheToolbarFollowsAtRest) {
  seed(120);
  open(kChan);
  const gui::Point at = win->center_of("messages");
  auto row_under_pointer = [&]() -> std::string {
    for (size_t i = 0; i < 120; ++i) {
      const std::string id = "h" + std::to_string(i);
      if (auto b = win->bounds("bw-" + id); b && b->contains(at)) return id;
    }
    return {};
  };
  win->move_to(at);
  draw();
  advance(500ms);
  draw();
  const std::string first = row_under_pointer();
  ASSERT_FALSE(first.empty());
  ASSERT_TRUE(cv().row_state);
  EXPECT_EQ(cv().row_state->id, first);
  ASSERT_TRUE(has("tools-" + first));

  // The frames asked for, and no forced one.
  auto settle = [&] {
    for (int i = 0; i < 6; ++i) {
      pump();
      if (!win->draw_if_needed()) break;
    }
  };
  // Three steps of 120 px, then smaller ones until a message body lies under the pointer (it
  // may rest between two, over a group's name line).
  for (int step = 0; step < 12 && (step < 3 || row_under_pointer().empty()); ++step) {
    const uint64_t renders = cv().renders, frames = win->window().frame_count();
    win->scroll("messages", {0, step < 3 ? -120.f : -17.f});
    settle();
    EXPECT_EQ(cv().renders - renders, 1u) << "step " << step;
    EXPECT_EQ(win->window().frame_count() - frames, 1u) << "step " << step;
    EXPECT_FALSE(cv().row_state) << "step " << step;
    EXPECT_FALSE(has("tools-" + first));
    advance(20ms);  // well inside the wheel's rest: still held
  }
  const std::string now_under = row_under_pointer();
  ASSERT_FALSE(now_under.empty());
  EXPECT_NE(now_under, first);

  const uint64_t renders = cv().renders, frames = win->window().frame_count();
  advance(std::chrono::duration_cast<std::chrono::milliseconds>(gui::kWheelRest));
  settle();
  EXPECT_EQ(cv().renders - renders, 1u);
  EXPECT_EQ(win->window().frame_count() - frames, 1u);  // no entrance asking for frames
  ASSERT_TRUE(cv().row_state);
  EXPECT_EQ(cv().row_state->id, now_under);
  EXPECT_TRUE(has("tools-" + now_under));

  // A pointer that moves during the hold is hovered at once, as any move.
  win->scroll("messages", {0, -2});
  draw();
  EXPECT_FALSE(cv().row_state);
  win->move_to(gui::Point{at.x, at.y + 1});
  draw();
  ASSERT_TRUE(cv().row_state);
  EXPECT_EQ(cv().row_state->id, now_under);
  EXPECT_TRUE(cv().row_state->entrance);
}

TEST_F(ChatViewTest, ReactionChipsPopBurstAndNameTheirPeople) {
  update([](Store& s) {
    records::Msg a;
    a.id = "m1";
    a.author = "ana";
    a.text = "festa";
    a.at = kNow - 1000;
    a.reactions = {{"🎉", {"ana", "ghost"}}, {"👍", {"me"}}};
    s.messages[kChan] = {a};
    s.bump_rev(kChan);
  });
  open(kChan);
  ASSERT_TRUE(has("r-m1-🎉"));
  win->click("r-m1-🎉");
  draw();
  auto pop = cv().reaction_pops.find({"m1", "🎉"});
  ASSERT_NE(pop, cv().reaction_pops.end());
  EXPECT_TRUE(pop->second.burst);  // adding mine bursts
  EXPECT_TRUE(has("burst-m1-🎉"));
  win->click("r-m1-👍");
  draw();
  EXPECT_FALSE(cv().reaction_pops.at({"m1", "👍"}).burst);  // removing mine only pops
  advance(950ms);
  draw();
  EXPECT_TRUE(cv().reaction_pops.empty());
  EXPECT_EQ(store().messages[kChan][0].reactions[0].second.size(), 3u);
}

TEST_F(ChatViewTest, SwitchingRestoresUnsentTextAndDropsTheRest) {
  open("builders/a");
  auto input = cv().composer.read(app).input;
  input.update(app, [](gui::TextInput& t, gui::Context<gui::TextInput>& cx) { t.set_text("rascunho", cx); });
  cv().composer.update(app, [](composer::Composer& c, gui::Context<composer::Composer>&) {
    c.attachments.push_back({"/tmp/x.png", 10});
    c.reply = composer::ReplyTarget{"m", "ana"};
  });
  open("builders/b");
  EXPECT_EQ(input.read(app).text(), "");
  EXPECT_TRUE(cv().composer.read(app).attachments.empty());
  EXPECT_FALSE(cv().composer.read(app).reply);
  open("builders/a");
  EXPECT_EQ(input.read(app).text(), "rascunho");
  EXPECT_TRUE(input.read(app).focus_handle().is_focused(win->window()));
  EXPECT_EQ(cv().composer.read(app).channel, "builders/a");
  // The same key changes nothing.
  input.update(app, [](gui::TextInput& t, gui::Context<gui::TextInput>& cx) { t.set_text("outro", cx); });
  open("builders/a");
  EXPECT_EQ(input.read(app).text(), "outro");
}

TEST_F(ChatViewTest, TypingLineForOneAndTwo) {
  open(kChan);
  update([](Store& s) { s.frames.typing[kChan]["ana"] = s.clock().now() + 5s; });
  draw();
  EXPECT_NE(text_of("typing").find("está digitando"), std::string::npos);
  EXPECT_TRUE(has("typing-dot-0"));
  update([](Store& s) {
    s.frames.typing[kChan]["bia"] = s.clock().now() + 5s;
    s.english = true;
  });
  draw();
  EXPECT_EQ(text_of("typing"), "2 people typing");
}

TEST_F(ChatViewTest, MentionsMeLightsTheBubbleOnlyForTheWholeName) {
  update([](Store& s) {
    auto mk = [](std::string id, std::string author, std::string text) {
      records::Msg m;
      m.id = std::move(id);
      m.author = std::move(author);
      m.text = std::move(text);
      m.at = kNow - 1000;
      return m;
    };
    s.messages[kChan] = {mk("a", "ana", "oi @lia!"), mk("b", "ana", "@liana oi"), mk("c", "me", "eu sou @lia")};
    s.bump_rev(kChan);
  });
  open(kChan);
  EXPECT_EQ(cv().me_token, "lia");
  auto lit = [&](const std::string& id) {
    for (const auto& [k, runs] : cv().render_cache)
      if (k.id == id) return runs->mentions_me;
    return false;
  };
  EXPECT_TRUE(lit("a"));
  EXPECT_FALSE(lit("b"));
  EXPECT_TRUE(lit("c"));  // segmented as such, but my own bubble is never lit
}

TEST_F(ChatViewTest, ScrollNearTheTopAsksForHistoryAndTheEndClearsUnseen) {
  seed(10);
  open(kChan);
  link->sent.clear();
  auto scroll = [&](size_t begin, size_t end) {
    with_view([&](ChatView& v, gui::Context<ChatView>& cx) {
      v.on_scroll({begin, end, v.items.size(), false}, cx);
    });
  };
  update([](Store& s) { s.frames.history_inflight.clear(); });
  scroll(4, 8);
  EXPECT_FALSE(store().frames.history_inflight.contains(kChan));
  scroll(2, 8);  // item 2 in view: older history is asked for
  EXPECT_TRUE(store().frames.history_inflight.contains(kChan));
  cv().unseen_below = 4;
  scroll(6, cv().items.size());
  EXPECT_EQ(cv().unseen_below, 0u);
  EXPECT_EQ(cv().last_top, 6u);
}

TEST_F(ChatViewTest, ProgressBarGlidesFromTheShownValue) {
  const auto t0 = app.now();
  auto bar = [&](float v, gui::Instant at) { (void)cv().progress_bar("m1", v, at); };
  bar(0.2f, t0);
  EXPECT_FLOAT_EQ(cv().progress.at("m1").from, 0.2f);
  EXPECT_FLOAT_EQ(cv().progress.at("m1").to, 0.2f);
  bar(0.6f, t0 + 300ms);
  EXPECT_FLOAT_EQ(cv().progress.at("m1").from, 0.2f);
  bar(0.9f, t0 + 400ms);  // 100 ms into the glide: it starts from what was shown then
  const auto& e = cv().progress.at("m1");
  EXPECT_GT(e.from, 0.2f);
  EXPECT_LT(e.from, 0.6f);
  EXPECT_FLOAT_EQ(e.to, 0.9f);
  const auto started = e.started;
  bar(0.9f + 1e-8f, t0 + 450ms);  // below the float epsilon: no new change
  EXPECT_EQ(cv().progress.at("m1").started, started);
}

TEST_F(ChatViewTest, ReconnectLetsFailedPicturesLoadAgainOncePerReconnection) {
  auto fill = [&] {
    cv().images.insert("https://x/a.png", images::Failed{false, 1, app.now()});
    cv().images.insert("https://x/b.png", images::Failed{true, 1, app.now()});
    cv().images.insert("https://x/c.png", images::Loading{});
  };
  auto ready = [&] {
    update([](Store& s) { s.gateway_state = GatewayState::ready; });
  };
  fill();
  update([](Store& s) { s.on_gateway_closed(); });
  EXPECT_TRUE(cv().images.get("https://x/a.png"));  // not ready: nothing dropped
  ready();
  EXPECT_FALSE(cv().images.get("https://x/a.png"));
  EXPECT_TRUE(cv().images.get("https://x/b.png"));  // no retry allowed
  EXPECT_TRUE(cv().images.get("https://x/c.png"));
  fill();
  update([](Store& s) { s.bump_rev(kChan); });  // still ready: no purge
  EXPECT_TRUE(cv().images.get("https://x/a.png"));
  update([](Store& s) { s.on_gateway_closed(); });
  ready();
  EXPECT_FALSE(cv().images.get("https://x/a.png"));
}

TEST_F(ChatViewTest, NamesFingerprintRebuildsOnlyOnChange) {
  open(kChan);
  draw();
  const auto names = cv().mention_names;
  const auto fp = cv().names_fingerprint;
  draw();
  EXPECT_EQ(cv().mention_names, names);  // unchanged cards rebuild nothing
  update([](Store& s) { s.frames.presence["ana"] = records::LiveUser{.id = "ana", .name = "Ana Paula"}; });
  draw();
  EXPECT_NE(cv().names_fingerprint, fp);
  ASSERT_FALSE(cv().mention_names->empty());
  EXPECT_EQ(cv().mention_names->front(), "ana paula");
}

std::string ChatViewTest::text_of(const std::string& id) {
  // The texts painted inside the element's box, in paint order.
  const auto b = win->bounds(id);
  if (!b) return "<none>";
  std::string out;
  for (const auto& p : win->window().scene().primitives()) {
    const auto* t = std::get_if<gui::TextPrim>(&p);
    if (!t || !t->text || !t->text->layout) continue;
    const auto c = t->bounds.center();
    if (std::getenv("CHAT_DEBUG")) std::fprintf(stderr, "prim %s at %f,%f (box %f,%f %fx%f)\n", t->text->layout->text().toStdString().c_str(), c.x, c.y, b->origin.x, b->origin.y, b->size.width, b->size.height);
    if (c.x < b->origin.x || c.y < b->origin.y || c.x > b->origin.x + b->size.width || c.y > b->origin.y + b->size.height)
      continue;
    if (!out.empty()) out += " ";
    out += t->text->layout->text().toStdString();
  }
  return out;
}

}  // namespace
}  // namespace zuna::chat
