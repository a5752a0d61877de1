// The video engine: one per process, created by the media engine, reached through a cheap
// shared handle from the store's worker tasks, the UI thread, the media transport and the
// engine's own threads.
//
// Each local source (camera, screen) is a half that is off or holds its running source: a
// capture and its encoder. A start first tears down what the half held, builds the encoder and
// then the capture outside the half's lock, and stores the result; a start that fails leaves the
// half off. Teardown always stops the capture before the encoder, so no frame reaches an encoder
// that is gone, and joins threads outside every lock (except when a concurrent start finds a
// source to replace, the only place a source is destroyed under its half's lock). A half's lock
// is held only to take a source out, put one in or clone a reference from it; the preview slot's
// and stats record's locks are taken inside it, never the other way round.
//
// The encoder thread, the camera and screen captures and the decoder threads stand behind
// VideoEngineOptions: create() fills every member with the real one (default_options()), and
// create(options) uses what it is given. A member left empty fails its start with "codificador
// de vídeo indisponível" (or, with an encoder but no capture, "captura de câmera indisponível" /
// "captura de tela indisponível"), and without a decoder loop remote frames are queued and
// dropped without decoding.
#pragma once

#include "zuna-video/src/encoder_handle.hpp"
#include "zuna-video/src/encoder_types.hpp"
#include "zuna-video/src/frame.hpp"
#include "zuna-video/src/remote.hpp"

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zuna::video {

// A running capture. Destroying it stops it: its stop flag is set and its thread joined (for a
// screen, its stream and then its screen audio); a camera device is released.
class LocalCapture {
 public:
  virtual ~LocalCapture() = default;
};

// The engine's encoded-video sink slot. An encoder thread takes a new reference to the sink under
// the lock and calls it outside.
struct EncodedSinkSlot {
  std::mutex mu;
  std::shared_ptr<const EncodedVideoSink> sink;
};

// What the encoder thread of a starting source is given.
struct EncoderStart {
  VideoSource source = VideoSource::camera;
  LayerTable layers{};
  EncoderProfile profile;
  std::shared_ptr<EncodedSinkSlot> sink;
  std::shared_ptr<std::atomic<uint64_t>> image_counter;  // ids of preview images
};

struct ScreenCaptureStarted {
  std::unique_ptr<LocalCapture> capture;
  bool no_audio = true;  // the computer's audio is not being captured
};

using CaptureResult = std::expected<std::unique_ptr<LocalCapture>, std::string>;

struct VideoEngineOptions {
  std::function<std::expected<EncoderHandle, std::string>(EncoderStart)> spawn_encoder;
  std::function<CaptureResult(const std::string& device, FrameSink)> start_camera_device;
  // The test camera's frame generator; it runs until the stop flag is set.
  std::function<void(const std::atomic<bool>& stop, FrameSink)> test_camera;
  std::function<std::expected<ScreenCaptureStarted, std::string>(
      uint8_t preset, bool capture_audio, FrameSink, std::shared_ptr<const ScreenAudioSink>)>
      start_portal_capture;
  DecoderLoop decoder_loop;
};

// Every member real: the OpenH264/libvpx encoder pipeline, the V4L2 camera, the test camera,
// the portal and PipeWire screen capture and the decoders.
VideoEngineOptions default_options();

// ZUNA_FAKE_CAMERA set to anything but exactly "0" (empty included).
bool fake_camera_requested();

class VideoEngine {
 public:
  // The engine's constructor (`new` in the design) with the real parts; never fails.
  static VideoEngine create();
  static VideoEngine create(VideoEngineOptions options);

  std::expected<void, std::string> start_camera(const std::string& device) const;
  // The no-audio flag on success. Blocks while the desktop's share dialog is open.
  std::expected<bool, std::string> start_screen_share(ScreenShareOptions options) const;
  // Doing nothing when the source is off.
  void stop_camera() const;
  void stop_screen_share() const;

  // The latest preview of the source; none when it is off or has none yet.
  SharedImage local_frame(VideoSource source) const;
  std::optional<SenderStats> sender_stats(VideoSource source) const;
  // 0, 1 or 2 for one layer, kAllLayers for all three; seen at the encoder's next pass.
  void request_keyframe(VideoSource source, uint8_t layer) const;
  void set_layer_active(VideoSource source, LayerCommand command) const;

  // Replace what the slots held.
  void set_encoded_video_sink(EncodedVideoSink sink) const;
  void set_screen_audio_sink(ScreenAudioSink sink) const;
  std::shared_ptr<const EncodedVideoSink> encoded_video_sink() const;
  std::shared_ptr<const ScreenAudioSink> screen_audio_sink() const;

  void push_remote_frame(const std::string& user, VideoSource source, EncodedFrame frame) const;
  void resync_remote_layer(const std::string& user, VideoSource source, uint8_t layer) const;
  void remove_remote_stream(const std::string& user, VideoSource source) const;
  std::vector<RemoteLayerKey> take_keyframe_requests() const;
  std::vector<RemoteLayerKey> take_showing_changes() const;
  SharedImage remote_frame(const std::string& user, VideoSource source) const;

  bool operator==(const VideoEngine&) const = default;

 private:
  struct Shared;
  explicit VideoEngine(std::shared_ptr<Shared> s) : s_(std::move(s)) {}
  std::shared_ptr<Shared> s_;
};

}  // namespace zuna::video
