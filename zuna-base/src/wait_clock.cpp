/*
 * Ends a wait by letting its timer expire or by cancelling it, and the waiting coroutine treats
 * both alike. A Sleeper makes a fresh timer state per wait, publishes it in its shared core and
 * has the clock arm it. The system clock sets a real expiry; the fake one notes the instant and
 * cancels from advance(). Wakers reach the core by a post to the strand, so its flag and current
 * wait need no lock.
 */
#include "zuna-base/src/wait_clock.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>

namespace zuna {

namespace asio = boost::asio;

namespace {
class SystemWaitClock final : public WaitClock {
 public:
  Instant now() const override { return std::chrono::steady_clock::now(); }
  void arm(const std::shared_ptr<wait_detail::SleepState>& s, std::optional<Instant> t) override {
    s->timer.expires_at(t ? *t : asio::steady_timer::time_point::max());
  }
};

// The cancel is posted because advance() may run on another thread. From arm() a direct cancel
// would also come before async_wait has started and find nothing to end.
void end_wait(const std::shared_ptr<wait_detail::SleepState>& s) {
  asio::post(s->timer.get_executor(), [s] { s->timer.cancel(); });
}
}  // namespace

std::shared_ptr<WaitClock> system_wait_clock() {
  static auto clock = std::make_shared<SystemWaitClock>();
  return clock;
}

FakeWaitClock::FakeWaitClock() : now_(std::chrono::hours(1)) {}

Instant FakeWaitClock::now() const {
  std::lock_guard l(mu_);
  return now_;
}

void FakeWaitClock::arm(const std::shared_ptr<wait_detail::SleepState>& s, std::optional<Instant> t) {
  s->timer.expires_at(asio::steady_timer::time_point::max());
  if (!t) return;
  bool due = false;
  {
    std::lock_guard l(mu_);
    prune_locked();
    if (*t <= now_) {
      due = true;
    } else {
      entries_.push_back({s, *t});
    }
  }
  cv_.notify_all();
  if (due) end_wait(s);
}

void FakeWaitClock::advance(std::chrono::nanoseconds d) {
  std::vector<std::shared_ptr<wait_detail::SleepState>> due;
  {
    std::lock_guard l(mu_);
    now_ += d;
    std::erase_if(entries_, [&](const Entry& e) {
      auto s = e.state.lock();
      if (!s) return true;
      if (e.at > now_) return false;
      // Collected under the lock, ended after it is released.
      due.push_back(std::move(s));
      return true;
    });
  }
  for (auto& s : due) end_wait(s);
}

void FakeWaitClock::prune_locked() const {
  std::erase_if(entries_, [](const Entry& e) { return e.state.expired(); });
}

std::optional<Instant> FakeWaitClock::next_deadline() const {
  std::lock_guard l(mu_);
  prune_locked();
  std::optional<Instant> best;
  for (auto& e : entries_)
    if (!best || e.at < *best) best = e.at;
  return best;
}

// `pred` runs with the mutex held, so it must not call back into this clock.
std::optional<Instant> FakeWaitClock::wait_for_deadline(std::function<bool(Instant)> pred,
                                                        std::chrono::milliseconds timeout) const {
  std::unique_lock l(mu_);
  std::optional<Instant> found;
  cv_.wait_for(l, timeout, [&] {
    prune_locked();
    for (auto& e : entries_)
      if (pred(e.at)) {
        found = e.at;
        return true;
      }
    return false;
  });
  return found;
}

Sleeper::Sleeper(asio::any_io_executor strand, std::shared_ptr<WaitClock> clock)
    : clock_(std::move(clock)), core_(std::make_shared<wait_detail::SleepCore>()) {
  core_->strand = std::move(strand);
}

Sleeper::~Sleeper() {
  if (core_->current) core_->current->timer.cancel();
}

asio::awaitable<void> Sleeper::wait_until(std::optional<Instant> t) {
  // A wake that came between two waits is used up here instead of being lost.
  if (core_->woken) {
    core_->woken = false;
    co_return;
  }
  if (t && clock_->now() >= *t) co_return;
  auto s = std::make_shared<wait_detail::SleepState>(core_->strand);
  // Published before the suspension, so that a waker's posted handler finds this timer.
  core_->current = s;
  clock_->arm(s, t);
  boost::system::error_code ec;
  co_await s->timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  core_->current.reset();
  // The wake that ended this wait must not end the next one too.
  core_->woken = false;
}

std::function<void()> Sleeper::waker() const {
  // Held weakly: a waker may outlive its Sleeper and then does nothing.
  std::weak_ptr<wait_detail::SleepCore> weak = core_;
  auto strand = core_->strand;
  return [weak, strand] {
    asio::post(strand, [weak] {
      auto core = weak.lock();
      if (!core) return;
      core->woken = true;
      if (core->current) core->current->timer.cancel();
    });
  };
}

}  // namespace zuna
