/*
 * Traps when RTCP input does not survive its write-and-reparse check.
 */
#include "zuna-media/tests/rtc_fuzz/targets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!zuna::rtc::fuzz::rtcp({data, size})) __builtin_trap();
  return 0;
}
