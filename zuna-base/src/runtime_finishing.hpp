// Tasks a runtime's shutdown lets finish first.
//
// A request the user made and the program no longer waits on (a sign-out) must still reach its
// server when the user quits right after: stopping the runtime aborts its transfers at once.
// Shutdown gives such tasks up to half its bound before it stops anything; a task that takes
// longer is cut as any other.
//
// Thread contract: any thread.
#pragma once

#include <boost/asio/awaitable.hpp>

#include "zuna-base/src/runtime.hpp"

namespace zuna {

// `Runtime::spawn`, and the runtime's shutdown waits for the task's end (within half its bound)
// before stopping. Dropped unstarted, like any task, once shutdown has begun.
void spawn_finishing(Runtime& rt, boost::asio::awaitable<void> task);

}  // namespace zuna
