// Keystroke parsing, focus, key listeners, bindings and action dispatch order.
#include <gtest/gtest.h>

#include "gui/tests/support.hpp"

namespace gui {
namespace {

// The name string is what joins a key binding, written as text, to the C++ type that listeners are
// registered for: "up" is bound to "input::MoveUp", and on_action<MoveUp> receives it.
struct MoveUp {
  static constexpr std::string_view name = "input::MoveUp";
};
struct ToggleMute {
  static constexpr std::string_view name = "zuna::ToggleMute";
};

TEST(Keystroke, ParsesBindingsAsWritten) {
  struct Case {
    const char* text;
    const char* key;
    bool ctrl, alt, shift;
  };
  // The less obvious rows: "secondary" must come out as control, "Ctrl-K" gives a lower-case key
  // without implying shift, and in "ctrl--" the first dash separates while the second is the key
  // itself.
  for (const Case& c : std::vector<Case>{
           {"ctrl-k", "k", true, false, false},
           {"ctrl-shift-m", "m", true, false, true},
           {"secondary-enter", "enter", true, false, false},
           {"shift-enter", "enter", false, false, true},
           {"f11", "f11", false, false, false},
           {"ctrl-,", ",", true, false, false},
           {"escape", "escape", false, false, false},
           {"alt-up", "up", false, true, false},
           {"ctrl--", "-", true, false, false},
           {"Ctrl-K", "k", true, false, false},
       }) {
    auto k = Keystroke::parse(c.text);
    // Fatal on failure, since the lines below dereference the result.
    ASSERT_TRUE(k) << c.text;
    EXPECT_EQ(k->key, c.key) << c.text;
    EXPECT_EQ(k->modifiers.control, c.ctrl) << c.text;
    EXPECT_EQ(k->modifiers.alt, c.alt) << c.text;
    EXPECT_EQ(k->modifiers.shift, c.shift) << c.text;
  }
  // "ctrl-" ends after the separator and so has no key, unlike "ctrl--" above.
  for (const char* bad : {"", "hyper-k", "ctrl-"}) EXPECT_FALSE(Keystroke::parse(bad)) << bad;
  // Modifiers print in a fixed order, ctrl before shift, whatever order they were written in.
  EXPECT_EQ(Keystroke::parse("shift-ctrl-a")->to_string(), "ctrl-shift-a");
}

class KeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Keymap& km = keymap(t.app());
    km.register_action<MoveUp>();
    km.register_action<ToggleMute>();
    // bind() returns the entries it could not accept, so the actions must be registered first; the
    // unregistered name on the next line yields one. The third field is the key context a binding
    // is limited to.
    EXPECT_TRUE(km.bind({{"up", "input::MoveUp", "Input"}, {"ctrl-shift-m", "zuna::ToggleMute", ""}}).empty());
    EXPECT_EQ(km.bind({{"ctrl-x", "no::Such", ""}}).size(), 1u);
  }
  TestApp t;
  FocusHandle input_focus, other_focus;
  std::vector<std::string> log;
  // Name of the recorder that stops propagation. It is read when a listener runs, so a test can
  // change it between presses without reopening the window.
  std::string stop_at;

  TestWindow open() {
    // Makes a listener that logs its name. The const auto& parameter lets one recorder serve both
    // actions and key events, and the name is logged before the stop, so the stopping listener
    // still appears in the log.
    auto rec = [this](std::string name) {
      return [this, name](const auto&, Window& w, App&) {
        log.push_back(name);
        if (name == stop_at) w.stop_propagation();
      };
    };
    // rec is captured by copy because the closure can be called after open() has returned; the
    // handles and the log are reached through this, so the fixture must outlive the window's use
    // of them.
    return test::open_probe(t, {200, 100}, [this, rec](Window&, Context<test::Probe>&) {
      return div().id("panel").size_full().flex_row()
          .capture_action<MoveUp>(rec("panel capture MoveUp"))
          .on_action<ToggleMute>(rec("panel ToggleMute"))
          .on_key_down(rec("panel key bubble"))
          .capture_key_down(rec("panel key capture"))
          .child(div().id("input").size(50).track_focus(input_focus).key_context("Input")
                     .on_action<MoveUp>(rec("input MoveUp"))
                     .on_key_down(rec("input key bubble")))
          .child(div().id("other").size(50).track_focus(other_focus));
    });
  }
};

TEST_F(KeysTest, ActionsRunCaptureThenBubbleAndCanBeStopped) {
  auto w = open();
  w.click("input");
  ASSERT_TRUE(input_focus.is_focused(w.window()));
  w.press("up");
  // The binding turns the key into an action, so neither key bubble listener runs; the key capture
  // listener still comes first.
  EXPECT_EQ(log, (std::vector<std::string>{"panel key capture", "panel capture MoveUp", "input MoveUp"}));
  log.clear();
  stop_at = "panel capture MoveUp";  // the parent takes the input's action first
  w.press("up");
  EXPECT_EQ(log, (std::vector<std::string>{"panel key capture", "panel capture MoveUp"}));
  log.clear();
  stop_at = "";
  w.press("a");  // no binding: key listeners bubble from the focused element
  EXPECT_EQ(log, (std::vector<std::string>{"panel key capture", "input key bubble", "panel key bubble"}));
}

