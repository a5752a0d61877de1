// The chat's rows in the program as it runs follow their own inputs: a new message, a reaction
// or a wheel step renders the rows it changes or brings into view, not every row in view, and
// the frames still show what a fresh render of every view shows.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <chrono>
#include <string>

#include <QImage>

#include "gui/src/layout.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/tests/chat_program.hpp"
#include "zuna-app/tests/fresh_render.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

constexpr const char* kCommunity = "c-0000000001";
constexpr const char* kChannel = "c-0000000001/geral";
constexpr size_t kSeeded = 80;

// Seven authors in turn, 90 s apart: every message heads a group of its own.
std::string author_of(size_t i) { return "u-0" + std::to_string(10 + i % 7); }

class ChatRowRenders : public test::ChatProgram {
 protected:
  void SetUp() override {
    ChatProgram::SetUp();
    if (HasFatalFailure()) return;
    seed(kChannel, kSeeded, [](size_t i, int64_t now) {
      records::Msg m;
      m.id = "b" + std::to_string(i);
      m.author = author_of(i);
      m.text = "Mensagem " + std::to_string(i) + (i % 3 ? "" : ", com algum texto para quebrar a linha às vezes.");
      m.at = now - int64_t(kSeeded - i) * 90'000;
      return m;
    });
    // At its end, with no new-messages line (the session counts this channel's messages unread).
    update([](Store& s) { s.place = place::Channel{kCommunity, kChannel}; });
    advance(1200ms);
    ASSERT_EQ(chat().key, kChannel);
    // The what's-new note's frosted card lies over the list's right edge: put away, as its
    // button does, so the frames checked here are the rows'.
    if (shows("wn-card")) {
      win().click("wn-ok");
      advance(300ms);
    }
    ASSERT_FALSE(shows("wn-card"));
    settle();
  }

  uint64_t rows() { return chat().row_renders; }

  void incoming(const std::string& id, const std::string& author) {
    const int64_t at = store().clock().wall_ms();
    boost::json::object m{{"id", id}, {"author", author}, {"text", "chegando agora"}, {"at", at}};
    boost::json::object f{{"t", "msg"}, {"channel", kChannel}, {"msg", m}};
    update([&](Store& s) { s.handle_frame(f); });
    t.advance(10ms);
    win().draw();
  }

  // Every view rendered afresh (and so every row) against what the partial frames left.
  void expect_fresh(const char* what) {
    const auto stale = test::stale_pixels(*main, ui::on_paper, true);
    EXPECT_LE(stale.level, 1) << what << ": " << stale.say();
  }
};

// One row per message: a message joining the last group and one starting a group are each one
// new row, measured once and shown as measured; the rows above (all moved up by it, as the list
// follows its end) are laid out again as they were.
TEST_F(ChatRowRenders, ANewMessageRendersItsOwnRowOnce) {
  struct Case {
    const char* name;
    std::string id, author;
  };
  const Case cases[] = {
      {"joins the last group", "in1", author_of(kSeeded - 1)},
      {"starts a group", "in2", author_of(kSeeded)},
  };
  for (const Case& c : cases) {
    const uint64_t before = rows();
    incoming(c.id, c.author);
    EXPECT_EQ(rows() - before, 1u) << c.name;
    EXPECT_TRUE(win().bounds("bw-" + c.id).has_value()) << c.name;
  }
  // Once their rise is over they are drawn without it: each renders once more, nothing else.
  const uint64_t before = rows();
  advance(1s);
  EXPECT_LE(rows() - before, 2u);
  expect_fresh("after two messages");
}

// A reaction changes one message: its row renders and shows the chip; the others are kept even
// when the taller last row moves every row above it.
TEST_F(ChatRowRenders, AReactionRendersThatRowAndShowsItsChip) {
  for (const std::string& id : {"b" + std::to_string(kSeeded - 3), "b" + std::to_string(kSeeded - 1)}) {
    win().draw_if_needed();
    const QImage before_image = win().image();
    const uint64_t before = rows();
    update([&](Store& s) { s.react(kChannel, id, "🔥"); });
    win().draw_if_needed();
    EXPECT_EQ(rows() - before, 1u) << id;
    const auto chip = win().bounds("r-" + id + "-🔥");
    ASSERT_TRUE(chip.has_value()) << id;
    const QImage after_image = win().image();
    const QPoint mid(int(chip->origin.x + chip->size.width / 2), int(chip->origin.y + chip->size.height / 2));
    const float scale = main->scale_factor();
    const QRect box(int(chip->origin.x * scale), int(chip->origin.y * scale), int(chip->size.width * scale),
                    int(chip->size.height * scale));
    EXPECT_FALSE(test::compare_images(before_image.copy(box), after_image.copy(box)).px == 0)
        << id << ": the chip at " << mid.x() << "," << mid.y() << " was not drawn";
  }
  expect_fresh("after two reactions");
}

