// What a test passes on of its own environment to a child that runs this test binary again.
#pragma once

#include <string_view>

namespace zuna::test {

// False for googletest's sharding variables: a child run with `--gtest_filter=<one test>` in the
// shard of a sweep that does not hold test 0 ran no test at all and exited 0.
inline bool passes_to_child(std::string_view entry) {
  for (std::string_view name : {"GTEST_TOTAL_SHARDS=", "GTEST_SHARD_INDEX=", "GTEST_SHARD_STATUS_FILE="})
    if (entry.starts_with(name)) return false;
  return true;
}

}  // namespace zuna::test
