// What the tray shows, worked out from a `TrayState` alone: the tooltip title, the menu rows
// with the event each sends, and the icon pixmaps (with or without the unread dot) in the
// status-area pixmap format, alpha-red-green-blue bytes per pixel.
//
// Thread contract: pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "zuna-app/src/system/sistema.hpp"

namespace zuna::system {

struct TrayIcon {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> data;  // row by row, A R G B per pixel
  bool operator==(const TrayIcon&) const = default;
};

struct TrayMenuEntry {
  std::string label;                 // empty for a separator
  std::optional<SistemaEvent> sends;  // none for a separator
  bool separator() const { return !sends; }
  bool operator==(const TrayMenuEntry&) const = default;
};

// "Tavro Fanu", then the unread count in parentheses, capped at "99+".
std::string tray_tooltip_title(uint32_t unread);
std::vector<TrayMenuEntry> tray_menu_entries(const TrayState& state);
// The dock menu (`dock_menu_items`) for the state's voice flags, each item sending its event:
// the launcher entry's quick list, and the tray menu's voice rows.
std::vector<TrayMenuEntry> dock_entries(const TrayState& state);
// `source` resampled to n x n, with the unread dot when `dot`; none when `source` is empty.
std::optional<TrayIcon> tray_icon_pixmap(const QImage& source, int n, bool dot);

}  // namespace zuna::system
