/*
 * Runs a function on a new thread that names itself first, and turns a failed thread creation into
 * an empty optional.
 */
#include "zuna-video/src/thread.hpp"

#include <pthread.h>

#include <exception>
#include <system_error>

namespace zuna::video {

std::optional<std::thread> start_named_thread(std::string name, std::function<void()> body) {
  // Linux refuses a longer name instead of cutting it.
  if (name.size() > 15) name.resize(15);
  try {
    return std::thread([name = std::move(name), body = std::move(body)] {
      pthread_setname_np(pthread_self(), name.c_str());
      try {
        body();
      } catch (...) {
      }
    });
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

}  // namespace zuna::video
