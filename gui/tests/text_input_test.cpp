// Editing in the single-line input: typing, selection, replace, undo and redo, paste,
// code-set text without Change, Enter with the secondary modifier, focus events.
#include <gtest/gtest.h>

#include "gui/src/text_input.hpp"
#include "gui/tests/support.hpp"

namespace gui {
namespace {

// Drives a one-line TextInput inside a test window with simulated keys, clipboard and input-method
// events, then checks its text, byte offsets, undo steps and pixels. Form hosts the input and logs
// a word for a change, Enter, focus or blur, so a test can compare the whole order of events at
// once. Setup ends with a click on the field, so tests start focused and with "focus" already in
// the log.
struct Form {
  Entity<TextInput> input;
  std::vector<std::string> events;
  std::vector<Subscription> subs;
  AnyElement render(Window&, Context<Form>&) {
    return div().size_full().flex_col().font_family("DejaVu Sans").child(div().id("field").h(30).w_full().child(view(input)));
  }
};

class TextInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Built without row limits, which gives the one-line input; a multi-line one is given a
    // minimum and a maximum.
    auto input = t.app().new_entity<TextInput>();
    form = t.app().new_entity<Form>(Form{input, {}, {}});
    form.update(t.app(), [&](Form& f, Context<Form>& cx) {
      f.subs.push_back(cx.subscribe(input, [](Form& f, const TextInputChange&, Context<Form>&) { f.events.push_back("change"); }));
      f.subs.push_back(cx.subscribe(input, [](Form& f, const TextInputEnter& e, Context<Form>&) {
        f.events.push_back(e.secondary ? "enter+secondary" : "enter");
      }));
      f.subs.push_back(cx.subscribe(input, [](Form& f, const TextInputFocus&, Context<Form>&) { f.events.push_back("focus"); }));
      f.subs.push_back(cx.subscribe(input, [](Form& f, const TextInputBlur&, Context<Form>&) { f.events.push_back("blur"); }));
    });
    w.emplace(t.open_window({300, 60}, [this](Window&, App&) { return AnyView(form); }));
    w->click("field");
  }
  const TextInput& input() { return form.read(t.app()).input.read(t.app()); }
  const std::vector<std::string>& events() { return form.read(t.app()).events; }
  TestApp t;
  Entity<Form> form;
  std::optional<TestWindow> w;
};

TEST_F(TextInputTest, TypeSelectReplaceUndoRedo) {
  w->type("olá mundo");
  EXPECT_EQ(input().text(), "olá mundo");
  EXPECT_EQ(input().caret(), 10u);  // bytes: "á" is two
  w->press("ctrl-shift-left");      // select the word "mundo"
  // "olá " takes 1 + 1 + 2 + 1 = 5 bytes, so the word runs from 5 to 10.
  EXPECT_EQ(input().selection(), (std::pair<size_t, size_t>{5, 10}));
  w->type("gente");
  EXPECT_EQ(input().text(), "olá gente");
  // Typing over a selection is one undo step: this brings "mundo" back in place of "gente", and
  // the next undo removes the whole first run.
  w->press("ctrl-z");
  EXPECT_EQ(input().text(), "olá mundo");
  w->press("ctrl-z");
  EXPECT_EQ(input().text(), "");
  // Both shortcuts redo: the first restores "olá mundo", the second the replacement.
  w->press("ctrl-shift-z");
  w->press("ctrl-y");
  EXPECT_EQ(input().text(), "olá gente");
  // From the end, left then backspace removes the "t"; home then delete removes the "o".
  w->press("left");
  w->press("backspace");
  w->press("home");
  w->press("delete");
  EXPECT_EQ(input().text(), "lá gene");
}

TEST_F(TextInputTest, PasteOfLinesBecomesOneLine) {
  t.app().write_clipboard("linha um\nlinha dois");
  w->press("ctrl-v");
  EXPECT_EQ(input().text(), "linha um linha dois");
  // The CR LF pair turns into one space, not two, and the lone CR into another.
  t.app().write_clipboard("\r\nfim\r");
  w->press("ctrl-v");
  EXPECT_EQ(input().text(), "linha um linha dois fim ");
  // Each paste is its own undo step, so the first one stays.
  w->press("ctrl-z");
  EXPECT_EQ(input().text(), "linha um linha dois");
  w->press("ctrl-a");
  w->press("ctrl-x");
  EXPECT_EQ(input().text(), "");
  EXPECT_EQ(t.app().read_clipboard(), "linha um linha dois");
}

TEST_F(TextInputTest, CodeSetTextFiresNoChangeAndEnterCarriesTheModifier) {
  auto entity = form.read(t.app()).input;
  entity.update(t.app(), [](TextInput& in, Context<TextInput>& cx) {
    in.set_text("de código", cx);
    in.set_placeholder("Mensagem", cx);
  });
  EXPECT_EQ(input().text(), "de código");
  w->press("enter");
  w->press("secondary-enter");
  w->type("!");
  // The one "change" comes from typing "!"; neither set_text nor the two Enter presses log any.
  EXPECT_EQ(events(), (std::vector<std::string>{"focus", "enter", "enter+secondary", "change"}));
}

TEST_F(TextInputTest, BlurWhenFocusMoves) {
  // No other element takes the focus here, yet the input still reports its blur.
  w->window().blur();
  w->draw_if_needed();
  EXPECT_EQ(events(), (std::vector<std::string>{"focus", "blur"}));
  w->type("x");  // not focused: nothing typed
  EXPECT_EQ(input().text(), "");
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

TEST_F(TextInputTest, CaretAndSelectionAreDrawnWhileFocused) {
  // Row 15 is the middle of the 30-high field.
  EXPECT_EQ(w->pixel({0, 15}), white().to_rgba());  // caret at the start of the empty input
  w->type("abc");
  w->press("ctrl-a");
  Rgba sel = w->pixel({2, 15});
  EXPECT_GT(sel.b, sel.r);  // selection tint behind the text
  w->window().blur();
  w->draw_if_needed();
  EXPECT_EQ(w->pixel({0, 15}), black().to_rgba());
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

TEST_F(TextInputTest, InputMethodPreeditThenCommit) {
  EXPECT_TRUE(w->window().accepts_text_input());
  w->type("p");
  // The first string is committed text, the second the composition: this one inserts nothing,
  // while the later {"ã", ""} inserts and ends the composition.
  w->window().dispatch_text_input({"", "~"});
  w->draw_if_needed();
  EXPECT_EQ(input().text(), "p");  // the composition is shown, not yet in the text
  EXPECT_EQ(input().preedit(), "~");
  w->window().dispatch_text_input({"ã", ""});
  w->type("o");
  EXPECT_EQ(input().text(), "pão");
  EXPECT_EQ(input().preedit(), "");
  w->press("ctrl-z");
  EXPECT_EQ(input().text(), "");  // one typing run
}

}  // namespace
}  // namespace gui
