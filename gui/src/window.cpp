#include "gui/src/window.hpp"
#include "gui/src/retained.hpp"

#include <QBackingStore>
#include <QCursor>
#include <QGuiApplication>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyleHints>
#include <QSvgRenderer>
#include <QWheelEvent>
#include <QWindow>
#include <QSurfaceFormat>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "gui/src/assets.hpp"
#include "gui/src/damage_splice.hpp"
#include "gui/src/gl_renderer.hpp"
#include "gui/src/menu_bar.hpp"
#include "gui/src/frame_hooks.hpp"
#include "gui/src/paint_motion.hpp"
#include "gui/src/paint_pacing.hpp"
#include "gui/src/renderer.hpp"
#include "gui/src/wheel_hover.hpp"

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

detail::Pacing& pacing_of(const Window& w) { return *w.pacing_; }
detail::DirectPaint& direct_of(const Window& w) { return *w.direct_; }
detail::MotionFrame& motions_of(const Window& w) { return *w.motions_; }
namespace detail {
MotionFrame& motion_frame(const Window* w) { return motions_of(*w); }
}  // namespace detail

namespace {

using detail::Pacing;
using Direct = detail::DirectPaint;

Pacing& pacing(const Window* w) { return pacing_of(*w); }

// The id level the window's tree starts from: the root view is the one built under it.
constexpr uint64_t kRootIdLevel = 0x1234567ULL;
Direct& direct(const Window* w) { return direct_of(*w); }

// Device size of the last rasterised frame, wherever it is held.
QSize drawn_size(const Window* w, const QImage& own) {
  const Direct& d = direct(w);
  return d.holds ? d.px : own.size();
}

// The store's image for the next frame at `px` device pixels, inside beginPaint (the caller
// ends the paint), or null: no store, a translucent window, a store of another pixel format, a
// size the store does not have (a test size, a scale not the screen's). beginPaint over the
// whole window waits for the X server to finish reading the last frame's shared memory, as the
// copy into it did.
QImage* begin_direct(QBackingStore* bs, QWindow* win, QSize px, Direct& d) {
  if (!bs || (d.tried && !d.usable)) return nullptr;
  if (win->format().hasAlpha()) {
    // A translucent window's store is cleared by each beginPaint: it cannot keep a frame.
    d.tried = true;
    return nullptr;
  }
  const QSize sz = win->size();
  if (bs->size() != sz) {
    bs->resize(sz);
    d.holds = false;
  }
  bs->beginPaint(QRect(QPoint(0, 0), sz));
  QPaintDevice* dev = bs->paintDevice();
  auto* img = dev && dev->devType() == QInternal::Image ? static_cast<QImage*>(dev) : nullptr;
  // An empty window has no image yet: nothing is decided by it.
  // xcb hands an opaque window a premultiplied ARGB image (its alpha unused), offscreen RGB32.
  if (img && !img->isNull()) {
    d.tried = true;
    d.usable = img->format() == QImage::Format_RGB32 || img->format() == QImage::Format_ARGB32_Premultiplied;
  }
  if (!img || img->isNull() || !d.usable || img->size() != px) {
    bs->endPaint();
    d.holds = false;
    return nullptr;
  }
  return img;
}

// The store's pixels as the premultiplied ARGB the renderer draws (an opaque RGB32 pixel is
// the same word), without a copy.
QImage direct_view(const QImage& store) {
  return QImage(const_cast<uchar*>(store.constBits()), store.width(), store.height(), store.bytesPerLine(),
                QImage::Format_ARGB32_Premultiplied);
}

void end_wheel_hold(const Window* w) {
  Pacing& p = pacing(w);
  if (!p.wheel_hold) return;
  p.wheel_hold = false;
  p.wheel_timer.cancel();
}

// A clock that went back past the request (a switch to a test clock) makes the frame due.
bool paint_frame_due(const App& app, const Window* w, bool pending) {
  if (!pending) return false;
  const Pacing& p = pacing(w);
  Instant now = app.now();
  return now >= p.due || now < p.asked;
}

// A frame our own timer found due. On X and offscreen `requestUpdate` only arms a 5 ms timer
// of Qt's, so each timed frame cost a second wake of the event loop (its poll over every source
// was a tenth of an idle window's ringing card): the frame is delivered at once there. Where the
// window system paces frames (Wayland's frame callbacks) the request stays.
void timed_frame(QWindow* native) {
  static const bool timer_paced = [] {
    const QString name = QGuiApplication::platformName();
    return name == QLatin1String("xcb") || name == QLatin1String("offscreen");
  }();
  if (!timer_paced) {
    native->requestUpdate();
    return;
  }
  QEvent update(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(native, &update);
}

Duration refresh_interval(const QWindow* native);

// A pending paint frame is asked of the platform when it is due, and no sooner than a refresh
// of the screen after the last frame began: a paint-only motion asks for its next step at once,
// and on a virtual X server, which paces nothing, its steps came every 6 ms.
void schedule_paint_frame(App& app, const Window* w, bool pending, QWindow* native) {
  if (!pending || !native || !native->isExposed()) return;
  Pacing& p = pacing(w);
  const Instant now = app.now();
  Duration wait = std::max(p.due, p.frame_began + refresh_interval(native)) - now;
  if (wait <= Duration::zero() || wait > std::max<Duration>(p.due - now, std::chrono::seconds(1)) || now < p.asked) {
    p.timer.cancel();
    native->requestUpdate();
    return;
  }
  p.timer = app.after(wait, [native = QPointer<QWindow>(native)](App&) {
    if (native && native->isExposed()) timed_frame(native);
  });
}

// A frame asked for while one is built (a running animation) comes one refresh of the screen
// after that one began, not as soon as the platform allows: a window system without frame
// sync (a virtual X server) would otherwise hand out a frame every few milliseconds.
Duration refresh_interval(const QWindow* native) {
  qreal hz = native && native->screen() ? native->screen()->refreshRate() : 0;
  if (!(hz >= 24 && hz <= 480)) hz = 60;
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(1.0 / hz));
}

void request_next_frame(App& app, const Window* w, QWindow* native) {
  if (!native || !native->isExposed()) return;
  Pacing& p = pacing(w);
  Duration wait = p.frame_began + refresh_interval(native) - app.now();
  if (wait <= Duration::zero() || wait > std::chrono::seconds(1)) {
    p.next_timer.cancel();
    native->requestUpdate();
    return;
  }
  if (p.next_timer.pending()) return;
  p.next_timer = app.after(wait, [native = QPointer<QWindow>(native)](App&) {
    if (native && native->isExposed()) timed_frame(native);
  });
}

uint64_t mix_id(uint64_t parent, uint64_t v) {
  uint64_t h = parent ^ (v + 0x9e3779b97f4a7c15ULL + (parent << 6) + (parent >> 2));
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return h;
}

uint64_t hash_str(const std::string& s) {
  uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ULL;
  return h;
}

Qt::CursorShape qt_cursor(Cursor c) {
  switch (c) {
    case Cursor::Arrow: return Qt::ArrowCursor;
    case Cursor::PointingHand: return Qt::PointingHandCursor;
    case Cursor::IBeam: return Qt::IBeamCursor;
    case Cursor::OpenHand: return Qt::OpenHandCursor;
    case Cursor::ClosedHand: return Qt::ClosedHandCursor;
    case Cursor::ResizeLeftRight: return Qt::SizeHorCursor;
    case Cursor::ResizeUpDown: return Qt::SizeVerCursor;
    case Cursor::Crosshair: return Qt::CrossCursor;
    case Cursor::NotAllowed: return Qt::ForbiddenCursor;
  }
  return Qt::ArrowCursor;
}

MouseButton from_qt(Qt::MouseButton b) {
  switch (b) {
    case Qt::RightButton: return MouseButton::Right;
    case Qt::MiddleButton: return MouseButton::Middle;
    case Qt::BackButton: return MouseButton::Back;
    case Qt::ForwardButton: return MouseButton::Forward;
    default: return MouseButton::Left;
  }
}

Modifiers from_qt(Qt::KeyboardModifiers m) {
  return {m.testFlag(Qt::ControlModifier), m.testFlag(Qt::AltModifier), m.testFlag(Qt::ShiftModifier),
          m.testFlag(Qt::MetaModifier)};
}

std::string key_name(const QKeyEvent& e) {
  int k = e.key();
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return "f" + std::to_string(k - Qt::Key_F1 + 1);
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return std::string(1, char('a' + (k - Qt::Key_A)));
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return std::string(1, char('0' + (k - Qt::Key_0)));
  switch (k) {
    case Qt::Key_Return: case Qt::Key_Enter: return "enter";
    case Qt::Key_Escape: return "escape";
    case Qt::Key_Tab: case Qt::Key_Backtab: return "tab";
    case Qt::Key_Backspace: return "backspace";
    case Qt::Key_Delete: return "delete";
    case Qt::Key_Up: return "up";
    case Qt::Key_Down: return "down";
    case Qt::Key_Left: return "left";
    case Qt::Key_Right: return "right";
    case Qt::Key_Home: return "home";
    case Qt::Key_End: return "end";
    case Qt::Key_PageUp: return "pageup";
    case Qt::Key_PageDown: return "pagedown";
    case Qt::Key_Space: return "space";
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Alt: case Qt::Key_Meta: return "";
    default: break;
  }
  QString t = e.text();
  if (t.size() == 1 && t[0].isPrint()) return t.toLower().toStdString();
  if (k > 0 && k < 0x7f) return std::string(1, char(std::tolower(k)));
  return "";
}

}  // namespace

class NativeWindow final : public QWindow {
 public:
  explicit NativeWindow(gui::Window& w) : w_(w) {}

  // The window's friend in this file: the paint motions (paint_motion.hpp) reach its frame
  // state here.
  static void note_motion(gui::Window& w, Element* e, size_t first, bool visible, Duration interval) {
    const size_t last = w.scene_.size();
    for (detail::KeptLog* l : w.logs_) l->motions.push_back({e, first - l->prim_first, last - first});
    if (!visible) return;
    w.paint_anims_.push_back({e, first, last});
    detail::motion_frame(&w).noted.push_back(e);
    // The next paint frame at once (or after its interval), as a canvas asking gets it.
    Pacing& p = pacing(&w);
    const Instant now = w.app_.now();
    if (!w.paint_pending_ || now + interval < p.due) p.due = now + interval;
    if (!w.paint_pending_) {
      p.asked = now;
      w.paint_pending_ = true;
      if (!w.in_frame_) schedule_paint_frame(w.app_, &w, w.paint_pending_, w.native_.get());
    }
  }
  static void end_motion(gui::Window& w) {
    w.note_uncacheable();
    w.refresh_frame();
  }
  static std::vector<Primitive>& primitives(gui::Window& w) { return w.scene_.mutable_primitives(); }
  static size_t paint_requests(const gui::Window& w) { return w.paint_anims_.size(); }

