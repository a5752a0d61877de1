// A view's digest taken again only when the key of what it reads moved.
//
// Thread contract: UI thread.
//
// Decisions:
// - The key is built from revisions and a few small fields, so a notify that moves none of them
//   costs the key alone; the walk behind the digest (every row or post) runs when one moved, and
//   it still decides whether the view renders (a revision moved by someone the view does not
//   show leaves its digest as it was).
// - A key that misses an input leaves the view stale: a key names every input of the walk.
#pragma once

#include <cstdint>
#include <optional>

namespace zuna::ui {

struct DigestMemo {
  std::optional<uint64_t> key;
  uint64_t digest = 0;
  uint64_t walks = 0;  // how often the walk ran (for tests and benchmarks)

  template <class Walk>
  uint64_t get(uint64_t k, Walk&& walk) {
    if (key != k) {
      key = k;
      digest = walk();
      ++walks;
    }
    return digest;
  }
};

}  // namespace zuna::ui
