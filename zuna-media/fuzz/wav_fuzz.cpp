// Fuzz target: arbitrary bytes to the WAV reader, and what it reads to the mix-down.
//
//   make fuzz && build/fuzz/zuna-media/wav-fuzz -max_total_time=300 WORK_DIR zuna-media/fuzz/wav_corpus
#include "zuna-media/src/dsp/wav.hpp"

#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto wav = zuna::dsp::parse_wav(std::span<const uint8_t>(data, size));
  if (!wav) return 0;
  // Every sample comes from at least one byte of the input.
  if (wav->channels == 0 || wav->samples.size() > size) __builtin_trap();
  const auto mono = zuna::dsp::mix_to_mono(wav->samples, wav->channels);
  if (mono.size() != (wav->samples.size() + wav->channels - 1) / wav->channels) __builtin_trap();
  return 0;
}
