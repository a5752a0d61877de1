/*
 * Answers each idle query from scratch, in seconds, and keeps no state between calls. An X11
 * session with DISPLAY set opens a short-lived X connection and asks the screen-saver extension;
 * otherwise the user bus is asked, one monitor after the other. A step that fails ends in an empty
 * result, and scope-bound owners release connections and replies.
 */
#include "zuna-app/src/system/idle.hpp"

#include <systemd/sd-bus.h>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "zuna-app/src/system/sistema.hpp"

namespace zuna::sistema {

namespace {

struct Bus {
  sd_bus* bus = nullptr;
  ~Bus() {
    if (bus) sd_bus_flush_close_unref(bus);
  }
};

// Use a fresh one per call. Declared after the Bus, it is destroyed first, so the message goes
// before its connection.
struct Reply {
  sd_bus_message* m = nullptr;
  sd_bus_error e = SD_BUS_ERROR_NULL;
  ~Reply() {
    sd_bus_message_unref(m);
    sd_bus_error_free(&e);
  }
};

std::optional<double> read_bus_idle_time();

}  // namespace

std::optional<double> query_x11_idle(const char* display) {
  int screen_num = 0;
  std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c(xcb_connect(display, &screen_num), &xcb_disconnect);
  if (!c || xcb_connection_has_error(c.get())) return std::nullopt;
  auto it = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
  // The display string picks the screen: ":0.1" gives screen_num 1 and one step here. Running out
  // of screens yields none.
  for (int i = 0; i < screen_num && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) return std::nullopt;
  // Checked before the query, because xcb fails the whole connection on a request for an absent
  // extension.
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c.get(), &xcb_screensaver_id);
  if (!ext || !ext->present) return std::nullopt;
  std::unique_ptr<xcb_screensaver_query_info_reply_t, decltype(&std::free)> info(
      xcb_screensaver_query_info_reply(c.get(), xcb_screensaver_query_info(c.get(), it.data->root), nullptr),
      &std::free);
  if (!info) return std::nullopt;
  return static_cast<double>(info->ms_since_user_input) / 1000.0;
}

// The session decides the source; an X11 read that fails is not retried over the bus.
std::optional<double> read_idle_time() {
  if (!system::is_wayland_session()) {
    if (const char* display = std::getenv("DISPLAY")) return query_x11_idle(display);
  }
  return read_bus_idle_time();
}

namespace {

std::optional<double> read_bus_idle_time() {
  Bus b;
  if (sd_bus_open_user(&b.bus) < 0) return std::nullopt;
  // A hung monitor must not hold the pool thread for the default 25 s.
  sd_bus_set_method_call_timeout(b.bus, 2'000'000);
  {
    Reply r;
    if (sd_bus_call_method(b.bus, "org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                           "org.gnome.Mutter.IdleMonitor", "GetIdletime", &r.e, &r.m, "") >= 0) {
      uint64_t ms = 0;
      // 90500 ms becomes 90.5. A reply that cannot be decoded falls through to the screen saver,
      // like a failed call.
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

}  // namespace

}  // namespace zuna::sistema
