// The async runtime: one Asio io_context run by a fixed set of worker threads, plus a pool of
// threads for calls that block (secret store, hashing, file writes). Coroutine tasks are
// spawned detached; an exception that escapes a task is logged, never fatal.
//
// Decisions:
// - The blocking pool is our own, not asio::thread_pool: a stuck job must not keep shutdown
//   from returning, and asio's pool only offers an unbounded join.
// - All thread state lives in a block shared with the threads, so a thread still running after
//   the shutdown bound can be detached and finish safely on its own.
// - Jobs already queued on the blocking pool still run after shutdown starts (they may be
//   writes someone is waiting for); nothing new is accepted.
// - Blocking threads start with the work: a job that finds no blocking thread waiting starts
//   one, up to the pool's size, and it then stays for the runtime's life. A program at rest
//   (the account gate) keeps none. When no blocking thread can start and none runs, the job
//   runs on the thread that queued it rather than wait for ever.
// - Dropping the last handle from one of the runtime's own threads shuts down without waiting
//   for that thread.
// - Shutdown cancels every spawned task once the threads have ended and runs them to their end
//   on the calling thread (within the bound); whatever still waits then is destroyed. A task
//   frame often holds the runtime itself, so nothing else would ever free it.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>

#include <chrono>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "zuna-base/src/channel.hpp"

namespace zuna {

namespace detail {
struct RuntimeShared;
void log_task_failure(std::exception_ptr e);
// A spawned task's cancellation; null once shutdown has begun (the task is then dropped).
std::shared_ptr<boost::asio::cancellation_signal> task_started(RuntimeShared& s);
void task_ended(RuntimeShared& s, const boost::asio::cancellation_signal* signal,
                std::exception_ptr e);
}  // namespace detail

// Declared outside Runtime so it can be a defaulted argument of Runtime::create.
struct RuntimeOptions {
  unsigned workers = 0;  // 0: one per hardware thread, at least 2
  unsigned blocking_threads = 4;  // at most; each starts with the first job that finds none waiting
  std::string name = "zuna-rt";  // thread name prefix; names are cut to 15 bytes
};

class Runtime : public std::enable_shared_from_this<Runtime> {
 public:
  using Options = RuntimeOptions;

  static std::expected<std::shared_ptr<Runtime>, std::string> create(Options o = {});

  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  ~Runtime();

  boost::asio::io_context& io();
  boost::asio::any_io_executor executor();

  // Runs the task detached on the workers; its result is dropped. After shutdown has begun the
  // task is dropped unstarted.
  template <typename T>
  void spawn(boost::asio::awaitable<T> task) {
    auto signal = detail::task_started(*s_);
    if (!signal) return;
    auto* shared = s_.get();  // the handler lives in the io_context, which the block owns
    auto* slot_owner = signal.get();
    boost::asio::co_spawn(io(), std::move(task),
                          boost::asio::bind_cancellation_slot(
                              slot_owner->slot(),
                              [shared, signal = std::move(signal)](std::exception_ptr e, auto&&...) {
                                detail::task_ended(*shared, signal.get(), e);
                              }));
  }

  // Runs f on the blocking pool and resumes the awaiting task on its own executor with f's
  // result (or f's exception). A job still queued when the runtime is destroyed never resumes.
  //
  // g++ 12 destroys a lambda twice when it is written inside a co_await expression and has a
  // capture with a destructor (`co_await rt.spawn_blocking([s = std::string(x)] {...})`).
  // Name such a lambda first and pass it with std::move; captureless or trivially
  // destructible lambdas are fine in place.
  template <typename F>
  auto spawn_blocking(F f) -> boost::asio::awaitable<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    F job = std::move(f);  // the initiation below captures it by reference (see above)
    if constexpr (std::is_void_v<R>) {
      co_await boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&,
                                           void(std::exception_ptr)>(
          [this, &job](auto handler) mutable {
            auto ex = boost::asio::get_associated_executor(handler, executor());
            enqueue([f = std::move(job), h = std::move(handler), ex]() mutable {
              std::exception_ptr e;
              try {
                f();
              } catch (...) {
                e = std::current_exception();
              }
              boost::asio::post(ex, [h = std::move(h), e]() mutable { std::move(h)(e); });
            });
          },
          boost::asio::use_awaitable);
    } else {
      auto r = co_await boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&,
                                                    void(std::exception_ptr, std::optional<R>)>(
          [this, &job](auto handler) mutable {
            auto ex = boost::asio::get_associated_executor(handler, executor());
            enqueue([f = std::move(job), h = std::move(handler), ex]() mutable {
              std::exception_ptr e;
              std::optional<R> out;
              try {
                out.emplace(f());
              } catch (...) {
                e = std::current_exception();
              }
              boost::asio::post(ex, [h = std::move(h), e, out = std::move(out)]() mutable {
                std::move(h)(e, std::move(out));
              });
            });
          },
          boost::asio::use_awaitable);
      co_return std::move(*r);
    }
  }

  // Fire and forget on the blocking pool. Ignored once shutdown has begun.
  void post_blocking(std::function<void()> f);

  // Stops the workers and the pool, then cancels the spawned tasks still pending and runs them
  // to their end (each within the bound). True when every thread ended within the bound;
  // threads still busy then are detached (and their tasks left alone). Later calls return the
  // first answer.
  bool shutdown(std::chrono::milliseconds bound);

 private:
  explicit Runtime(std::shared_ptr<detail::RuntimeShared> s);
  void enqueue(std::move_only_function<void()> job);

  std::shared_ptr<detail::RuntimeShared> s_;
};

// Suspends the calling task for d on its own executor.
boost::asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration d);

// Waits on a task for the next batch from a channel: every value queued, in send order, at
// least one; empty once every sender is gone and nothing is left. Takes the receiver's waker
// slot while waiting, so a receiver is awaited by one task at a time and not also woken by a
// UI loop.
template <typename T>
boost::asio::awaitable<std::vector<T>> async_drain(Receiver<T>& rx) {
  using Notify = boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;
  auto notify = std::make_shared<Notify>(co_await boost::asio::this_coro::executor, 1);
  struct ClearWaker {
    Receiver<T>& rx;
    ~ClearWaker() { rx.set_waker(nullptr); }
  } clear{rx};
  // The waker may be copied by a sender before it is cleared, so it owns its notifier.
  rx.set_waker([notify] { notify->try_send(boost::system::error_code{}); });
  while (true) {
    auto batch = rx.drain();
    if (!batch.empty() || rx.is_finished()) co_return batch;
    co_await notify->async_receive(boost::asio::use_awaitable);
  }
}

}  // namespace zuna
