// Owns the "_NET_WM_CM_S<n>" selection of a display, as a compositing manager does, for as long
// as it lives: what a test or a shot on a private Xvfb needs for the program to take the
// desktop as composited (translucent windows then show what lies beneath).
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace zuna::test {

class CompositorStandIn {
 public:
  explicit CompositorStandIn(const std::string& display) {
    int screen = 0;
    c_ = xcb_connect(display.c_str(), &screen);
    if (xcb_connection_has_error(c_) != 0) return;
    xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    const xcb_window_t owner = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, owner, root->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(name.size()), name.c_str()), nullptr);
    if (!atom) return;
    xcb_set_selection_owner(c_, owner, atom->atom, XCB_CURRENT_TIME);
    std::free(atom);
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));  // the owner is set
    ok_ = true;
  }
  ~CompositorStandIn() { xcb_disconnect(c_); }
  CompositorStandIn(const CompositorStandIn&) = delete;
  CompositorStandIn& operator=(const CompositorStandIn&) = delete;
  bool ok() const { return ok_; }

 private:
  xcb_connection_t* c_ = nullptr;
  bool ok_ = false;
};

}  // namespace zuna::test
