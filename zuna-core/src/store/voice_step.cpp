/*
 * Keeps a flag per thread that a request raises and the next take reads and clears.
 */
#include "zuna-core/src/store/voice_step.hpp"

#include <utility>

namespace zuna::store {

namespace {
bool& raised() {
  thread_local bool flag = false;
  return flag;
}
}  // namespace

void request_voice_step() { raised() = true; }
bool take_voice_step_request() { return std::exchange(raised(), false); }

}  // namespace zuna::store
