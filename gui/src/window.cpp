// The window: its native QWindow and the events it forwards, the window's state and shape,
// showing and presenting, the requests for frames and their pacing, element ids and hit areas,
// and the decoded pictures and icons it keeps. Building and painting frames is in
// window_frame.cpp, focus, keys and pointer input in window_input.cpp.
#include "gui/src/window.hpp"
#include "gui/src/retained.hpp"
#include "gui/src/window_internal.hpp"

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

detail::Pacing& pacing_of(const Window& w) { return *w.pacing_; }
detail::DirectPaint& direct_of(const Window& w) { return *w.direct_; }
detail::MotionFrame& motions_of(const Window& w) { return *w.motions_; }
namespace detail {
MotionFrame& motion_frame(const Window* w) { return motions_of(*w); }
}  // namespace detail

using namespace detail;
using Direct = detail::DirectPaint;

namespace {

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

// A frame asked for while one is built (a running animation) comes one refresh of the screen
// after that one began, not as soon as the platform allows: a window system without frame
// sync (a virtual X server) would otherwise hand out a frame every few milliseconds.
Duration refresh_interval(const QWindow* native) {
  qreal hz = native && native->screen() ? native->screen()->refreshRate() : 0;
  if (!(hz >= 24 && hz <= 480)) hz = 60;
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(1.0 / hz));
}

}  // namespace

namespace detail {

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

}  // namespace detail

namespace {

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

}  // namespace gui