TEST_F(KeysTest, ContextsLimitBindingsAndAppHandlersCatchTheRest) {
  int app_mutes = 0;
  // app_mutes is declared before sub, so it outlives the handler that refers to it.
  auto sub = keymap(t.app()).on_action<ToggleMute>([&](const ToggleMute&, App&) { ++app_mutes; });
  auto w = open();
  w.click("other");
  w.press("up");  // the "Input" context is not on the focus path
  EXPECT_EQ(log, (std::vector<std::string>{"panel key capture", "panel key bubble"}));
  log.clear();
  w.press("ctrl-shift-m");  // taken by the panel, so the app handler does not run
  EXPECT_EQ(log, (std::vector<std::string>{"panel key capture", "panel ToggleMute"}));
  EXPECT_EQ(app_mutes, 0);
  // In a window without listeners, an action reaches the app handler, or nobody.
  auto w2 = test::open_probe(t, {10, 10}, [](Window&, Context<test::Probe>&) { return div().size_full(); });
  EXPECT_TRUE(w2.window().dispatch_action("zuna::ToggleMute"));
  EXPECT_EQ(app_mutes, 1);
  // False for two different reasons: MoveUp is registered but has no handler here, while no::Such
  // is not registered at all.
  EXPECT_FALSE(w2.window().dispatch_action("input::MoveUp"));
  EXPECT_FALSE(w2.window().dispatch_action("no::Such"));
}

TEST_F(KeysTest, FocusMovesOnPressWithFocusInAndOutEvents) {
  auto w = open();
  std::vector<std::string> events;
  auto a = w.window().on_focus_in(input_focus, [&](Window&, App&) { events.push_back("input in"); });
  auto b = w.window().on_focus_out(input_focus, [&](Window&, App&) { events.push_back("input out"); });
  auto c = w.window().on_focus_in(other_focus, [&](Window&, App&) { events.push_back("other in"); });
  w.click("input");
  w.click("input");  // already focused: no event
  w.click("other");
  other_focus.focus(w.window());
  input_focus.focus(w.window());
  // The click on "other" gives "input out" before "other in", and focusing it again adds nothing.
  // The last call logs only "input in", because nobody subscribed to other_focus losing the focus.
  EXPECT_EQ(events, (std::vector<std::string>{"input in", "input out", "other in", "input in"}));
  EXPECT_TRUE(input_focus.is_focused(w.window()));
  EXPECT_FALSE(other_focus.is_focused(w.window()));
}

// A press listener that hands the focus somewhere (a message area focusing its composer) wins
// over the pressed element's own focus, also when the target already had it.
TEST_F(KeysTest, APressListenerChoosingTheFocusKeepsIt) {
  FocusHandle outer_focus;
  auto w = test::open_probe(t, {200, 100}, [&](Window&, Context<test::Probe>&) {
    return div().id("outer").size_full().flex_row().track_focus(outer_focus)
        .child(div().id("area").size(50).on_mouse_down(MouseButton::Left, [&](const MouseDownEvent&, Window& win, App&) {
          input_focus.focus(win);
        }))
        .child(div().id("plain").size(50))
        .child(div().id("input").size(50).track_focus(input_focus));
  });
  // "plain" tracks no focus handle, so the press focuses its nearest tracking ancestor, "outer".
  w.click("plain");
  EXPECT_TRUE(outer_focus.is_focused(w.window()));
  w.click("area");
  EXPECT_TRUE(input_focus.is_focused(w.window()));
  w.click("area");  // already there: still there
  EXPECT_TRUE(input_focus.is_focused(w.window()));
  w.click("area", MouseButton::Right);  // no listener for this button: the tracked element takes it
  EXPECT_TRUE(outer_focus.is_focused(w.window()));
}

}  // namespace
}  // namespace gui

#include "gui/src/menu.hpp"

namespace gui {
namespace {

TEST(Menus, AppAndDockMenusAreKeptAsModels) {
  TestApp t;
  set_menus(t.app(), {{"Tavro", {MenuItem::action_item("Sobre", "zuna::About", MenuRole::About), MenuItem::separator(),
                                 MenuItem::submenu("Mais", {MenuItem::action_item("Sair", "zuna::Quit", MenuRole::Quit)})}}});
  set_dock_menu(t.app(), {MenuItem::action_item("Silenciar", "zuna::ToggleMute")});
  const Menus& m = menus(t.app());
  // Fatal on failure, because the checks below index into this menu: items[1] is the separator and
  // items[2] the submenu, whose first item is "Sair".
  ASSERT_EQ(m.app_menus.size(), 1u);
  EXPECT_EQ(m.app_menus[0].items[1].kind, MenuItem::Kind::Separator);
  EXPECT_EQ(m.app_menus[0].items[2].items[0].role, MenuRole::Quit);
  EXPECT_EQ(m.dock_menu[0].action, "zuna::ToggleMute");
}

}  // namespace
}  // namespace gui
