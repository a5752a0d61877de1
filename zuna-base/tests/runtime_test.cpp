#include "zuna-base/src/runtime.hpp"
#include "zuna-base/src/runtime_finishing.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <stdexcept>
#include <thread>

#include "zuna-base/tests/thread_names.hpp"

using namespace std::chrono_literals;
using boost::asio::awaitable;
using zuna::Runtime;
using zuna::test_support::threads_named;

namespace {

std::shared_ptr<Runtime> make_rt(Runtime::Options o = {}) {
  auto rt = Runtime::create(std::move(o));
  EXPECT_TRUE(rt.has_value()) << rt.error();
  return *rt;
}

// Runs a task on the runtime and waits for its value on the test thread.
template <typename T>
T run(Runtime& rt, awaitable<T> task) {
  std::promise<T> p;
  auto f = p.get_future();
  rt.spawn([](awaitable<T> t, std::promise<T>& p) -> awaitable<void> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(t);
        p.set_value();
      } else {
        p.set_value(co_await std::move(t));
      }
    } catch (...) {
      p.set_exception(std::current_exception());
    }
  }(std::move(task), p));
  if (f.wait_for(30s) != std::future_status::ready) throw std::runtime_error("task never ended");
  return f.get();
}

std::string current_thread_name() {
  char buf[64] = {};
  pthread_getname_np(pthread_self(), buf, sizeof buf);
  return buf;
}

}  // namespace

TEST(Runtime, RunsManyTasksAcrossWorkersAndSurvivesAThrowingOne) {
  auto rt = make_rt({.workers = 3});
  rt->spawn([]() -> awaitable<void> {
    throw std::runtime_error("boom");
    co_return;
  }());
  std::atomic<int> done = 0;
  std::promise<void> all;
  for (int i = 0; i < 200; ++i) {
    rt->spawn([](std::atomic<int>& done, std::promise<void>& all) -> awaitable<int> {
      co_await zuna::sleep_for(1ms);
      if (++done == 200) all.set_value();
      co_return 7;  // a value no one reads is dropped
    }(done, all));
  }
  ASSERT_EQ(all.get_future().wait_for(30s), std::future_status::ready);
  EXPECT_EQ(run(*rt, []() -> awaitable<int> { co_return 42; }()), 42);
  EXPECT_TRUE(rt->shutdown(5s));
}

TEST(Runtime, SleepWaitsAtLeastItsDuration) {
  auto rt = make_rt();
  auto elapsed = run(*rt, []() -> awaitable<std::chrono::steady_clock::duration> {
    auto t0 = std::chrono::steady_clock::now();
    co_await zuna::sleep_for(60ms);
    co_return std::chrono::steady_clock::now() - t0;
  }());
  EXPECT_GE(elapsed, 60ms);
}

TEST(Runtime, BlockingCallRunsOffTheWorkersAndResumesOnThem) {
  auto rt = make_rt({.workers = 2, .blocking_threads = 2, .name = "zt"});
  auto [job_thread, resumed_on_worker] =
      run(*rt, [](Runtime& rt) -> awaitable<std::pair<std::string, bool>> {
        auto name = co_await rt.spawn_blocking([] { return current_thread_name(); });
        co_return std::pair{name, rt.io().get_executor().running_in_this_thread()};
      }(*rt));
  EXPECT_EQ(job_thread.substr(0, 4), "zt-b");
  EXPECT_TRUE(resumed_on_worker);

  // Move-only jobs and results come through. The job is named first: see spawn_blocking.
  auto owned = run(*rt, [](Runtime& rt) -> awaitable<std::unique_ptr<int>> {
    auto job = [p = std::make_unique<int>(5)]() mutable { return std::move(p); };
    co_return co_await rt.spawn_blocking(std::move(job));
  }(*rt));
  ASSERT_TRUE(owned);
  EXPECT_EQ(*owned, 5);

  // A throwing job reaches the awaiting task as its exception.
  EXPECT_THROW(run(*rt, [](Runtime& rt) -> awaitable<void> {
                 co_await rt.spawn_blocking([] { throw std::runtime_error("disk"); });
               }(*rt)),
               std::runtime_error);
}

