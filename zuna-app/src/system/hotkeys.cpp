/*
 * Grabs Ctrl+Shift+M and Ctrl+Shift+D on the X server's root window and turns their presses into
 * mute and deafen events. Opening connects, looks up the keycodes and starts a detached thread
 * that waits for key events, while grabs and releases are sent from the caller's thread over the
 * same connection. In the deferred form the connection is opened by the first switch-on, and the
 * result lands back on the UI thread. The thread shares ownership of the connection and ends only
 * when that connection fails or is shut down.
 */
#include "zuna-app/src/system/hotkeys.hpp"

#include <pthread.h>
#include <sys/socket.h>
#include <xcb/xcb.h>
// xkb.h names a field "explicit"; the rename touches only that field, which we never read.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <array>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <utility>

#include "zuna-base/src/log.hpp"

namespace zuna::system {

namespace {

constexpr std::string_view kLog = "tavro_zuna::system::hotkeys::imp";

struct FreeEvent {
  void operator()(xcb_generic_event_t* e) const { std::free(e); }
};
using EventPtr = std::unique_ptr<xcb_generic_event_t, FreeEvent>;

// Raised by every switch-on: keys seen down before it may have been released while the grab
// was off, out of the program's sight.
std::atomic<uint64_t>& grab_generation() {
  static std::atomic<uint64_t> g{0};
  return g;
}

// Asks the server to send held keys as repeated presses with no releases between them.
bool make_repeat_detectable(xcb_connection_t* c) {
  // XKB requests are valid only after the client has asked for the extension, here version 1.0.
  // Without it, `shortcut_loop` still recognises repeats by their time stamps.
  auto* use = xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr);
  const bool ok = use && use->supported;
  std::free(use);
  if (!ok) return false;
  auto cookie = xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                         XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0);
  auto* reply = xcb_xkb_per_client_flags_reply(c, cookie, nullptr);
  // The reply carries the flags now in force, so a server that did not take the request is
  // noticed.
  const bool set = reply && (reply->value & XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT);
  std::free(reply);
  return set;
}

// The top bit only marks an event sent by another client; masking it leaves the event's type.
uint8_t kind_of(const xcb_generic_event_t* e) { return e->response_type & 0x7f; }

// Its own reference to `conn` keeps the connection from being closed during a wait. Dropping the
// other handles therefore does not end the loop; `shut_down` does.
void shortcut_loop(std::vector<ShortcutBinding> bindings, std::shared_ptr<X11Connection> conn, SistemaSender events) {
  xcb_connection_t* c = conn->raw();
  std::array<bool, 256> down{};
  uint64_t generation = grab_generation().load();
  EventPtr pending;
  for (;;) {
    // An event taken from the queue while looking past a release is handled before waiting for a
    // new one.
    EventPtr ev = pending ? std::move(pending) : EventPtr(xcb_wait_for_event(c));
    if (!ev) break;  // the connection failed
    // Checked after the wait and before the event is handled. If M was held when the grab went
    // off, its release was never seen, and without this reset the first press after the next
    // switch-on would pass for a repeat.
    if (const uint64_t g = grab_generation().load(); g != generation) {
      generation = g;
      down.fill(false);
    }
    const uint8_t kind = kind_of(ev.get());
    if (kind == XCB_KEY_PRESS) {
      const auto* k = reinterpret_cast<const xcb_key_press_event_t*>(ev.get());
      if (std::exchange(down[k->detail], true)) continue;  // auto-repeat of a held key
      for (const auto& b : bindings) {
        if (b.keycode != k->detail) continue;
        if (b.action == 1) (void)events.send({SistemaEvent::ToggleMute{}});
        else (void)events.send({SistemaEvent::ToggleDeafen{}});
        break;
      }
    } else if (kind == XCB_KEY_RELEASE) {
      const auto* k = reinterpret_cast<const xcb_key_release_event_t*>(ev.get());
      // Without detectable repeat a held key reads as release and press at one instant.
      pending.reset(xcb_poll_for_queued_event(c));
      if (pending && kind_of(pending.get()) == XCB_KEY_PRESS) {
        const auto* next = reinterpret_cast<const xcb_key_press_event_t*>(pending.get());
        // A release and a press of key 58 both at time 1000 are a repeat: both are dropped and the
        // key stays down. With the press at 1005 the release is real, and the press stays in
        // `pending` for the next round.
        if (next->detail == k->detail && next->time == k->time) {
          pending.reset();
          continue;
        }
      }
      down[k->detail] = false;
    }
  }
}

