// A value behind its own small mutex. Every field of the engine's shared state that is not an
// atomic sits in one of these, so holding one lock never implies holding another.
#pragma once

#include <condition_variable>
#include <chrono>
#include <mutex>
#include <utility>

namespace zuna::audio {

template <typename T>
class Guarded {
 public:
  class Lock {
   public:
    Lock(std::mutex& mu, T& value) : lock_(mu), value_(&value) {}
    T* operator->() const { return value_; }
    T& operator*() const { return *value_; }
    void unlock() { lock_.unlock(); }

   private:
    std::unique_lock<std::mutex> lock_;
    T* value_;
  };

  Guarded() = default;
  template <typename... Args>
  explicit Guarded(std::in_place_t, Args&&... args) : value_(std::forward<Args>(args)...) {}

  Lock lock() { return Lock(mu_, value_); }
  // For code that takes the lock itself, one field at a time (the output mixer).
  std::mutex& mutex() { return mu_; }
  T& unlocked() { return value_; }
  T copy() const {
    std::lock_guard l(mu_);
    return value_;
  }
  void set(T v) {
    T old;
    {
      std::lock_guard l(mu_);
      old = std::exchange(value_, std::move(v));
    }
    // the old value is released outside the lock
  }

 private:
  mutable std::mutex mu_;
  T value_{};
};

// What waking a thread means here: a token that an unpark leaves behind, so an unpark that
// lands while the thread is busy still cuts its next wait short.
class Parker {
 public:
  void unpark() {
    {
      std::lock_guard l(mu_);
      token_ = true;
    }
    cv_.notify_one();
  }
  // Waits at most `d`; true when woken by an unpark.
  bool park_timeout(std::chrono::milliseconds d) {
    std::unique_lock l(mu_);
    bool woke = cv_.wait_for(l, d, [&] { return token_; });
    token_ = false;
    return woke;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool token_ = false;
};

}  // namespace zuna::audio
