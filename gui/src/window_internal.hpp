// What the window's files share (window.cpp, window_frame.cpp, window_input.cpp): the per
// window pacing of frames and the state of painting straight into the backing store, with the
// few helpers more than one of them calls. Internal to gui/src.
#pragma once

#include <QBackingStore>
#include <QImage>
#include <QWindow>
#include <vector>

#include "gui/src/damage_splice.hpp"
#include "gui/src/frame_hooks.hpp"
#include "gui/src/window.hpp"

namespace gui {
namespace detail {

// Per window (UI thread): when its pending paint frame is due, and what the paint frame being
// drawn replaced (for its damage keys).
struct Pacing {
  Duration canvas_interval{};  // asked by the canvas painting now
  bool canvas_paced = false;
  Instant asked{}, due{};  // when the pending frame was asked for, and when it is due
  Task timer;
  Task anim_timer;  // a paced animation frame's (request_animation_frame with an interval)
  Instant anim_due{};
  std::vector<SceneSplice> splices;
  bool spliced = false;  // `splices` describe the scene being rasterised
  std::vector<DamageKey> spare_keys;  // the keys before last, for their storage
  std::vector<SceneSplice> kept;  // primitives kept views copied from the last scene, in order
  Instant frame_began{};  // when the last frame started building
  Task next_timer;        // the frame a frame asked for (an animation's next), at the refresh rate
  // Hover held off while the wheel scrolls under a still pointer (wheel_hover.hpp).
  bool wheel_hold = false;
  bool wheel_rest_pass = false;  // the pass that ends the hold is dispatching its events
  Instant wheel_last{};
  Task wheel_timer;
  // `draw()` renders the root whatever notified, as it did before the root could be kept: its
  // callers change what the root shows without a notify (tests, a screenshot).
  bool render_root = false;
  FrameHooks hooks;  // frame_hooks.hpp
  // The tooltip's owner element as the frame that showed the tip last built it (null until a
  // frame after the tip was built): an owner built anew may carry other words.
  const void* tip_owner_div = nullptr;
  // An owner that came under a still pointer (the row beneath one that went) whose tip waits
  // for the pointer to move, and whether the owner is being looked for on a pointer move.
  bool tip_waits_for_move = false;
  bool tip_pointer_moved = false;
};

// Per shown raster window: whether its frames are drawn straight into the backing store's
// image. The store keeps its pixels between flushes (an opaque window's raster store on xcb and
// offscreen is one image, shared memory on xcb; only a translucent window's is cleared by
// beginPaint), so the damaged frames repaint it in place and the window holds one frame, not
// its own and a copy.
struct DirectPaint {
  bool tried = false;   // the store's image was looked at (its format does not change)
  bool usable = false;  // a 32-bit format the renderer draws: painted in place
  bool holds = false;   // the store holds the last rasterised frame
  QSize px;             // of that frame, device pixels
  QImage read;          // frame_image's copy of the store, dropped by the next frame
  // The renderer's view of the store's pixels, kept while the store keeps its image: a view
  // made each frame made a raster paint engine each frame too.
  QImage view;
};

}  // namespace detail

namespace detail {

inline Pacing& pacing(const Window* w) { return pacing_of(*w); }
inline DirectPaint& direct(const Window* w) { return direct_of(*w); }

// Device size of the last rasterised frame, wherever it is held.
inline QSize drawn_size(const Window* w, const QImage& own) {
  const DirectPaint& d = direct(w);
  return d.holds ? d.px : own.size();
}

// The store's pixels as the premultiplied ARGB the renderer draws (an opaque RGB32 pixel is
// the same word), without a copy.
inline QImage direct_view(const QImage& store) {
  return QImage(const_cast<uchar*>(store.constBits()), store.width(), store.height(), store.bytesPerLine(),
                QImage::Format_ARGB32_Premultiplied);
}

// A pending paint frame asked of the platform when it is due (window.cpp).
void schedule_paint_frame(App& app, const Window* w, bool pending, QWindow* native);
// A frame asked for while one is built, one refresh of the screen after that one began.
void request_next_frame(App& app, const Window* w, QWindow* native);

}  // namespace detail
}  // namespace gui
