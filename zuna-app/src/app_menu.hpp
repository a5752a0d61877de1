// The application menu (six menus) and the dock menu (the user's voice controls), as models
// handed to the platform layer, rebuilt only when their inputs change.
//
// Thread contract: UI thread. `build_app_menu` and `dock_menu_items` are pure.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/src/menu.hpp"

namespace zuna {

struct Core;
class Store;

inline constexpr std::string_view kSiteHost = "tavrofanu.com.br";

std::vector<gui::Menu> build_app_menu(bool english, bool update_ready);
// Bit 0: a room is open; bytes 1-3 its muted, deafened and screen flags. Without a room: 1
// when a direct call exists.
uint32_t voice_flags(const Core& core);
std::vector<gui::MenuItem> dock_menu_items(bool english, uint32_t voice_flags);
// Installs what changed since the last call; its common path is two comparisons.
void refresh_app_menu(Core& core, gui::App& app);

// How often each menu was installed (tests).
struct MenuInstalls {
  uint64_t app_menu = 0;
  uint64_t dock_menu = 0;
};
MenuInstalls& menu_installs(gui::App& app);

}  // namespace zuna
