// The multi-line input: line breaks, growth between row limits, line movement, actions a
// parent captures first, following the caret, and mouse selection (also in one-line inputs).
#include <gtest/gtest.h>

#include "gui/src/text_input.hpp"
#include "gui/tests/support.hpp"

namespace gui {
namespace {

struct Escaped {
  static constexpr std::string_view name = "test::Escaped";
};

struct Composer {
  Entity<TextInput> input;
  bool capture_up = false;
  int ups_taken = 0;
  std::vector<std::string> enters;
  std::vector<Subscription> subs;
  AnyElement render(Window&, Context<Composer>&) {
    bool cap = capture_up;
    auto* self = this;
    return div().size_full().flex_col().font_family("DejaVu Sans Mono").text_size(14).line_height(20.f)
        .capture_action<input::MoveUp>([cap, self](const input::MoveUp&, Window& w, App&) {
          if (!cap) return;
          ++self->ups_taken;
          w.stop_propagation();
        })
        .child(div().id("area").w(200).child(view(input)));
  }
};

class TextAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto input = t.app().new_entity<TextInput>(size_t(1), size_t(3));
    c = t.app().new_entity<Composer>(Composer{input, false, 0, {}, {}});
    c.update(t.app(), [&](Composer& f, Context<Composer>& cx) {
      f.subs.push_back(cx.subscribe(input, [](Composer& f, const TextInputEnter& e, Context<Composer>&) {
        f.enters.push_back(e.shift ? "shift" : e.secondary ? "secondary" : "plain");
      }));
    });
    w.emplace(t.open_window({300, 200}, [this](Window&, App&) { return AnyView(c); }));
    w->click("area");
  }
  const TextInput& input() { return c.read(t.app()).input.read(t.app()); }
  float height() {
    w->window().refresh();
    w->draw_if_needed();
    return w->bounds_of("area").size.height;
  }
  TestApp t;
  Entity<Composer> c;
  std::optional<TestWindow> w;
};

TEST_F(TextAreaTest, ShiftEnterBreaksTheLineAndTheInputGrowsUpToItsRowLimit) {
  float one = height();
  w->type("um");
  w->press("shift-enter");
  w->type("dois");
  EXPECT_EQ(input().text(), "um\ndois");
  EXPECT_FLOAT_EQ(height(), 2 * one);
  w->press("enter");  // reported, inserts nothing
  w->press("secondary-enter");
  EXPECT_EQ(input().text(), "um\ndois");
  EXPECT_EQ(c.read(t.app()).enters, (std::vector<std::string>{"shift", "plain", "secondary"}));
  for (int i = 0; i < 4; ++i) {
    w->press("shift-enter");
    w->type("mais");
  }
  EXPECT_FLOAT_EQ(height(), 3 * one);  // six lines, three shown
  w->press("ctrl-z");
  EXPECT_EQ(input().text(), "um\ndois\nmais\nmais\nmais\n");
  w->press("ctrl-y");
  EXPECT_EQ(input().text(), "um\ndois\nmais\nmais\nmais\nmais");
}

TEST_F(TextAreaTest, UpAndDownMoveByLinesUnlessAParentTakesThem) {
  t.app().write_clipboard("abc\r\ndefgh\nij");  // pasted lines keep their breaks
  w->press("ctrl-v");
  EXPECT_EQ(input().text(), "abc\ndefgh\nij");
  w->draw_if_needed();
  w->press("up");
  EXPECT_EQ(input().caret(), 6u);  // column 2 of "defgh"
  w->press("up");
  EXPECT_EQ(input().caret(), 2u);
  w->press("up");
  EXPECT_EQ(input().caret(), 0u);  // first line: to the start
  w->press("down");
  w->press("end");
  EXPECT_EQ(input().caret(), 9u);  // end of that line only
  c.update(t.app(), [](Composer& f, Context<Composer>& cx) { f.capture_up = true; cx.notify(); });
  w->draw_if_needed();
  w->press("up");
  EXPECT_EQ(input().caret(), 9u);
  EXPECT_EQ(c.read(t.app()).ups_taken, 1);
  w->press("tab");  // indents in a multi-line input
  EXPECT_EQ(input().text(), "abc\ndefgh\t\nij");
}

TEST_F(TextAreaTest, EscapeNobodyTakesReachesAnAppWideBinding) {
  keymap(t.app()).register_action<Escaped>();
  keymap(t.app()).bind({{"escape", "test::Escaped", ""}});
  TextInput::bind_keys(t.app());  // the input's own binding comes later and still gives way
  int escaped = 0;
  auto sub = keymap(t.app()).on_action<Escaped>([&](const Escaped&, App&) { ++escaped; });
  w->press("escape");
  EXPECT_EQ(escaped, 1);
}

TEST_F(TextAreaTest, FollowsTheCaretAndSelectsWithTheMouse) {
  c.read(t.app()).input.update(t.app(), [](TextInput& in, Context<TextInput>&) {
    in.set_colors(white(), white(), white().alpha(0), rgb(0xff0000));
  });
  auto caret_in_row = [&](float y) {
    Bounds a = w->bounds_of("area");
    for (float x = a.left(); x < a.right(); x += 1) {
      Rgba p = w->pixel({x, y});
      if (p.r > 200 && p.g < 60) return true;
    }
    return false;
  };
  for (int i = 0; i < 6; ++i) {
    if (i) w->press("shift-enter");
    w->type("linha");
  }
  for (int i = 0; i < 3; ++i) w->draw_if_needed();
  Bounds area = w->bounds_of("area");
  EXPECT_TRUE(caret_in_row(area.bottom() - 10));  // the last of six lines is in view
  EXPECT_FALSE(caret_in_row(area.top() + 10));
  w->press("ctrl-home");
  EXPECT_EQ(input().caret(), 0u);
  for (int i = 0; i < 3; ++i) w->draw_if_needed();
  EXPECT_TRUE(caret_in_row(area.top() + 10));
  // A press puts the caret under the pointer; a double press picks the word.
  w->click(Point{area.left() + 25, area.top() + 30});
  EXPECT_EQ(input().selection().first, input().selection().second);
  EXPECT_EQ(input().caret(), 9u);  // column 3 of the second line
  w->click(Point{area.left() + 20, area.top() + 5});
  w->click(Point{area.left() + 20, area.top() + 5});
  EXPECT_EQ(input().selection(), (std::pair<size_t, size_t>{0, 5}));
}

}  // namespace
}  // namespace gui
