// The layer's own menu bar: a bare Alt shows and hides it, the arrows walk it, Enter runs the
// item's action along the focus path, Escape closes the menu then the bar, and while hidden it
// is not in the frame at all.
#include <gtest/gtest.h>

#include "gui/src/menu_bar.hpp"
#include "gui/tests/support.hpp"

namespace gui {
namespace {

struct Switcher {
  static constexpr std::string_view name = "zuna::Switcher";
};
struct Mute {
  static constexpr std::string_view name = "zuna::ToggleMute";
};
struct Zoom {
  static constexpr std::string_view name = "zuna::Zoom";
};

bool shows_text(TestWindow& w, std::string_view text) {
  w.draw_if_needed();
  for (const auto& p : w.window().scene().primitives())
    if (const auto* t = std::get_if<TextPrim>(&p); t && t->text && t->text->layout && t->text->layout->text().toStdString() == text)
      return true;
  return false;
}

class MenuBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Keymap& km = keymap(t.app());
    km.register_action<Switcher>();
    km.register_action<Mute>();
    km.register_action<Zoom>();
    ASSERT_TRUE(km.bind({{"ctrl-k", "zuna::Switcher", ""}, {"ctrl-shift-m", "zuna::ToggleMute", ""}}).empty());
    set_menus(t.app(), {{"Ir", {MenuItem::action_item("Ir para canal", "zuna::Switcher")}},
                        {"Voz",
                         {MenuItem::action_item("Silenciar", "zuna::ToggleMute"), MenuItem::separator(),
                          MenuItem::action_item("Zoom", "zuna::Zoom")}}});
  }
  TestWindow open() {
    auto rec = [this](std::string name) { return [this, name](const auto&, Window&, App&) { log.push_back(name); }; };
    return test::open_probe(t, {600, 400}, [this, rec](Window&, Context<test::Probe>&) {
      return div()
          .id("page")
          .size_full()
          .track_focus(page_focus)
          .on_action<Switcher>(rec("Switcher"))
          .on_action<Mute>(rec("Mute"))
          .on_action<Zoom>(rec("Zoom"))
          .on_key_down([this](const KeyDownEvent& e, Window&, App&) { log.push_back("key " + e.keystroke.key); })
          .child(div().id("box").mt(100).size(40));
    });
  }
  const MenuBar& bar(TestWindow& w) { return menu_bar(w.window())->read(t.app()); }

  TestApp t;
  FocusHandle page_focus;
  std::vector<std::string> log;
};

TEST_F(MenuBarTest, AltShowsTheBarArrowsWalkItEnterRunsTheItemAndHidesIt) {
  auto w = open();
  w.click("page");
  EXPECT_FALSE(w.bounds("menu-bar"));
  w.press("alt");
  ASSERT_TRUE(menu_bar_visible(w.window()));
  ASSERT_TRUE(w.bounds("menu-bar"));
  EXPECT_EQ(w.bounds("menu-bar")->origin.y, 0);
  EXPECT_EQ(w.bounds("menu-bar")->size.width, 600);
  EXPECT_TRUE(w.bounds("menu-bar-1"));
  EXPECT_FALSE(w.bounds("menu-bar-menu")) << "Alt shows the bar with no menu open";
  w.press("right");
  w.press("down");
  EXPECT_EQ(bar(w).menu, 1u);
  EXPECT_TRUE(bar(w).open);
  EXPECT_EQ(bar(w).item, 0u);
  ASSERT_TRUE(w.bounds("menu-bar-item-2"));
  EXPECT_FALSE(w.bounds("menu-bar-item-1")) << "a separator is no item";
  w.press("down");  // over the separator
  EXPECT_EQ(bar(w).item, 2u);
  w.press("down");  // wraps
  EXPECT_EQ(bar(w).item, 0u);
  w.press("up");
  EXPECT_EQ(bar(w).item, 2u);
  w.press("enter");
  EXPECT_EQ(log, (std::vector<std::string>{"Zoom"}));
  EXPECT_FALSE(menu_bar_visible(w.window()));
  EXPECT_FALSE(w.bounds("menu-bar"));
  // Right from the last menu wraps to the first, whose item shows its keystroke.
  w.press("alt");
  w.press("left");
  w.press("left");
  w.press("enter");
  EXPECT_TRUE(w.bounds("menu-bar-key-0"));
  EXPECT_TRUE(shows_text(w, "Ctrl+K"));
  w.press("enter");
  EXPECT_EQ(log, (std::vector<std::string>{"Zoom", "Switcher"}));
}

