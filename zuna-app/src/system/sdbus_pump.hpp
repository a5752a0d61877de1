// Runs an sd-bus connection on the Qt thread it is made on: its socket and its timeout are
// watched by that thread's event loop, so callbacks (method calls, replies, signals) run there
// in order. The `zuna-dbus` services that serve objects or match signals use it, since QtDBus
// can only deliver those to moc-made slots.
//
// Thread contract: make, use and destroy on one Qt thread with an event loop.
#pragma once

#include <systemd/sd-bus.h>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

namespace zuna::system {

// A connection to `address`, or to the user's session bus when it is empty; none and the
// reason when it cannot be opened.
struct OpenedBus {
  sd_bus* bus = nullptr;
  std::string error;
};
OpenedBus open_bus(const std::string& address);

class SdBusPump {
 public:
  // Takes over the reference on `bus`.
  explicit SdBusPump(sd_bus* bus);
  ~SdBusPump();
  SdBusPump(const SdBusPump&) = delete;
  SdBusPump& operator=(const SdBusPump&) = delete;

  sd_bus* bus() const { return bus_; }
  // Processes soon (never inside a callback of this bus); call after queueing a message.
  void kick();
  // Once, when the connection is lost.
  std::function<void()> on_closed;

 private:
  void process();
  void rearm();

  sd_bus* bus_;
  QObject context_;
  std::unique_ptr<QSocketNotifier> read_, write_;
  QTimer timer_;
  bool scheduled_ = false;
  bool closed_ = false;
};

}  // namespace zuna::system
