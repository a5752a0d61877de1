// Shared by the loopback tests: runs one task on the runtime and waits for its result.
#pragma once

#include <gtest/gtest.h>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>

#include "zuna-base/src/runtime.hpp"

namespace zuna::testing {

template <typename T>
T run_task(Runtime& rt, boost::asio::awaitable<T> task) {
  auto f = boost::asio::co_spawn(rt.executor(), std::move(task), boost::asio::use_future);
  EXPECT_EQ(f.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  return f.get();
}

}  // namespace zuna::testing
