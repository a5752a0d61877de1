// The bus the file chooser asks its portal on: the session bus, unless a test hands in a
// private one. Qt keeps the first session bus a process connects to (even a failed one) for the
// life of the process, so a test cannot move it to its own bus through the environment.
#pragma once

#include <QDBusConnection>
#include <optional>

namespace gui {

QDBusConnection portal_bus();
// From now on `choose_files` without a bus asks on `bus`; nullopt goes back to the session bus.
void set_portal_bus(std::optional<QDBusConnection> bus);

}  // namespace gui
