// A growable ring of f32 samples. The audio threads move samples in and out of it every 10 ms,
// so in the steady state it never allocates: storage only grows when more than its capacity is
// queued, and it never shrinks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

namespace zuna::dsp {

class SampleQueue {
 public:
  explicit SampleQueue(size_t capacity = 0) : buf_(std::max<size_t>(capacity, 1)) {}

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_t capacity() const { return buf_.size(); }

  void push_back(float x) {
    reserve(size_ + 1);
    buf_[(head_ + size_) % buf_.size()] = x;
    ++size_;
  }
  void push_back(std::span<const float> xs) {
    reserve(size_ + xs.size());
    for (float x : xs) {
      buf_[(head_ + size_) % buf_.size()] = x;
      ++size_;
    }
  }
  // Moves up to out.size() samples from the front into out; returns how many.
  size_t pop_front(std::span<float> out) {
    size_t n = std::min(out.size(), size_);
    for (size_t i = 0; i < n; ++i) out[i] = buf_[(head_ + i) % buf_.size()];
    drop_front(n);
    return n;
  }
  float pop_front() {
    float x = buf_[head_];
    drop_front(1);
    return x;
  }
  void drop_front(size_t n) {
    n = std::min(n, size_);
    head_ = (head_ + n) % buf_.size();
    size_ -= n;
    if (size_ == 0) head_ = 0;
  }
  // Cuts the queue back to its first len samples.
  void truncate(size_t len) { size_ = std::min(size_, len); }
  void clear() {
    size_ = 0;
    head_ = 0;
  }
  float operator[](size_t i) const { return buf_[(head_ + i) % buf_.size()]; }
  std::vector<float> to_vector() const {
    std::vector<float> v(size_);
    for (size_t i = 0; i < size_; ++i) v[i] = (*this)[i];
    return v;
  }

 private:
  void reserve(size_t want) {
    if (want <= buf_.size()) return;
    std::vector<float> next(std::max(want, buf_.size() * 2));
    for (size_t i = 0; i < size_; ++i) next[i] = buf_[(head_ + i) % buf_.size()];
    buf_ = std::move(next);
    head_ = 0;
  }

  std::vector<float> buf_;
  size_t head_ = 0;
  size_t size_ = 0;
};

}  // namespace zuna::dsp
