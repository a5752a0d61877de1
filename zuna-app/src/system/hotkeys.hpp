// Ctrl+Shift+M (mute) and Ctrl+Shift+D (deafen) on X11: passive key grabs on the root window
// while the user is in voice, and the `zuna-atalhos` thread that turns the grabbed presses
// into SistemaEvent values. One xcb connection serves both: the thread waits for events while
// the UI thread sends the grabs (xcb allows this).
//
// Thread contract: `grab_x11_hotkeys` on the UI thread, `open_x11_hotkeys` on any thread (the
// set-up's shortcuts run it on the runtime's blocking pool); the loop runs on its own thread and
// reaches the program only through the event channel.
//
// Decisions:
// - One toggle per physical press: the server's auto-repeat is made detectable (XKB), so a
//   held key sends repeated presses and one release; a press of a key already down is
//   dropped. Without XKB the repeat's release/press pair with one timestamp is dropped.
//   Otherwise a held combination flips the microphone an unpredictable number of times.
// - The four masks cover Caps Lock and Num Lock; a refusal under the plain mask is a
//   conflict the user hears about, one under a lock mask is only logged.
// - The set-up opens nothing (`x11_hotkeys_on_first_grab`): the connection, the keyboard map's
//   round trips and `zuna-atalhos` wait for the first switch-on, the first voice session, so
//   the first window never waits on them and a session never in voice has no such thread.
//   That open runs where blocking is allowed and lands back on the UI thread, which then grabs
//   for the switch last asked for: a switch-off while it ran leaves nothing grabbed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zuna-app/src/system/events.hpp"

struct xcb_connection_t;

namespace zuna::system {

struct ShortcutBinding {
  uint32_t action = 0;  // 1 mute, 2 deafen
  uint8_t keycode = 0;
  bool operator==(const ShortcutBinding&) const = default;
};

inline constexpr uint16_t kShortcutMasks[] = {0x05, 0x07, 0x15, 0x17};

// "Ctrl+Shift+M" for action 1, "Ctrl+Shift+D" for any other.
std::string shortcut_name(uint32_t action);

// An xcb connection shared by the UI thread and the shortcut loop.
class X11Connection {
 public:
  // None when the display cannot be reached.
  static std::shared_ptr<X11Connection> open(const char* display);
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  xcb_connection_t* raw() const { return c_; }
  uint32_t root() const { return root_; }
  // Ends the loop's wait (the socket is shut down); the connection fails from then on.
  void shut_down();

 private:
  X11Connection(xcb_connection_t* c, uint32_t root) : c_(c), root_(root) {}
  xcb_connection_t* c_;
  uint32_t root_;
};

// The first keycode, from the minimum up, whose first keysym is `lower` or `upper`.
std::optional<uint8_t> find_keycode(xcb_connection_t* c, uint32_t lower, uint32_t upper);

struct DeferredX11Hotkeys;

struct X11Hotkeys {
  std::vector<ShortcutBinding> bindings;
  std::shared_ptr<X11Connection> connection;
  uint32_t root = 0;
  // Set for shortcuts opened at their first switch-on; the fields above then stay empty.
  std::shared_ptr<DeferredX11Hotkeys> deferred;
};

// Opens the display, builds the bindings (m, then d) and starts `zuna-atalhos`; none when
// any of it fails.
std::optional<X11Hotkeys> open_x11_hotkeys(const char* display, SistemaSender events);
// Where the deferred open runs (`blocking`: a job that may wait, as the runtime's blocking pool)
// and how its result comes back (`to_ui`: a call run on the UI thread). Either left empty: the
// open runs in place.
struct HotkeyOpenPlaces {
  std::function<void(std::function<void()>)> blocking;
  std::function<void(std::function<void()>)> to_ui;
};

// The same, started by the first `grab_x11_hotkeys(.., true, ..)`; tried once (a display that
// cannot be reached then leaves the shortcuts off for the run).
X11Hotkeys x11_hotkeys_on_first_grab(std::string display, SistemaSender events, HotkeyOpenPlaces places);
// The opened shortcuts: none before the first switch-on's open has landed, or when it failed.
const X11Hotkeys* opened_x11_hotkeys(const X11Hotkeys& hk);

// Grabs (checked, conflicts under 0x05 reported on `events`) or releases the combinations.
void grab_x11_hotkeys(const X11Hotkeys& hk, bool on, const SistemaSender& events);

}  // namespace zuna::system
