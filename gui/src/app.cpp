/*
 * Runs the application on top of Qt's event loop: change effects, timers, work from other threads,
 * the clipboard and the window list. Notifications, events and deferred calls become effects in
 * one queue, which flush_effects drains in order when no update is open. Other threads come in
 * through a Poster, whose shared state outlives the App and queues a call to drain_posted. Timers
 * sit in a map sorted by deadline, driven by a single one-shot QTimer or, under a fake clock, by
 * advance_clock. Closing a window is put off while that window is still handling an event.
 */
#include "gui/src/app.hpp"
#include "gui/src/first_frame.hpp"
#include "gui/src/notify_calls.hpp"

#include <QBuffer>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QImage>
#include <QMimeData>
#include <QDesktopServices>
#include <QGuiApplication>

#include "gui/src/text.hpp"
#include "gui/src/timer_starts.hpp"
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include "gui/src/clipboard.hpp"
#include "gui/src/element.hpp"
#include "gui/src/window.hpp"

namespace gui {
namespace {
// Set by the constructor and nulled by the destructor; code that may outlive the App compares
// against it before touching one.
App* g_app = nullptr;
// How long the animation setting's question stays open; its answer is applied whenever it comes.
constexpr int kReducedMotionWait = 10000;
// QGuiApplication keeps referring to argc and argv for its whole life, so these fallback arguments
// have static storage.
int g_argc = 1;
char g_arg0[] = "gui";
char* g_argv[] = {g_arg0, nullptr};
}  // namespace

size_t detail::timer_starts(const App& app) { return app.timer_starts_; }

// Shared by the App and every copy of its Poster, so a post from a worker thread finds valid state
// even after the App is destroyed.
struct Poster::State {
  std::mutex mu;
  std::vector<std::function<void(App&)>> queue;
  // True from the first post until drain_posted takes the queue. Three posts before a drain thus
  // make one queued call that runs all three functions.
  bool wake_pending = false;
  QObject* receiver = nullptr;  // null once the app is gone
  App* app = nullptr;
};

void Poster::post(std::function<void(App&)> fn) const {
  if (!state) return;
  std::lock_guard lock(state->mu);
  if (!state->receiver) return;
  state->queue.push_back(std::move(fn));
  if (state->wake_pending) return;
  state->wake_pending = true;
  auto st = state;
  // The mutex is still held, and ~App nulls receiver under the same mutex before deleting it, so
  // the object can't vanish during this call. The queued connection keeps the lambda from running
  // here, under the lock.
  QMetaObject::invokeMethod(
      state->receiver, [st] { if (st->app) st->app->drain_posted(); }, Qt::QueuedConnection);
}

detail::SlotBase::~SlotBase() {
  // An entity handle can outlive its App; the comparison with g_app keeps it from calling into a
  // destroyed one.
  if (app && g_app == app) app->entity_dropped(id);
}

App::App(int argc, char** argv) {
  // An application object that already exists is used as it is, and owned_qapp_ stays null; the
  // destructor reads that to decide whether to clear the text caches.
  if (!QGuiApplication::instance()) {
    if (argc > 0 && argv) {
      static int s_argc;
      // Qt keeps a reference to this int, and the parameter is gone once the constructor returns.
      s_argc = argc;
      owned_qapp_ = std::make_unique<QGuiApplication>(s_argc, argv);
    } else {
      owned_qapp_ = std::make_unique<QGuiApplication>(g_argc, g_argv);
    }
  }
  g_app = this;
  // Windows closing is the app's decision (window-closed observers), not Qt's.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  receiver_ = std::make_unique<QObject>();
  poster_.state = std::make_shared<Poster::State>();
  poster_.state->receiver = receiver_.get();
  poster_.state->app = this;
  timer_ = std::make_unique<QTimer>();
  timer_->setSingleShot(true);
  timer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer_.get(), &QTimer::timeout, [this] { run_due_timers(); });
}

namespace {

// Few entities are counted (Core's media steps): a short list, kept out of App's layout.
struct CountedNotifies {
  const App* app;
  EntityId id;
  uint64_t calls;
};
// The list is per thread, so count_notifies, notify and notify_calls see the same counters only
// when called on the same thread.
std::vector<CountedNotifies>& counted_notifies() {
  thread_local std::vector<CountedNotifies> list;
  return list;
}

}  // namespace

