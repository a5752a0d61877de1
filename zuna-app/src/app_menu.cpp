#include "zuna-app/src/app_menu.hpp"

#include "gui/src/keys.hpp"
#include "gui/src/text_input.hpp"
#include "zuna-app/src/actions.hpp"
#include "zuna-app/src/core.hpp"

namespace zuna {

namespace {

using gui::MenuItem;
using gui::MenuRole;

std::string pick(bool en, std::string_view pt, std::string_view english) {
  return std::string(en ? english : pt);
}

template <class A>
MenuItem item(bool en, std::string_view pt, std::string_view english, MenuRole role = MenuRole::None) {
  return MenuItem::action_item(pick(en, pt, english), std::string(A::name), role);
}

}  // namespace

MenuInstalls& menu_installs(gui::App& app) {
  if (!app.has_global<MenuInstalls>()) app.set_global(MenuInstalls{});
  return app.global<MenuInstalls>();
}

std::vector<gui::Menu> build_app_menu(bool en, bool update_ready) {
  std::vector<gui::Menu> menus;
  menus.push_back({pick(en, "Editar", "Edit"),
                   {item<gui::input::Undo>(en, "Desfazer", "Undo", MenuRole::Undo),
                    item<gui::input::Redo>(en, "Refazer", "Redo", MenuRole::Redo), MenuItem::separator(),
                    item<gui::input::Cut>(en, "Recortar", "Cut", MenuRole::Cut),
                    item<gui::input::Copy>(en, "Copiar", "Copy", MenuRole::Copy),
                    item<gui::input::Paste>(en, "Colar", "Paste", MenuRole::Paste),
                    item<gui::input::SelectAll>(en, "Selecionar tudo", "Select All", MenuRole::SelectAll)}});
  menus.push_back({pick(en, "Ir", "Go"),
                   {item<actions::Switcher>(en, "Ir para canal ou conversa…", "Go to Channel or Conversation…")}});
  menus.push_back({pick(en, "Voz", "Voice"),
                   {item<actions::ToggleMute>(en, "Silenciar ou ativar o microfone", "Mute or Unmute Microphone"),
                    item<actions::ToggleDeafen>(en, "Desligar ou ligar o áudio", "Deafen or Undeafen"),
                    item<actions::ToggleRoomChat>(en, "Chat da sala", "Room chat")}});
  menus.push_back({pick(en, "Visualizar", "View"), {item<actions::Fullscreen>(en, "Tela cheia", "Full Screen")}});
  menus.push_back({pick(en, "Janela", "Window"),
                   {item<actions::Minimize>(en, "Minimizar", "Minimize"), item<actions::Zoom>(en, "Zoom", "Zoom")}});
  gui::Menu help{pick(en, "Ajuda", "Help"),
                 {MenuItem::action_item(pick(en, "Abrir ", "Open ") + std::string(kSiteHost),
                                        std::string(actions::OpenSite::name)),
                  item<actions::OpenDiscord>(en, "Comunidade no Discord", "Community on Discord"),
                  MenuItem::separator(),
                  item<actions::CheckUpdates>(en, "Procurar atualizações…", "Check for Updates…")}};
  if (update_ready) help.items.push_back(item<actions::RestartToUpdate>(en, "Reiniciar para atualizar", "Restart to Update"));
  menus.push_back(std::move(help));
  return menus;
}

uint32_t voice_flags(const Core& core) {
  const Store& s = *core.store;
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
  if (!(flags & 1u)) return items;
  const bool muted = (flags >> 8) & 0xFF, deafened = (flags >> 16) & 0xFF, screen = (flags >> 24) & 0xFF;
  items.push_back(muted ? item<actions::ToggleMute>(en, "Ativar microfone", "Unmute microphone")
                        : item<actions::ToggleMute>(en, "Silenciar microfone", "Mute microphone"));
  items.push_back(deafened ? item<actions::ToggleDeafen>(en, "Ligar áudio", "Undeafen")
                           : item<actions::ToggleDeafen>(en, "Desligar áudio", "Deafen"));
  if (screen) items.push_back(item<actions::StopShare>(en, "Parar de compartilhar a tela", "Stop sharing screen"));
  items.push_back(MenuItem::separator());
  items.push_back(item<actions::LeaveVoice>(en, "Sair da sala", "Leave room"));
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
  const DockKey dock{en, voice_flags(core)};
  if (core.dock_key == dock) return;
  core.dock_key = dock;
  gui::set_dock_menu(app, dock_menu_items(en, dock.voice_flags));
  ++menu_installs(app).dock_menu;
}

}  // namespace zuna
