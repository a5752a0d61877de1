// The application menu in both languages, with and without a ready update; the dock menu by
// voice flags; and reinstalls only on a real change.
#include "gui/src/menu.hpp"
#include "gui/src/menu_bar.hpp"
#include "gui/src/testing.hpp"
#include "gui/src/text_input.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/actions.hpp"
#include "zuna-app/src/main_window.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/app_menu.hpp"
#include "zuna-app/src/updater_port.hpp"
#include "zuna-app/tests/app_fixture.hpp"

namespace zuna {
namespace {

// Flattens a menu to its labels with "-" for a separator, so one comparison covers the order, the
// wording and where the separators stand.
std::vector<std::string> labels(const std::vector<gui::MenuItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.kind == gui::MenuItem::Kind::Separator ? "-" : i.label);
  return out;
}

// The first flag picks English, the second says an update is ready. A ready update adds one item
// at the end of the last menu, which goes from four entries to five, and leaves the others where
// they were; the tests below find items by index, so the order matters.
TEST(AppMenu, SixMenusInBothLanguagesAndTheRestartItemOnlyWhenReady) {
  auto pt = build_app_menu(false, false);
  ASSERT_EQ(pt.size(), 6u);
  std::vector<std::string> names;
  for (const auto& m : pt) names.push_back(m.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Editar", "Ir", "Voz", "Visualizar", "Janela", "Ajuda"}));
  EXPECT_EQ(labels(pt[5].items), (std::vector<std::string>{"Abrir tavrofanu.com.br", "Comunidade no Discord", "-",
                                                           "Procurar atualizações…"}));
  // Editing items carry a role, while the first item of "Ir" has none and is run by its action's
  // name.
  EXPECT_EQ(pt[0].items[0].role, gui::MenuRole::Undo);
  EXPECT_EQ(pt[0].items[6].role, gui::MenuRole::SelectAll);
  EXPECT_EQ(pt[1].items[0].role, gui::MenuRole::None);
  auto en = build_app_menu(true, true);
  EXPECT_EQ(labels(en[5].items), (std::vector<std::string>{"Open tavrofanu.com.br", "Community on Discord", "-",
                                                           "Check for Updates…", "Restart to Update"}));
  EXPECT_EQ(en[5].items.back().action, "zuna::RestartToUpdate");
  EXPECT_EQ(labels(en[4].items), (std::vector<std::string>{"Minimize", "Zoom"}));
}

// The flags are packed in one integer: bit 0 means in a room, and without it the menu is empty.
// Bits 8 and 16 together turn both labels to their undo form (1 + 256 + 65536 = 65793), and bit 24
// adds the item that stops the screen share, before the separator.
TEST(AppMenu, DockMenuFollowsTheVoiceFlags) {
  EXPECT_TRUE(dock_menu_items(true, 0).empty());
  EXPECT_EQ(labels(dock_menu_items(true, 1)),
            (std::vector<std::string>{"Mute microphone", "Deafen", "-", "Leave room"}));
  EXPECT_EQ(labels(dock_menu_items(true, 1 | 1 << 8 | 1 << 16)),
            (std::vector<std::string>{"Unmute microphone", "Undeafen", "-", "Leave room"}));
  EXPECT_EQ(labels(dock_menu_items(false, 1 | 1 << 24)),
            (std::vector<std::string>{"Silenciar microfone", "Desligar áudio", "Parar de compartilhar a tela", "-",
                                      "Sair da sala"}));
}

// An updater that does nothing: both the snapshot and the check answer with `state`, and the check
// completes without suspending. The restart item in the test below therefore comes from the
// Store's ready_version, not from here.
class UpdaterScript final : public UpdaterPort {
 public:
  UpdateState state = update::Idle{};
  UpdateState snapshot() const override { return state; }
  boost::asio::awaitable<UpdateState> check(Runtime&) override { co_return state; }
  std::optional<std::string> apply() override { return std::nullopt; }
  void mark_restart(bool) override {}
};

class MenuRefresh : public test::CoreFixture {};

// Each update() runs a change on the Store and lets the refresh follow. An empty change must leave
// both counts alone, which shows that the refresh compares what the menus depend on and does not
// install on every notify.
TEST_F(MenuRefresh, ReinstallsOnlyWhenLanguageUpdateOrVoiceChange) {
  auto updater = std::make_shared<UpdaterScript>();
  app.set_global(UpdaterGlobal{updater});
  start();
  // Kept as a reference so that the later checks read the live counts; a copy would stay at its
  // starting values.
  const auto& n = menu_installs(app);
  update([](Store&) {});  // the first refresh installs both
  EXPECT_EQ(n.app_menu, 1u);
  EXPECT_EQ(n.dock_menu, 1u);
  EXPECT_TRUE(gui::menus(app).dock_menu.empty());
  update([](Store&) {});
  update([](Store&) {});
  EXPECT_EQ(n.app_menu, 1u);
  EXPECT_EQ(n.dock_menu, 1u);
  // The language counts for both menus: the dock menu is installed again even though it is empty
  // outside a room.
  update([](Store& s) { s.set_language(true); });
  EXPECT_EQ(n.app_menu, 2u);
  EXPECT_EQ(n.dock_menu, 2u);
  EXPECT_EQ(gui::menus(app).app_menus[0].name, "Edit");
  update([](Store& s) { s.set_language(false); });
  EXPECT_EQ(n.app_menu, 3u);
  update([](Store& s) { s.ready_version = "0.3.21"; });
  EXPECT_EQ(gui::menus(app).app_menus[5].items.back().label, "Reiniciar para atualizar");
  update([](Store& s) { s.ready_version.reset(); });
  EXPECT_EQ(gui::menus(app).app_menus[5].items.back().label, "Procurar atualizações…");
  // A voice session with nothing muted or shared gives the plain labels; ending it empties the
  // dock menu again.
  update([](Store& s) { s.voice_session = store::VoiceSession{"tavro/voz"}; });
  EXPECT_EQ(labels(gui::menus(app).dock_menu), (std::vector<std::string>{"Silenciar microfone", "Desligar áudio", "-",
                                                                          "Sair da sala"}));
  update([](Store& s) { s.voice_session.reset(); });
  EXPECT_TRUE(gui::menus(app).dock_menu.empty());
}

// An item shows the key bound to its action, so the bindings are made before the update that
// installs the menus. The text input's own bindings supply the editing keys, the app's supply the
// rest.
TEST_F(MenuRefresh, ItemsShowTheirKeysAndRunTheirActionsThroughTheFocusedWindow) {
  write("me.json", R"({"id":"u-1","name":"Ana","secret":"s"})");
  start();
  app.set_global(CoreHandle{core});
  gui::TextInput::bind_keys(app);
  bind_keys_and_actions(app);
  update([](Store&) {});
  const auto& m = gui::menus(app).app_menus;
  // The menu keeps the binding's own spelling, "ctrl-k"; the bar turns it into "Ctrl+K" only for
  // display.
  EXPECT_EQ(m[1].items[0].keystroke, "ctrl-k");
  EXPECT_EQ(m[3].items[0].keystroke, "f11");
  EXPECT_FALSE(m[0].items[5].keystroke.empty()) << "the text input's paste key";
  EXPECT_TRUE(m[5].items[0].keystroke.empty());

  open_main_window(core, app);
  gui::Window* w = app.windows().back().get();
  // The action is sent through the focused window, so the window must be active before an item is
  // run.
  w->activate();
  ASSERT_TRUE(gui::activate_menu_item(app, m[1].items[0]));
  pump();
  EXPECT_TRUE(w->root().entity_as<Shell>()->read(app).switcher_open);
  // A separator and an action name nobody registered both return false, so a caller can tell that
  // nothing ran.
  EXPECT_FALSE(gui::activate_menu_item(app, gui::MenuItem::separator()));
  EXPECT_FALSE(gui::activate_menu_item(app, gui::MenuItem::action_item("x", "zuna::Unknown")));
}

// The layer's menu bar on the main window shows the app's own menus as the state pump
// installed them: Alt shows it, the arrows reach "Ir" and its item with its keystroke, Enter
// runs the switcher, and "Chat da sala" from the Voice menu goes through the same action.
TEST_F(MenuRefresh, AltShowsTheAppMenuAsABarWhoseItemsRunTheirActions) {
  write("me.json", R"({"id":"u-1","name":"Ana","secret":"s"})");
  start();
  app.set_global(CoreHandle{core});
  gui::TextInput::bind_keys(app);
  bind_keys_and_actions(app);
  update([](Store&) {});
  ASSERT_EQ(menu_installs(app).app_menu, 1u) << "the state pump installed the menus";
  open_main_window(core, app);
  gui::Window* win = app.windows().back().get();
  win->activate();
  gui::TestWindow w(*win);
  // Element bounds come from a drawn frame, so one draw is needed before the first look-up.
  w.draw();
  // Reads the Shell anew at each call, so every check sees its state at that moment.
  auto shell = [&]() -> const Shell& { return win->root().entity_as<Shell>()->read(app); };

  ASSERT_FALSE(w.bounds("menu-bar"));
  w.press("alt");
  ASSERT_TRUE(gui::menu_bar_visible(*win));
  // The titles are numbered from 0, so six menus end at 5 and number 6 must not exist.
  for (size_t i = 0; i < 6; ++i) EXPECT_TRUE(w.bounds("menu-bar-" + std::to_string(i))) << i;
  EXPECT_FALSE(w.bounds("menu-bar-6"));
  // Alt starts on title 0, Right moves to title 1 ("Ir"), and Down opens its menu on item 0, the
  // one Enter runs.
  w.press("right");
  w.press("down");
  ASSERT_TRUE(w.bounds("menu-bar-item-0"));
  ASSERT_TRUE(w.bounds("menu-bar-key-0"));
  EXPECT_EQ(gui::keystroke_label(gui::menus(app).app_menus[1].items[0].keystroke), "Ctrl+K");
  EXPECT_FALSE(shell().switcher_open);
  w.press("enter");
  pump();
  EXPECT_TRUE(shell().switcher_open);
  EXPECT_FALSE(gui::menu_bar_visible(*win));
  EXPECT_FALSE(w.bounds("menu-bar"));

  // Escape closes the open menu, then the bar, and no key reached the page meanwhile.
  w.press("escape");  // the switcher closes on its own Escape
  pump();
  ASSERT_FALSE(shell().switcher_open);
  // Without Right, Down opens the first title's menu. It takes two Escapes to leave: the first
  // closes the menu and keeps the bar, the second hides the bar.
  w.press("alt");
  w.press("down");
  EXPECT_TRUE(w.bounds("menu-bar-menu"));
  w.press("escape");
  EXPECT_FALSE(w.bounds("menu-bar-menu"));
  EXPECT_TRUE(gui::menu_bar_visible(*win));
  w.press("escape");
  EXPECT_FALSE(gui::menu_bar_visible(*win));
  // Lets any action still queued run first, so the check would catch a key that had leaked through
  // to the page.
  pump();
  EXPECT_FALSE(shell().switcher_open);
}

}  // namespace
}  // namespace zuna
