/*
 * Runs the store's background work on the UI thread through three loops: one feeds queued events
 * to the store, one ticks it at its next deadline, and one polls the audio engine while it has
 * watchers or a voice session is open. Each loop's state lives in an app global, while wakers and
 * timer callbacks hold it weakly and reach it on the UI thread. A notify on Core comes back
 * through the observer, which wakes the timer and media loops so that they judge their timers
 * anew. A loop that finds Core gone clears its waker and stops.
 */
#include "zuna-app/src/core.hpp"

#include "gui/src/notify_calls.hpp"
#include "zuna-app/src/media_steps.hpp"
#include "zuna-app/src/store_timer.hpp"


namespace zuna {

namespace {

struct EventLoop {
  gui::WeakEntity<Core> core;
  StoreEventReceiver rx;
};

// Takes the whole queue in one pass, so a burst of events costs one Core update and at most one
// notify from here. An empty batch is where a finished channel is noticed.
void drain_store_events(gui::App& app, const std::shared_ptr<EventLoop>& loop) {
  std::vector<StoreEvent> batch = loop->rx.drain();
  if (batch.empty()) {
    if (loop->rx.is_finished()) loop->rx.set_waker(nullptr);
    return;
  }
  const bool alive = loop->core.update(app, [&](Core& k, gui::Context<Core>& cx) {
    bool redraw = false;
    for (auto& event : batch) {
      // Worked out before the event is moved into the store below; after the move its contents
      // can't be relied on.
      const bool status = std::holds_alternative<StoreEvent::Media>(event.kind) &&
                          std::holds_alternative<MediaEvent::StatusChanged>(
                              std::get<StoreEvent::Media>(event.kind).event.kind);
      if (k.store->handle_event(std::move(event))) redraw = true;
      if (status) k.media = k.store->engine().snapshot();
    }
    write_runtime_state(k, cx);
    if (redraw) cx.notify();
  });
  if (!alive) loop->rx.set_waker(nullptr);
}

struct TimerLoop {
  gui::WeakEntity<Core> core;
  WakeReceiver rx;
  gui::Task timer;
  // Set by end_timer, so a callback that was already posted when the loop ended does nothing.
  bool ended = false;
};

void arm_timer(gui::App& app, const std::shared_ptr<TimerLoop>& loop);

void end_timer(const std::shared_ptr<TimerLoop>& loop) {
  loop->ended = true;
  loop->timer.cancel();
  loop->rx.set_waker(nullptr);
}

void timer_fired(gui::App& app, const std::shared_ptr<TimerLoop>& loop) {
  if (loop->ended) return;
  (void)loop->rx.drain();
  const bool alive = loop->core.update(app, [](Core& k, gui::Context<Core>& cx) {
    if (k.store->tick()) cx.notify();
    write_runtime_state(k, cx);
  });
  if (!alive) return end_timer(loop);
  // Re-armed only after the tick, since the tick can change which deadline comes next.
  arm_timer(app, loop);
}

// A wake says that the deadline may have moved, so this re-arms and leaves ticking to timer_fired.
void timer_woken(gui::App& app, const std::shared_ptr<TimerLoop>& loop) {
  if (loop->ended) return;
  (void)loop->rx.drain();
  if (loop->rx.is_finished()) return end_timer(loop);
  arm_timer(app, loop);
}

void arm_timer(gui::App& app, const std::shared_ptr<TimerLoop>& loop) {
  auto strong = loop->core.upgrade();
  if (!strong) return end_timer(loop);
  const Store& s = *strong->read(app).store;
  const Instant now = s.clock().now();
  const std::optional<Instant> deadline = s.next_deadline(now);
  // Cancelled before the deadline is tested, so a store with nothing due is not left with an old
  // timer.
  loop->timer.cancel();
  if (!deadline) return;
  // A deadline 250 ms ahead waits 250 ms; one that passed 40 ms ago waits zero, and still fires
  // through the app instead of ticking inside this call.
  const auto delay = *deadline > now ? *deadline - now : Instant::duration::zero();
  // The loop owns this task, so a strong capture would make the two keep each other alive.
  std::weak_ptr<TimerLoop> weak = loop;
  loop->timer = app.after(delay, [weak](gui::App& a) {
    if (auto l = weak.lock()) timer_fired(a, l);
  });
}

// The count of Core's notifies at the poll's last notify, and the app it was counted in (a
// program made again on this thread, as the page shots make each, starts its own).
struct MediaStepMark {
  const gui::App* app = nullptr;
  uint64_t calls = 0;
};
MediaStepMark& media_step_mark() {
  thread_local MediaStepMark mark;
  return mark;
}

struct MediaPoll {
  gui::WeakEntity<Core> core;
  WakeReceiver rx;
  gui::Task step;
  bool ended = false;
};

void media_check(gui::App& app, const std::shared_ptr<MediaPoll>& poll);

void end_poll(const std::shared_ptr<MediaPoll>& poll) {
  poll->ended = true;
  poll->step.cancel();
  poll->rx.set_waker(nullptr);
}

void media_step(gui::App& app, const std::shared_ptr<MediaPoll>& poll) {
  if (poll->ended) return;
  const bool alive = poll->core.update(app, [&](Core& k, gui::Context<Core>& cx) {
    audio::MediaSnapshot fresh = k.store->engine().snapshot();
    if (fresh.version != k.media.version) {
      k.media = std::move(fresh);
      // Without watchers the copy is still refreshed, but Core is not notified.
      if (k.media_watchers > 0) {
        cx.notify();
        // Read after the notify, so the stored count includes it; media_step_alone depends on
        // that.
        media_step_mark() = {&app, gui::notify_calls(app, cx.entity_id())};
      }
    }
    // Runs on every step, even when the version did not change, and after k.media has been brought
    // up to date.
    if (const auto& sync = core_hooks().overlay_sync) sync(*k.store, k.media.peers, app);
  });
  if (!alive) return end_poll(poll);
  media_check(app, poll);
}

// Steps while active; otherwise waits for a wake-up.
void media_check(gui::App& app, const std::shared_ptr<MediaPoll>& poll) {
  auto strong = poll->core.upgrade();
  if (!strong) return end_poll(poll);
  const Core& k = strong->read(app);
  const bool active = k.media_watchers > 0 || k.store->voice_session.has_value();
  if (active) {
    std::weak_ptr<MediaPoll> weak = poll;
    poll->step = app.after(kMediaPollStep, [weak](gui::App& a) {
      if (auto p = weak.lock()) media_step(a, p);
    });
    return;
  }
  // Going idle: wakes that piled up while stepping are dropped here, because the state they
  // announced has just been read.
  poll->step.cancel();
  (void)poll->rx.drain();
  if (poll->rx.is_finished()) end_poll(poll);
}

void media_woken(gui::App& app, const std::shared_ptr<MediaPoll>& poll) {
  if (poll->ended || poll->step.pending()) return;  // stepping: the wake waits in the queue
  (void)poll->rx.drain();
  if (poll->rx.is_finished()) return end_poll(poll);
  media_check(app, poll);
}

}  // namespace

uint64_t core_notify_calls(const gui::App& app, gui::EntityId core) { return gui::notify_calls(app, core); }

// True when the poll's own notify is the only one since `seen`. With seen at 7, a poll notify
// makes both the count and the mark 8, giving true; one more notify from elsewhere makes the count
// 9 and gives false. `seen` moves forward either way.
bool media_step_alone(const gui::App& app, gui::EntityId core, uint64_t& seen) {
  const uint64_t calls = gui::notify_calls(app, core);
  const MediaStepMark& mark = media_step_mark();
  const bool alone = calls == seen + 1 && mark.app == &app && mark.calls == calls;
  seen = calls;
  return alone;
}

CoreHooks& core_hooks() {
  static CoreHooks hooks;
  return hooks;
}

void Core::run_store_events(gui::App& app, gui::WeakEntity<Core> core, StoreEventReceiver rx) {
  auto loop = std::make_shared<EventLoop>(EventLoop{std::move(core), std::move(rx)});
  gui::Poster poster = app.poster();
  // The waker holds the loop; clearing it (end of the loop) releases it.
  loop->rx.set_waker([poster, weak = std::weak_ptr<EventLoop>(loop)] {
    poster.post([weak](gui::App& a) {
      if (auto l = weak.lock()) drain_store_events(a, l);
    });
  });
  // Kept alive by a posted reference until the waker is cleared.
  app.set_global(std::shared_ptr<EventLoop>(loop));
}

void Core::run_store_timer(gui::App& app, gui::WeakEntity<Core> core, WakeReceiver rx) {
  auto loop = std::make_shared<TimerLoop>();
  loop->core = std::move(core);
  loop->rx = std::move(rx);
  gui::Poster poster = app.poster();
  loop->rx.set_waker([poster, weak = std::weak_ptr<TimerLoop>(loop)] {
    poster.post([weak](gui::App& a) {
      if (auto l = weak.lock()) timer_woken(a, l);
    });
  });
  // The global is the lasting owner: the waker and the timer hold weak references, so without it
  // the loop would die when this function returns.
  app.set_global(std::shared_ptr<TimerLoop>(loop));
  arm_timer(app, loop);
}

void wake_store_timer(gui::App& app) {
  // Posted, so the re-arm runs later from the UI loop and never inside a Core update the caller
  // may be in.
  app.post([](gui::App& a) {
    if (auto* loop = a.try_global<std::shared_ptr<TimerLoop>>()) timer_woken(a, *loop);
  });
}

void Core::run_media_poll(gui::App& app, gui::WeakEntity<Core> core, WakeReceiver rx) {
  auto poll = std::make_shared<MediaPoll>();
  // Counted from the start: a change merged with the first step is told from it too.
  if (auto k = core.upgrade()) gui::count_notifies(app, k->id());
  media_step_mark() = {};
  poll->core = std::move(core);
  poll->rx = std::move(rx);
  gui::Poster poster = app.poster();
  poll->rx.set_waker([poster, weak = std::weak_ptr<MediaPoll>(poll)] {
    poster.post([weak](gui::App& a) {
      if (auto p = weak.lock()) media_woken(a, p);
    });
  });
  app.set_global(std::shared_ptr<MediaPoll>(poll));
  media_check(app, poll);
}

gui::Subscription register_core_observer(gui::App& app, const gui::Entity<Core>& core,
                                         WakeSender timer_wake, WakeSender media_wake) {
  // Holds Core weakly, so observing does not keep it alive. The sends only queue wake-ups; the
  // state pump runs here at once.
  return app.observe(core, [weak = core.downgrade(), timer_wake = std::move(timer_wake),
                            media_wake = std::move(media_wake)](gui::App& a) {
    if (!weak.alive()) return;
    (void)timer_wake.send(Wake{});
    (void)media_wake.send(Wake{});
    weak.update(a, [](Core& k, gui::Context<Core>& cx) { write_runtime_state(k, cx); });
  });
}

}  // namespace zuna