 protected:
  bool event(QEvent* e) override {
    // While this runs the window must outlive it: App::close_window releases it later.
    ++w_.in_native_event_;
    const bool handled = dispatch(e);
    --w_.in_native_event_;
    return handled;
  }

  bool dispatch(QEvent* e) {
    switch (e->type()) {
      case QEvent::UpdateRequest:
        w_.present();
        return true;
      case QEvent::Expose:
        if (isExposed()) {
          w_.dirty_ = true;
          w_.unpresented_ = QRect(QPoint(0, 0), drawn_size(&w_, w_.image_));
          w_.present();
        } else if (w_.mouse_inside_) {
          // Minimised or hidden: no leave comes for a pointer the window no longer has, so the
          // hover and a tooltip (or one still waiting) would be there again when it is restored.
          w_.dispatch_mouse_exit();
        }
        return true;
      case QEvent::Resize:
        w_.on_native_resize();
        break;
      case QEvent::Move:
        w_.on_native_resize();
        break;
      case QEvent::WindowActivate:
      case QEvent::WindowDeactivate:
      case QEvent::FocusIn:
      case QEvent::FocusOut:
        // Qt sends an activation and a focus event for one change: observers hear it once.
        if (told_active_ != w_.is_active()) {
          told_active_ = w_.is_active();
          w_.on_native_activation();
        }
        break;
      case QEvent::Close:
        if (!w_.on_native_close()) {
          e->ignore();
          return true;
        }
        w_.app_.window_closed_later(w_);
        break;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick: {
        auto* m = static_cast<QMouseEvent*>(e);
        w_.dispatch_mouse_down({from_qt(m->button()), {float(m->position().x()), float(m->position().y())},
                                from_qt(m->modifiers()), 1});
        return true;
      }
      case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(e);
        w_.dispatch_mouse_up({from_qt(m->button()), {float(m->position().x()), float(m->position().y())},
                              from_qt(m->modifiers()), w_.click_count_});
        return true;
      }
      case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        std::optional<MouseButton> pressed;
        if (m->buttons() != Qt::NoButton) pressed = from_qt(Qt::MouseButton(int(m->buttons()) & -int(m->buttons())));
        w_.dispatch_mouse_move({{float(m->position().x()), float(m->position().y())}, pressed, from_qt(m->modifiers())});
        return true;
      }
      case QEvent::Leave:
        w_.dispatch_mouse_exit();
        break;
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop: {
        auto* de = static_cast<QDropEvent*>(e);
        std::vector<std::string> paths;
        if (de->mimeData())
          for (const QUrl& u : de->mimeData()->urls())
            if (u.isLocalFile()) paths.push_back(u.toLocalFile().toStdString());
        if (paths.empty()) return QWindow::event(e);
        ExternalDragEvent x;
        x.kind = e->type() == QEvent::DragEnter ? ExternalDragEvent::Enter
                 : e->type() == QEvent::Drop    ? ExternalDragEvent::Drop
                                                : ExternalDragEvent::Move;
        x.position = {float(de->position().x()), float(de->position().y())};
        x.count = paths.size();
        if (x.kind != ExternalDragEvent::Move) x.paths = std::move(paths);
        w_.dispatch_external_drag(x);
        de->acceptProposedAction();
        return true;
      }
      case QEvent::InputMethodQuery: {
        auto* q = static_cast<QInputMethodQueryEvent*>(e);
        if (q->queries() & Qt::ImEnabled) q->setValue(Qt::ImEnabled, w_.accepts_text_input());
        q->accept();
        return true;
      }
      case QEvent::InputMethod: {
        auto* im = static_cast<QInputMethodEvent*>(e);
        w_.dispatch_text_input({im->commitString().toStdString(), im->preeditString().toStdString()});
        return true;
      }
      case QEvent::DragLeave:
        w_.dispatch_external_drag({ExternalDragEvent::Leave, {}, 0, {}});
        return true;
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        auto* ke = static_cast<QKeyEvent*>(e);
        Keystroke k{key_name(*ke), from_qt(ke->modifiers())};
        // A bare Alt is a key of its own: it shows the layer's menu bar.
        if (ke->key() == Qt::Key_Alt) k = Keystroke{"alt", {}};
        if (k.key.empty()) break;
        std::string typed;
        if (!ke->text().isEmpty() && ke->text()[0].isPrint() && !ke->modifiers().testFlag(Qt::ControlModifier))
          typed = ke->text().toStdString();
        if (e->type() == QEvent::KeyPress) w_.dispatch_key_down({k, ke->isAutoRepeat(), typed});
        else w_.dispatch_key_up({k});
        return true;
      }
      case QEvent::Wheel: {
        auto* we = static_cast<QWheelEvent*>(e);
        Point d;
        bool precise = !we->pixelDelta().isNull();
        if (precise) d = {float(-we->pixelDelta().x()), float(-we->pixelDelta().y())};
        else d = {float(-we->angleDelta().x()) / 120.f * 48.f, float(-we->angleDelta().y()) / 120.f * 48.f};
        if (we->modifiers().testFlag(Qt::ShiftModifier) && d.x == 0) std::swap(d.x, d.y);
        w_.dispatch_scroll_wheel({{float(we->position().x()), float(we->position().y())}, d, precise,
                                  from_qt(we->modifiers())});
        return true;
      }
      default:
        break;
    }
    return QWindow::event(e);
  }

 private:
  gui::Window& w_;
  std::optional<bool> told_active_;
};

Window::Window(App& app, const WindowOptions& o)
    : app_(app), options_(o), pacing_(std::make_unique<detail::Pacing>()), direct_(std::make_unique<detail::DirectPaint>()),
      motions_(std::make_unique<detail::MotionFrame>()) {
  renderer_ = std::make_unique<QPainterRenderer>();
  native_ = std::make_unique<NativeWindow>(*this);
  native_->setSurfaceType(QSurface::RasterSurface);
  native_->setTitle(QString::fromStdString(o.title));
  Qt::WindowFlags flags = Qt::Window;
  if (o.kind == WindowKind::Popup) flags = Qt::Popup;
  if (o.kind == WindowKind::Overlay)
    flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput |
            Qt::WindowDoesNotAcceptFocus;
  if (o.client_decorations) flags |= Qt::FramelessWindowHint;
  if (!o.focus) flags |= Qt::WindowDoesNotAcceptFocus;
  native_->setFlags(flags);
  if (o.transparent) {
    QSurfaceFormat f = native_->format();
    f.setAlphaBufferSize(8);
    native_->setFormat(f);
  }
  if (o.min_size.width > 0 || o.min_size.height > 0)
    native_->setMinimumSize(QSize(int(o.min_size.width), int(o.min_size.height)));
  QScreen* screen = QGuiApplication::primaryScreen();
  if (o.display_id) {
    auto screens = QGuiApplication::screens();
    if (*o.display_id >= 1 && *o.display_id <= uint64_t(screens.size())) screen = screens[int(*o.display_id - 1)];
  }
  if (screen) native_->setScreen(screen);
  if (o.bounds) {
    native_->setGeometry(QRect(int(o.bounds->left()), int(o.bounds->top()), int(o.bounds->size.width),
                               int(o.bounds->size.height)));
  } else if (screen) {
    QRect g = screen->availableGeometry();
    QSize s(std::min(1280, g.width()), std::min(800, g.height()));
    native_->setGeometry(QRect(g.center() - QPoint(s.width() / 2, s.height() / 2), s));
  }
  if (!o.app_id.empty()) QGuiApplication::setDesktopFileName(QString::fromStdString(o.app_id));
  if (o.show) {
    start_presenting();
    native_->show();
    if (o.focus) native_->requestActivate();
  }
}

Window::~Window() {
  detail::forget_menu_bar(*this);
  tooltip_timer_.cancel();
  tooltip_tree_ = {};
  tree_ = {};
  previous_tree_ = {};
  backing_.reset();
  gl_.reset();
  native_.reset();
}

void Window::set_root(AnyView root) {
  root_ = std::move(root);
  refresh();
}

Bounds Window::bounds() const {
  QRect g = native_->geometry();
  return {{float(g.x()), float(g.y())}, {float(g.width()), float(g.height())}};
}

void Window::set_bounds(Bounds b) {
  native_->setGeometry(QRect(int(b.left()), int(b.top()), int(b.size.width), int(b.size.height)));
}

Size Window::viewport_size() const {
  if (test_size_) return *test_size_;
  return {float(native_->width()), float(native_->height())};
}

float Window::scale_factor() const {
  if (test_size_) return test_scale_;
  return float(native_->devicePixelRatio());
}

WindowState Window::state() const {
  Qt::WindowStates s = native_->windowStates();
  if (s.testFlag(Qt::WindowMinimized)) return WindowState::Minimized;
  if (s.testFlag(Qt::WindowFullScreen)) return WindowState::Fullscreen;
  if (s.testFlag(Qt::WindowMaximized)) return WindowState::Maximized;
  return WindowState::Windowed;
}

// Full screen is set beside the state the window had (Qt's showFullScreen and showNormal
// replace it), so a maximised window leaves full screen maximised.
void Window::toggle_fullscreen() {
  const Qt::WindowStates s = native_->windowStates();
  if (s.testFlag(Qt::WindowFullScreen)) {
    native_->setWindowStates(s & ~Qt::WindowFullScreen);
  } else {
    native_->setWindowStates((s & ~Qt::WindowMinimized) | Qt::WindowFullScreen);
    native_->setVisible(true);
  }
}
void Window::minimize() { native_->setWindowStates(native_->windowStates() | Qt::WindowMinimized); }
void Window::maximize() { native_->showMaximized(); }
void Window::activate() { native_->requestActivate(); }
bool Window::is_active() const { return native_->isActive(); }
void Window::set_title(const std::string& t) { native_->setTitle(QString::fromStdString(t)); }
QWindow* Window::qwindow() const { return native_.get(); }
void Window::start_system_move() {
  ++system_moves_;
  // Offscreen and other platforms without a window manager refuse; nothing else to do then.
  (void)native_->startSystemMove();
}
void Window::title_bar_double_click() { ++title_bar_double_clicks_; }

