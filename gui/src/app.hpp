// The application: one per process, on the UI thread. It owns entities (shared state with
// strong and weak handles), globals, windows, the foreground executor (timers and tasks on the
// UI thread) and a background pool.
//
// Decisions:
// - Entities are reference-counted slots; `update` leases the value exclusively (a nested update
//   of the same entity asserts). Notifications, emitted events and deferred calls go to one
//   effects queue that is drained when the outermost update returns, so observers always see
//   a settled state and never run re-entrantly.
// - A window re-renders when an entity it read during its last render notifies; reads are
//   tracked while the window renders.
// - Timers are kept in one queue against the app clock and a single Qt timer is armed for the
//   earliest deadline only, so an idle app has no timer at all. Tests swap in a fake clock.
// - `Task` handles cancel on destruction unless detached; UI-thread tasks that touch entities
//   capture weak handles.
#pragma once

#include <atomic>
#include <cassert>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QGuiApplication;
class QTimer;
class QObject;

class QImage;

namespace gui {

struct ImageData;

class App;
class Window;
struct WindowOptions;
template <class T> class Context;
template <class T> class Entity;
template <class T> class WeakEntity;
class AssetSource;

using EntityId = uint64_t;
using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;
using Duration = std::chrono::nanoseconds;

namespace detail {

struct SlotBase {
  EntityId id = 0;
  App* app = nullptr;
  bool leased = false;
  virtual ~SlotBase();
};

template <class T>
struct Slot final : SlotBase {
  template <class... A>
  explicit Slot(A&&... a) : value(std::forward<A>(a)...) {}
  T value;
};

template <class F>
struct fn_traits : fn_traits<decltype(&F::operator())> {};
template <class C, class R, class... A>
struct fn_traits<R (C::*)(A...) const> {
  using args = std::tuple<A...>;
};
template <class C, class R, class... A>
struct fn_traits<R (C::*)(A...)> {
  using args = std::tuple<A...>;
};
template <class F, size_t I>
using arg_t = std::decay_t<std::tuple_element_t<I, typename fn_traits<F>::args>>;

struct ListenerRec {
  bool alive = true;
};

struct TimerRec {
  Instant deadline;
  Duration interval{0};  // 0: one-shot
  std::function<void(App&)> fn;
  bool cancelled = false;
};

size_t timer_starts(const App& app);  // for tests: gui/src/timer_starts.hpp

}  // namespace detail

// Keeps a listener registered; dropping it unregisters. `detach` keeps it for the app's life.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::shared_ptr<detail::ListenerRec> r) : rec_(std::move(r)) {}
  Subscription(Subscription&&) noexcept = default;
  Subscription& operator=(Subscription&& o) noexcept {
    reset();
    rec_ = std::move(o.rec_);
    return *this;
  }
  ~Subscription() { reset(); }
  void detach() { rec_.reset(); }
  void reset() {
    if (auto r = rec_.lock()) r->alive = false;
    rec_.reset();
  }

 private:
  std::weak_ptr<detail::ListenerRec> rec_;
};

// A scheduled UI-thread call; dropping it cancels unless detached.
class Task {
 public:
  Task() = default;
  explicit Task(std::shared_ptr<detail::TimerRec> r) : rec_(std::move(r)) {}
  Task(Task&&) noexcept = default;
  Task& operator=(Task&& o) noexcept {
    cancel();
    rec_ = std::move(o.rec_);
    return *this;
  }
  ~Task() { cancel(); }
  void detach() { rec_.reset(); }
  void cancel() {
    if (rec_) rec_->cancelled = true;
    rec_.reset();
  }
  bool pending() const { return rec_ && !rec_->cancelled; }

 private:
  std::shared_ptr<detail::TimerRec> rec_;
};

// Cross-thread handle: post work to the UI thread from anywhere; it wakes the Qt loop.
class Poster {
 public:
  void post(std::function<void(App&)> fn) const;
  struct State;
  std::shared_ptr<State> state;
};

template <class T>
class Entity {
 public:
  Entity() = default;
  EntityId id() const { return slot_ ? slot_->id : 0; }
  explicit operator bool() const { return bool(slot_); }
  const T& read(const App& app) const;
  // Reads without being tracked: the view that renders from it is not re-rendered when this
  // entity notifies, so whatever it shows from it must reach it by a notification of its own.
  const T& peek() const { return slot_->value; }
  template <class F>
  decltype(auto) update(App& app, F&& f) const;
  WeakEntity<T> downgrade() const;
  friend bool operator==(const Entity& a, const Entity& b) { return a.slot_ == b.slot_; }

