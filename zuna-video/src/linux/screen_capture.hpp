// The screen share's picture source: the portal run (the user picks a monitor or window), then
// the PipeWire stream "zuna-screen" from the granted node on the thread "zuna-screen-pw", whose
// buffers become I420 frames of at most the preset's size for the screen's FrameSink.
//
// Destroying the capture stops the stream thread (within one 50 ms loop iteration) and then
// closes the portal session, so the desktop drops its grant and sharing indicator. A grant
// without a stream (node 0) fails the start rather than giving a share that never shows a
// picture. Screen audio, when asked for, is captured from the user's own PipeWire daemon; the
// no-audio flag is set when it was not asked for or could not start.
#pragma once

#include "zuna-video/src/encoder_handle.hpp"
#include "zuna-video/src/engine.hpp"
#include "zuna-video/src/linux/portal.hpp"
#include "zuna-video/src/linux_audio/screen_audio.hpp"

#include <functional>

namespace zuna::video {

struct PortalCaptureDeps {
  // None: the process's session bus and portal_screencast_session.
  std::function<std::expected<ScreenCastGrant, ScreenCastError>()> run_portal;
  std::function<void(const std::string& session_path)> close_session;
  // None: try_start_screen_audio.
  std::function<std::optional<ScreenAudio>(std::shared_ptr<const ScreenAudioSink>)> start_audio;
};

std::expected<ScreenCaptureStarted, std::string> start_portal_capture(
    uint8_t preset, bool capture_audio, FrameSink sink,
    std::shared_ptr<const ScreenAudioSink> audio_sink, PortalCaptureDeps deps = {});

}  // namespace zuna::video
