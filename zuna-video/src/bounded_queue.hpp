// A first-in-first-out queue with a fixed room, one sending and one receiving end. An offer
// never waits: it is accepted, refused because the queue is full, or refused because the
// receiving end is gone (the value stays with the caller in both refusals). The receiver sees
// the end once the sender is gone and the queue is drained.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace zuna::video {

namespace detail {
template <typename T>
struct BoundedState {
  explicit BoundedState(size_t cap) : capacity(cap) {}
  std::mutex mu;
  std::condition_variable cv;
  std::deque<T> items;
  size_t capacity;
  bool sender_alive = true;
  bool receiver_alive = true;
};
}  // namespace detail

enum class Offer { accepted, full, closed };
enum class RecvEnd { timeout, closed };

template <typename T>
class BoundedSender {
 public:
  BoundedSender() = default;
  explicit BoundedSender(std::shared_ptr<detail::BoundedState<T>> s) : s_(std::move(s)) {}
  BoundedSender(BoundedSender&&) noexcept = default;
  BoundedSender& operator=(BoundedSender&& o) noexcept {
    close();
    s_ = std::move(o.s_);
    return *this;
  }
  ~BoundedSender() { close(); }

  // Moves `value` in only when accepted.
  Offer try_send(T& value) {
    if (!s_) return Offer::closed;
    {
      std::lock_guard l(s_->mu);
      if (!s_->receiver_alive) return Offer::closed;
      if (s_->items.size() >= s_->capacity) return Offer::full;
      s_->items.push_back(std::move(value));
    }
    s_->cv.notify_one();
    return Offer::accepted;
  }

  void close() {
    if (!s_) return;
    {
      std::lock_guard l(s_->mu);
      s_->sender_alive = false;
    }
    s_->cv.notify_all();
    s_.reset();
  }

 private:
  std::shared_ptr<detail::BoundedState<T>> s_;
};

template <typename T>
class BoundedReceiver {
 public:
  BoundedReceiver() = default;
  explicit BoundedReceiver(std::shared_ptr<detail::BoundedState<T>> s) : s_(std::move(s)) {}
  BoundedReceiver(BoundedReceiver&&) noexcept = default;
  BoundedReceiver& operator=(BoundedReceiver&& o) noexcept {
    close();
    s_ = std::move(o.s_);
    return *this;
  }
  ~BoundedReceiver() { close(); }

  std::optional<T> try_recv() {
    if (!s_) return std::nullopt;
    std::lock_guard l(s_->mu);
    return pop();
  }

  // The next value, or why there is none: nothing came within `timeout`, or the sender is gone
  // and everything it sent has been taken.
  template <typename Rep, typename Period>
  std::pair<std::optional<T>, RecvEnd> recv_for(std::chrono::duration<Rep, Period> timeout) {
    if (!s_) return {std::nullopt, RecvEnd::closed};
    std::unique_lock l(s_->mu);
    s_->cv.wait_for(l, timeout, [&] { return !s_->items.empty() || !s_->sender_alive; });
    if (auto v = pop()) return {std::move(v), RecvEnd::timeout};
    return {std::nullopt, s_->sender_alive ? RecvEnd::timeout : RecvEnd::closed};
  }

  void close() {
    if (!s_) return;
    std::deque<T> dropped;
    {
      std::lock_guard l(s_->mu);
      s_->receiver_alive = false;
      dropped.swap(s_->items);
    }
    s_.reset();
  }

 private:
  std::optional<T> pop() {
    if (s_->items.empty()) return std::nullopt;
    T v = std::move(s_->items.front());
    s_->items.pop_front();
    return v;
  }
  std::shared_ptr<detail::BoundedState<T>> s_;
};

template <typename T>
std::pair<BoundedSender<T>, BoundedReceiver<T>> bounded_queue(size_t capacity) {
  auto s = std::make_shared<detail::BoundedState<T>>(capacity);
  return {BoundedSender<T>(s), BoundedReceiver<T>(s)};
}

}  // namespace zuna::video