TEST_F(MenuBarTest, EscapeClosesTheMenuThenTheBarAndAltAgainHidesIt) {
  auto w = open();
  w.click("page");
  w.press("alt");
  w.press("down");
  ASSERT_TRUE(w.bounds("menu-bar-menu"));
  w.press("escape");
  EXPECT_FALSE(w.bounds("menu-bar-menu"));
  EXPECT_TRUE(menu_bar_visible(w.window()));
  w.press("escape");
  EXPECT_FALSE(menu_bar_visible(w.window()));
  EXPECT_TRUE(log.empty()) << "the keys stayed with the bar";
  w.press("alt");
  w.press("alt");
  EXPECT_FALSE(menu_bar_visible(w.window()));
  // Another key with only the bar showing hides it and goes on to the page.
  w.press("alt");
  w.press("a");
  EXPECT_FALSE(menu_bar_visible(w.window()));
  EXPECT_EQ(log, (std::vector<std::string>{"key a"}));
}

TEST_F(MenuBarTest, AltWithAnotherKeyOrAClickIsNoBareAltAndNoMenusShowNoBar) {
  auto w = open();
  w.click("page");
  w.window().dispatch_key_down({{"alt", {}}, false, {}});
  w.press("alt-x");
  w.window().dispatch_key_up({{"alt", {}}});
  EXPECT_FALSE(menu_bar_visible(w.window()));
  w.window().dispatch_key_down({{"alt", {}}, false, {}});
  w.click("box");
  w.window().dispatch_key_up({{"alt", {}}});
  EXPECT_FALSE(menu_bar_visible(w.window()));
  // A click outside the bar hides it; a click on an item runs it.
  w.press("alt");
  w.click("box");
  EXPECT_FALSE(menu_bar_visible(w.window()));
  w.press("alt");
  w.click("menu-bar-1");
  w.click("menu-bar-item-0");
  EXPECT_EQ(log.back(), "Mute");
  EXPECT_FALSE(menu_bar_visible(w.window()));

  set_menus(t.app(), {});
  w.press("alt");
  EXPECT_FALSE(menu_bar_visible(w.window()));
}

// A page with a strip at its top that acts on a press (a title bar that moves the window): the
// bar lies over it, and a press on a title or an item is the bar's alone.
TEST_F(MenuBarTest, APressOnTheBarOrItsMenuNeverReachesThePageBeneath) {
  auto w = test::open_probe(t, {600, 400}, [this](Window&, Context<test::Probe>&) {
    return div()
        .id("page")
        .size_full()
        .track_focus(page_focus)
        .on_action<Mute>([this](const auto&, Window&, App&) { log.push_back("Mute"); })
        .child(div().id("strip").w_full().h(120).on_mouse_down(MouseButton::Left, [this](const MouseDownEvent&, Window&, App&) {
          log.push_back("strip down");
        }));
  });
  w.click("page");
  log.clear();
  w.press("alt");
  w.click("menu-bar-1");
  EXPECT_TRUE(log.empty()) << log.front();
  ASSERT_TRUE(menu_bar_visible(w.window()));
  ASSERT_TRUE(w.bounds("menu-bar-menu"));
  w.click("menu-bar-item-0");  // over the strip too
  EXPECT_EQ(log, (std::vector<std::string>{"Mute"}));
  // Past the bar and its menu the strip has its press again.
  w.click(Point{300, 100});
  EXPECT_EQ(log.back(), "strip down");
}

TEST(MenuBarLabels, KeystrokesAsTheBarShowsThem) {
  EXPECT_EQ(keystroke_label("ctrl-k"), "Ctrl+K");
  EXPECT_EQ(keystroke_label("ctrl-shift-c"), "Ctrl+Shift+C");
  EXPECT_EQ(keystroke_label("f11"), "F11");
  EXPECT_EQ(keystroke_label("ctrl-enter"), "Ctrl+Enter");
  EXPECT_EQ(keystroke_label(""), "");
}

}  // namespace
}  // namespace gui
