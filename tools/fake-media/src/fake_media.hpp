// Scripted media: what tests, page shots and the demo run the client's media on, with no sound
// card, camera or codec. The audio engine gets the scripted host of the audio engine's own
// tests (no devices) and no engine threads; the video engine gets a decoder loop that turns each
// pushed frame into a flat-coloured picture of the size the frame names. Levels enter through
// `EngineShared::announce`, remote frames through `VideoEngine::push_remote_frame`, so the media
// poll and the video pump run as in a call. The local camera and screen have a scripted encoder
// (each captured frame becomes the preview, and its size the sender's layer 0) behind captures
// that show one grey frame when they start (a screen at its preset's size, a camera at 640 x 360)
// and then whatever `show_local_frame` pushes.
//
// Thread contract: the decoders run on their own threads (one per remote layer, as in the real
// engine); everything else on the caller's thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "zuna-media/src/audio/media_engine.hpp"
#include "zuna-media/tests/audio_fake_host.hpp"
#include "zuna-video/src/engine.hpp"

namespace zuna::fake {

// A frame the synthetic decoder turns into a width x height picture of one colour whose id is
// `id` (0xRRGGBB).
video::EncodedFrame synthetic_frame(uint16_t width, uint16_t height, uint32_t rgb, uint64_t id);
video::DecoderLoop synthetic_decoder_loop();

// The frame sinks of the running scripted captures.
struct LocalSinks {
  std::mutex mu;
  std::optional<video::FrameSink> camera;
  std::optional<video::FrameSink> screen;
};

struct ScriptedMedia {
  ScriptedMedia();
  std::shared_ptr<audio::testing::FakeHost> host = std::make_shared<audio::testing::FakeHost>();
  std::shared_ptr<LocalSinks> local = std::make_shared<LocalSinks>();
  video::VideoEngine video;
  // Captures a width x height frame of grey `luma` on the running source and waits (up to 5 s)
  // until its preview shows; false when the source is off or on time-out.
  bool show_local_frame(video::VideoSource source, uint32_t width, uint32_t height, uint8_t luma) const;
  // The options a Store is made with (StoreOptions::engine).
  audio::EngineOptions engine_options(std::shared_ptr<Clock> clock) const;
};

// Replaces the speaking levels the engine publishes (peers and the own microphone).
void set_levels(const audio::MediaEngine& engine, std::vector<audio::PeerLevel> peers,
                float mic_level = 0, bool speaking = false);
// Pushes a frame and waits (up to 5 s) until the engine shows it; false on time-out.
bool show_remote_frame(const video::VideoEngine& engine, const std::string& user,
                       video::VideoSource source, uint16_t width, uint16_t height, uint32_t rgb,
                       uint64_t id);

}  // namespace zuna::fake