std::optional<uint64_t> Window::native_x11_id() const {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
  return uint64_t(native_->winId());
}

Subscription Window::observe_bounds(std::function<void(Window&, App&)> fn) {
  auto rec = std::make_shared<detail::ListenerRec>();
  bounds_observers_.push_back({rec, std::move(fn)});
  return Subscription(rec);
}

Subscription Window::observe_activation(std::function<void(Window&, App&)> fn) {
  auto rec = std::make_shared<detail::ListenerRec>();
  activation_observers_.push_back({rec, std::move(fn)});
  return Subscription(rec);
}

void Window::on_native_resize() {
  refresh();
  std::erase_if(bounds_observers_, [](auto& o) { return !o.first->alive; });
  auto copy = bounds_observers_;
  app_.batch([&](App& a) {
    for (auto& [rec, fn] : copy)
      if (rec->alive) fn(*this, a);
  });
}

void Window::on_native_activation() {
  drop_kept_ = true;  // a render may read is_active()
  if (!is_active()) detail::menu_bar_window_left(*this);
  std::erase_if(activation_observers_, [](auto& o) { return !o.first->alive; });
  auto copy = activation_observers_;
  app_.batch([&](App& a) {
    for (auto& [rec, fn] : copy)
      if (rec->alive) fn(*this, a);
  });
}

bool Window::close() {
  if (!on_native_close()) return false;
  app_.window_closed_later(*this);
  return true;
}

void Window::hide() {
  if (native_) native_->hide();
}

void Window::show() {
  if (!native_) return;
  start_presenting();
  // QWindow::show is showNormal: a maximised or full-screen window brought forward (a second
  // start handing over) came back at its normal size. A minimised one is restored as it was.
  if (const Qt::WindowStates s = native_->windowStates(); s.testFlag(Qt::WindowMinimized))
    native_->setWindowStates(s & ~Qt::WindowMinimized);
  native_->setVisible(true);
}

// OpenGL unless ZUNA_RENDERER=raster, no GPU is there to draw it (then no context is tried,
// so no OpenGL driver is loaded) or no 3.3 context can be made on this platform (the offscreen
// one has none without a display); ZUNA_RENDERER=gl tries a context anyway and says on stderr
// why it was not taken.
void Window::start_presenting() {
  if (backing_ || gl_) return;
  const char* env = std::getenv("ZUNA_RENDERER");
  std::string mode = env ? env : "";
  std::string no_gpu;
  if (mode != "raster" && mode != "gl") {
    GpuNodes nodes = read_gpu_nodes();
    if (!gpu_may_render(nodes)) no_gpu = no_gpu_reason(nodes);
  }
  if (!no_gpu.empty()) {
    renderer_note_ = no_gpu;
  } else if (mode != "raster" && !native_->handle()) {
    native_->setSurfaceType(QSurface::OpenGLSurface);
    QSurfaceFormat f = native_->format();
    f.setVersion(3, 3);
    f.setProfile(QSurfaceFormat::CoreProfile);
    native_->setFormat(f);
    native_->create();
    gl_ = GlRenderer::create(native_.get(), &renderer_note_);
    // A CPU-emulated GL (llvmpipe on a headless X server) costs several cores per frame for what
    // the raster renderer draws on one, so it is taken only when asked for by name.
    if (gl_ && mode != "gl" && is_software_gl(gl_->description())) {
      renderer_note_ = "software OpenGL (" + gl_->description() + ")";
      gl_.reset();
    }
    if (!gl_) {
      native_->destroy();
      native_->setSurfaceType(QSurface::RasterSurface);
      if (mode == "gl") std::fprintf(stderr, "ZUNA_RENDERER=gl: %s; drawing with the raster renderer\n", renderer_note_.c_str());
    }
  } else if (mode == "raster") {
    renderer_note_ = "ZUNA_RENDERER=raster";
  }
  if (gl_) {
    renderer_note_.clear();
    gl_stale_ = true;
    gl_damage_.assign(1, QRect(QPoint(0, 0), image_.size()));
  } else {
    backing_ = std::make_unique<QBackingStore>(native_.get());
  }
}

const QImage& Window::frame_image() const {
  if (gl_ && !gl_read_) {
    auto* self = const_cast<Window*>(this);
    if (gl_stale_) {
      self->gl_->draw(scene_, image_.size(), drawn_scale_, options_.background, gl_damage_, drawn_keys_);
      self->gl_damage_.clear();
      self->gl_stale_ = false;
    }
    QImage img = self->gl_->read_frame();
    if (!img.isNull()) image_ = std::move(img);
    gl_read_ = true;
  }
  Direct& d = direct(this);
  if (d.holds && backing_ && !gl_) {
    // A copy: the store's pixels change under the next frame, and a reader may keep its image.
    if (d.read.isNull())
      if (QPaintDevice* dev = backing_->paintDevice(); dev && dev->devType() == QInternal::Image)
        d.read = direct_view(*static_cast<QImage*>(dev)).copy();
    return d.read;
  }
  return image_;
}

void Window::present_gl() {
  if (gl_stale_ || !gl_damage_.empty()) {
    gl_->draw(scene_, image_.size(), drawn_scale_, options_.background, gl_damage_, drawn_keys_);
    gl_damage_.clear();
    gl_stale_ = false;
    gl_read_ = false;
    if (!gl_->ok()) {
      // The context is gone and cannot be made again: carry on with the raster renderer.
      gl_.reset();
      renderer_note_ = "the OpenGL context was lost and could not be made again";
      native_->destroy();
      native_->setSurfaceType(QSurface::RasterSurface);
      backing_ = std::make_unique<QBackingStore>(native_.get());
      native_->show();
      drawn_scale_ = 0;  // the next frame rasterises all
      refresh();
      return;
    }
  }
  gl_->present();
  unpresented_ = QRegion();
}

bool Window::visible() const { return native_ && native_->isVisible(); }

bool Window::on_native_close() {
  if (!should_close_) return true;
  return app_.batch([&](App& a) { return should_close_(*this, a); });
}

void Window::refresh() {
  // Kept views are checked against notifies and hover states only: any other cause (a scroll,
  // a tooltip, a test resize) may have changed what they show.
  if (in_frame_) note_uncacheable();
  else drop_kept_ = true;
  refresh_frame();
}

void Window::refresh_frame() {
  dirty_ = true;
  if (in_frame_) {
    // Asked for by the frame being built: the frame's end asks for it, at the refresh rate.
    refresh_after_frame_ = true;
    return;
  }
  if (native_ && native_->isExposed()) native_->requestUpdate();
}

void Window::request_animation_frame() {
  animation_requested_ = true;
  refresh();
}

void Window::request_paint_frame() {
  if (canvas_depth_ > 0) canvas_wants_frame_ = true;
  else request_animation_frame();
}

void request_paint_frame(Window& w, Duration min_interval) {
  Pacing& p = pacing(&w);
  p.canvas_interval = p.canvas_paced ? std::min(p.canvas_interval, min_interval) : min_interval;
  p.canvas_paced = true;
  w.request_paint_frame();
}

void request_animation_frame(Window& w, Duration min_interval) {
  if (min_interval <= Duration::zero()) return w.request_animation_frame();
  Pacing& p = pacing(&w);
  const Instant due = w.app().now() + min_interval;
  if (p.anim_timer.pending() && p.anim_due <= due) return;
  p.anim_due = due;
  // A plain refresh: an animation request would ask for the frame after it too. The pacing
  // goes with the window, and its task with it.
  p.anim_timer = w.app().after(min_interval, [&w](App&) { w.refresh(); });
}

void Window::end_canvas_paint(Element* e, size_t first, bool visible, bool outer_wanted) {
  --canvas_depth_;
  bool wanted = std::exchange(canvas_wants_frame_, outer_wanted);
  Pacing& p = pacing(this);
  Duration interval = std::exchange(p.canvas_paced, false) ? p.canvas_interval : Duration::zero();
  // Inside a running paint-only motion the motion's own steps paint the canvas again.
  if (!wanted || !visible || detail::motion_frame(this).running > 0) return;
  // A kept view is not painted again, so a still canvas that moves keeps its view rendering.
  note_uncacheable();
  paint_anims_.push_back({e, first, scene_.size()});
  // The soonest canvas decides when the next paint frame comes.
  Instant now = app_.now();
  if (!paint_pending_ || now + interval < p.due) p.due = now + interval;
  if (!paint_pending_) {
    p.asked = now;
    paint_pending_ = true;
    if (!in_frame_) schedule_paint_frame(app_, this, paint_pending_, native_.get());
  }
}


void note_paint_motion(Window& w, Element* e, size_t first, bool visible, Duration min_interval) {
  NativeWindow::note_motion(w, e, first, visible, min_interval);
}

void end_paint_motion(Window& w) {
  detail::motion_frame(&w).ended = true;
  NativeWindow::end_motion(w);
}

void offset_scene(Window& w, size_t first, size_t last, Point d) {
  std::vector<Primitive>& prims = NativeWindow::primitives(w);
  for (size_t i = first; i < last && i < prims.size(); ++i)
    std::visit(
        [&](auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, PathPrim>) v.path.translate(d.x, d.y);
          else if constexpr (requires { v.bounds; }) v.bounds = v.bounds.offset(d);
        },
        prims[i]);
}

size_t paint_request_count(const Window& w) { return NativeWindow::paint_requests(w); }
uint64_t views_painted(const Window& w) { return detail::motion_frame(&w).views_painted; }

bool Window::in_view(Bounds b) const {
  Size vp = viewport_size();
  Bounds area{{0, 0}, vp};
  if (!clips_.empty()) area = area.intersect(clips_.back());
  if (area.empty()) return false;
  // Touching counts: empty boxes (frame tickers) inside the area are in view.
  return b.left() <= area.right() && b.right() >= area.left() && b.top() <= area.bottom() &&
         b.bottom() >= area.top();
}

namespace {

void run_callbacks(std::vector<std::function<void(Window&, App&)>>& queue, Window& w, App& app) {
  auto callbacks = std::move(queue);
  queue.clear();
  if (!callbacks.empty())
    app.batch([&](App& a) {
      for (auto& f : callbacks) f(w, a);
    });
}

}  // namespace

void Window::on_next_frame(std::function<void(Window&, App&)> fn) {
  next_frame_.push_back(std::move(fn));
  note_uncacheable();
  // Queued while a frame is drawn, it runs when that frame ends: asking for another frame too
  // would keep a window whose paint queues one (a web view's slot) drawing for ever.
  if (!in_frame_) refresh();
}

