// Waits behind a clock interface, so the network tasks' deadlines, periods and back-off delays
// (the gateway's, the media session's) run under a fake clock in tests.
//
// Every wait is "sleep until an instant, or until woken": the loops look at their
// whole state again after each wake, so a wait never has to say why it ended and a spurious wake
// costs one more look. A real clock arms an Asio steady_timer to the instant; the fake clock
// leaves it unarmed and cancels it once advance() reaches the instant. zuna::Clock alone cannot
// end an Asio wait, hence this small layer on top of it.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "zuna-base/src/clock.hpp"

namespace zuna {

namespace wait_detail {
// One wait: a fresh timer each time, so a late cancel meant for an earlier wait cannot end a
// later one, and the fake clock forgets a wait as soon as it ends.
struct SleepState {
  explicit SleepState(boost::asio::any_io_executor ex) : timer(std::move(ex)) {}
  boost::asio::steady_timer timer;
};
struct SleepCore {
  boost::asio::any_io_executor strand;
  bool woken = false;
  std::shared_ptr<SleepState> current;
};
}  // namespace wait_detail

class WaitClock {
 public:
  virtual ~WaitClock() = default;
  virtual Instant now() const = 0;
  // Arranges for the state's timer to end at t (called on the timer's executor).
  virtual void arm(const std::shared_ptr<wait_detail::SleepState>& s, std::optional<Instant> t) = 0;
};

// Steady clock and real Asio timers.
std::shared_ptr<WaitClock> system_wait_clock();

// Moves only when advanced; ends the waits whose instant has come.
class FakeWaitClock final : public WaitClock {
 public:
  FakeWaitClock();
  Instant now() const override;
  void arm(const std::shared_ptr<wait_detail::SleepState>& s, std::optional<Instant> t) override;

  void advance(std::chrono::nanoseconds d);
  // Earliest instant a wait is armed for (waits that already ended are forgotten).
  std::optional<Instant> next_deadline() const;
  // Blocks (real time, at most `timeout`) until some wait is armed for an instant that `pred`
  // accepts; gives that instant. Tests use it to learn that the task has reached a wait.
  std::optional<Instant> wait_for_deadline(std::function<bool(Instant)> pred,
                                           std::chrono::milliseconds timeout) const;

 private:
  struct Entry {
    std::weak_ptr<wait_detail::SleepState> state;
    Instant at;
  };
  void prune_locked() const;
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  Instant now_;
  mutable std::vector<Entry> entries_;
};

// One wait slot, used on one strand.
class Sleeper {
 public:
  Sleeper(boost::asio::any_io_executor strand, std::shared_ptr<WaitClock> clock);
  ~Sleeper();
  Sleeper(const Sleeper&) = delete;
  Sleeper& operator=(const Sleeper&) = delete;

  // Returns once `t` has come (never when absent) or after a wake. Call on the strand.
  boost::asio::awaitable<void> wait_until(std::optional<Instant> t);
  // Thread-safe: ends the current wait, or the next one at once when none is running.
  std::function<void()> waker() const;
  Instant now() const { return clock_->now(); }
  WaitClock& clock() const { return *clock_; }
  const std::shared_ptr<WaitClock>& clock_handle() const { return clock_; }

 private:
  std::shared_ptr<WaitClock> clock_;
  std::shared_ptr<wait_detail::SleepCore> core_;
};

}  // namespace zuna
