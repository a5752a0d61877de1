// A growable ring of f32 samples. Taking from the front never allocates; appending allocates
// only when the ring must grow, which stops once it has held its largest backlog.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace zuna::audio {

class SampleQueue {
 public:
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() {
    head_ = 0;
    size_ = 0;
  }
  void push_back(float v) {
    if (size_ == buf_.size()) grow(size_ + 1);
    buf_[(head_ + size_) % buf_.size()] = v;
    ++size_;
  }
  void push_back(std::span<const float> vs) {
    if (size_ + vs.size() > buf_.size()) grow(size_ + vs.size());
    for (float v : vs) {
      buf_[(head_ + size_) % buf_.size()] = v;
      ++size_;
    }
  }
  // The front sample; the queue must not be empty.
  float pop_front() {
    float v = buf_[head_];
    head_ = (head_ + 1) % buf_.size();
    --size_;
    return v;
  }
  // Moves up to out.size() samples from the front into out; returns how many.
  size_t pop_front(std::span<float> out) {
    size_t n = out.size() < size_ ? out.size() : size_;
    for (size_t i = 0; i < n; ++i) out[i] = pop_front();
    return n;
  }
  void drop_front(size_t n) {
    if (n >= size_) {
      clear();
      return;
    }
    head_ = (head_ + n) % buf_.size();
    size_ -= n;
  }
  float operator[](size_t i) const { return buf_[(head_ + i) % buf_.size()]; }
  std::vector<float> to_vector() const {
    std::vector<float> v(size_);
    for (size_t i = 0; i < size_; ++i) v[i] = (*this)[i];
    return v;
  }

 private:
  void grow(size_t need) {
    size_t cap = buf_.empty() ? 1024 : buf_.size();
    while (cap < need) cap *= 2;
    std::vector<float> nb(cap);
    for (size_t i = 0; i < size_; ++i) nb[i] = (*this)[i];
    buf_ = std::move(nb);
    head_ = 0;
  }

  std::vector<float> buf_;
  size_t head_ = 0;
  size_t size_ = 0;
};

}  // namespace zuna::audio