std::string error_text(const xcb_generic_error_t* e) {
  // A grab can also fail because the connection broke, and then there is no error record to read.
  if (!e) return "the request could not be sent";
  if (e->error_code == XCB_ACCESS) return "BadAccess: the key is grabbed by another client";
  return "X11 error " + std::to_string(e->error_code);
}

}  // namespace

std::string shortcut_name(uint32_t action) { return action == 1 ? "Ctrl+Shift+M" : "Ctrl+Shift+D"; }

std::shared_ptr<X11Connection> X11Connection::open(const char* display) {
  int screen_no = 0;
  xcb_connection_t* c = xcb_connect(display, &screen_no);
  if (!c || xcb_connection_has_error(c)) {
    // xcb hands back a connection object even when connecting failed, and it must still be
    // released.
    if (c) xcb_disconnect(c);
    return nullptr;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  // For display ":0.1" the screen number is 1, so this steps once. A number past the last screen
  // leaves `rem` at 0 and the open fails.
  for (int i = 0; i < screen_no && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) {
    xcb_disconnect(c);
    return nullptr;
  }
  return std::shared_ptr<X11Connection>(new X11Connection(c, it.data->root));
}

X11Connection::~X11Connection() { xcb_disconnect(c_); }

// Wakes the thread blocked in `xcb_wait_for_event`, which then gets null and leaves its loop. The
// descriptor itself stays open until the destructor.
void X11Connection::shut_down() { ::shutdown(xcb_get_file_descriptor(c_), SHUT_RDWR); }

std::optional<uint8_t> find_keycode(xcb_connection_t* c, uint32_t lower, uint32_t upper) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const uint8_t min = setup->min_keycode, max = setup->max_keycode;
  if (max < min) return std::nullopt;
  auto* reply = xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, min, uint8_t(max - min + 1)), nullptr);
  if (!reply) return std::nullopt;
  std::optional<uint8_t> found;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
  const int n = xcb_get_keyboard_mapping_keysyms_length(reply);
  const int per = reply->keysyms_per_keycode;
  for (int code = min; per > 0 && code <= max; ++code) {
    // Each keycode has `per` symbols in a row and only the first is compared. With `min` 8 and
    // `per` 7, keycode 58 starts at (58 - 8) * 7 = 350.
    const int at = (code - min) * per;
    if (at >= n) break;
    if (syms[at] == lower || syms[at] == upper) {
      found = uint8_t(code);
      break;
    }
  }
  std::free(reply);
  return found;
}

struct DeferredX11Hotkeys {
  std::string display;
  SistemaSender events;
  HotkeyOpenPlaces places;
  // Set by the first switch-on and not cleared again, so a failed open is not retried.
  bool tried = false;
  bool wanted = false;  // the last switch asked for
  std::optional<X11Hotkeys> opened;
};

namespace {

// An open on its way to the UI thread; dropped there unclaimed (its shortcuts gone, the app
// gone), it ends the loop it started.
struct OpenResult {
  std::optional<X11Hotkeys> hk;
  ~OpenResult() {
    if (hk && hk->connection) hk->connection->shut_down();
  }
};

void land(DeferredX11Hotkeys& d, OpenResult& r) {
  d.opened = std::move(r.hk);
  // A moved-from optional still counts as holding a value. Emptying it marks the open as claimed,
  // so `~OpenResult` does not shut the connection down.
  r.hk.reset();
  if (!d.opened) {
    log::warn_fields(kLog, "atalhos globais indisponíveis", {{"display", d.display}});
    return;
  }
  // Uses the latest switch: if it was turned on and off again while the open ran, nothing is
  // grabbed.
  if (d.wanted) grab_x11_hotkeys(*d.opened, true, d.events);
}

void start_open(const std::shared_ptr<DeferredX11Hotkeys>& d) {
  // Without both places to run on, the open happens here and blocks the caller until it is done.
  if (!d->places.blocking || !d->places.to_ui) {
    OpenResult r{open_x11_hotkeys(d->display.c_str(), d->events)};
    return land(*d, r);
  }
  d->places.blocking([display = d->display, events = d->events, to_ui = d->places.to_ui,
                      weak = std::weak_ptr<DeferredX11Hotkeys>(d)] {
    // Shared, so the destructor runs once, when the last holder of the result lets go, whether or
    // not it was claimed.
    auto r = std::make_shared<OpenResult>();
    r->hk = open_x11_hotkeys(display.c_str(), events);
    to_ui([r, weak] {
      if (auto d = weak.lock()) land(*d, *r);
    });
  });
}

}  // namespace