// A picture that failed while offline is asked for again when the connection comes back, though
// nothing else of its row changed: the kept row is rendered, and its picture starts to load.
TEST_F(ChatRowRenders, AFailedPictureLoadsAgainWhenTheConnectionComesBack) {
  const std::string url = chat().images.context().root + "/api/zuna/ia/imagens/a.png";
  const std::string id = "b" + std::to_string(kSeeded - 2);
  update([&](Store& s) {
    records::Msg& m = s.messages[kChannel][kSeeded - 2];
    m.bot = true;  // the assistant's pictures
    m.images.push_back({url, std::nullopt});
    s.bump_rev(kChannel);
    s.gateway_state = GatewayState::offline;
  });
  shell().chat.update(app, [&](chat::ChatView& v, gui::Context<chat::ChatView>& cx) {
    v.images.insert(url, images::Failed{.failures = 1, .at = v.images.clock().now()});
    cx.notify();
  });
  advance(300ms);
  ASSERT_TRUE(win().bounds("rimg-" + id + "-0").has_value());
  ASSERT_GT(chat().images.previous_failures(url), 0u) << "the failure stands while its pause runs";
  const uint64_t before = rows();
  update([](Store& s) { s.gateway_state = GatewayState::ready; });
  advance(300ms);
  EXPECT_GE(rows() - before, 1u);
  bool loading = false;
  shell().chat.update(app, [&](chat::ChatView& v, gui::Context<chat::ChatView>&) {
    const auto e = v.images.get(url);
    loading = e && (std::holds_alternative<images::Loading>(*e) || std::holds_alternative<images::Failed>(*e));
  });
  EXPECT_TRUE(loading) << "no load of the picture started after the reconnect";
}

// The pointer on a message shows its time and toolbar: that row renders once, no other, and the
// toolbar is built once with it; the entrance's steps repaint the toolbar alone, so neither the
// chat view renders nor its list is laid out (every row in view measured) for them. Off it, the
// row is drawn plain again.
TEST_F(ChatRowRenders, AHoverRendersTheRowUnderThePointerAlone) {
  const std::string id = "b" + std::to_string(kSeeded - 4);
  win().draw_if_needed();
  const gui::Window& w = *main;
  const uint64_t before = rows(), tools = chat().toolbar_renders;
  win().move_to("bw-" + id);  // the hover's frame: the row renders, with its toolbar
  advance(10ms);
  const uint64_t views = chat().renders, frames = w.frame_count(), paints = w.paint_frame_count();
  const uint64_t measures = gui::LayoutEngine::uncached_passes();
  // Inside the 140 ms entrance, the frames as the window asks for them (`advance` ends in a
  // whole frame of its own).
  for (int i = 0; i < 10; ++i) {
    app.advance_clock(10ms);
    pump();
    win().draw_if_needed();
  }
  EXPECT_GE(w.paint_frame_count() - paints, 5u) << "the entrance did not step";
  EXPECT_EQ(chat().renders, views) << "a step of the entrance rendered the chat view";
  EXPECT_EQ(w.frame_count(), frames) << "a step of the entrance built the frame";
  EXPECT_EQ(gui::LayoutEngine::uncached_passes(), measures) << "a step of the entrance measured the list's rows";
  for (int i = 0; i < 20; ++i) advance(10ms);
  EXPECT_TRUE(win().bounds("tools-" + id).has_value());
  EXPECT_TRUE(win().bounds("time-" + id).has_value());
  EXPECT_EQ(rows() - before, 1u) << "the hovered row rendered again during its toolbar's entrance";
  EXPECT_EQ(chat().toolbar_renders - tools, 1u) << "the toolbar was built again during its entrance";
  expect_fresh("on the row");
  // The entrance over (and the fresh render's own frames past), the pane draws no more frames.
  advance(100ms);
  const uint64_t settled = chat().toolbar_renders, settled_rows = rows();
  advance(300ms);
  EXPECT_EQ(rows(), settled_rows);
  EXPECT_EQ(chat().toolbar_renders, settled) << "the toolbar went on building after its entrance";
  win().move_to(gui::Point{2, 2});
  advance(300ms);
  EXPECT_FALSE(win().bounds("tools-" + id).has_value());
  EXPECT_FALSE(win().bounds("time-" + id).has_value());
  expect_fresh("off the row");
}