void Window::entity_notified(EntityId id) {
  notified_.insert(id);
  if (reads_.count(id)) refresh_frame();
}

void Window::clock_advanced() {
  if (animation_requested_) refresh_frame();
}

void Window::set_test_size(Size logical, float scale) {
  test_size_ = logical;
  test_scale_ = scale;
  refresh();
}

TextSystem& Window::text_system() { return gui::text_system(); }

uint64_t Window::enter_element(const std::string* id) {
  IdLevel& parent = id_stack_.back();
  uint64_t gid = id ? mix_id(parent.id, hash_str(*id)) : mix_id(parent.id, 0x5bd1e995ULL + parent.next_child);
  ++parent.next_child;
  id_stack_.push_back({gid, 0});
  if (id) {
    detail::IdSlot& slot = ids_[*id];
    slot.gid = gid;
    slot.gid_build = build_serial_;
    if (!logs_.empty()) note_frame_id(&slot, gid);
  }
  return gid;
}

void Window::exit_element() { id_stack_.pop_back(); }

uint64_t Window::peek_element_id(const std::string& id) const { return mix_id(id_stack_.back().id, hash_str(id)); }

Size Window::measure_element(AnyElement& e, float width, bool fill_width) {
  // A pass of its own: what shows is the element laid out again in the frame's tree, which is
  // where its states, ids and queries are noted for the views around it, and a view inside it
  // is taken over there, not into this engine. The frame's engine keeps what this one worked
  // out, so that tree takes the element's boxes over by fingerprint rather than laying them
  // out a second time.
  std::vector<detail::KeptLog*> logs = std::exchange(logs_, {});
  const bool keep = std::exchange(keep_views_, false);
  const bool marking = std::exchange(detail::motion_frame(this).marking_inert, false);  // another engine's nodes
  LayoutEngine saved = std::move(layout_);
  layout_ = LayoutEngine();
  auto ids = id_stack_;
  id_stack_.push_back({0x9e3779b9ULL, 0});  // rows measured here keep no state
  LayoutId root = e->request_layout(*this);
  id_stack_ = std::move(ids);
  Style wrap;
  wrap.width = width;
  wrap.align_items = fill_width ? Align::Stretch : Align::Start;
  wrap.direction = FlexDirection::Column;
  LayoutId kids[1] = {root};
  LayoutId w = layout_.add(wrap, kids);
  layout_.compute(w, {width, LayoutEngine::kInf});
  Size s = layout_.bounds(root).size;
  saved.keep_measured(layout_, root);
  layout_ = std::move(saved);
  logs_ = std::move(logs);
  keep_views_ = keep;
  detail::motion_frame(this).marking_inert = marking;
  return s;
}

bool Window::group_hovered(const std::string& g) {
  referenced_groups_.insert(g);
  bool h = hovered_groups_.count(g) != 0;
  if (!logs_.empty()) note_group(g, false, h);
  return h;
}

bool Window::group_active(const std::string& g) {
  referenced_groups_.insert(g);
  bool a = active_groups_.count(g) != 0;
  if (!logs_.empty()) note_group(g, true, a);
  return a;
}

HitId Window::insert_hit(HitArea area) {
  if (!clips_.empty()) area.bounds = area.bounds.intersect(clips_.back());
  note_sensitive(area);
  hits_.push_back(std::move(area));
  return hits_.size() - 1;
}

void Window::note_sensitive(const HitArea& area) {
  if (area.hover_sensitive) hover_sensitive_.insert(area.frame_id);
  if (area.div) {
    if (area.div->has_hover_style() || !area.div->listeners().hover.empty() ||
        (!area.div->group_name().empty()))
      hover_sensitive_.insert(area.frame_id);
    if (area.div->has_active_style() || !area.div->group_name().empty()) active_sensitive_.insert(area.frame_id);
  }
}

HitId Window::insert_hitbox(Bounds b, bool occlude) {
  note_uncacheable();  // its id is its place among the hit areas
  HitArea h;
  h.bounds = b;
  h.occlude = occlude;
  h.frame_id = mix_id(id_stack_.back().id, 0xC0FFEEULL + hits_.size());
  return insert_hit(h);
}

bool Window::is_hitbox_hovered(HitId id) const {
  return id < hits_.size() && mouse_inside_ && hits_[id].bounds.contains(mouse_);
}

std::optional<Bounds> Window::element_bounds(const std::string& id) const {
  auto it = ids_.find(id);
  if (it == ids_.end() || it->second.bounds_build != build_serial_) return std::nullopt;
  return it->second.bounds;
}

std::optional<Point> Window::scroll_offset(const std::string& id) const {
  auto it = ids_.find(id);
  if (it == ids_.end() || it->second.gid_build != build_serial_) return std::nullopt;
  auto st = state_.find(it->second.gid);
  if (st == state_.end() || st->second.value.type() != typeid(Point)) return std::nullopt;
  return std::any_cast<Point>(st->second.value);
}

void Window::release_image(const std::shared_ptr<ImageData>& image) {
  if (image && renderer_) renderer_->release(image->image.cacheKey());
}

size_t Window::scaled_image_count() const { return renderer_ ? renderer_->scaled_cache_size() : 0; }

namespace {

// Decoded pictures and drawn icons outlive their last use: a kept view draws from its last
// frame without asking for them, and a row scrolled out comes back, so dropping them at once
// decoded them again each time. One still held by a kept frame stays; the others go once
// unused for a while, or oldest first past a budget.
template <class Map>
void trim_images(Map& images, uint64_t frame) {
  constexpr uint64_t kIdleFrames = 600;
  constexpr qsizetype kIdleBytes = qsizetype(16) << 20;
  qsizetype idle_bytes = 0;
  for (auto it = images.begin(); it != images.end();) {
    auto& c = it->second;
    if (c.image && c.image.use_count() > 1) {
      c.used = frame;
    } else if (c.used + kIdleFrames < frame) {
      it = images.erase(it);
      continue;
    } else if (c.image) {
      idle_bytes += c.image->sizeInBytes();
    }
    ++it;
  }
  if (idle_bytes <= kIdleBytes) return;
  std::vector<std::pair<uint64_t, typename Map::iterator>> idle;
  for (auto it = images.begin(); it != images.end(); ++it)
    if (it->second.image && it->second.image.use_count() == 1) idle.emplace_back(it->second.used, it);
  std::sort(idle.begin(), idle.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [used, it] : idle) {
    if (idle_bytes <= kIdleBytes) break;
    idle_bytes -= it->second.image->sizeInBytes();
    images.erase(it);
  }
}

}  // namespace

namespace {
// Pictures kept from one asset source are not another's (a source swapped at run time).
std::string asset_key(const char* kind, const void* source, const std::string& path) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%p:", kind, source);
  return buf + path;
}
}  // namespace

std::shared_ptr<const QImage> Window::asset_image(const std::string& path) {
  std::string key = asset_key("img:", app_.asset_source(), path);
  auto it = images_.find(key);
  if (it != images_.end()) {
    it->second.used = frame_;
    return it->second.image;
  }
  std::shared_ptr<const QImage> img;
  if (AssetSource* src = app_.asset_source()) {
    auto r = src->load(path);
    if (r && *r) {
      if (auto d = ImageData::decode(**r)) img = std::shared_ptr<const QImage>(d, &d->image);
    }
  }
  images_[key] = {img, frame_};
  return img;
}

std::shared_ptr<const QImage> Window::svg_image(const std::string& path, Size px, Hsla tint) {
  int w = std::max(1, int(std::lround(px.width))), h = std::max(1, int(std::lround(px.height)));
  Rgba c = tint.to_rgba();
  char buf[64];
  std::snprintf(buf, sizeof buf, "|%dx%d|%02x%02x%02x%02x", w, h, c.r, c.g, c.b, c.a);
  std::string key = asset_key("svg:", app_.asset_source(), path) + buf;
  auto it = images_.find(key);
  if (it != images_.end()) {
    it->second.used = frame_;
    return it->second.image;
  }
  std::shared_ptr<QImage> img;
  if (AssetSource* src = app_.asset_source()) {
    auto r = src->load(path);
    if (r && *r) {
      QByteArray data(reinterpret_cast<const char*>((*r)->data()), qsizetype((*r)->size()));
      QSvgRenderer svg(data);
      if (svg.isValid()) {
        img = std::make_shared<QImage>(w, h, QImage::Format_ARGB32_Premultiplied);
        img->fill(Qt::transparent);
        QPainter p(img.get());
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p, QRectF(0, 0, w, h));
        // Single-colour mask: keep the drawing's coverage, take the tint's colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRect(0, 0, w, h), QColor(c.r, c.g, c.b, c.a));
        p.end();
      }
    }
  }
  images_[key] = {img, frame_};
  return img;
}

// ---------------------------------------------------------------------------------------------
// Frames

// ZUNA_FRAME_TRACE=FILE: a line per frame drawn (seconds since the trace began, R for a render or
// P for a paint frame, its microseconds, damage rectangles and their device pixels), for seeing
// what an idle window draws without a profiler. Written by the frame, so read it after the run.
namespace {
struct FrameTrace {
  std::FILE* out = nullptr;
  std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
  FrameTrace() {
    if (const char* path = std::getenv("ZUNA_FRAME_TRACE"); path && *path) out = std::fopen(path, "w");
  }
};
FrameTrace& frame_trace() {
  static FrameTrace t;
  return t;
}

// Writes the frame's line when it ends (either way out of build_frame).
struct TracedFrame {
  const Window& w;
  std::FILE* out = frame_trace().out;
  std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
  uint64_t paints = w.paint_frame_count();
  ~TracedFrame() {
    if (!out) return;
    const auto t1 = std::chrono::steady_clock::now();
    long long area = 0;
    for (const QRect& r : w.last_damage()) area += (long long)r.width() * r.height();
    std::fprintf(out, "%.4f %c %lld %zu %lld\n", std::chrono::duration<double>(t0 - frame_trace().began).count(),
                 w.paint_frame_count() != paints ? 'P' : 'R',
                 (long long)std::chrono::duration_cast<std::chrono::microseconds>(t1 - t0).count(), w.last_damage().size(), area);
    std::fflush(out);
  }
};
}  // namespace

