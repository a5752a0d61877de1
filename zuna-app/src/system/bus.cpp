#include "zuna-app/src/system/bus.hpp"

#include <mutex>
#include <optional>
#include <utility>

namespace zuna::system {

namespace {

struct Slot {
  std::mutex mu;
  std::optional<Sender<BusCmd>> tx;
};

Slot& slot() {
  static Slot s;
  return s;
}

}  // namespace

bool install_bus_commands(Sender<BusCmd> tx) {
  std::optional<Sender<BusCmd>> old;
  {
    std::lock_guard l(slot().mu);
    old = std::exchange(slot().tx, std::move(tx));
  }
  // Dropped outside the lock: the old task's waker runs on the drop.
  return old.has_value();
}

bool send_bus(BusCmd cmd) {
  std::lock_guard l(slot().mu);
  return slot().tx && slot().tx->send(std::move(cmd));
}

}  // namespace zuna::system
