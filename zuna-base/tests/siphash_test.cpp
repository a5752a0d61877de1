/*
 * Checks siphash13 and its streaming form SipHasher13 against fixed values, then checks that
 * splitting the input leaves the hash alone while splitting a list of texts differently changes
 * it.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "zuna-base/src/hash/siphash.hpp"

namespace zuna {
namespace {

// Reference values of SipHash-1-3 with zero keys (an interpreter's bytes hash, seed 0).
TEST(SipHash13, MatchesTheReferenceOverBlockAndTailLengths) {
  struct Case {
    std::string_view in;
    uint64_t out;
  };
  for (const auto& c : {Case{"abc", 13851880170939887858ULL}, Case{"hello", 16350172494705860510ULL},
                        Case{"The quick brown fox jumps", 11417078571473703723ULL}})
    EXPECT_EQ(siphash13(c.in.data(), c.in.size()), c.out) << c.in;
}

TEST(SipHash13, StreamedWritesEqualOneWriteAndTextsAreDelimited) {
  SipHasher13 h;
  // The cut at 10 bytes falls inside an 8-byte block, so two bytes must be carried over into the
  // next write.
  h.write("The quick ", 10);
  h.write("brown fox jumps", 15);
  EXPECT_EQ(h.finish(), 11417078571473703723ULL);
  EXPECT_NE(siphash13({"ab", "c"}), siphash13({"a", "bc"}));
  SipHasher13 manual;
  // In the list form a text counts as its bytes plus a closing 0xff.
  manual.write("ab\xff", 3);
  EXPECT_EQ(manual.finish(), siphash13({"ab"}));
}

}  // namespace
}  // namespace zuna
