#include "zuna-core/src/frame_parse.hpp"

#include <boost/json/memory_resource.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "zuna-base/src/json/text_storage.hpp"

namespace zuna::gateway {

namespace {

struct Block {
  std::unique_ptr<std::byte[]> bytes;
  size_t size = 0;
};

Block new_block(size_t size) { return {std::make_unique_for_overwrite<std::byte[]>(size), size}; }

// First blocks of frames that are gone, for the next large frame. Allocating a fresh one for
// every snapshot made malloc sweep all the small blocks the store had just freed (a request
// that large consolidates the free lists first) and touch new pages each time.
class BlockPool {
 public:
  Block take(size_t size) {
    {
      std::lock_guard lock(mutex_);
      for (auto& b : free_)
        if (b.size >= size) {
          Block out = std::move(b);
          b = std::move(free_.back());
          free_.pop_back();
          return out;
        }
    }
    // A little to spare, so the next snapshot of about the same size fits.
    return new_block(size + size / 4);
  }
  void give(Block b) {
    if (b.size > kLargestKept) return;
    std::lock_guard lock(mutex_);
    if (free_.size() < kKept) {
      free_.push_back(std::move(b));
      return;
    }
    // Full: a larger block replaces the smallest, or two smaller large frames (history pages)
    // would keep every later snapshot from fitting.
    auto smallest = std::ranges::min_element(free_, {}, &Block::size);
    if (smallest->size < b.size) *smallest = std::move(b);
  }

 private:
  static constexpr size_t kKept = 2;
  static constexpr size_t kLargestKept = 16u << 20;
  std::mutex mutex_;
  std::vector<Block> free_;
};

// Never destroyed: a frame kept until the program's end still returns its block here.
BlockPool& pool() {
  static auto* p = new BlockPool;
  return *p;
}

// A large frame's arena: nothing is freed before the whole. The allocation is a bump of one
// pointer written here, where Boost's monotonic resource costs two more indirect calls and
// an alignment helper per string and container (a snapshot has hundreds of thousands).
class FrameArena final : public boost::json::memory_resource {
 public:
  explicit FrameArena(size_t first_block) { use(pool().take(first_block)); }
  ~FrameArena() override { pool().give(std::move(blocks_.front())); }
  FrameArena(const FrameArena&) = delete;
  FrameArena& operator=(const FrameArena&) = delete;

 private:
  std::vector<Block> blocks_;
  uintptr_t next_ = 0, end_ = 0;

  void use(Block b) {
    next_ = reinterpret_cast<uintptr_t>(b.bytes.get());
    end_ = next_ + b.size;
    blocks_.push_back(std::move(b));
  }
  void add_block(size_t size) { use(new_block(size)); }
  void* do_allocate(size_t n, size_t align) override {
    uintptr_t p = (next_ + align - 1) & ~(uintptr_t(align) - 1);
    if (p + n > end_) {
      add_block(std::max(n + align, 2 * blocks_.back().size));
      p = (next_ + align - 1) & ~(uintptr_t(align) - 1);
    }
    next_ = p + n;
    return reinterpret_cast<void*>(p);
  }
  void do_deallocate(void*, size_t, size_t) override {}
  bool do_is_equal(const boost::json::memory_resource& o) const noexcept override { return this == &o; }
};

}  // namespace

std::expected<boost::json::value, std::string> parse_frame(std::string_view text) {
  boost::json::storage_ptr storage;
  // The first block holds the whole tree of a typical frame (about 1.5 times its text).
  if (text.size() >= kArenaFrameBytes)
    storage = boost::json::make_shared_resource<FrameArena>(text.size() + text.size() / 2);
  // Only WebSocket text messages get here, and the WebSocket layer has checked their UTF-8.
  auto v = json::parse_utf8_checked(text, std::move(storage));
  if (!v) return std::unexpected(std::move(v.error().message));
  return std::move(*v);
}

}  // namespace zuna::gateway