TEST(Runtime, StuckBlockingJobDoesNotStallTasks) {
  auto rt = make_rt({.workers = 2, .blocking_threads = 1});
  std::promise<void> release;
  auto released = release.get_future().share();
  rt->post_blocking([released] { released.wait(); });
  EXPECT_EQ(run(*rt, []() -> awaitable<int> {
              co_await zuna::sleep_for(1ms);
              co_return 1;
            }()),
            1);
  release.set_value();
  EXPECT_TRUE(rt->shutdown(10s));
}

TEST(Runtime, ShutdownReturnsWithinItsBoundDespiteAStuckJob) {
  auto rt = make_rt({.workers = 2, .blocking_threads = 2});
  auto gate = std::make_shared<std::promise<void>>();
  auto left = std::make_shared<std::promise<void>>();
  std::promise<void> started;
  rt->post_blocking([opened = gate->get_future().share(), left, &started] {
    started.set_value();
    opened.wait();
    left->set_value();
  });
  started.get_future().wait();

  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(rt->shutdown(200ms));
  // Generous: the point is that it returned at all.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 20s);
  EXPECT_FALSE(rt->shutdown(10s)) << "a later call repeats the first answer";
  rt.reset();

  // The detached straggler still finishes cleanly once unstuck.
  gate->set_value();
  EXPECT_EQ(left->get_future().wait_for(30s), std::future_status::ready);
}

TEST(Runtime, QueuedBlockingJobsStillRunAtShutdownAndLaterOnesAreRefused) {
  auto rt = make_rt({.workers = 2, .blocking_threads = 1});
  std::atomic<int> ran = 0;
  for (int i = 0; i < 20; ++i) rt->post_blocking([&] {
      std::this_thread::sleep_for(1ms);
      ++ran;
    });
  EXPECT_TRUE(rt->shutdown(30s));
  EXPECT_EQ(ran, 20);
  rt->post_blocking([&] { ++ran; });
  std::this_thread::sleep_for(10ms);
  EXPECT_EQ(ran, 20);
}

// A task marked finishing (a sign-out the user may quit right after) ends before the runtime
// stops; a plain one is cut; one that outlasts half the bound is cut too, within the bound.
TEST(Runtime, ShutdownLetsFinishingTasksEndFirst) {
  struct Case {
    const char* what;
    bool finishing;
    std::chrono::milliseconds takes;
    bool ends;
  } cases[] = {
      {"a finishing task", true, 150ms, true},
      {"a plain task", false, 150ms, false},
      {"a finishing task past half the bound", true, 5s, false},
  };
  for (const Case& c : cases) {
    auto rt = make_rt({.workers = 2});
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto task = [](std::chrono::milliseconds d, std::shared_ptr<std::atomic<bool>> done) -> awaitable<void> {
      co_await zuna::sleep_for(d);
      *done = true;
    };
    if (c.finishing) {
      zuna::spawn_finishing(*rt, task(c.takes, ended));
    } else {
      rt->spawn(task(c.takes, ended));
    }
    std::this_thread::sleep_for(20ms);  // started
    const auto t0 = std::chrono::steady_clock::now();
    rt->shutdown(2s);
    EXPECT_EQ(ended->load(), c.ends) << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1900ms) << c.what;
  }
}

TEST(Runtime, ThreadNamesFitTheKernelLimit) {
  auto rt = make_rt({.workers = 12, .blocking_threads = 1, .name = "a-rather-long-runtime"});
  auto name = run(*rt, []() -> awaitable<std::string> { co_return current_thread_name(); }());
  EXPECT_LE(name.size(), 15u);
  EXPECT_EQ(name.substr(0, 2), "a-");
  EXPECT_NE(name.find("-w"), std::string::npos);
}