void Window::build_frame() {
  const TracedFrame traced{*this};
  Size vp0 = viewport_size();
  float s0 = scale_factor();
  QSize px0(std::max(1, int(std::ceil(vp0.width * s0))), std::max(1, int(std::ceil(vp0.height * s0))));
  if (!dirty_ && paint_frame_due(app_, this, paint_pending_) && drawn_size(this, image_) == px0 && s0 == drawn_scale_) {
    paint_frame();
    return;
  }
  ++frame_;
  pacing(this).frame_began = app_.now();
  paint_anims_.clear();
  detail::motion_frame(this).noted.clear();
  detail::motion_frame(this).spliced.clear();
  paint_pending_ = false;
  // Elements that ask for another frame while this one is built (a size that changed, a
  // scroll that follows a caret) get it.
  in_frame_ = true;
  refresh_after_frame_ = false;
  Size vp = viewport_size();
  // Hover and press states for this frame come from the last frame's hit areas.
  update_hover(false);
  previous_tree_ = std::move(tree_);
  // The last frame's hit areas and scene stay alive for the views kept from it (and the scene
  // while its damage keys are compared: they name its text and images by address).
  std::swap(prev_hits_, hits_);
  std::swap(prev_scene_, scene_);
  scene_.clear();
  std::swap(prev_scrolled_content_, scrolled_content_);
  scrolled_content_.clear();
  float scale = scale_factor();
  uint64_t fonts = text_system().font_generation();
  bool keep = view_caching_ && !drop_kept_ && !drag_ && vp == kept_viewport_ && scale == kept_scale_ &&
              fonts == kept_fonts_ && focused_ == kept_focus_;
  std::swap(frame_notified_, notified_);
  notified_.clear();
  std::swap(frame_scrolled_, scrolled_);
  scrolled_.clear();
  std::swap(kept_prev_, kept_next_);
  {
    detail::MotionFrame& f = detail::motion_frame(this);
    std::swap(f.prev_inert, f.inert);
  }

  app_.batch([&](App& a) {
    // A kept view that came out elsewhere: the frame is built again without keeping any, and
    // what the first build queued for the frame's end is dropped (the second queues it again).
    if (const auto& start = pacing(this).hooks.start) start(*this, a);
    const size_t queued = next_frame_.size();
    if (!build_tree(a, vp, keep)) {
      next_frame_.resize(queued);
      build_tree(a, vp, false);
    }
    // The tooltip: laid out on its own, placed by the pointer inside the window, no hit areas.
    tooltip_tree_ = {};
    std::optional<Point> tip_at;
    std::optional<TooltipState> overlay = tooltip_;
    if (drag_) overlay = TooltipState{0, drag_->preview, mouse_};
    if (overlay) {
      tooltip_tree_ = overlay->view.render(*this, a);
      if (tooltip_tree_) {
        // One layout pass sizes and places the tip: an element may be laid out only once per
        // frame (an animation wrapper hands its content over on its first pass), so measuring
        // first and laying out again drew an empty box.
        LayoutEngine saved = std::move(layout_);
        layout_ = LayoutEngine();
        LayoutId tid = tooltip_tree_->request_layout(*this);
        Style wrap;
        wrap.width = vp.width;
        wrap.align_items = Align::Start;
        wrap.direction = FlexDirection::Column;
        LayoutId kids[1] = {tid};
        layout_.compute(layout_.add(wrap, kids), {vp.width, LayoutEngine::kInf});
        Size ts = layout_.bounds(tid).size;
        Point at{overlay->at.x + 12, overlay->at.y + 16};
        at.x = std::max(0.f, std::min(at.x, vp.width - ts.width));
        at.y = std::max(0.f, std::min(at.y, vp.height - ts.height));
        size_t n = hits_.size();
        tooltip_tree_->prepaint(*this, at);
        hits_.resize(n);
        tip_at = at;
        tooltip_layout_ = std::move(layout_);
        layout_ = std::move(saved);
      }
    }
    tree_->paint(*this);
    for (size_t i = 0; i < deferred_.size(); ++i) deferred_[i].element->paint(*this);
    if (tip_at) {
      std::swap(layout_, tooltip_layout_);
      tooltip_tree_->paint(*this);
      std::swap(layout_, tooltip_layout_);
    }
    if (const auto& end = pacing(this).hooks.end) end(*this, a);
  });
  previous_tree_ = {};
  kept_prev_.clear();
  prev_hits_.clear();
  frame_notified_.clear();
  frame_scrolled_.clear();
  kept_count_ = kept_now_.size();
  around_count_ = around_now_.size();
  Pacing& pace = pacing(this);
  pace.kept.clear();
  const std::vector<const void*>& spliced = detail::motion_frame(this).spliced;
  for (const detail::ViewElement* v : kept_now_)
    // A kept view under a hidden box drew nothing: its ranges are last frame's. One that painted
    // its motions again noted the ranges it copied around them.
    if (v->painted_ && std::find(spliced.begin(), spliced.end(), v) == spliced.end())
      pace.kept.push_back({v->prev_prim_first_, v->prev_prim_last_, v->log_.prim_first, v->log_.prim_last});
  for (const auto& [old_first, old_last, first, last] : around_copies_) pace.kept.push_back({old_first, old_last, first, last});
  std::sort(pace.kept.begin(), pace.kept.end(), [](const SceneSplice& a, const SceneSplice& b) { return a.first < b.first; });
  // A list inside a view copied from the last frame lies where it lay: the next scroll step
  // moves its pixels from there.
  for (const ScrolledContent& c : prev_scrolled_content_)
    for (const SceneSplice& k : pace.kept)
      if (c.first >= k.old_first && c.last <= k.old_last &&
          std::none_of(scrolled_content_.begin(), scrolled_content_.end(), [&](const ScrolledContent& n) { return n.key == c.key; })) {
        scrolled_content_.push_back({c.key, c.first - k.old_first + k.first, c.last - k.old_first + k.first, c.rows});
        break;
      }
  kept_now_.clear();
  around_now_.clear();
  around_copies_.clear();
  retired_.clear();
  drop_kept_ = false;
  kept_viewport_ = vp;
  kept_scale_ = scale;
  kept_fonts_ = fonts;
  kept_focus_ = focused_;
  std::erase_if(state_, [&](const auto& kv) { return kv.second.frame != frame_; });
  trim_images(images_, frame_);
  text_system().end_frame();

  rasterize_scene();
  in_frame_ = false;
  dirty_ = refresh_after_frame_;
  schedule_paint_frame(app_, this, paint_pending_, native_.get());

  // The new hit areas may put something else under a pointer that did not move.
  std::unordered_set<uint64_t> before = hovered_;
  update_hover(true);
  if (before != hovered_) {
    bool matters = false;
    for (uint64_t id : before) matters |= !hovered_.count(id) && hover_sensitive_.count(id);
    for (uint64_t id : hovered_) matters |= !before.count(id) && hover_sensitive_.count(id);
    if (matters) refresh_frame();
  }
  // And the tooltip's owner with them: one a modal now covers loses its tip.
  update_tooltip_owner();

  bool anim = animation_requested_;
  animation_requested_ = false;
  run_callbacks(next_frame_, *this, app_);
  if (anim) dirty_ = true;
  if (dirty_) request_next_frame(app_, this, native_.get());
}

// Resets the frame's tree state and renders, lays out and prepaints the tree; false when a kept
// view was not where it was (nothing is usable then: build again with `keep_views` off).
bool Window::build_tree(App& a, Size vp, bool keep_views) {
  keep_views_ = keep_views;
  kept_failed_ = false;
  kept_now_.clear();
  around_now_.clear();
  around_copies_.clear();
  kept_next_.clear();
  logs_.clear();
  hits_.clear();
  hover_sensitive_.clear();
  active_sensitive_.clear();
  referenced_groups_.clear();
  // A new stamp forgets the last build's ids. Slots the last build stamped stay (the kept
  // views' logs point at them); older ones go once they pile up.
  ++build_serial_;
  if (ids_.size() > 2 * ids_after_prune_ + 1024) {
    std::erase_if(ids_, [&](const auto& e) {
      return std::max(e.second.bounds_build, e.second.gid_build) + 1 < build_serial_;
    });
    ids_after_prune_ = ids_.size();
  }
  div_stack_.clear();
  focus_path_.clear();
  root_div_ = nullptr;
  layout_.clear();
  id_stack_.assign(1, {kRootIdLevel, 0});
  text_styles_.assign(1, TextStyle{});
  clips_.clear();
  tree_ = {};

  detail::MotionFrame& motions = detail::motion_frame(this);
  motions.inert.clear();
  std::unordered_set<EntityId> reads;
  auto* old = a.swap_read_tracker(&reads);
  // The root is a view element like any nested view: kept whole, or kept around its dirty
  // nested views, when its own share is clean. It renders inside its layout request.
  if (root_) {
    reads.insert(root_.entity_id());
    // Only a build that keeps views reads the last frame's: after a failed first build, the
    // entries name elements that build took over and freed.
    if (keep_views && pacing(this).render_root)
      for (auto& [key, v] : kept_prev_)
        if (v && v->log_.parent_id == kRootIdLevel && v->view_.entity_id() == root_.entity_id()) v = nullptr;
    tree_ = AnyElement(root_);
    static_cast<detail::ViewElement*>(tree_.get())->window_root_ = true;
  } else {
    tree_ = Div();
  }
  tree_ = detail::menu_bar_layer(*this, std::move(tree_));
  motions.marking_inert = true;
  LayoutId root = tree_->request_layout(*this);
  motions.marking_inert = false;
  a.swap_read_tracker(old);
  reads_ = std::move(reads);
  layout_.compute(root, vp);
  motions.inert.resize(layout_.node_count(), 0);
  // Each kept range came out as it was, but for boxes that leave nothing of their place (a spacer
  // beside a nested view that changed width): those carry their mark over to this tree.
  auto held = [&](LayoutId first, LayoutId last, LayoutId prev_first) {
    const std::vector<char>& was = motions.prev_inert;
    if (!layout_.same_as_previous(first, last, prev_first)) {
      for (LayoutId k = 0; k <= last - first; ++k)
        if (!layout_.same_as_previous(first + k, first + k, prev_first + k) &&
            !(prev_first + k < was.size() && was[prev_first + k]))
          return false;
    }
    if (prev_first < was.size())
      std::copy(was.begin() + prev_first, was.begin() + std::min<size_t>(was.size(), prev_first + (last - first) + 1),
                motions.inert.begin() + first);
    return true;
  };
  for (detail::ViewElement* v : kept_now_)
    if (!held(v->log_.node_first, v->log_.node_root, v->prev_node_first_)) return false;
  // Kept around nested views: the kept boxes before, between and after them (theirs are new).
  for (detail::ViewElement* v : around_now_)
    for (const auto& k : v->around_kept_)
      if (k.len && !held(k.first, k.first + k.len - 1, k.prev_first)) return false;
  deferred_.clear();
  tree_->prepaint(*this, {0, 0});
  // Deferred elements go on top: prepainted (hit areas) and painted after the page, lower
  // priorities first; ones deferred while prepainting these follow in arrival order.
  std::stable_sort(deferred_.begin(), deferred_.end(),
                   [](const DeferredDraw& a, const DeferredDraw& b) { return a.priority < b.priority; });
  for (size_t i = 0; i < deferred_.size(); ++i) deferred_[i].element->prepaint(*this, deferred_[i].origin);
  keep_views_ = false;
  return !kept_failed_;
}

