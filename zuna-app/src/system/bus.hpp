// Commands for the session-bus task (launcher badge, attention, keep-awake) and the process-wide
// set-once slot through which anyone reaches it. Without the task, or once it ended, commands
// are dropped.
//
// Thread contract: any thread.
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

// Fills the slot once; false (and the sender dropped) when it was already filled.
bool install_bus_commands(Sender<BusCmd> tx);
// Sends on the slot's channel; false when the slot is empty or the task is gone.
bool send_bus(BusCmd cmd);

}  // namespace zuna::system
