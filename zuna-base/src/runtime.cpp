#include "zuna-base/src/runtime.hpp"
#include "zuna-base/src/runtime_finishing.hpp"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/experimental/channel_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "zuna-base/src/log.hpp"

// Workers start with the work, as blocking threads do (runtime.hpp): the first when work is first
// posted (io() or executor() handed out, a task spawned), another with each task spawned while
// fewer workers run than tasks are in flight, up to the pool's size (`RuntimeOptions::workers`),
// and they then stay. Handlers posted straight to the io_context share the workers already
// started. A runtime nothing used keeps no thread, and `create` starts none.

namespace zuna {

namespace {

// Tasks each runtime's shutdown lets finish first (`spawn_finishing`), by runtime.
struct Finishing {
  std::mutex mu;
  std::condition_variable ended;
  std::unordered_map<const Runtime*, unsigned> count;
};
Finishing& finishing() {
  static Finishing f;
  return f;
}

// Counts one task for its runtime from its making to its frame's end, started or not.
class FinishingMark {
 public:
  explicit FinishingMark(const Runtime* rt) : rt_(rt) {
    std::lock_guard l(finishing().mu);
    ++finishing().count[rt_];
  }
  FinishingMark(FinishingMark&& o) noexcept : rt_(std::exchange(o.rt_, nullptr)) {}
  FinishingMark(const FinishingMark&) = delete;
  FinishingMark& operator=(const FinishingMark&) = delete;
  FinishingMark& operator=(FinishingMark&&) = delete;
  ~FinishingMark() {
    if (!rt_) return;
    Finishing& f = finishing();
    {
      std::lock_guard l(f.mu);
      if (auto it = f.count.find(rt_); it != f.count.end() && --it->second == 0) f.count.erase(it);
    }
    f.ended.notify_all();
  }

 private:
  const Runtime* rt_;
};

boost::asio::awaitable<void> marked(FinishingMark, boost::asio::awaitable<void> task) { co_await std::move(task); }

// Waits until `rt` has no task marked finishing, or until `deadline`.
void wait_for_finishing(const Runtime* rt, std::chrono::steady_clock::time_point deadline) {
  Finishing& f = finishing();
  std::unique_lock l(f.mu);
  f.ended.wait_until(l, deadline, [&] { return !f.count.contains(rt); });
}
constexpr std::string_view kTarget = "zuna_base::runtime";

std::string thread_name(const std::string& prefix, char kind, unsigned index) {
  std::string suffix = fmt::format("-{}{}", kind, index);
  constexpr size_t kMax = 15;  // the kernel's limit, without the terminator
  return prefix.substr(0, kMax - std::min(kMax, suffix.size())) + suffix;
}
}  // namespace

namespace detail {

void log_task_failure(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    log::error(kTarget, "task ended with an exception: {}", ex.what());
  } catch (...) {
    log::error(kTarget, "task ended with an unknown exception");
  }
}

// The io_context, with the step of its destruction that destroys every pending handler.
struct RuntimeIo : boost::asio::io_context {
  using io_context::io_context;
  void destroy_pending() { shutdown(); }
};

struct RuntimeShared : std::enable_shared_from_this<RuntimeShared> {
  RuntimeShared(unsigned workers, std::string name, unsigned blocking_max)
      : io(static_cast<int>(workers)), name(std::move(name)), workers_max(workers),
        blocking_max(blocking_max) {}

  RuntimeIo io;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work{
      io.get_executor()};

  std::mutex mu;
  std::condition_variable jobs_cv;   // blocking threads wait for jobs here
  std::condition_variable exit_cv;   // shutdown waits for threads here
  std::deque<std::move_only_function<void()>> jobs;
  bool stopping = false;
  unsigned running = 0;              // threads that have not yet ended
  std::vector<bool> ended;           // per thread, indexed as `threads`
  // Grown under `mu` until `stopping` is set, read by shutdown only after that.
  std::vector<std::thread> threads;
  std::vector<std::thread::id> ids;
  std::string name;
  unsigned workers_max;
  // Written under mu; read without it by io() and executor(), which only ask whether any runs.
  std::atomic<unsigned> workers_started = 0;
  unsigned blocking_max;
  unsigned blocking_started = 0;  // guarded by mu
  unsigned blocking_idle = 0;     // blocking threads waiting for a job (guarded by mu)
  std::optional<bool> shutdown_result;
  // One shutdown at a time; a task finishing inside shutdown may ask for it again.
  std::recursive_mutex shutdown_mu;
  bool shutting_down = false;
  // Spawned tasks not yet ended, by their cancellation (guarded by mu).
  std::unordered_map<const boost::asio::cancellation_signal*,
                     std::shared_ptr<boost::asio::cancellation_signal>>
      tasks;

  bool tasks_pending() {
    std::lock_guard l(mu);
    return !tasks.empty();
  }