App::~App() {
  // Entries are matched by address, and a later App could be allocated at this one's address and
  // inherit its counts.
  std::erase_if(counted_notifies(), [this](const CountedNotifies& c) { return c.app == this; });
  {
    // From here on a post is dropped, and a wake-up that Qt has already queued finds a null app
    // and does nothing.
    std::lock_guard lock(poster_.state->mu);
    poster_.state->receiver = nullptr;
    poster_.state->app = nullptr;
    poster_.state->queue.clear();
  }
  windows_.clear();
  // A timer's closure may hold the task that would cancel it (a first-frame fallback does): it
  // goes now, not with the last holder of its record.
  for (auto& [_, t] : timers_) t->fn = nullptr;
  timers_.clear();
  observers_.clear();
  subscribers_.clear();
  effects_.clear();
  globals_.clear();
  g_app = nullptr;
  timer_.reset();
  receiver_.reset();
  // The Qt application (if ours) goes next, and with it the font engines cached layouts use.
  if (owned_qapp_) text_system().clear();
}

App* App::current() { return g_app; }

int App::run(std::function<void(App&)> setup) {
  batch([&](App& a) { setup(a); });
  // The desktop's animation setting is asked once the first frame is out: neither the bus
  // connection nor its thread holds up the first pixels.
  after_first_frame(*this, windows_.empty() ? nullptr : windows_.front().get(), std::chrono::seconds(3),
                    [](App& a) { a.read_reduced_motion_setting(); });
  return QGuiApplication::exec();
}

// Runs work once, after the window's next frame or after `wait`, whichever comes first. Both
// triggers share one Once record. Without a window there is no frame to wait for, so the work is
// posted straight away and no timer is started.
void after_first_frame(App& app, Window* window, Duration wait, std::function<void(App&)> work) {
  struct Once {
    std::function<void(App&)> work;
    Task fallback;
  };
  auto once = std::make_shared<Once>();
  once->work = std::move(work);
  auto run = [once](App& a) {
    once->fallback.cancel();
    // The exchange empties work before calling it, so the other trigger, if it still arrives,
    // finds nothing to run.
    if (auto w = std::exchange(once->work, nullptr)) w(a);
  };
  if (!window) return app.post(std::move(run));
  // The frame callback only posts, so the work runs from the event loop and not inside the frame.
  window->on_next_frame([p = app.poster(), run](Window&, App&) { p.post(run); });
  once->fallback = app.after(wait, run);
}

void App::quit() {
  batch([&](App& a) {
    for (auto& h : quit_handlers_) h(a);
  });
  // The quit handlers have run by now; this makes exec(), and with it run(), return 0.
  QCoreApplication::exit(0);
}

void App::reopen() {
  batch([&](App& a) {
    for (auto& h : reopen_handlers_) h(a);
  });
}

void App::open_urls(const std::vector<std::string>& urls) {
  batch([&](App& a) {
    for (auto& h : open_urls_handlers_) h(a, urls);
  });
}