// Only canvases' pixels changed: their paint runs again and its primitives replace the old
// ones in place; the rest of the scene is moved over from the last frame. The old scene keeps
// the replaced primitives alive while the damage keys are compared (they name text and images
// by address).
void Window::paint_frame() {
  ++paint_frames_;
  pacing(this).frame_began = app_.now();
  in_frame_ = true;
  refresh_after_frame_ = false;
  std::vector<PaintAnimation> anims = std::move(paint_anims_);
  paint_anims_.clear();
  paint_pending_ = false;
  std::swap(prev_scene_, scene_);
  scene_.clear();
  std::vector<Primitive>& old = prev_scene_.mutable_primitives();
  size_t at = 0;
  Pacing& pace = pacing(this);
  pace.splices.clear();
  detail::MotionFrame& motions = detail::motion_frame(this);
  const std::vector<const Element*> noted = std::move(motions.noted);
  motions.noted.clear();
  motions.in_place.clear();
  app_.batch([&](App&) {
    for (const PaintAnimation& a : anims) {
      for (; at < a.first; ++at) scene_.push(std::move(old[at]));
      size_t first = scene_.size();
      motions.ended = false;
      a.element->paint(*this);
      pace.splices.push_back({a.first, a.last, first, scene_.size()});
      // A motion that painted as many primitives again leaves the views holding it kept.
      motions.in_place.push_back(!motions.ended && scene_.size() - first == a.last - a.first &&
                                 std::find(noted.begin(), noted.end(), a.element) != noted.end());
      at = a.last;
    }
  });
  for (; at < old.size(); ++at) scene_.push(std::move(old[at]));
  // The scrolled contents' ranges follow the canvases' primitives that changed in number.
  std::erase_if(scrolled_content_, [&](ScrolledContent& c) {
    ptrdiff_t first = 0, last = 0;
    for (const SceneSplice& sp : pace.splices) {
      const ptrdiff_t d = ptrdiff_t(sp.last - sp.first) - ptrdiff_t(sp.old_last - sp.old_first);
      if (sp.old_last <= c.first) first += d, last += d;
      else if (sp.old_first >= c.first && sp.old_last <= c.last) last += d;
      else if (sp.old_first < c.last) return true;
    }
    c.first = size_t(ptrdiff_t(c.first) + first);
    c.last = size_t(ptrdiff_t(c.last) + last);
    return false;
  });
  prev_scrolled_content_.clear();
  shift_kept(pace.splices);
  pace.spliced = true;
  rasterize_scene();
  pace.spliced = false;
  in_frame_ = false;
  dirty_ = refresh_after_frame_;
  schedule_paint_frame(app_, this, paint_pending_, native_.get());
  run_callbacks(next_frame_, *this, app_);
  if (dirty_) request_next_frame(app_, this, native_.get());
}

void Window::rasterize_scene() {
  Size vp = viewport_size();
  float scale = scale_factor();
  QSize px(std::max(1, int(std::ceil(vp.width * scale))), std::max(1, int(std::ceil(vp.height * scale))));
  Direct& d = direct(this);
  d.read = QImage();
  const bool untried = !d.tried;
  QImage* store = rasterize_ && !gl_ ? begin_direct(backing_.get(), native_.get(), px, d) : nullptr;
  // A store found unusable may have been cleared by its beginPaint: it is copied into whole.
  if (untried && d.tried && !d.usable) unpresented_ = QRect(QPoint(0, 0), px);
  if (store && (d.view.constBits() != store->constBits() || d.view.size() != store->size() ||
                d.view.bytesPerLine() != store->bytesPerLine()))
    d.view = direct_view(*store);
  if (!store) d.view = QImage();
  // The store holds the frame from the first frame drawn into it: the own image goes.
  if (store && !image_.isNull()) image_ = QImage();
  bool full = (store ? !d.holds || d.px != px : image_.size() != px) || scale != drawn_scale_ || !damage_tracking_;
  if (!store && image_.size() != px) image_ = QImage(px, QImage::Format_ARGB32_Premultiplied);
  QImage& target = store ? d.view : image_;
  target.setDevicePixelRatio(1);
  if (!store && d.holds) {
    // Back to the own image (the store went or changed): the store is painted by copies again.
    d.holds = false;
    unpresented_ = QRect(QPoint(0, 0), px);
  }
  if (rasterize_) {
    // A paint frame's keys change only where its canvases painted (when the kept keys are of
    // the scene it was made from).
    Pacing& pace = pacing(this);
    std::vector<DamageKey> keys = std::move(pace.spare_keys);
    // A list that only scrolled: its old pixels move and the old keys become the moved frame's.
    std::optional<MovePlan> moved;
    ScrollMove mv;
    if (!gl_ && !full && !pace.spliced && drawn_keys_.size() == prev_scene_.size() && scroll_move(mv))
      moved = plan_scroll_move(prev_scene_, drawn_keys_, scene_, scale, px, mv);
    if (pace.spliced && !full && drawn_keys_.size() == prev_scene_.size())
      keys = damage_keys_spliced(scene_, scale, px, drawn_keys_, pace.splices);
    else if (!pace.spliced && !pace.kept.empty() && !full && drawn_keys_.size() == prev_scene_.size())
      damage_keys_kept(scene_, scale, px, drawn_keys_, pace.kept, keys);
    else
      damage_keys_into(scene_, scale, px, keys);
    last_moved_ = QRect();
    if (moved) {
      scroll_move_stale(scene_, keys, mv, scale, *moved);
      move_rows(target, moved->dest, moved->dy_px);
      last_moved_ = moved->dest;
      unpresented_ += moved->dest;
    }
    // The raster renderer blurs a kept backdrop again from a pass over part of its source.
    last_damage_ = full ? std::vector<QRect>{target.rect()}
                        : frame_damage(drawn_keys_, keys, px, !gl_, moved ? moved->stale : std::vector<QRect>{});
    if (gl_) {
      // The GPU draws at present time (or when the image is read).
      if (!last_damage_.empty()) {
        gl_stale_ = true;
        gl_read_ = false;
        gl_damage_.insert(gl_damage_.end(), last_damage_.begin(), last_damage_.end());
        if (gl_damage_.size() > 8) gl_damage_.assign(1, image_.rect());
      }
    } else if (full || !renderer_->draw_damage(scene_, target, scale, options_.background, last_damage_, keys)) {
      renderer_->draw(scene_, target, scale, options_.background, &keys);
      last_damage_ = {target.rect()};
    }
    for (const QRect& r : last_damage_) unpresented_ += r;
    std::swap(drawn_keys_, keys);
    pace.spare_keys = std::move(keys);
    drawn_scale_ = scale;
  }
  if (store) {
    backing_->endPaint();
    d.holds = true;
    d.px = px;
  }
}

void Window::note_scrolled_content(uint64_t key, size_t first, size_t last, std::vector<std::pair<size_t, float>> rows) {
  if (first < last && !rows.empty()) scrolled_content_.push_back({key, first, last, std::move(rows)});
}

// The first list in both frames with a row in both: how far its content moved.
bool Window::scroll_move(ScrollMove& mv) const {
  for (const ScrolledContent& now : scrolled_content_)
    for (const ScrolledContent& was : prev_scrolled_content_) {
      if (was.key != now.key) continue;
      for (const auto& [ix, y] : now.rows) {
        auto it = std::lower_bound(was.rows.begin(), was.rows.end(), std::pair<size_t, float>{ix, -INFINITY});
        if (it == was.rows.end() || it->first != ix) continue;
        if (y == it->second) return false;  // did not scroll: nothing to move
        mv = {was.first, was.last, now.first, now.last, y - it->second};
        return true;
      }
    }
  return false;
}

void set_frame_hooks(Window& w, FrameHooks hooks) { pacing_of(w).hooks = std::move(hooks); }
bool has_frame_hooks(const Window& w) { return pacing_of(w).hooks.start || pacing_of(w).hooks.end; }

void Window::draw() {
  dirty_ = true;
  pacing(this).render_root = true;
  build_frame();
  pacing(this).render_root = false;
}

bool Window::draw_if_needed() {
  if (!dirty_ && !paint_frame_due(app_, this, paint_pending_)) return false;
  build_frame();
  return true;
}

void Window::present() {
  if (!native_->isExposed()) return;
  start_presenting();
  if (dirty_ || paint_frame_due(app_, this, paint_pending_)) build_frame();
  if (gl_) {
    present_gl();
    return;
  }
  if (!backing_) return;
  QSize sz = native_->size();
  Direct& d = direct(this);
  if (d.holds && backing_->size() != sz) {
    // Resized since the last frame: the frame is drawn again, whole, into the resized store.
    dirty_ = true;
    build_frame();
  }
  // The frame is kept between frames and repainted only where its scene changed (see
  // damage.hpp); only what changed since the last present goes to the screen (device pixels
  // to logical; all of it after an expose or a resize). Drawn into the store, it is only
  // flushed; drawn into the own image, the changed part is copied into the store first.
  if (!d.holds) {
    if (backing_->size() != sz) unpresented_ = image_.rect();
    backing_->resize(sz);
  }
  float s = scale_factor();
  QRegion r;
  for (const QRect& u : unpresented_)
    r += QRectF(u.left() / s, u.top() / s, u.width() / s, u.height() / s).toAlignedRect();
  r &= QRect(QPoint(0, 0), sz);
  unpresented_ = QRegion();
  if (r.isEmpty()) return;
  if (!d.holds) {
    backing_->beginPaint(r);
    QPaintDevice* dev = backing_->paintDevice();
    {
      QPainter p(dev);
      p.setClipRegion(r);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      QImage view = image_;
      view.setDevicePixelRatio(scale_factor());
      p.drawImage(QPointF(0, 0), view);
    }
    backing_->endPaint();
  }
  backing_->flush(r);
}

// ---------------------------------------------------------------------------------------------
// Focus, keys and actions

