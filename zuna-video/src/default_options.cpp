/*
 * Builds the engine's default options by binding its hooks to the real encoder thread, Video4Linux
 * camera, test camera, screen portal and decoder loop. Each hook is a small lambda that adapts
 * arguments and results to the shape the options expect and holds no state of its own.
 */
#include "zuna-video/src/decode/decoder_loop.hpp"
#include "zuna-video/src/encode/pipeline.hpp"
#include "zuna-video/src/engine.hpp"
#include "zuna-video/src/linux/camera.hpp"
#include "zuna-video/src/linux/screen_capture.hpp"

namespace zuna::video {

VideoEngineOptions default_options() {
  VideoEngineOptions o;
  o.spawn_encoder = [](EncoderStart start) { return spawn_encoder_thread(std::move(start)); };
  o.start_camera_device = [](const std::string& device, FrameSink sink) -> CaptureResult {
    // The engine's callers pass an empty name when no camera was chosen: the first device.
    std::optional<std::string> selector;
    if (!device.empty()) selector = device;
    auto capture = start_camera_capture(v4l2_camera_facility(), selector, std::move(sink));
    // An error passes through unchanged; a successful capture is handed on as an owning
    // LocalCapture pointer, so the hook's caller controls its lifetime.
    if (!capture) return std::unexpected(std::move(capture.error()));
    return std::unique_ptr<LocalCapture>(std::move(*capture));
  };
  o.test_camera = [](const std::atomic<bool>& stop, FrameSink sink) {
    fake_camera_loop(stop, std::move(sink));
  };
  o.start_portal_capture = [](uint8_t preset, bool capture_audio, FrameSink sink,
                              std::shared_ptr<const ScreenAudioSink> audio) {
    return start_portal_capture(preset, capture_audio, std::move(sink), std::move(audio));
  };
  o.decoder_loop = make_decoder_loop();
  return o;
}

}  // namespace zuna::video
