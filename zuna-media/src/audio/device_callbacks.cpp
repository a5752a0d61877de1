/*
 * Moves sound between the device's blocks and the engine's queues. Input frames are averaged to
 * one mono sample each and appended to the capture queue; output frames are filled from left and
 * right pairs taken off the playback queue. The last pair stays in the callback state, so a fade
 * carries on from one block to the next.
 */
#include "zuna-media/src/audio/device_callbacks.hpp"

namespace zuna::audio {

std::string_view format_name(SampleFormat f) {
  switch (f) {
    case SampleFormat::f32: return "f32";
    case SampleFormat::i16: return "i16";
    case SampleFormat::i32: return "i32";
    case SampleFormat::u16: return "u16";
    case SampleFormat::f64: return "f64";
    case SampleFormat::u8: return "u8";
    case SampleFormat::i8: return "i8";
    case SampleFormat::i24: return "i24";
    case SampleFormat::i64: return "i64";
    case SampleFormat::u24: return "u24";
    case SampleFormat::u32: return "u32";
    case SampleFormat::u64: return "u64";
    case SampleFormat::dsd: return "dsd";
  }
  return "?";
}

template <typename S>
void on_input_block(InputCallbackState& state, std::span<const S> block) {
  const size_t c = state.channels == 0 ? 1 : state.channels;
  auto io = state.shared->io.lock();
  io->frames_captured += block.size() / c;
  for (size_t i = 0; i < block.size(); i += c) {
    float sum = 0;
    for (size_t k = i; k < i + c && k < block.size(); ++k) sum += SampleTraits<S>::to_f32(block[k]);
    io->capture_queue.push_back(sum / static_cast<float>(c));
  }
  // Drops the oldest samples first: at 48000 Hz a queue of 48100 loses its first 100.
  if (io->capture_queue.size() > io->input_rate) {
    io->capture_queue.drop_front(io->capture_queue.size() - io->input_rate);
  }
}

template <typename S>
void on_output_block(OutputCallbackState& state, std::span<S> block) {
  const size_t c = state.channels == 0 ? 1 : state.channels;
  const size_t frames = block.size() / c;
  auto io = state.shared->io.lock();
  io->callback_frames = frames;
  io->frames_played += frames;
  // A frame takes two queued samples whatever the channel count. With 900 queued for 480 frames,
  // 450 play, 30 fade, and one underrun is counted.
  if (io->playback_queue.size() < 2 * frames) ++io->underruns;
  for (size_t i = 0; i < block.size(); i += c) {
    if (io->playback_queue.size() >= 2) {
      state.held_left = io->playback_queue.pop_front();
      state.held_right = io->playback_queue.pop_front();
    } else {
      // Throws away a lone leftover sample, which would otherwise swap left and right from then
      // on.
      io->playback_queue.clear();
      state.held_left *= 0.95f;
      state.held_right *= 0.95f;
    }
    const size_t end = i + c < block.size() ? i + c : block.size();
    if (c == 1) {
      block[i] = SampleTraits<S>::from_f32((state.held_left + state.held_right) * 0.5f);
      continue;
    }
    // Channels beyond the second get silence, and end guards a block that stops in mid-frame.
    for (size_t k = i; k < end; ++k) {
      float v = k == i ? state.held_left : (k == i + 1 ? state.held_right : 0.0f);
      block[k] = SampleTraits<S>::from_f32(v);
    }
  }
}

// The template bodies live here, so each sample type that callback_for offers must be instantiated
// here.
#define ZUNA_AUDIO_INSTANTIATE(S)                                                    \
  template void on_input_block<S>(InputCallbackState&, std::span<const S>);          \
  template void on_output_block<S>(OutputCallbackState&, std::span<S>);
ZUNA_AUDIO_INSTANTIATE(float)
ZUNA_AUDIO_INSTANTIATE(double)
ZUNA_AUDIO_INSTANTIATE(int16_t)
ZUNA_AUDIO_INSTANTIATE(int32_t)
ZUNA_AUDIO_INSTANTIATE(uint16_t)
ZUNA_AUDIO_INSTANTIATE(uint8_t)
#undef ZUNA_AUDIO_INSTANTIATE

}  // namespace zuna::audio
