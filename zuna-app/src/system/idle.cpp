#include "zuna-app/src/system/idle.hpp"

#include <systemd/sd-bus.h>

#include <cstdint>

namespace zuna::sistema {

namespace {

struct Bus {
  sd_bus* bus = nullptr;
  ~Bus() {
    if (bus) sd_bus_flush_close_unref(bus);
  }
};

struct Reply {
  sd_bus_message* m = nullptr;
  sd_bus_error e = SD_BUS_ERROR_NULL;
  ~Reply() {
    sd_bus_message_unref(m);
    sd_bus_error_free(&e);
  }
};

}  // namespace

std::optional<double> read_idle_time() {
  Bus b;
  if (sd_bus_open_user(&b.bus) < 0) return std::nullopt;
  // A hung monitor must not hold the pool thread for the default 25 s.
  sd_bus_set_method_call_timeout(b.bus, 2'000'000);
  {
    Reply r;
    if (sd_bus_call_method(b.bus, "org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                           "org.gnome.Mutter.IdleMonitor", "GetIdletime", &r.e, &r.m, "") >= 0) {
      uint64_t ms = 0;
      if (sd_bus_message_read(r.m, "t", &ms) >= 0) return static_cast<double>(ms) / 1000.0;
    }
  }
  Reply r;
  if (sd_bus_call_method(b.bus, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                         "org.freedesktop.ScreenSaver", "GetSessionIdleTime", &r.e, &r.m, "") >= 0) {
    uint32_t secs = 0;
    if (sd_bus_message_read(r.m, "u", &secs) >= 0) return static_cast<double>(secs);
  }
  return std::nullopt;
}

}  // namespace zuna::sistema
