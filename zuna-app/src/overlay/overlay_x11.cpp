// The overlay's raw X11 requests, each on a connection of its own that ends with the request:
// an empty input region (the pointer passes through), map and raise, unmap, and whether a
// compositing manager runs.
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "zuna-app/src/overlay/overlay_window.hpp"
#include "zuna-base/src/log.hpp"

namespace zuna::overlay {

namespace {

// Also runs for a failed connection: xcb_connect returns an object even then, and it has to be
// released.
struct Disconnect {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

std::optional<Connection> connect() {
  Connection c(xcb_connect(nullptr, nullptr));
  if (const int e = xcb_connection_has_error(c.get()); e != 0) {
    log::debug_fields(kX11LogTarget, "sobreposição: sem conexão X11", {{"error", std::to_string(e)}});
    return std::nullopt;
  }
  return c;
}

// True when the server accepted the request.
bool confirmed(xcb_connection_t* c, xcb_void_cookie_t cookie) {
  // Waits for the server's verdict, so the request has been handled before the caller drops its
  // connection. This needs the `_checked` request forms; errors of the others go to the event
  // queue.
  std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> err(xcb_request_check(c, cookie), &std::free);
  if (!err) return true;
  log::debug_fields(kX11LogTarget, "sobreposição: X11", {{"error", "código " + std::to_string(err->error_code)}});
  return false;
}

}  // namespace

// Every failure on the way counts as no compositor. It connects by itself rather than through
// `connect` because it needs the screen number: screen 0 asks for the owner of "_NET_WM_CM_S0".
bool x11_composited() {
  int screen = 0;
  Connection c(xcb_connect(nullptr, &screen));
  if (xcb_connection_has_error(c.get()) != 0) return false;
  const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
      xcb_intern_atom_reply(c.get(), xcb_intern_atom(c.get(), 0, uint16_t(name.size()), name.c_str()), nullptr), &std::free);
  if (!atom) return false;
  std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
      xcb_get_selection_owner_reply(c.get(), xcb_get_selection_owner(c.get(), atom->atom), nullptr), &std::free);
  return owner && owner->owner != XCB_NONE;
}

// Setting the input shape to a list of zero rectangles leaves no area that takes the pointer,
// while the visible shape stays as it was.
void x11_pass_through(uint32_t window) {
  auto c = connect();
  if (!c) return;
  const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c->get(), &xcb_shape_id);
  if (!shape || !shape->present) {
    log::debug_fields(kX11LogTarget, "sobreposição: X11", {{"error", "sem a extensão SHAPE"}});
    return;
  }
  (void)confirmed(c->get(), xcb_shape_rectangles_checked(c->get(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                                                         XCB_CLIP_ORDERING_UNSORTED, window, 0, 0, 0, nullptr));
}

// Mapping a mapped window changes nothing, so the same call serves the regular raise. If the map
// is refused, for instance because the window is gone, the raise is left out.
void x11_show(uint32_t window) {
  auto c = connect();
  if (!c) return;
  if (!confirmed(c->get(), xcb_map_window_checked(c->get(), window))) return;
  const uint32_t above = XCB_STACK_MODE_ABOVE;
  (void)confirmed(c->get(), xcb_configure_window_checked(c->get(), window, XCB_CONFIG_WINDOW_STACK_MODE, &above));
}

void x11_hide(uint32_t window) {
  auto c = connect();
  if (!c) return;
  (void)confirmed(c->get(), xcb_unmap_window_checked(c->get(), window));
}

}  // namespace zuna::overlay
