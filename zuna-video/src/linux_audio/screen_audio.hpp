// The sound other programs of the desktop play, captured while the screen is shared: an input
// stream "tavro-vimo-screen-audio" on the user's PipeWire daemon, linked by us (not by the
// session manager) to every other process's playback stream, on the thread "zuna-screen-audio".
// Samples go to the screen-audio sink from PipeWire's real-time data thread.
#pragma once

#include "zuna-video/src/encoder_types.hpp"

#include <atomic>
#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace zuna::video {

// Destroying it stops the thread (within one 50 ms loop iteration), which removes its links
// and closes the stream.
class ScreenAudio {
 public:
  ScreenAudio(std::shared_ptr<std::atomic<bool>> stop, std::thread thread)
      : stop_(std::move(stop)), thread_(std::move(thread)) {}
  ScreenAudio(ScreenAudio&&) = default;
  ScreenAudio& operator=(ScreenAudio&&) = delete;
  ~ScreenAudio();

 private:
  std::shared_ptr<std::atomic<bool>> stop_;
  std::thread thread_;
};

// Fails when the stream cannot be set up or the thread does not answer within `wait`; a thread
// given up on has its stop flag raised first, so it never sends samples later.
std::expected<ScreenAudio, std::string> start_screen_audio(
    std::shared_ptr<const ScreenAudioSink> sink,
    std::chrono::milliseconds wait = std::chrono::seconds(5));

// The screen share's form: a failure is logged as "som da tela: …" and gives none.
std::optional<ScreenAudio> try_start_screen_audio(std::shared_ptr<const ScreenAudioSink> sink);

}  // namespace zuna::video
