/*
 * Turns the language, a waiting update and the voice state into menu models, and hands them to the
 * platform layer when one of those inputs has moved. refresh_app_menu is the entry: it reads the
 * store, compares two keys kept in Core and rebuilds just the menu whose key differs. The voice
 * state travels as one packed integer from voice_flags to dock_menu_items, so comparing it is a
 * plain equality test.
 */
#include "zuna-app/src/app_menu.hpp"

#include "gui/src/keys.hpp"
#include "gui/src/text_input.hpp"
#include "zuna-app/src/actions.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/update.hpp"

namespace zuna {

namespace {

using gui::MenuItem;
using gui::MenuRole;

std::string pick(bool en, std::string_view pt, std::string_view english) {
  return std::string(en ? english : pt);
}

// The action type supplies the item's name through A::name, so the label is tied to a real action
// at compile time and no action string is typed by hand.
template <class A>
MenuItem item(std::string_view label, MenuRole role = MenuRole::None) {
  return MenuItem::action_item(std::string(label), std::string(A::name), role);
}

}  // namespace

MenuInstalls& menu_installs(gui::App& app) {
  // The counters are created at zero on the first call, so callers need no setup step.
  if (!app.has_global<MenuInstalls>()) app.set_global(MenuInstalls{});
  return app.global<MenuInstalls>();
}

std::vector<gui::Menu> build_app_menu(bool en, bool update_ready) {
  const auto& t = texts::MainTexts::for_language(en);
  const texts::Lang lang = texts::lang_of(en);
  std::vector<gui::Menu> menus;
  menus.push_back({std::string(t.edit),
                   {item<gui::input::Undo>(t.undo, MenuRole::Undo), item<gui::input::Redo>(t.redo, MenuRole::Redo),
                    MenuItem::separator(), item<gui::input::Cut>(t.cut, MenuRole::Cut),
                    item<gui::input::Copy>(t.copy_2, MenuRole::Copy), item<gui::input::Paste>(t.paste, MenuRole::Paste),
                    item<gui::input::SelectAll>(t.select_all, MenuRole::SelectAll)}});
  menus.push_back({std::string(t.go), {item<actions::Switcher>(t.go_channel_conversation_2)}});
  menus.push_back({std::string(t.voice_6),
                   {item<actions::ToggleMute>(t.mute_unmute_microphone), item<actions::ToggleDeafen>(t.deafen_undeafen),
                    item<actions::ToggleRoomChat>(pick(en, "Chat da sala", "Room chat"))}});
  menus.push_back({std::string(t.view), {item<actions::Fullscreen>(t.full_screen)}});
  menus.push_back({std::string(t.window), {item<actions::Minimize>(t.minimize), item<actions::Zoom>(t.zoom)}});
  gui::Menu help{std::string(t.help),
                 {MenuItem::action_item(std::string(t.open_site) + std::string(kSiteHost),
                                        std::string(actions::OpenSite::name)),
                  item<actions::OpenDiscord>(t.community_discord), MenuItem::separator(),
                  item<actions::CheckUpdates>(texts::check_updates_label(lang))}};
  if (update_ready) help.items.push_back(item<actions::RestartToUpdate>(texts::restart_to_update_label(lang)));
  menus.push_back(std::move(help));
  return menus;
}

uint32_t voice_flags(const Core& core) {
  const Store& s = *core.store;
  // The three flags sit in their own bytes above bit 0: a muted user who shares the screen but
  // still hears gives 1 + 0x100 + 0x1000000 = 0x01000101. dock_menu_items unpacks the same
  // positions, so the two must change together.
  if (s.voice_room()) {
    // Slot: the voice session's own muted and deafened flags come with the store's voice
    // actions; until then the engine's status says them.
    return 1u | (uint32_t(core.media.muted) << 8) | (uint32_t(core.media.deafened) << 16) |
           (uint32_t(s.sharing_screen()) << 24);
  }
  return s.call ? 1u : 0u;
}

std::vector<gui::MenuItem> dock_menu_items(bool en, uint32_t flags) {
  std::vector<MenuItem> items;
  // Bit 0 clear means neither a room nor a call, and the dock gets an empty list. A direct call
  // arrives as plain 1, so it takes the mute and deafen wording and no screen item.
  if (!(flags & 1u)) return items;
  const bool muted = (flags >> 8) & 0xFF, deafened = (flags >> 16) & 0xFF, screen = (flags >> 24) & 0xFF;
  const auto& t = texts::MainTexts::for_language(en);
  items.push_back(item<actions::ToggleMute>(muted ? t.unmute_microphone_2 : t.mute_microphone_2));
  items.push_back(item<actions::ToggleDeafen>(deafened ? t.undeafen_2 : t.deafen_2));
  if (screen) items.push_back(item<actions::StopShare>(pick(en, "Parar de compartilhar a tela", "Stop sharing screen")));
  items.push_back(MenuItem::separator());
  items.push_back(item<actions::LeaveVoice>(t.leave_room));
  return items;
}

void refresh_app_menu(Core& core, gui::App& app) {
  const bool en = core.store->english;
  const MenuKey menu{en, core.store->ready_version.has_value()};
  if (core.menu_key != menu) {
    core.menu_key = menu;
    gui::set_menus(app, build_app_menu(menu.english, menu.update_ready));
    ++menu_installs(app).app_menu;
  }
  // A mute toggle changes this key alone, so the application menu stays installed; a language
  // change alters both keys.
  const DockKey dock{en, voice_flags(core)};
  if (core.dock_key == dock) return;
  core.dock_key = dock;
  gui::set_dock_menu(app, dock_menu_items(en, dock.voice_flags));
  ++menu_installs(app).dock_menu;
}

}  // namespace zuna
