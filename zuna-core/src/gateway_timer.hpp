// The gateway's waits now live in zuna-base (the media session waits on the same clocks); the
// old names stay here for the gateway code.
#pragma once

#include "zuna-base/src/wait_clock.hpp"

namespace zuna::gateway {
using zuna::FakeWaitClock;
using zuna::Sleeper;
using zuna::system_wait_clock;
using zuna::WaitClock;
namespace detail {
using zuna::wait_detail::SleepCore;
using zuna::wait_detail::SleepState;
}  // namespace detail
}  // namespace zuna::gateway