bool App::open_url(const std::string& url) {
  return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

void App::write_clipboard(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

// Offers the picture twice: as Qt image data, and as PNG bytes under the first type that
// read_clipboard_image looks for. The clipboard takes ownership of the mime object.
void App::write_clipboard_image(const QImage& image) {
  auto* mime = new QMimeData();
  mime->setImageData(image);
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  image.save(&buf, "PNG");
  mime->setData("image/png", png);
  QGuiApplication::clipboard()->setMimeData(mime);
}

std::shared_ptr<ImageData> App::read_clipboard_image() const {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  if (!mime) return nullptr;
  // Another program's bytes: only the web formats, through the one limited decoder. The
  // mime data's own image conversion would hand them to any installed plug-in.
  for (const char* type : {"image/png", "image/jpeg", "image/gif", "image/webp"}) {
    if (!mime->hasFormat(type)) continue;
    const QByteArray bytes = mime->data(type);
    // A format that fails to decode doesn't end the search; the next one offered is tried.
    if (auto d = ImageData::decode({reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())})) return d;
  }
  // Qt's own conversion is the last resort, used only if offers_picture_bytes is false for this
  // data.
  if (mime->hasImage() && !offers_picture_bytes(*mime)) {
    QImage img = qvariant_cast<QImage>(mime->imageData());
    if (!img.isNull()) {
      auto d = std::make_shared<ImageData>();
      d->image = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
      return d;
    }
  }
  return nullptr;
}

void App::write_clipboard_files(const std::vector<std::string>& paths) {
  auto* mime = new QMimeData();
  QList<QUrl> urls;
  for (const auto& p : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
  mime->setUrls(urls);
  QGuiApplication::clipboard()->setMimeData(mime);
}

// URLs that aren't local files are left out, so the result can be shorter than the clipboard's
// list, or empty.
std::vector<std::string> App::read_clipboard_files() const {
  std::vector<std::string> out;
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  if (!mime || !mime->hasUrls()) return out;
  for (const QUrl& u : mime->urls())
    if (u.isLocalFile()) out.push_back(u.toLocalFile().toStdString());
  return out;
}

void App::set_reduced_motion(bool v) {
  if (reduced_motion_ == v) return;
  reduced_motion_ = v;
  // Renders read it without an entity: no view kept from before may stand.
  for (auto& w : windows_) w->refresh();
}

void App::read_reduced_motion_setting() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage m = QDBusMessage::createMethodCall("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                                  "org.freedesktop.portal.Settings", "Read");
  m << QString("org.gnome.desktop.interface") << QString("enable-animations");
  // Nothing waits for the answer: a desktop that never gives one leaves the flag as it is. The
  // watcher goes with the app, so an answer after the app's end reaches nothing.
  auto* watch = new QDBusPendingCallWatcher(bus.asyncCall(m, kReducedMotionWait), receiver_.get());
  QObject::connect(watch, &QDBusPendingCallWatcher::finished, receiver_.get(), [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    const QDBusMessage r = w->reply();
    if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty()) return;
    QVariant v = r.arguments().front();
    // The reply nests the value in one or two variants depending on the portal version.
    for (int i = 0; i < 2 && v.canConvert<QDBusVariant>(); ++i) v = v.value<QDBusVariant>().variant();
    // An answer of another type leaves the flag alone. The setting says whether animations are on,
    // so it is inverted: false turns reduced motion on.
    if (v.typeId() != QMetaType::Bool) return;
    batch([&](App& a) { a.set_reduced_motion(!v.toBool()); });
  });
}

std::string App::read_clipboard() const {
  return QGuiApplication::clipboard()->text().toStdString();
}

// The list entry and the returned Subscription share one record. Its alive flag decides whether fn
// is called; dead entries stay in the list until the next notification of the same target removes
// them.
Subscription App::add_observer(EntityId target, std::function<void(App&)> fn) {
  auto rec = std::make_shared<detail::ListenerRec>();
  observers_[target].push_back({rec, std::move(fn)});
  return Subscription(rec);
}

Subscription App::add_subscriber(EntityId emitter, std::type_index type,
                                 std::function<void(App&, const void*)> fn) {
  auto rec = std::make_shared<detail::ListenerRec>();
  subscribers_[emitter].push_back({rec, type, std::move(fn)});
  return Subscription(rec);
}

void App::entity_dropped(EntityId id) {
  observers_.erase(id);
  subscribers_.erase(id);
}

void count_notifies(App& app, EntityId id) {
  for (const auto& c : counted_notifies())
    if (c.app == &app && c.id == id) return;
  counted_notifies().push_back({&app, id, 0});
}

uint64_t notify_calls(const App& app, EntityId id) {
  for (const auto& c : counted_notifies())
    if (c.app == &app && c.id == id) return c.calls;
  return 0;
}

void App::notify(EntityId id) {
  // Calls are counted before duplicates are dropped: three notifies of one entity within an update
  // add 3 here but queue a single effect.
  for (auto& c : counted_notifies())
    if (c.app == this && c.id == id) ++c.calls;
  if (!pending_notifies_.insert(id).second) return;
  push_effect({Effect::Notify, id, typeid(void), nullptr, {}});
}

// With no update open, fn runs before this returns; otherwise it waits its turn behind the effects
// already queued.
void App::defer(std::function<void(App&)> fn) {
  push_effect({Effect::Deferred, 0, typeid(void), nullptr, std::move(fn)});
}

void App::push_effect(Effect e) {
  effects_.push_back(std::move(e));
  if (update_depth_ == 0) flush_effects();
}

// Drains the queue until it is empty, including effects that the callbacks add. The raised
// update_depth_ makes push_effect only append meanwhile, so callbacks never nest a second flush
// and effects keep their order.
void App::flush_effects() {
  if (flushing_) return;
  flushing_ = true;
  ++update_depth_;
  while (!effects_.empty()) {
    Effect e = std::move(effects_.front());
    effects_.pop_front();
    switch (e.kind) {
      case Effect::Notify: {
        // Cleared before anyone is told, so a notify of the same entity from an observer queues a
        // fresh round. An observer that always notifies its own entity would therefore keep this
        // loop running.
        pending_notifies_.erase(e.id);
        for (auto& w : windows_) w->entity_notified(e.id);
        auto it = observers_.find(e.id);
        if (it == observers_.end()) break;
        std::erase_if(it->second, [](const Observer& o) { return !o.rec->alive; });
        // Callbacks may add observers or drop the entity, which changes the stored list, so a copy
        // is walked. The alive test in the loop skips those unsubscribed by an earlier callback;
        // ones added now first hear the next round.
        auto copy = it->second;
        for (auto& o : copy)
          if (o.rec->alive) o.fn(*this);
        break;
      }
      case Effect::Emit: {
        auto it = subscribers_.find(e.id);
        if (it == subscribers_.end()) break;
        std::erase_if(it->second, [](const Subscriber& s) { return !s.rec->alive; });
        auto copy = it->second;
        for (auto& s : copy)
          if (s.rec->alive && s.type == e.type) s.fn(*this, e.event.get());
        break;
      }
      case Effect::Deferred:
        e.fn(*this);
        break;
    }
  }
  --update_depth_;
  flushing_ = false;
}

// Takes the whole queue under the lock but runs it unlocked, so a posted function may post again.
// As wake_pending is reset in the same locked step, such a post queues a new wake-up.
void App::drain_posted() {
  std::vector<std::function<void(App&)>> batch_fns;
  {
    std::lock_guard lock(poster_.state->mu);
    batch_fns.swap(poster_.state->queue);
    poster_.state->wake_pending = false;
  }
  UpdateScope scope(*this);
  for (auto& f : batch_fns) f(*this);
}

Instant App::now() const { return fake_now_ ? *fake_now_ : Clock::now(); }

Task App::after(Duration delay, std::function<void(App&)> fn) {
  auto t = std::make_shared<detail::TimerRec>();
  t->deadline = now() + delay;
  t->fn = std::move(fn);
  schedule_timer(t);
  return Task(t);
}

Task App::every(Duration interval, std::function<void(App&)> fn) {
  auto t = std::make_shared<detail::TimerRec>();
  // At least 1 ms, because run_due_timers treats a zero interval as a one-shot timer.
  t->interval = std::max<Duration>(interval, std::chrono::milliseconds(1));
  t->deadline = now() + t->interval;
  t->fn = std::move(fn);
  schedule_timer(t);
  return Task(t);
}

// A cancelled timer stays in the map until it reaches the front, so the map's size would count too
// many.
size_t App::pending_timers() const {
  size_t n = 0;
  for (auto& [_, t] : timers_) n += !t->cancelled;
  return n;
}

void App::schedule_timer(std::shared_ptr<detail::TimerRec> t) {
  timers_.emplace(t->deadline, std::move(t));
  rearm_timer();
}

void App::rearm_timer() {
  while (!timers_.empty() && timers_.begin()->second->cancelled) timers_.erase(timers_.begin());
  // Under a fake clock the QTimer stays off and only advance_clock fires timers.
  if (fake_now_ || timers_.empty()) {
    timer_->stop();
    return;
  }
  const Instant due = timers_.begin()->first;
  // An earlier wake-up is left in place. Armed for 100 ms with the next deadline at 250 ms, it
  // fires at 100, run_due_timers finds nothing due, and the timer is armed again for 250.
  if (timer_->isActive() && armed_at_ <= due) return;
  auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now());
  // The cast cuts off fractions: 2.7 ms becomes 2, and the added 1 makes it 3, so the timer isn't
  // set to fire ahead of the deadline. An overdue deadline gives 0.
  timer_->start(std::max<int64_t>(0, wait.count() + 1));
  armed_at_ = due;
  ++timer_starts_;
}