void Window::push_div(Div* d) {
  if (!root_div_) root_div_ = d;
  div_stack_.push_back(d);
  if (focused_ && d->focus_id() == focused_) {
    focus_path_ = div_stack_;
    ++focus_sets_;
  }
}

std::vector<Div*> Window::dispatch_path() const {
  if (!focus_path_.empty()) return focus_path_;
  if (root_div_) return {root_div_};
  return {};
}

namespace {
// Counts focus requests on this thread, so a press can tell whether its listeners chose a focus.
thread_local uint64_t focus_requests = 0;
}  // namespace

void Window::focus(uint64_t id) {
  ++focus_requests;
  if (id == focused_) return;
  uint64_t old = focused_;
  focused_ = id;
  refresh();
  std::erase_if(focus_listeners_, [](const FocusListener& l) { return !l.rec->alive; });
  auto copy = focus_listeners_;
  app_.defer([this, alive = std::weak_ptr<bool>(alive_), copy, old, id](App& a) {
    if (alive.expired()) return;  // the window closed in the meantime
    for (auto& l : copy)
      if (l.rec->alive && ((!l.in && l.id == old) || (l.in && l.id == id))) l.fn(*this, a);
  });
}

void Window::blur() { focus(0); }

Subscription Window::on_focus_in(const FocusHandle& h, std::function<void(Window&, App&)> fn) {
  auto rec = std::make_shared<detail::ListenerRec>();
  focus_listeners_.push_back({rec, h.id(), true, std::move(fn)});
  return Subscription(rec);
}

Subscription Window::on_focus_out(const FocusHandle& h, std::function<void(Window&, App&)> fn) {
  auto rec = std::make_shared<detail::ListenerRec>();
  focus_listeners_.push_back({rec, h.id(), false, std::move(fn)});
  return Subscription(rec);
}

bool Window::dispatch_action(const AnyAction& a) {
  auto path = dispatch_path();
  return app_.batch([&](App& app) {
    bool ran = false;
    propagate_ = true;
    for (size_t i = 0; i < path.size() && propagate_; ++i)
      for (auto& l : path[i]->listeners().actions)
        if (propagate_ && l.phase == DispatchPhase::Capture && l.type == a.type) {
          l.fn(a, *this, app);
          ran = true;
        }
    for (size_t i = path.size(); i-- > 0 && propagate_;)
      for (auto& l : path[i]->listeners().actions)
        if (propagate_ && l.phase == DispatchPhase::Bubble && l.type == a.type) {
          l.fn(a, *this, app);
          ran = true;
        }
    propagate_ = true;
    if (!ran) ran = keymap(app).run_app_handlers(a, app);
    return ran;
  });
}

bool Window::dispatch_action(std::string_view name) {
  auto a = keymap(app_).build(name);
  return a && dispatch_action(*a);
}

void Window::dispatch_key_down(const KeyDownEvent& e) {
  if (app_.batch([&](App&) { return detail::menu_bar_key_down(*this, e); })) return;
  auto path = dispatch_path();
  app_.batch([&](App& app) {
    propagate_ = true;
    for (size_t i = 0; i < path.size() && propagate_; ++i)
      for (auto& l : path[i]->listeners().key_down)
        if (propagate_ && l.phase == DispatchPhase::Capture) l.fn(e, *this, app);
    if (!propagate_) return;
    std::vector<std::string_view> contexts;
    for (Div* d : path)
      if (!d->key_context().empty()) contexts.push_back(d->key_context());
    const auto& bindings = keymap(app).bindings();
    for (size_t i = bindings.size(); i-- > 0;) {
      const auto& b = bindings[i];
      if (!(b.keystroke == e.keystroke)) continue;
      if (!b.context.empty() && std::find(contexts.begin(), contexts.end(), b.context) == contexts.end()) continue;
      // A binding whose action nobody on the path takes gives way to the one before it, so
      // a widget's default binding does not hide an app-wide one for the same key.
      if (auto a = keymap(app).build(b.action))
        if (dispatch_action(*a)) return;
    }
    propagate_ = true;
    for (size_t i = path.size(); i-- > 0 && propagate_;)
      for (auto& l : path[i]->listeners().key_down)
        if (propagate_ && l.phase == DispatchPhase::Bubble) l.fn(e, *this, app);
  });
}

bool Window::accepts_text_input() const {
  for (Div* d : focus_path_)
    if (!d->listeners().text_input.empty()) return true;
  return false;
}

void Window::dispatch_text_input(const TextInputEvent& e) {
  auto path = dispatch_path();
  app_.batch([&](App& app) {
    for (size_t i = path.size(); i-- > 0;)
      if (!path[i]->listeners().text_input.empty()) {
        for (auto& f : path[i]->listeners().text_input) f(e, *this, app);
        return;
      }
  });
}

void Window::dispatch_key_up(const KeyUpEvent& e) {
  if (app_.batch([&](App&) { return detail::menu_bar_key_up(*this, e); })) return;
  auto path = dispatch_path();
  app_.batch([&](App& app) {
    propagate_ = true;
    for (size_t i = path.size(); i-- > 0 && propagate_;)
      for (auto& f : path[i]->listeners().key_up) f(e, *this, app);
  });
}

// ---------------------------------------------------------------------------------------------
// Input

std::vector<size_t> Window::hit_test(Point p) const {
  std::vector<size_t> out;
  if (!mouse_inside_) return out;
  for (size_t i = hits_.size(); i-- > 0;) {
    const HitArea& h = hits_[i];
    if (!h.bounds.contains(p)) continue;
    out.push_back(i);
    if (h.occlude) break;
  }
  return out;
}

void Window::update_hover(bool dispatch_hover_events) {
  std::unordered_set<uint64_t> now;
  std::unordered_set<std::string> groups;
  std::optional<Cursor> cursor;
  const bool held = pacing(this).wheel_hold;
  for (size_t i : hit_test(mouse_)) {
    const HitArea& h = hits_[i];
    if (!cursor && h.cursor) cursor = h.cursor;
    if (held) continue;
    now.insert(h.frame_id);
    if (h.div && !h.div->group_name().empty()) groups.insert(h.div->group_name());
  }
  if (dispatch_hover_events) {
    std::vector<std::pair<const HitArea*, bool>> changes;
    for (const HitArea& h : hits_) {
      if (!h.div || h.div->listeners().hover.empty()) continue;
      bool was = hovered_.count(h.frame_id) != 0, is = now.count(h.frame_id) != 0;
      if (was != is) changes.push_back({&h, is});
    }
    hovered_ = std::move(now);
    hovered_groups_ = std::move(groups);
    if (!changes.empty())
      app_.batch([&](App& a) {
        for (auto& [h, is] : changes)
          for (auto& f : h->div->listeners().hover) f(is, *this, a);
      });
  } else {
    hovered_ = std::move(now);
    hovered_groups_ = std::move(groups);
  }
  if (cursor != cursor_) {
    cursor_ = cursor;
    if (native_) native_->setCursor(QCursor(qt_cursor(cursor.value_or(Cursor::Arrow))));
  }
}

Subscription Window::on_external_drag(std::function<void(const ExternalDragEvent&, Window&, App&)> fn) {
  auto rec = std::make_shared<detail::ListenerRec>();
  external_drag_observers_.push_back({rec, std::move(fn)});
  return Subscription(rec);
}

void Window::dispatch_external_drag(const ExternalDragEvent& e) {
  mouse_ = e.position;
  mouse_inside_ = e.kind != ExternalDragEvent::Leave;
  if (e.kind == ExternalDragEvent::Enter) {
    auto paths = std::make_shared<ExternalPaths>(ExternalPaths{e.paths});
    drag_ = ActiveDrag{typeid(ExternalPaths), paths, {}};
  }
  update_hover(true);
  std::erase_if(external_drag_observers_, [](auto& o) { return !o.first->alive; });
  auto observers = external_drag_observers_;
  app_.batch([&](App& a) {
    for (auto& [rec, fn] : observers)
      if (rec->alive) fn(e, *this, a);
    if (e.kind == ExternalDragEvent::Drop && drag_ && drag_->type == typeid(ExternalPaths)) {
      ExternalPaths dropped{e.paths};
      for (size_t i : hit_test(mouse_))
        if (hits_[i].div)
          for (auto& t : hits_[i].div->drop_targets())
            if (t.type == typeid(ExternalPaths)) {
              t.fn(&dropped, *this, a);
              return;
            }
    }
  });
  if (e.kind == ExternalDragEvent::Leave || e.kind == ExternalDragEvent::Drop) drag_.reset();
  refresh();
}

void Window::update_tooltip_owner() {
  uint64_t owner = 0;
  for (size_t i : hit_test(mouse_))
    if (hits_[i].div && hits_[i].div->tooltip_builder()) {
      owner = hits_[i].frame_id;
      break;
    }
  if (owner == tooltip_owner_) return;
  tooltip_owner_ = owner;
  tooltip_timer_.cancel();
  if (tooltip_) {
    tooltip_.reset();
    refresh();
  }
  if (!owner) return;
  tooltip_timer_ = app_.after(tooltip_delay_, [this, owner](App& a) {
    if (tooltip_owner_ != owner) return;
    // Only an owner still under the pointer, not one a layer drawn since lies over.
    for (size_t i : hit_test(mouse_))
      if (const HitArea& h = hits_[i]; h.frame_id == owner && h.div && h.div->tooltip_builder()) {
        tooltip_ = TooltipState{owner, h.div->tooltip_builder()(*this, a), mouse_};
        refresh();
        return;
      }
  });
}