TEST(Runtime, LastHandleDroppedOnItsOwnWorkerDoesNotHang) {
  auto rt = make_rt({.workers = 2});
  std::promise<void> released, dropped;
  auto f = dropped.get_future();
  boost::asio::post(rt->io(), [rt, held = released.get_future(), &dropped]() mutable {
    held.wait();
    rt.reset();  // the last handle: runs the destructor, and so shutdown, on a runtime thread
    dropped.set_value();
  });
  rt.reset();
  released.set_value();
  EXPECT_EQ(f.wait_for(30s), std::future_status::ready);
}

TEST(Runtime, AsyncDrainDeliversBatchesInOrderThenTheEnd) {
  auto rt = make_rt();
  auto [tx, rx] = zuna::channel<int>();
  std::thread producer([tx = std::move(tx)] {
    for (int i = 0; i < 500; ++i) {
      tx.send(i);
      if (i % 50 == 0) std::this_thread::sleep_for(1ms);
    }
  });
  auto got = run(*rt, [](zuna::Receiver<int>& rx) -> awaitable<std::vector<int>> {
    std::vector<int> all;
    while (true) {
      auto batch = co_await zuna::async_drain(rx);
      if (batch.empty()) break;
      all.insert(all.end(), batch.begin(), batch.end());
    }
    co_return all;
  }(rx));
  producer.join();
  ASSERT_EQ(got.size(), 500u);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(got[i], i);
}

// Tasks still waiting when the runtime stops are cancelled and run to their end, even one whose
// frame holds the runtime (nothing else would free it): a timer, a channel wait, and one that
// catches the cancellation and tries to wait again.
TEST(Runtime, ShutdownCancelsPendingTasksAndFreesTheirFrames) {
  auto rt = make_rt({.workers = 2, .blocking_threads = 1});
  // Each frame holds a copy: its count tells the frames still alive.
  using Alive = std::shared_ptr<int>;
  auto alive = std::make_shared<int>(0);
  auto finished = std::make_shared<std::atomic<int>>(0);
  auto started = std::make_shared<std::atomic<int>>(0);
  auto [tx, rx] = zuna::channel<int>();
  auto waiting = []([[maybe_unused]] std::shared_ptr<Runtime> keep, [[maybe_unused]] Alive a, std::shared_ptr<std::atomic<int>> started,
                    std::shared_ptr<std::atomic<int>> finished) -> awaitable<void> {
    ++*started;
    try {
      co_await zuna::sleep_for(1h);
    } catch (const boost::system::system_error&) {
      ++*finished;
      throw;
    }
  };
  auto draining = [](zuna::Receiver<int> rx, [[maybe_unused]] Alive a, std::shared_ptr<std::atomic<int>> started,
                     std::shared_ptr<std::atomic<int>> finished) -> awaitable<void> {
    ++*started;
    auto batch = co_await zuna::async_drain(rx);
    (void)batch;
    ++*finished;
  };
  auto stubborn = []([[maybe_unused]] std::shared_ptr<Runtime> keep, [[maybe_unused]] Alive a, std::shared_ptr<std::atomic<int>> started,
                     std::shared_ptr<std::atomic<int>> finished) -> awaitable<void> {
    ++*started;
    try {
      co_await zuna::sleep_for(1h);
    } catch (const boost::system::system_error&) {
    }
    try {
      co_await zuna::sleep_for(1h);  // a cancelled task cannot wait again
    } catch (const boost::system::system_error&) {
      ++*finished;
    }
  };
  rt->spawn(waiting(rt, alive, started, finished));
  rt->spawn(draining(std::move(rx), alive, started, finished));
  rt->spawn(stubborn(rt, alive, started, finished));
  ASSERT_TRUE([&] {
    for (int i = 0; i < 500 && started->load() < 3; ++i) std::this_thread::sleep_for(10ms);
    return started->load() == 3;
  }());
  EXPECT_EQ(alive.use_count(), 4);
  EXPECT_TRUE(rt->shutdown(5s));
  EXPECT_EQ(finished->load(), 2);  // the drain leaves by its cancellation, not its end
  EXPECT_EQ(alive.use_count(), 1);
  EXPECT_EQ(rt.use_count(), 1);  // the frames' handles are gone
  // A task spawned after shutdown is dropped at once.
  rt->spawn(waiting(rt, alive, started, finished));
  EXPECT_EQ(alive.use_count(), 1);
  EXPECT_EQ(started->load(), 3);
  tx.send(1);  // the receiver went with its frame
}

