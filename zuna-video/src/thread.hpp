// Starting the video engine's named threads.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace zuna::video {

// Starts `body` on a thread named `name` (cut to the 15 bytes a thread name holds); nothing
// when the thread could not be created. An exception leaving `body` is swallowed, so an
// unexpected failure ends that thread only.
std::optional<std::thread> start_named_thread(std::string name, std::function<void()> body);

}  // namespace zuna::video