void App::run_due_timers() {
  UpdateScope scope(*this);
  Instant t_now = now();
  while (!timers_.empty() && timers_.begin()->first <= t_now) {
    auto t = timers_.begin()->second;
    // Removed before the callback runs, so the callback can freely add or cancel timers; t keeps
    // the record alive meanwhile.
    timers_.erase(timers_.begin());
    if (t->cancelled) continue;
    if (t->interval.count() > 0) {
      t->deadline += t->interval;
      // Missed ticks collapse into one: with a 10 ms interval, a deadline of 100 and the time at
      // 135, the next would be 110, already past, so it becomes 145.
      if (t->deadline <= t_now) t->deadline = t_now + t->interval;
      timers_.emplace(t->deadline, t);
    } else {
      t->cancelled = true;
    }
    t->fn(*this);
  }
  rearm_timer();
}

void App::use_fake_clock(Instant start) {
  fake_now_ = start;
  rearm_timer();
}

// Needs use_fake_clock first. Advancing by 25 ms from 0 with a 10 ms repeating timer fires it at
// 10 and at 20, then leaves the clock at 25.
void App::advance_clock(Duration d) {
  assert(fake_now_);
  Instant target = *fake_now_ + d;
  // Step through deadlines so each timer sees its own instant.
  while (true) {
    while (!timers_.empty() && timers_.begin()->second->cancelled) timers_.erase(timers_.begin());
    if (timers_.empty() || timers_.begin()->first > target) break;
    // The max keeps the clock from running backwards when a deadline already lies in the past.
    fake_now_ = std::max(*fake_now_, timers_.begin()->first);
    run_due_timers();
  }
  fake_now_ = target;
  for (auto& w : windows_) w->clock_advanced();
}

