#include "zuna-core/src/frame_parse.hpp"

#include <boost/json/memory_resource.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "zuna-base/src/json/text_storage.hpp"

namespace zuna::gateway {

namespace {

// A large frame's arena: nothing is freed before the whole. The allocation is a bump of one
// pointer written here, where Boost's monotonic resource costs two more indirect calls and
// an alignment helper per string and container (a snapshot has hundreds of thousands).
class FrameArena final : public boost::json::memory_resource {
 public:
  explicit FrameArena(size_t first_block) { add_block(first_block); }

 private:
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  size_t last_block_ = 0;
  uintptr_t next_ = 0, end_ = 0;

  void add_block(size_t size) {
    blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
    last_block_ = size;
    next_ = reinterpret_cast<uintptr_t>(blocks_.back().get());
    end_ = next_ + size;
  }
  void* do_allocate(size_t n, size_t align) override {
    uintptr_t p = (next_ + align - 1) & ~(uintptr_t(align) - 1);
    if (p + n > end_) {
      add_block(std::max(n + align, 2 * last_block_));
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
