// What the desktop outside the window asks of the program: tray items, global shortcuts and
// refused shortcuts. Producers on other threads send these over one channel; only the UI
// thread's event loop applies them to the Store.
//
// Thread contract: the values cross threads by move; the channel is thread-safe.
#pragma once

#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "zuna-base/src/channel.hpp"

namespace zuna {

struct SistemaEvent {
  struct ShowWindow { bool operator==(const ShowWindow&) const = default; };
  struct Quit { bool operator==(const Quit&) const = default; };
  struct ToggleMute { bool operator==(const ToggleMute&) const = default; };
  struct ToggleDeafen { bool operator==(const ToggleDeafen&) const = default; };
  struct StopScreenShare { bool operator==(const StopScreenShare&) const = default; };
  struct Leave { bool operator==(const Leave&) const = default; };
  struct CheckUpdates { bool operator==(const CheckUpdates&) const = default; };
  struct RestartToUpdate { bool operator==(const RestartToUpdate&) const = default; };
  // Display names of the refused combinations, in binding order.
  struct ShortcutConflicts {
    std::vector<std::string> names;
    bool operator==(const ShortcutConflicts&) const = default;
  };
  using Kind = std::variant<ShowWindow, Quit, ToggleMute, ToggleDeafen, StopScreenShare, Leave, CheckUpdates,
                            RestartToUpdate, ShortcutConflicts>;
  Kind kind;
  bool operator==(const SistemaEvent&) const = default;
};

// For test failure messages.
inline void PrintTo(const SistemaEvent& e, std::ostream* os) {
  static constexpr const char* kNames[] = {"ShowWindow", "Quit", "ToggleMute", "ToggleDeafen", "StopScreenShare",
                                           "Leave", "CheckUpdates", "RestartToUpdate", "ShortcutConflicts"};
  *os << kNames[e.kind.index()];
  if (const auto* c = std::get_if<SistemaEvent::ShortcutConflicts>(&e.kind))
    for (const auto& n : c->names) *os << " " << n;
}

using SistemaSender = Sender<SistemaEvent>;
using SistemaReceiver = Receiver<SistemaEvent>;

}  // namespace zuna