void Window::dispatch_mouse_move(const MouseMoveEvent& e) {
  if (e.position != mouse_ || !mouse_inside_) end_wheel_hold(this);
  mouse_ = e.position;
  mouse_inside_ = true;
  std::unordered_set<uint64_t> before = hovered_;
  auto groups_before = hovered_groups_;
  update_hover(true);
  update_tooltip_owner();
  if (drag_candidate_ && pressed_button_ == MouseButton::Left && !drag_ &&
      (std::abs(e.position.x - press_position_.x) > kDragThreshold ||
       std::abs(e.position.y - press_position_.y) > kDragThreshold)) {
    drag_ = ActiveDrag{drag_candidate_->type, drag_candidate_->value, {}};
    auto preview = drag_candidate_->preview;
    drag_candidate_.reset();
    app_.batch([&](App& a) { drag_->preview = preview(*this, a); });
    pressed_.clear();  // a drag is not a click
    refresh();
  }
  if (drag_) refresh();  // the preview follows the pointer
  bool matters = false;
  for (uint64_t id : before) matters |= !hovered_.count(id) && hover_sensitive_.count(id);
  for (uint64_t id : hovered_) matters |= !before.count(id) && hover_sensitive_.count(id);
  if (groups_before != hovered_groups_)
    for (auto& g : referenced_groups_)
      matters |= groups_before.count(g) != hovered_groups_.count(g);
  if (matters) refresh_frame();

  propagate_ = true;
  auto hovered = hit_test(mouse_);
  app_.batch([&](App& a) {
    for (size_t i : hovered) {
      if (!propagate_) break;
      if (auto* d = hits_[i].div)
        for (auto& f : d->listeners().move) f(e, *this, a);
    }
    // A pressed element keeps receiving moves while the button is held (drags).
    if (pressed_button_ && propagate_)
      for (const HitArea& h : hits_)
        if (h.div && pressed_.count(h.frame_id) && std::find_if(hovered.begin(), hovered.end(), [&](size_t i) {
              return hits_[i].frame_id == h.frame_id;
            }) == hovered.end())
          for (auto& f : h.div->listeners().move) f(e, *this, a);
  });
}

void Window::dispatch_mouse_exit() {
  end_wheel_hold(this);
  mouse_inside_ = false;
  update_tooltip_owner();
  std::unordered_set<uint64_t> before = hovered_;
  update_hover(true);
  if (!before.empty()) refresh_frame();
}

void Window::dispatch_mouse_down(const MouseDownEvent& in) {
  // A press meets the tree of the last change, not the one before it: a click that came
  // right after a key closed a modal, ahead of the frame without it, hit the modal's scrim
  // and was lost.
  if (dirty_ && !in_frame_) draw_if_needed();
  detail::menu_bar_pointer_down(*this);
  MouseDownEvent e = in;
  end_wheel_hold(this);
  mouse_ = e.position;
  mouse_inside_ = true;
  update_hover(true);
  // Click counting.
  Instant t = app_.now();
  auto interval = std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval());
  float dist = float(QGuiApplication::styleHints()->mouseDoubleClickDistance());
  if (click_count_ > 0 && e.button == last_press_button_ && t - last_press_time_ <= interval &&
      std::abs(e.position.x - last_press_pos_.x) <= dist && std::abs(e.position.y - last_press_pos_.y) <= dist)
    ++click_count_;
  else
    click_count_ = 1;
  e.click_count = click_count_;
  last_press_time_ = t;
  last_press_pos_ = e.position;
  last_press_button_ = e.button;

  auto hovered = hit_test(mouse_);
  std::unordered_set<uint64_t> under;
  for (size_t i : hovered) under.insert(hits_[i].frame_id);
  const uint64_t requests_before = focus_requests;
  app_.batch([&](App& a) {
    // Press outside runs first, before any click or press handler.
    for (const HitArea& h : hits_)
      if (h.div && !h.div->listeners().down_out.empty() && !under.count(h.frame_id))
        for (auto& f : h.div->listeners().down_out) f(e, *this, a);
    propagate_ = true;
    for (size_t k = hovered.size(); k-- > 0 && propagate_;)
      if (auto* d = hits_[hovered[k]].div)
        for (auto& l : d->listeners().down)
          if (propagate_ && l.phase == DispatchPhase::Capture && (!l.button || *l.button == e.button)) l.fn(e, *this, a);
    for (size_t k = 0; k < hovered.size() && propagate_; ++k)
      if (auto* d = hits_[hovered[k]].div)
        for (auto& l : d->listeners().down)
          if (propagate_ && l.phase == DispatchPhase::Bubble && (!l.button || *l.button == e.button)) l.fn(e, *this, a);
  });
  // The pressed element takes the focus unless a press listener gave it somewhere itself.
  if (focus_requests == requests_before)
    for (size_t i : hovered)
      if (hits_[i].div && hits_[i].div->focus_id()) {
        focus(hits_[i].div->focus_id());
        break;
      }
  drag_candidate_.reset();
  if (e.button == MouseButton::Left)
    for (size_t i : hovered)
      if (hits_[i].div && hits_[i].div->drag_source()) {
        drag_candidate_ = hits_[i].div->drag_source();
        break;
      }
  pressed_button_ = e.button;
  press_position_ = e.position;
  pressed_ = under;
  active_.clear();
  active_groups_.clear();
  bool matters = false;
  if (e.button == MouseButton::Left) {
    active_ = under;
    for (size_t i : hovered) {
      matters |= active_sensitive_.count(hits_[i].frame_id) != 0;
      if (hits_[i].div && !hits_[i].div->group_name().empty()) active_groups_.insert(hits_[i].div->group_name());
    }
  }
  // Kept views noted the active answers they asked for: only those whose answers changed render.
  if (matters) redraw();
}

void Window::dispatch_mouse_up(const MouseUpEvent& in) {
  MouseUpEvent e = in;
  e.click_count = click_count_;
  mouse_ = e.position;
  mouse_inside_ = true;
  update_hover(true);
  auto hovered = hit_test(mouse_);
  drag_candidate_.reset();
  if (drag_ && e.button == MouseButton::Left) {
    ActiveDrag d = std::move(*drag_);
    drag_.reset();
    app_.batch([&](App& a) {
      for (size_t i : hovered)
        if (hits_[i].div)
          for (auto& t : hits_[i].div->drop_targets())
            if (t.type == d.type) {
              t.fn(d.value.get(), *this, a);
              return;
            }
    });
    pressed_button_.reset();
    pressed_.clear();
    active_.clear();
    active_groups_.clear();
    refresh();
    return;
  }
  std::unordered_set<uint64_t> under;
  for (size_t i : hovered) under.insert(hits_[i].frame_id);
  app_.batch([&](App& a) {
    for (const HitArea& h : hits_)
      if (h.div && !h.div->listeners().up_out.empty() && !under.count(h.frame_id))
        for (auto& f : h.div->listeners().up_out) f(e, *this, a);
    propagate_ = true;
    for (size_t k = hovered.size(); k-- > 0 && propagate_;)
      if (auto* d = hits_[hovered[k]].div)
        for (auto& l : d->listeners().up)
          if (propagate_ && l.phase == DispatchPhase::Capture && (!l.button || *l.button == e.button)) l.fn(e, *this, a);
    for (size_t k = 0; k < hovered.size() && propagate_; ++k)
      if (auto* d = hits_[hovered[k]].div)
        for (auto& l : d->listeners().up)
          if (propagate_ && l.phase == DispatchPhase::Bubble && (!l.button || *l.button == e.button)) l.fn(e, *this, a);
    // Clicks: pressed and released on the same element, innermost first.
    if (pressed_button_ == e.button) {
      ClickEvent c{e.button, press_position_, e.position, e.modifiers, click_count_, false};
      propagate_ = true;
      for (size_t k = 0; k < hovered.size() && propagate_; ++k) {
        const HitArea& h = hits_[hovered[k]];
        if (!pressed_.count(h.frame_id)) continue;
        if (h.text && h.text->run_click()) {
          if (auto run = h.text->run_at(e.position)) h.text->run_click()(*run, c, *this, a);
          continue;
        }
        if (!h.div) continue;
        for (auto& l : h.div->listeners().click)
          if (propagate_ && l.button == e.button) l.fn(c, *this, a);
      }
    }
  });
  bool had_active = false;
  for (uint64_t id : active_) had_active |= active_sensitive_.count(id) != 0;
  pressed_button_.reset();
  pressed_.clear();
  active_.clear();
  if (!active_groups_.empty()) had_active = true;
  active_groups_.clear();
  if (had_active) redraw();
}

void Window::dispatch_scroll_wheel(const ScrollWheelEvent& e) {
  if (e.position != mouse_ || !mouse_inside_) end_wheel_hold(this);
  mouse_ = e.position;
  mouse_inside_ = true;
  update_hover(true);
  auto hovered = hit_test(mouse_);
  bool moved = false;
  app_.batch([&](App& a) {
    propagate_ = true;
    for (size_t k = 0; k < hovered.size() && propagate_; ++k) {
      const HitArea& h = hits_[hovered[k]];
      if (h.div)
        for (auto& f : h.div->listeners().scroll)
          if (propagate_) f(e, *this, a);
    }
    if (!propagate_) return;
    // The innermost scroll container that can move in the wheel's direction takes it.
    for (size_t i : hovered) {
      const HitArea& h = hits_[i];
      if (!h.scroll) continue;
      Point& off = element_state<Point>(h.frame_id);
      state_[h.frame_id].frame = frame_;
      Point before = off;
      float max_x = std::max(0.f, h.scroll->size.width - h.div->bounds().size.width);
      float max_y = std::max(0.f, h.scroll->size.height - h.div->bounds().size.height);
      if (h.scroll_x) off.x = std::clamp(off.x + e.delta.x, 0.f, max_x);
      if (h.scroll_y) off.y = std::clamp(off.y + e.delta.y, 0.f, max_y);
      if (off != before) {
        scroll_state_changed(h.frame_id);
        moved = true;
        break;
      }
    }
  });
  if (!moved && propagate_) return;
  // A list or a scroll container took the wheel: hover is held off until it rests.
  Pacing& p = pacing(this);
  p.wheel_last = app_.now();
  if (p.wheel_hold) return;
  p.wheel_hold = true;
  // The leaves run now, before the wheel's frame is built, so they add no frame.
  const std::unordered_set<uint64_t> before = hovered_;
  update_hover(true);
  if (before != hovered_) refresh_frame();
  auto rest = std::make_shared<std::function<void(App&)>>();
  *rest = [this, weak = std::weak_ptr(rest)](App&) {
    Pacing& q = pacing(this);
    if (!q.wheel_hold) return;
    const Duration since = app_.now() - q.wheel_last;
    if (since < kWheelRest) {
      if (auto again = weak.lock()) q.wheel_timer = app_.after(kWheelRest - since, [again](App& a) { (*again)(a); });
      return;
    }
    q.wheel_hold = false;
    const std::unordered_set<uint64_t> held = hovered_;
    q.wheel_rest_pass = true;
    update_hover(true);
    q.wheel_rest_pass = false;
    if (held != hovered_) refresh_frame();
  };
  p.wheel_timer = app_.after(kWheelRest, [rest](App& a) { (*rest)(a); });
}

bool hover_after_wheel(const Window& w) { return pacing(&w).wheel_rest_pass; }
bool hover_held_by_wheel(const Window& w) { return pacing(&w).wheel_hold; }

}  // namespace gui
