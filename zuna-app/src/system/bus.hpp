// Commands for the session-bus task (launcher badge, attention, keep-awake) and the process-wide
// slot through which anyone reaches it. Without the task, or once it ended, commands are dropped.
//
// Thread contract: any thread.
//
// Decisions:
// - The last start's channel takes the slot, and the one it replaces is dropped, which ends the
//   task reading it. Set once, a task that ended at once (no session bus then) left every later
//   start without one, and a second app in one process (each program test's) sent its commands
//   to the first's task or to a test's receiver installed before it.
#pragma once

#include <cstdint>
#include <variant>

#include "zuna-base/src/channel.hpp"

namespace zuna::system {

struct BusCmd {
  struct Badge {
    uint32_t count = 0;
    bool operator==(const Badge&) const = default;
  };
  struct Urgent {
    bool operator==(const Urgent&) const = default;
  };
  struct Inhibit {
    bool on = false;
    bool operator==(const Inhibit&) const = default;
  };
  std::variant<Badge, Urgent, Inhibit> kind;
  bool operator==(const BusCmd&) const = default;
};

// Puts `tx` in the slot; true when it replaced a channel (now dropped).
bool install_bus_commands(Sender<BusCmd> tx);
// Sends on the slot's channel; false when the slot is empty or the task is gone.
bool send_bus(BusCmd cmd);

}  // namespace zuna::system