X11Hotkeys x11_hotkeys_on_first_grab(std::string display, SistemaSender events, HotkeyOpenPlaces places) {
  X11Hotkeys hk;
  hk.deferred = std::make_shared<DeferredX11Hotkeys>(
      DeferredX11Hotkeys{std::move(display), std::move(events), std::move(places), false, false, std::nullopt});
  return hk;
}

const X11Hotkeys* opened_x11_hotkeys(const X11Hotkeys& hk) {
  if (!hk.deferred) return hk.connection ? &hk : nullptr;
  return hk.deferred->opened ? &*hk.deferred->opened : nullptr;
}

std::optional<X11Hotkeys> open_x11_hotkeys(const char* display, SistemaSender events) {
  auto conn = X11Connection::open(display);
  if (!conn) return std::nullopt;
  X11Hotkeys hk;
  hk.connection = conn;
  hk.root = conn->root();
  // These are the keysyms of "m" and "M", and below of "d" and "D". A letter missing from the
  // layout gets no binding, and the other shortcut still works.
  if (auto m = find_keycode(conn->raw(), 0x6d, 0x4d)) hk.bindings.push_back({1, *m});
  if (auto d = find_keycode(conn->raw(), 0x64, 0x44)) hk.bindings.push_back({2, *d});
  (void)make_repeat_detectable(conn->raw());
  try {
    std::thread t(shortcut_loop, hk.bindings, conn, std::move(events));
    ::pthread_setname_np(t.native_handle(), "zuna-atalhos");
    t.detach();
  } catch (const std::system_error&) {
    // With no thread to read the events the shortcuts would be dead, so the open fails and the
    // connection closes as its last references go.
    return std::nullopt;
  }
  return hk;
}

void grab_x11_hotkeys(const X11Hotkeys& hk, bool on, const SistemaSender& events) {
  if (DeferredX11Hotkeys* d = hk.deferred.get()) {
    // Recorded even when nothing is open yet, because `land` reads it once the open finishes.
    d->wanted = on;
    if (d->opened) return grab_x11_hotkeys(*d->opened, on, events);
    // Nothing is grabbed before the open lands: a release has nothing to do, and a switch
    // while it runs is taken when it lands.
    if (on && !std::exchange(d->tried, true)) start_open(hk.deferred);
    return;
  }
  if (!hk.connection) return;
  xcb_connection_t* c = hk.connection->raw();
  if (!on) {
    for (const auto& b : hk.bindings)
      for (uint16_t mask : kShortcutMasks) xcb_ungrab_key(c, b.keycode, hk.root, mask);
    (void)xcb_flush(c);
    return;
  }
  // Raised before the grabs, so a press that a new grab delivers already meets the new generation.
  grab_generation().fetch_add(1);
  std::vector<std::string> conflicts;
  for (const auto& b : hk.bindings) {
    for (uint16_t mask : kShortcutMasks) {
      // X matches a grab's modifiers exactly, so each mask needs a grab of its own. The check
      // waits for the server's answer, which is how a refusal is known here.
      auto cookie = xcb_grab_key_checked(c, 0, hk.root, mask, b.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
      xcb_generic_error_t* err = xcb_request_check(c, cookie);
      const bool failed = err || xcb_connection_has_error(c);
      if (failed) {
        log::warn_fields(kLog, "atalho global não registrou",
                         {{"error", error_text(err)}, {"id", std::to_string(b.action)}});
        // 0x05 is Shift (1) plus Control (4) with no other modifier. Refusals under other masks
        // are only logged, so a key refused under several is not named for each.
        if (mask == 0x05) conflicts.push_back(shortcut_name(b.action));
      }
      std::free(err);
    }
  }
  (void)xcb_flush(c);
  if (!conflicts.empty()) (void)events.send({SistemaEvent::ShortcutConflicts{std::move(conflicts)}});
}

}  // namespace zuna::system