  // Cancels every pending task and runs the io_context on this thread until they have all
  // ended or the bound passed; then destroys what still waits. Only once no thread runs it.
  void finish_tasks(std::chrono::milliseconds bound) {
    std::vector<std::shared_ptr<boost::asio::cancellation_signal>> pending;
    {
      std::lock_guard l(mu);
      for (auto& [key, signal] : tasks) pending.push_back(signal);
    }
    if (!pending.empty()) {
      io.restart();
      for (auto& signal : pending)
        boost::asio::post(io, [signal] { signal->emit(boost::asio::cancellation_type::terminal); });
      pending.clear();
      const auto deadline = std::chrono::steady_clock::now() + bound;
      while (tasks_pending() && std::chrono::steady_clock::now() < deadline) {
        try {
          if (io.run_one_until(deadline) == 0 && io.stopped()) break;
        } catch (const std::exception& e) {
          log::error(kTarget, "handler threw while the runtime stopped: {}", e.what());
        } catch (...) {
          log::error(kTarget, "handler threw an unknown exception while the runtime stopped");
        }
      }
      io.stop();
    }
    io.destroy_pending();
    std::lock_guard l(mu);
    tasks.clear();
  }

  void thread_ended(size_t index) {
    std::lock_guard l(mu);
    ended[index] = true;
    --running;
    exit_cv.notify_all();
  }

  void run_worker() {
    while (true) {
      try {
        io.run();
        return;
      } catch (const std::exception& e) {
        log::error(kTarget, "handler threw on a worker: {}", e.what());
      } catch (...) {
        log::error(kTarget, "handler threw an unknown exception on a worker");
      }
    }
  }