 private:
  friend class App;
  friend class WeakEntity<T>;
  template <class U> friend class Context;
  explicit Entity(std::shared_ptr<detail::Slot<T>> s) : slot_(std::move(s)) {}
  std::shared_ptr<detail::Slot<T>> slot_;
};

template <class T>
class WeakEntity {
 public:
  WeakEntity() = default;
  std::optional<Entity<T>> upgrade() const {
    if (auto s = slot_.lock()) return Entity<T>(std::move(s));
    return std::nullopt;
  }
  bool alive() const { return !slot_.expired(); }
  // Runs `f` when the entity still exists; false (or nullopt) when it is gone.
  template <class F>
  auto update(App& app, F&& f) const;

 private:
  friend class Entity<T>;
  std::weak_ptr<detail::Slot<T>> slot_;
};

class App {
 public:
  // Creates the QGuiApplication when none exists yet.
  App(int argc = 0, char** argv = nullptr);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  int run(std::function<void(App&)> setup);
  void quit();
  void on_quit(std::function<void(App&)> fn) { quit_handlers_.push_back(std::move(fn)); }
  void on_reopen(std::function<void(App&)> fn) { reopen_handlers_.push_back(std::move(fn)); }
  void on_open_urls(std::function<void(App&, const std::vector<std::string>&)> fn) {
    open_urls_handlers_.push_back(std::move(fn));
  }
  // Entry points for the platform glue (second instance, desktop activation, URL schemes).
  void reopen();
  void open_urls(const std::vector<std::string>& urls);
  bool open_url(const std::string& url);

  void write_clipboard(const std::string& text);
  std::string read_clipboard() const;
  // Images go to the clipboard as PNG and image data; nullptr when it holds none.
  void write_clipboard_image(const QImage& image);
  std::shared_ptr<ImageData> read_clipboard_image() const;
  // Local file paths as a URI list; empty when the clipboard holds no local files.
  void write_clipboard_files(const std::vector<std::string>& paths);
  std::vector<std::string> read_clipboard_files() const;

  // Entities.
  template <class T, class... A>
  Entity<T> new_entity(A&&... args) {
    auto slot = std::make_shared<detail::Slot<T>>(std::forward<A>(args)...);
    slot->id = ++next_entity_;
    slot->app = this;
    return Entity<T>(std::move(slot));
  }
  // Observes an entity from outside any entity (windows, tests, app-level glue).
  template <class T>
  Subscription observe(const Entity<T>& e, std::function<void(App&)> fn) {
    return add_observer(e.id(), std::move(fn));
  }
  template <class Ev, class T>
  Subscription subscribe(const Entity<T>& e, std::function<void(App&, const Ev&)> fn) {
    return add_subscriber(e.id(), typeid(Ev), [fn = std::move(fn)](App& a, const void* ev) {
      fn(a, *static_cast<const Ev*>(ev));
    });
  }
  void notify(EntityId id);
  template <class Ev>
  void emit(EntityId emitter, Ev ev) {
    auto p = std::make_shared<Ev>(std::move(ev));
    push_effect({Effect::Emit, emitter, typeid(Ev), p, {}});
  }

  // Runs after the current dispatch (after the outermost update) on the UI thread.
  void defer(std::function<void(App&)> fn);
  // Runs `fn` inside an update scope; effects are flushed when the outermost scope ends.
  template <class F>
  decltype(auto) batch(F&& f) {
    UpdateScope scope(*this);
    return f(*this);
  }
  Poster poster() const { return poster_; }
  void post(std::function<void(App&)> fn) const { poster_.post(std::move(fn)); }

  // Timers on the UI thread against the app clock.
  Instant now() const;
  Task after(Duration delay, std::function<void(App&)> fn);
  Task every(Duration interval, std::function<void(App&)> fn);
  size_t pending_timers() const;
  // Fake clock for tests: time only moves through `advance_clock`.
  void use_fake_clock(Instant start = Instant{} + std::chrono::hours(1));
  void advance_clock(Duration d);
  bool fake_clock() const { return fake_now_.has_value(); }
  // Background pool; `done` is posted back to the UI thread.
  void background(std::function<void()> work, std::function<void(App&)> done = {});