// Scrolled up over rows never measured, each row that comes into view has been rendered once:
// measured ahead in the overdraw, then kept until it reaches the view.
TEST_F(ChatRowRenders, ARowScrolledInRendersOnce) {
  auto measured = [&] {
    size_t n = 0;
    for (size_t ix = 0; ix < chat().list.item_count(); ++ix) n += chat().list.item_height(ix).has_value();
    return n;
  };
  win().draw_if_needed();
  const uint64_t before = rows();
  const size_t known = measured();
  const size_t top_before = chat().list.visible_range().first;
  for (int i = 0; i < 14; ++i) {
    win().scroll("messages", {0, -120});
    win().draw();
    while (win().draw_if_needed()) {
    }
  }
  ASSERT_LT(chat().list.visible_range().first + 8, top_before) << "the steps did not scroll far";
  EXPECT_EQ(rows() - before, measured() - known) << "a row was rendered again on its way into view";
  expect_fresh("after the steps up");
}

// Scrolled back over rows already measured, a wheel step renders no row: those that stay are the
// last frame's rows, moved, and those that come into view were kept in the overdraw.
TEST_F(ChatRowRenders, AWheelStepBackOverMeasuredRowsRendersNone) {
  auto step = [&](float dy) {
    win().scroll("messages", {0, dy});
    win().draw();
    while (win().draw_if_needed()) {
    }
  };
  // Measure the rows a few steps up, then come back to the end.
  for (int i = 0; i < 6; ++i) step(-120);
  for (int i = 0; i < 6; ++i) step(120);
  size_t entered_total = 0, steps_with_rows = 0;
  for (int i = 0; i < 6; ++i) {
    const auto [b0, e0] = chat().list.visible_range();
    const uint64_t before = rows();
    step(-120);
    const auto [b1, e1] = chat().list.visible_range();
    size_t entering = 0;
    for (size_t ix = b1; ix < e1; ++ix) entering += ix < b0 || ix >= e0;
    EXPECT_EQ(rows() - before, 0u) << "step " << i << ": rows " << b0 << "-" << e0 << " to " << b1 << "-" << e1;
    EXPECT_LT(entering, e1 - b1) << "step " << i;
    entered_total += entering;
    steps_with_rows += entering > 0;
  }
  EXPECT_GT(steps_with_rows, 0u);
  EXPECT_GT(entered_total, 0u);
  expect_fresh("after the steps back");
}