// work runs on a pool thread and must not touch the App; done is posted back to the App's thread,
// and dropped if the App has gone by then. An empty done is allowed.
void App::background(std::function<void()> work, std::function<void(App&)> done) {
  Poster p = poster_;
  QThreadPool::globalInstance()->start([p, work = std::move(work), done = std::move(done)] {
    work();
    if (done) p.post(done);
  });
}

Window& App::open_window(const WindowOptions& options,
                         std::function<AnyView(Window&, App&)> build_root) {
  // The list holds pointers, so the returned reference survives later growth of windows_; it ends
  // when close_window erases the entry.
  windows_.push_back(std::unique_ptr<Window>(new Window(*this, options)));
  Window& w = *windows_.back();
  batch([&](App& a) { w.set_root(build_root(w, a)); });
  return w;
}

void App::close_window(Window& w) {
  if (w.in_native_event_ > 0) {
    // Asked from inside the window's own event handler (a close, a key, a click): the handler
    // still has to return through the window, so it goes once the handler is done.
    w.hide();
    // The window may be destroyed by another request before this runs; the weak pointer then has
    // expired and target isn't touched.
    poster_.post([alive = std::weak_ptr<bool>(w.alive_), target = &w](App& a) {
      if (!alive.expired()) a.close_window(*target);
    });
    return;
  }
  std::erase_if(windows_, [&](const std::unique_ptr<Window>& p) { return p.get() == &w; });
}

void App::window_closed_later(Window& w) {
  w.hide();
  // A queued call, never one run at once: the platform's close handler (and whatever else
  // asked for the close) still runs on this window when this returns.
  poster_.post([alive = std::weak_ptr<bool>(w.alive_), target = &w](App& a) {
    if (alive.expired()) return;
    a.close_window(*target);
    // With no handler registered, closing the last window quits the app; once one is registered,
    // that decision is left to the handlers.
    if (a.window_closed_handlers_.empty()) {
      if (a.windows_.empty()) a.quit();
      return;
    }
    // Copied so that a handler may register another while the loop runs.
    auto handlers = a.window_closed_handlers_;
    for (auto& h : handlers) h(a);
  });
}

Window* App::active_window() const {
  for (const auto& w : windows_) {
    if (w->is_active()) return w.get();
  }
  return nullptr;
}

// Picks the first visible window, or the first window of all if every one is hidden; with no
// windows only the counter moves.
void App::activate() {
  ++activations_;
  Window* target = nullptr;
  for (const auto& w : windows_) {
    if (w->visible()) {
      target = w.get();
      break;
    }
  }
  if (!target && !windows_.empty()) target = windows_.front().get();
  if (target) target->activate();
}

void App::hide() {
  for (const auto& w : windows_) w->hide();
}

void App::show_all() {
  for (const auto& w : windows_) w->show();
}

std::vector<App::Display> App::displays() const {
  std::vector<Display> out;
  QScreen* primary = QGuiApplication::primaryScreen();
  uint64_t i = 0;
  for (QScreen* s : QGuiApplication::screens()) {
    QRect g = s->geometry();
    // Ids are positions in Qt's screen list, counted from 1, so they can shift when a screen is
    // added or removed.
    out.push_back({++i, float(g.x()), float(g.y()), float(g.width()), float(g.height()), s == primary});
  }
  return out;
}

}  // namespace gui
