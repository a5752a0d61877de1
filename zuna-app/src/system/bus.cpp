#include "zuna-app/src/system/bus.hpp"

#include <mutex>
#include <optional>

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
  std::lock_guard l(slot().mu);
  if (slot().tx) return false;
  slot().tx = std::move(tx);
  return true;
}

bool send_bus(BusCmd cmd) {
  std::lock_guard l(slot().mu);
  return slot().tx && slot().tx->send(std::move(cmd));
}

}  // namespace zuna::system