  void run_blocking() {
    while (true) {
      std::move_only_function<void()> job;
      {
        std::unique_lock l(mu);
        ++blocking_idle;
        jobs_cv.wait(l, [&] { return stopping || !jobs.empty(); });
        --blocking_idle;
        if (jobs.empty()) return;  // stopping and drained
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      try {
        job();
      } catch (const std::exception& e) {
        log::error(kTarget, "blocking job threw: {}", e.what());
      } catch (...) {
        log::error(kTarget, "blocking job threw an unknown exception");
      }
    }
  }
};

// Starts runtime thread `index` (a worker or a blocking one); the caller holds `mu` or is
// `Runtime::create` before any thread runs. Throws std::system_error when no thread starts.
void start_thread(const std::shared_ptr<RuntimeShared>& s, char kind, unsigned i, size_t index) {
  std::string name = thread_name(s->name, kind, i);
  ++s->running;
  s->ended[index] = false;  // a failed start may have marked this slot before
  try {
    // Each thread keeps the shared block alive, so a detached straggler stays safe.
    s->threads.emplace_back([s, name, kind, index] {
      pthread_setname_np(pthread_self(), name.c_str());
      if (kind == 'w') {
        s->run_worker();
      } else {
        s->run_blocking();
      }
      s->thread_ended(index);
    });
    s->ids.push_back(s->threads.back().get_id());
  } catch (const std::system_error&) {
    --s->running;
    s->ended[index] = true;
    throw;
  }
}

// Starts workers until `wanted` run (within the pool's size); the caller holds `mu`. A worker
// that cannot start is logged and asked for again by the next work.
void want_workers(RuntimeShared& s, size_t wanted) {
  wanted = std::min<size_t>(wanted, s.workers_max);
  while (!s.stopping && s.workers_started < wanted) {
    const unsigned i = s.workers_started;
    try {
      start_thread(s.shared_from_this(), 'w', i, s.threads.size());
    } catch (const std::system_error& e) {
      log::warn(kTarget, "cannot start a worker: {}", e.what());
      return;
    }
    s.workers_started.store(i + 1, std::memory_order_release);
  }
}

std::shared_ptr<boost::asio::cancellation_signal> task_started(RuntimeShared& s) {
  auto signal = std::make_shared<boost::asio::cancellation_signal>();
  std::lock_guard l(s.mu);
  if (s.stopping) return nullptr;
  s.tasks.emplace(signal.get(), signal);
  // A worker per task in flight, up to the pool's size: most tasks wait on sockets and timers,
  // but a burst of them may all compute at once.
  want_workers(s, s.tasks.size());
  return signal;
}

void task_ended(RuntimeShared& s, const boost::asio::cancellation_signal* signal,
                std::exception_ptr e) {
  bool stopping;
  {
    std::lock_guard l(s.mu);
    s.tasks.erase(signal);
    stopping = s.stopping;
  }
  if (!e) return;
  if (stopping) {
    // The cancellation shutdown sent is how a task ends then, not a failure.
    try {
      std::rethrow_exception(e);
    } catch (const boost::system::system_error& ex) {
      if (ex.code() == boost::asio::error::operation_aborted ||
          ex.code() == boost::asio::experimental::error::channel_cancelled)
        return;
    } catch (...) {
    }
  }
  log_task_failure(e);
}

}  // namespace detail

std::expected<std::shared_ptr<Runtime>, std::string> Runtime::create(Options o) {
  unsigned workers = o.workers;
  if (workers == 0) workers = std::max(2u, std::thread::hardware_concurrency());
  unsigned blocking = std::max(1u, o.blocking_threads);

  auto s = std::make_shared<detail::RuntimeShared>(workers, o.name, blocking);
  s->ended.assign(workers + blocking, false);
  return std::shared_ptr<Runtime>(new Runtime(std::move(s)));
}

Runtime::Runtime(std::shared_ptr<detail::RuntimeShared> s) : s_(std::move(s)) {}

Runtime::~Runtime() { shutdown(std::chrono::seconds(2)); }

namespace {
[[gnu::noinline]] void first_worker(detail::RuntimeShared& s) {
  std::lock_guard l(s.mu);
  detail::want_workers(s, 1);
}
}  // namespace

boost::asio::io_context& Runtime::io() {
  // Work reaches the io_context only through it or an executor taken from it.
  if (s_->workers_started.load(std::memory_order_acquire) == 0) first_worker(*s_);
  return s_->io;
}

boost::asio::any_io_executor Runtime::executor() { return io().get_executor(); }

void Runtime::enqueue(std::move_only_function<void()> job) {
  auto& s = *s_;
  {
    std::lock_guard l(s.mu);
    if (s.stopping) return;
    s.jobs.push_back(std::move(job));
    // A blocking thread starts when a job finds none waiting, up to the pool's size: most
    // runs need one or two, and a program that never blocks starts none.
    if (s.blocking_idle < s.jobs.size() && s.blocking_started < s.blocking_max) {
      const unsigned i = s.blocking_started;
      const size_t index = s.threads.size();
      try {
        detail::start_thread(s_, 'b', i, index);
        ++s.blocking_started;
      } catch (const std::system_error& e) {
        log::warn(kTarget, "cannot start a blocking thread: {}", e.what());
        if (s.blocking_started == 0) {
          // No thread will ever take it: it runs here rather than wait for ever.
          auto lone = std::move(s.jobs.back());
          s.jobs.pop_back();
          s.mu.unlock();
          try {
            lone();
          } catch (...) {
            detail::log_task_failure(std::current_exception());
          }
          s.mu.lock();
          return;
        }
      }
    }
  }
  s.jobs_cv.notify_one();
}

void Runtime::post_blocking(std::function<void()> f) { enqueue(std::move(f)); }

bool Runtime::shutdown(std::chrono::milliseconds bound) {
  auto& s = *s_;
  // A task's frame may hold the last other handle: it goes after the lock is released.
  auto keep = weak_from_this().lock();
  std::lock_guard once(s.shutdown_mu);
  if (s.shutdown_result) return *s.shutdown_result;
  if (s.shutting_down) return false;  // asked again by a task this shutdown is finishing
  s.shutting_down = true;

  auto deadline = std::chrono::steady_clock::now() + bound;
  unsigned own = 0;  // a runtime thread cannot wait for itself
  {
    std::lock_guard l(s.mu);
    own = std::find(s.ids.begin(), s.ids.end(), std::this_thread::get_id()) != s.ids.end() ? 1 : 0;
  }
  // Before anything stops (a transfer aborts once the io_context stops); a runtime thread
  // waiting here could hold up the very task it waits for.
  if (!own) wait_for_finishing(this, std::chrono::steady_clock::now() + bound / 2);
  {
    std::lock_guard l(s.mu);
    s.stopping = true;  // no thread starts after this
  }
  s.jobs_cv.notify_all();
  s.work.reset();
  s.io.stop();

  bool all_ended;
  {
    std::unique_lock l(s.mu);
    all_ended = s.exit_cv.wait_until(l, deadline, [&] { return s.running <= own; });
  }
  std::vector<bool> ended;
  {
    std::lock_guard l(s.mu);
    ended = s.ended;
  }
  unsigned detached = 0;
  for (size_t i = 0; i < s.threads.size(); ++i) {
    auto& t = s.threads[i];
    if (!t.joinable()) continue;
    bool is_self = t.get_id() == std::this_thread::get_id();
    if (ended[i] && !is_self) {
      t.join();
    } else {
      t.detach();
      if (!is_self) ++detached;
    }
  }
  if (detached > 0) {
    log::warn(kTarget, "runtime shutdown left {} thread(s) running past {} ms", detached,
              bound.count());
  }
  // A thread still running may be inside a handler, and this one may be a runtime thread:
  // then the tasks are left to the threads.
  if (all_ended && detached == 0 && own == 0) s.finish_tasks(bound);
  s.shutdown_result = all_ended && detached == 0;
  return *s.shutdown_result;
}

boost::asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration d) {
  boost::asio::steady_timer t(co_await boost::asio::this_coro::executor, d);
  co_await t.async_wait(boost::asio::use_awaitable);
}

void spawn_finishing(Runtime& rt, boost::asio::awaitable<void> task) {
  rt.spawn(marked(FinishingMark(&rt), std::move(task)));
}

}  // namespace zuna