  // Globals, one value per type.
  template <class T>
  void set_global(T v) {
    globals_[typeid(T)] = std::make_shared<T>(std::move(v));
  }
  template <class T>
  bool has_global() const {
    return globals_.count(typeid(T)) != 0;
  }
  template <class T>
  T& global() {
    auto it = globals_.find(typeid(T));
    assert(it != globals_.end() && "global not set");
    return *static_cast<T*>(it->second.get());
  }
  template <class T>
  T* try_global() {
    auto it = globals_.find(typeid(T));
    return it == globals_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  // Windows.
  Window& open_window(const WindowOptions& options,
                      std::function<class AnyView(Window&, App&)> build_root);
  const std::vector<std::unique_ptr<Window>>& windows() const { return windows_; }
  // Releases the window; asked from inside that window's own event handler, it is hidden and
  // released once the handler has returned.
  void close_window(Window& w);
  // Called after any window has closed (it is already gone from `windows()`). Without an
  // observer the app quits when the last window closes.
  void on_window_closed(std::function<void(App&)> fn) { window_closed_handlers_.push_back(std::move(fn)); }
  // Removes a window that has accepted its close in a queued call (after the platform's event
  // handler and the current dispatch have returned), then runs the window-closed observers
  // (used by Window).
  void window_closed_later(Window& w);
  Window* active_window() const;
  // Brings the app forward (raises and activates its first visible window, else its first).
  void activate();
  // Hides every window; `show_all` shows them again. Hiding other applications is no business
  // of an X11 or Wayland client: `hide_others` only records the request.
  void hide();
  void hide_others() { ++hide_others_requests_; }
  void show_all();
  size_t hide_others_requests() const { return hide_others_requests_; }
  // Counts for tests: how often activate and hide ran.
  size_t activations() const { return activations_; }
  struct Display {
    uint64_t id;
    float x, y, width, height;
    bool primary;
  };
  std::vector<Display> displays() const;

  void set_asset_source(std::shared_ptr<AssetSource> src) { assets_ = std::move(src); }
  AssetSource* asset_source() const { return assets_.get(); }

  bool reduced_motion() const { return reduced_motion_; }
  void set_reduced_motion(bool v);
  // Whether a notify of `id` is queued and not yet delivered (an update inside a batch).
  bool notify_pending(EntityId id) const { return pending_notifies_.count(id) != 0; }
  // Asks the desktop's animation setting (the settings portal's org.gnome.desktop.interface
  // enable-animations) without waiting; its answer sets the flag whenever it comes, and until
  // then, or without one, it stays as it was. `run` asks after the first window's first frame.
  void read_reduced_motion_setting();

  static App* current();

  // Internal: read tracking and entity leases (used by Entity/Context/Window).
  void record_read(EntityId id) const {
    if (reads_) reads_->insert(id);
  }
  std::unordered_set<EntityId>* swap_read_tracker(std::unordered_set<EntityId>* t) const {
    auto* old = reads_;
    reads_ = t;
    return old;
  }
  struct UpdateScope {
    explicit UpdateScope(App& a) : app(a) { ++app.update_depth_; }
    ~UpdateScope() {
      if (--app.update_depth_ == 0) app.flush_effects();
    }
    App& app;
  };
  Subscription add_observer(EntityId target, std::function<void(App&)> fn);
  Subscription add_subscriber(EntityId emitter, std::type_index type,
                              std::function<void(App&, const void*)> fn);
  void entity_dropped(EntityId id);
  int update_depth() const { return update_depth_; }
  void flush_effects();
  void drain_posted();

 private:
  struct Effect {
    enum Kind { Notify, Emit, Deferred } kind;
    EntityId id;
    std::type_index type;
    std::shared_ptr<void> event;
    std::function<void(App&)> fn;
  };
  struct Observer {
    std::shared_ptr<detail::ListenerRec> rec;
    std::function<void(App&)> fn;
  };
  struct Subscriber {
    std::shared_ptr<detail::ListenerRec> rec;
    std::type_index type;
    std::function<void(App&, const void*)> fn;
  };
  void push_effect(Effect e);
  void schedule_timer(std::shared_ptr<detail::TimerRec> t);
  void rearm_timer();
  void run_due_timers();

  std::unique_ptr<QGuiApplication> owned_qapp_;
  std::unique_ptr<QTimer> timer_;
  // The deadline the Qt timer is armed for. Restarting a Qt timer unregisters and registers it
  // with the event dispatcher; a frame schedules and cancels several timers (its pacing, an
  // animation's next step), and restarting for each was a tenth of an idle animation's frame:
  // the timer is restarted only for a deadline earlier than the armed one. One armed for a
  // deadline that went (its timer cancelled) fires early and is armed again.
  Instant armed_at_{};
  size_t timer_starts_ = 0;  // how often it was (re)started (detail::timer_starts)
  friend size_t detail::timer_starts(const App& app);
  std::unique_ptr<QObject> receiver_;
  Poster poster_;
  EntityId next_entity_ = 0;
  int update_depth_ = 0;
  bool flushing_ = false;
  std::deque<Effect> effects_;
  std::unordered_set<EntityId> pending_notifies_;
  std::unordered_map<EntityId, std::vector<Observer>> observers_;
  std::unordered_map<EntityId, std::vector<Subscriber>> subscribers_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> globals_;
  std::multimap<Instant, std::shared_ptr<detail::TimerRec>> timers_;
  std::optional<Instant> fake_now_;
  std::vector<std::unique_ptr<Window>> windows_;
  std::vector<std::function<void(App&)>> quit_handlers_, reopen_handlers_, window_closed_handlers_;
  size_t hide_others_requests_ = 0, activations_ = 0;
  std::vector<std::function<void(App&, const std::vector<std::string>&)>> open_urls_handlers_;
  std::shared_ptr<AssetSource> assets_;
  bool reduced_motion_ = false;
  mutable std::unordered_set<EntityId>* reads_ = nullptr;
  friend class Window;
};

template <class T>
class Context {
 public:
  Context(App& app, Entity<T> self) : app_(app), self_(std::move(self)) {}
  App& app() { return app_; }
  operator App&() { return app_; }  // NOLINT: lets a context be passed where an App is wanted
  Entity<T> entity() const { return self_; }
  WeakEntity<T> weak_entity() const { return self_.downgrade(); }
  EntityId entity_id() const { return self_.id(); }

