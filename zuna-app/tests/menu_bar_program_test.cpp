// The application menu on the running program: the set-up installs the app's own menus, a bare
// Alt shows them as the layer's bar over the main window, the keys walk it, Enter runs the item
// through the program's own action handlers, and Escape closes the menu, then the bar.
#include <gtest/gtest.h>

#include "gui/src/menu_bar.hpp"
#include "zuna-app/tests/program_fixture.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

class ProgramMenuBar : public test::ProgramFixture {};

TEST_F(ProgramMenuBar, AltShowsTheAppMenuTheKeysWalkItEnterRunsTheItemEscapeHidesIt) {
  auto& w = win();
  ASSERT_FALSE(shows("menu-bar"));
  w.press("alt");
  advance(100ms);
  ASSERT_TRUE(gui::menu_bar_visible(*main));
  for (const char* name : {"Editar", "Ir", "Voz", "Visualizar", "Janela", "Ajuda"}) EXPECT_TRUE(shows_text(name)) << name;
  EXPECT_FALSE(shows("menu-bar-6"));

  w.press("right");
  w.press("down");
  advance(100ms);
  EXPECT_TRUE(shows_text("Ir para canal ou conversa…"));
  EXPECT_TRUE(shows_text("Ctrl+K")) << "the item shows the key bound to its action";
  ASSERT_FALSE(shell().switcher_open);
  w.press("enter");
  advance(300ms);
  EXPECT_TRUE(shell().switcher_open) << "the item ran the program's own switcher action";
  EXPECT_FALSE(gui::menu_bar_visible(*main));
  EXPECT_FALSE(shows("menu-bar"));
  w.press("escape");
  advance(300ms);
  ASSERT_FALSE(shell().switcher_open);

  // Left from the first menu wraps to Help; Escape closes its menu, then the bar.
  w.press("alt");
  w.press("left");
  w.press("down");
  advance(100ms);
  EXPECT_TRUE(shows_text("Procurar atualizações…"));
  w.press("escape");
  EXPECT_FALSE(shows("menu-bar-menu"));
  EXPECT_TRUE(gui::menu_bar_visible(*main));
  w.press("escape");
  EXPECT_FALSE(gui::menu_bar_visible(*main));
}

// The mouse does what the keys do: a title opens its menu and an item runs; the title bar under
// the bar takes no press of the bar's (a window move the manager starts took the pointer, and
// the bar went without opening on X11).
TEST_F(ProgramMenuBar, AClickOnATitleOpensItsMenuAndAClickOnAnItemRunsIt) {
  auto& w = win();
  w.press("alt");
  advance(100ms);
  ASSERT_TRUE(gui::menu_bar_visible(*main));
  const uint32_t moves = main->system_moves();
  w.click("menu-bar-1");
  advance(100ms);
  EXPECT_EQ(main->system_moves(), moves) << "the press went on to the title bar beneath";
  ASSERT_TRUE(gui::menu_bar_visible(*main));
  ASSERT_TRUE(shows("menu-bar-menu"));
  EXPECT_TRUE(shows_text("Ir para canal ou conversa…"));
  // Another title moves the open menu; the same one closes it, the bar stays.
  w.click("menu-bar-0");
  advance(100ms);
  EXPECT_FALSE(shows_text("Ir para canal ou conversa…"));
  w.click("menu-bar-0");
  advance(100ms);
  EXPECT_FALSE(shows("menu-bar-menu"));
  EXPECT_TRUE(gui::menu_bar_visible(*main));
  w.click("menu-bar-1");
  advance(100ms);
  ASSERT_FALSE(shell().switcher_open);
  w.click("menu-bar-item-0");
  advance(300ms);
  EXPECT_TRUE(shell().switcher_open);
  EXPECT_FALSE(gui::menu_bar_visible(*main));
  EXPECT_EQ(main->system_moves(), moves);
}

}  // namespace
}  // namespace zuna
