// The desktop services global as start-up needs it: whether closing the main window keeps the
// program in the tray. The desktop integration builds the tray and its settings behind it.
//
// Thread contract: UI thread.
#pragma once

#include <functional>

namespace zuna {

struct Sistema {
  bool close_to_tray = true;
  bool tray_present = false;
  // True only the first time ever (the desktop integration keeps the mark in its settings).
  std::function<bool()> take_tray_hint = [] { return false; };

  bool keeps_running_in_tray() const { return close_to_tray && tray_present; }
};

}  // namespace zuna
