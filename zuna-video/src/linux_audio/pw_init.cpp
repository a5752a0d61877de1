/*
 * Runs pw_init exactly once; callers arriving meanwhile wait until it has finished.
 */
#include "zuna-video/src/linux_audio/pw_init.hpp"

#include <mutex>
#include <pipewire/pipewire.h>

namespace zuna::video {

void pipewire_init_once() {
  static std::once_flag init;
  std::call_once(init, [] { pw_init(nullptr, nullptr); });
}

}  // namespace zuna::video