namespace {

}  // namespace

// Blocking threads start with the work that needs them, never more than the pool's size, and
// a job queued while every one is busy runs once one is free.
TEST(Runtime, BlockingThreadsStartWithTheirWorkUpToThePoolSize) {
  auto rt = make_rt({.workers = 1, .blocking_threads = 2, .name = "lazy"});
  EXPECT_EQ(threads_named("lazy-b"), 0) << "no blocking job yet";

  std::promise<void> release;
  auto released = release.get_future().share();
  std::atomic<int> started = 0, ran = 0;
  for (int i = 0; i < 3; ++i) rt->post_blocking([&, released] {
      ++started;
      released.wait();
      ++ran;
    });
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (started < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(started, 2) << "two threads took two jobs; the third waits";
  EXPECT_EQ(threads_named("lazy-b"), 2);
  release.set_value();
  EXPECT_TRUE(rt->shutdown(30s));
  EXPECT_EQ(ran, 3);
}

// Workers start with the work as well: none before it, one for the first task, and a burst of
// tasks that all compute at once still gets the pool's size of workers, never more.
TEST(Runtime, WorkersStartWithTheirWorkAndABurstRunsInParallel) {
  auto rt = make_rt({.workers = 3, .blocking_threads = 1, .name = "lazyw"});
  EXPECT_EQ(threads_named("lazyw-w"), 0) << "nothing posted yet";
  EXPECT_EQ(run(*rt, []() -> awaitable<int> { co_return 1; }()), 1);
  EXPECT_EQ(threads_named("lazyw-w"), 1) << "one task at a time needs one worker";

  // Four tasks that each hold their worker until three hold one at once.
  std::atomic<int> inside = 0, most = 0, done = 0;
  std::promise<void> all;
  for (int i = 0; i < 4; ++i) {
    rt->spawn([](std::atomic<int>& inside, std::atomic<int>& most, std::atomic<int>& done,
                 std::promise<void>& all) -> awaitable<void> {
      const int now = ++inside;
      for (int seen = most; seen < now && !most.compare_exchange_weak(seen, now);) {}
      const auto deadline = std::chrono::steady_clock::now() + 20s;
      while (most < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
      --inside;
      if (++done == 4) all.set_value();
      co_return;
    }(inside, most, done, all));
  }
  ASSERT_EQ(all.get_future().wait_for(60s), std::future_status::ready);
  EXPECT_EQ(most, 3) << "the burst ran on three workers at once";
  EXPECT_EQ(threads_named("lazyw-w"), 3);
  EXPECT_TRUE(rt->shutdown(5s));
}

// An executor handed out is work to come: a handler posted through it runs without a task.
TEST(Runtime, AnExecutorTakenStartsAWorker) {
  auto rt = make_rt({.workers = 2, .blocking_threads = 1, .name = "lazye"});
  auto ex = rt->executor();
  std::promise<std::string> ran;
  boost::asio::post(ex, [&] { ran.set_value(current_thread_name()); });
  auto f = ran.get_future();
  ASSERT_EQ(f.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(f.get(), "lazye-w0");
  EXPECT_EQ(threads_named("lazye-w"), 1);
  EXPECT_TRUE(rt->shutdown(5s));
}
