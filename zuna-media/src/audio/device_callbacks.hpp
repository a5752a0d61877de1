// The device data callbacks: the only code that runs at the sound card's pace. They hold the
// AudioIo lock for one block and do one conversion and one queue step per sample; everything
// else happens on the capture and output threads.
#pragma once

#include "zuna-media/src/audio/engine_shared.hpp"
#include "zuna-media/src/audio/sample_format.hpp"

#include <memory>
#include <span>

namespace zuna::audio {

struct InputCallbackState {
  std::shared_ptr<EngineShared> shared;
  uint16_t channels = 1;  // at least 1
};

struct OutputCallbackState {
  std::shared_ptr<EngineShared> shared;
  uint16_t channels = 1;  // at least 1
  float held_left = 0;
  float held_right = 0;
};

// Appends the block, mixed to mono, to the capture queue, which keeps at most one second.
template <typename S>
void on_input_block(InputCallbackState& state, std::span<const S> block);

// Fills the block from the playback queue; a short queue counts one underrun and fades the
// last frame by 0.95 per missing frame.
template <typename S>
void on_output_block(OutputCallbackState& state, std::span<S> block);

}  // namespace zuna::audio
