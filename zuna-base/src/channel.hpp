// The one cross-thread channel: unbounded, many senders, one receiver, a send never blocks,
// the receiver drains whole batches. It closes when every sender is gone (the receiver then
// sees the end after draining) or when the receiver is gone (sends then fail). A waker hook,
// called after a send that found the queue empty, lets the UI loop sleep until there is work.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace zuna {

namespace detail {
template <typename T>
struct ChannelState {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<T> queue;
  size_t senders = 1;
  bool receiver_alive = true;
  std::function<void()> waker;
};
}  // namespace detail

template <typename T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> s) : s_(std::move(s)) {}
  Sender(const Sender& o) : s_(o.s_) {
    if (s_) {
      std::lock_guard l(s_->mu);
      ++s_->senders;
    }
  }
  Sender(Sender&& o) noexcept : s_(std::move(o.s_)) {}
  Sender& operator=(Sender o) noexcept {
    std::swap(s_, o.s_);
    return *this;
  }
  ~Sender() { reset(); }

  // False when the receiver is gone; the value is dropped then.
  bool send(T value) const {
    if (!s_) return false;
    std::function<void()> wake;
    {
      std::lock_guard l(s_->mu);
      if (!s_->receiver_alive) return false;
      bool was_empty = s_->queue.empty();
      s_->queue.push_back(std::move(value));
      if (was_empty) wake = s_->waker;
    }
    s_->cv.notify_one();
    if (wake) wake();
    return true;
  }
  bool is_closed() const {
    if (!s_) return true;
    std::lock_guard l(s_->mu);
    return !s_->receiver_alive;
  }
  explicit operator bool() const { return s_ != nullptr; }
  void reset() {
    if (!s_) return;
    std::function<void()> wake;
    {
      std::lock_guard l(s_->mu);
      if (--s_->senders == 0) wake = s_->waker;
    }
    s_->cv.notify_all();
    if (wake) wake();  // the receiver learns of the close without polling
    s_.reset();
  }

 private:
  std::shared_ptr<detail::ChannelState<T>> s_;
};

template <typename T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> s) : s_(std::move(s)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& o) noexcept {
    close();
    s_ = std::move(o.s_);
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { close(); }

  // Everything queued now, in send order.
  std::vector<T> drain() {
    std::vector<T> out;
    if (!s_) return out;
    std::lock_guard l(s_->mu);
    out.reserve(s_->queue.size());
    for (auto& v : s_->queue) out.push_back(std::move(v));
    s_->queue.clear();
    return out;
  }
  std::optional<T> try_recv() {
    if (!s_) return std::nullopt;
    std::lock_guard l(s_->mu);
    if (s_->queue.empty()) return std::nullopt;
    T v = std::move(s_->queue.front());
    s_->queue.pop_front();
    return v;
  }
  // Blocks until a value arrives or every sender is gone (then nothing). For plain threads.
  std::optional<T> recv() {
    if (!s_) return std::nullopt;
    std::unique_lock l(s_->mu);
    s_->cv.wait(l, [&] { return !s_->queue.empty() || s_->senders == 0; });
    if (s_->queue.empty()) return std::nullopt;
    T v = std::move(s_->queue.front());
    s_->queue.pop_front();
    return v;
  }
  template <typename Rep, typename Period>
  std::optional<T> recv_for(std::chrono::duration<Rep, Period> timeout) {
    if (!s_) return std::nullopt;
    std::unique_lock l(s_->mu);
    s_->cv.wait_for(l, timeout, [&] { return !s_->queue.empty() || s_->senders == 0; });
    if (s_->queue.empty()) return std::nullopt;
    T v = std::move(s_->queue.front());
    s_->queue.pop_front();
    return v;
  }
  // True once every sender is gone and nothing is left to drain.
  bool is_finished() const {
    if (!s_) return true;
    std::lock_guard l(s_->mu);
    return s_->senders == 0 && s_->queue.empty();
  }
  bool empty() const {
    if (!s_) return true;
    std::lock_guard l(s_->mu);
    return s_->queue.empty();
  }
  // Called (on the sending thread) when a send finds the queue empty or the last sender goes.
  void set_waker(std::function<void()> waker) {
    if (!s_) return;
    bool pending;
    {
      std::lock_guard l(s_->mu);
      s_->waker = std::move(waker);
      pending = !s_->queue.empty() || s_->senders == 0;
    }
    if (pending) {
      std::function<void()> w;
      {
        std::lock_guard l(s_->mu);
        w = s_->waker;
      }
      if (w) w();
    }
  }
  void close() {
    if (!s_) return;
    std::lock_guard l(s_->mu);
    s_->receiver_alive = false;
    s_->queue.clear();
    s_->waker = nullptr;
  }

 private:
  std::shared_ptr<detail::ChannelState<T>> s_;
};

template <typename T>
std::pair<Sender<T>, Receiver<T>> channel() {
  auto s = std::make_shared<detail::ChannelState<T>>();
  return {Sender<T>(s), Receiver<T>(s)};
}

}  // namespace zuna