// A reaction that adds a row moves the rows under a still pointer: the toolbar goes with the
// message the pointer is over afterwards, never stays beside the one it was over before.
TEST_F(ChatRowRenders, TheToolbarFollowsThePointerAfterAReactionAddsARow) {
  auto under = [&](gui::Point at) -> std::string {
    for (size_t i = 0; i < kSeeded; ++i) {
      const std::string id = "b" + std::to_string(i);
      if (auto b = win().bounds("bw-" + id); b && b->contains(at)) return id;
    }
    return {};
  };
  struct Case {
    const char* what;
    size_t reacted;  // the message that gains the reactions row, counted back from the last
    size_t pointed;
    bool by_toolbar;
  } cases[] = {
      {"my reaction from the toolbar of the last message", 1, 1, true},
      {"my reaction from the toolbar of a message above", 4, 4, true},
      {"someone's reaction on the message above the pointer's", 5, 4, false},
      {"someone's reaction on the last message, the pointer on the one before", 1, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string id = "b" + std::to_string(kSeeded - c.reacted), at_id = "b" + std::to_string(kSeeded - c.pointed);
    win().move_to("bw-" + at_id);
    advance(300ms);
    ASSERT_TRUE(win().bounds("tools-" + at_id).has_value());
    if (c.by_toolbar) {
      win().move_to("q-" + id + "-\U0001F525");
      advance(50ms);
      win().click("q-" + id + "-\U0001F525");
    } else {
      update([&](Store& s) {
        s.handle_frame(boost::json::parse(R"({"t":"react","channel":")" + std::string(kChannel) + R"(","id":")" + id +
                                          R"(","reactions":{"🎉":["u-013"]}})"));
      });
    }
    advance(400ms);
    ASSERT_FALSE(store().messages.at(kChannel)[kSeeded - c.reacted].reactions.empty()) << "no reaction landed";
    const gui::Point p = win().window().mouse_position();
    const std::string now_under = under(p);
    const auto tools = [&](const std::string& m) { return win().bounds("tools-" + m); };
    if (!now_under.empty()) {
      EXPECT_TRUE(tools(now_under).has_value()) << "no toolbar on " << now_under << ", under the pointer";
    }
    for (size_t i = 0; i < kSeeded; ++i) {
      const std::string other = "b" + std::to_string(i);
      if (other == now_under) continue;
      if (auto b = tools(other)) { EXPECT_TRUE(b->contains(p)) << "a toolbar stayed beside " << other; }
    }
    expect_fresh(c.what);
    win().move_to(gui::Point{2, 2});
    advance(300ms);
  }
  // Two messages of one group: a reaction on the second moves the group up under a pointer on
  // the first, which then lies over the second.
  incoming("g1", "u-013");
  incoming("g2", "u-013");
  advance(400ms);
  win().move_to("bw-g1");
  advance(300ms);
  ASSERT_TRUE(win().bounds("tools-g1").has_value());
  update([&](Store& s) {
    s.handle_frame(boost::json::parse(R"({"t":"react","channel":")" + std::string(kChannel) +
                                      R"(","id":"g2","reactions":{"🎉":["u-014"]}})"));
  });
  advance(400ms);
  const gui::Point p = win().window().mouse_position();
  for (const char* m : {"g1", "g2"}) {
    const auto body = win().bounds(std::string("bw-") + m);
    EXPECT_EQ(win().bounds(std::string("tools-") + m).has_value(), body && body->contains(p)) << m;
  }
  expect_fresh("in a group");
}

}  // namespace
}  // namespace zuna
namespace zuna {
namespace {

// Nothing under a modal or a dialog shows over it: a row the pointer rests on when one opens
// loses its toolbar, a row under one is never hovered, and a tooltip whose owner one covers
// goes (or never comes, when its delay was still running).
TEST_F(ChatRowRenders, UnderAModalOrADialogNoRowToolbarOrTooltipShows) {
  const std::string id = "b" + std::to_string(kSeeded - 4);
  struct Case {
    const char* what;
    std::function<void(Store&, Shell&, gui::Context<Shell>&)> open;
    std::function<void(Store&, Shell&, gui::Context<Shell>&)> close;
  };
  const std::vector<Case> cases = {
      {"the profile modal", [&](Store&, Shell& s, gui::Context<Shell>& cx) { s.open_person_profile("u-011", *main, cx); },
       [](Store&, Shell& s, gui::Context<Shell>& cx) { s.close_modal(cx); }},
      {"the invite dialog", [](Store& st, Shell&, gui::Context<Shell>&) { st.invite_preview = InvitePreview{"ABC123", std::nullopt}; },
       [](Store& st, Shell&, gui::Context<Shell>&) { st.invite_preview.reset(); }},
  };
  auto open = [&](const Case& c) {
    update_shell([&](Shell& s, gui::Context<Shell>& cx) {
      Store& st = store();
      c.open(st, s, cx);
    });
    update([](Store&) {});
  };
  auto close = [&](const Case& c) {
    update_shell([&](Shell& s, gui::Context<Shell>& cx) {
      Store& st = store();
      c.close(st, s, cx);
    });
    update([](Store&) {});
    advance(600ms);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The pointer rests on a row when the layer opens.
    win().move_to("bw-" + id);
    advance(300ms);
    ASSERT_TRUE(win().bounds("tools-" + id).has_value());
    open(c);
    advance(600ms);
    EXPECT_FALSE(win().bounds("tools-" + id).has_value()) << "the toolbar stayed on under the layer";
    // Moved over another row beneath it.
    win().move_to(gui::Point{500, 500});
    advance(300ms);
    for (const auto& m : store().messages.at(kChannel))
      EXPECT_FALSE(win().bounds("tools-" + m.id).has_value()) << m.id << " hovered through the layer";
    close(c);
    // A tooltip showing when the layer opens, and one still waiting for its delay.
    for (const auto wait : {700ms, 200ms}) {
      win().move_to(gui::Point{2, 2});
      advance(100ms);
      win().move_to("tb-notify");
      advance(wait);
      EXPECT_EQ(main->tooltip_visible(), wait > 500ms);
      open(c);
      advance(700ms);
      EXPECT_FALSE(main->tooltip_visible()) << "a tooltip of the page lay over the layer";
      close(c);
    }
  }
}

}  // namespace
}  // namespace zuna
