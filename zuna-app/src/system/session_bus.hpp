// The session-bus task: executes launcher-badge, attention and keep-awake commands strictly in
// arrival order on its own named connection on the `zuna-dbus` thread, taking the next command
// only when the bus exchange of the current one has finished. It ends (dropping the receiver,
// so later sends fail) when the bus cannot be reached or every sender is gone.
//
// Thread contract: spawn from any thread; the task itself lives on `zuna-dbus`.
#pragma once

#include <string>

#include "zuna-app/src/system/bus.hpp"

namespace zuna::system {

// `address` empty: the user's session bus.
void spawn_session_bus_task(Receiver<BusCmd> rx, std::string address = {});

}  // namespace zuna::system