  void notify() { app_.notify(self_.id()); }
  template <class Ev>
  void emit(Ev ev) {
    app_.emit(self_.id(), std::move(ev));
  }
  template <class U, class... A>
  Entity<U> new_entity(A&&... a) {
    return app_.new_entity<U>(std::forward<A>(a)...);
  }
  // f(T& self, Context<T>& cx) after `e` notifies; skipped once this entity is gone.
  template <class U, class F>
  Subscription observe(const Entity<U>& e, F f) {
    return app_.add_observer(e.id(), [w = weak_entity(), f = std::move(f)](App& a) mutable {
      w.update(a, [&](T& t, Context<T>& cx) { f(t, cx); });
    });
  }
  // f(T& self, const Ev& ev, Context<T>& cx) for each event `e` emits.
  template <class U, class F>
  Subscription subscribe(const Entity<U>& e, F f) {
    using Ev = detail::arg_t<F, 1>;
    return app_.add_subscriber(e.id(), typeid(Ev),
                               [w = weak_entity(), f = std::move(f)](App& a, const void* ev) mutable {
                                 w.update(a, [&](T& t, Context<T>& cx) {
                                   f(t, *static_cast<const Ev*>(ev), cx);
                                 });
                               });
  }
  template <class F>
  void defer(F f) {
    app_.defer([w = weak_entity(), f = std::move(f)](App& a) mutable { w.update(a, f); });
  }
  // f(T&, Context<T>&) after `delay`, skipped when the entity is gone.
  template <class F>
  Task after(Duration delay, F f) {
    return app_.after(delay, [w = weak_entity(), f = std::move(f)](App& a) mutable { w.update(a, f); });
  }

 private:
  App& app_;
  Entity<T> self_;
};

template <class T>
const T& Entity<T>::read(const App& app) const {
  app.record_read(slot_->id);
  return slot_->value;
}

template <class T>
template <class F>
decltype(auto) Entity<T>::update(App& app, F&& f) const {
  assert(!slot_->leased && "nested update of the same entity");
  App::UpdateScope scope(app);
  struct Lease {
    detail::SlotBase* s;
    ~Lease() { s->leased = false; }
  } lease{slot_.get()};
  slot_->leased = true;
  Context<T> cx(app, *this);
  return f(slot_->value, cx);
}

template <class T>
WeakEntity<T> Entity<T>::downgrade() const {
  WeakEntity<T> w;
  w.slot_ = slot_;
  return w;
}

template <class T>
template <class F>
auto WeakEntity<T>::update(App& app, F&& f) const {
  using R = decltype(f(std::declval<T&>(), std::declval<Context<T>&>()));
  auto e = upgrade();
  if constexpr (std::is_void_v<R>) {
    if (!e) return false;
    e->update(app, std::forward<F>(f));
    return true;
  } else {
    if (!e) return std::optional<R>();
    return std::optional<R>(e->update(app, std::forward<F>(f)));
  }
}

}  // namespace gui
