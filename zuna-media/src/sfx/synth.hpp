// Interface and soundboard sounds made from short lists of voices: oscillator voices and
// filtered-noise voices rendered at 48 kHz into a dry and a reverb-send buffer, then a chain of a
// noise reverb, a linked-stereo compressor, a per-sound peak level and a trim of the silent tail.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zuna::sfx {

inline constexpr uint32_t kRate = 48000;
inline constexpr size_t kReverbLen = 43200;  // 0.9 s

// Ids 3, 13, 15, 16, 18 and 19 never sound.
constexpr bool is_silent(uint8_t id) { return id <= 19 && ((0xDA008u >> id) & 1u); }
// The peak level in dB of an interface sound; none for the silent ids and the soundboard.
std::optional<float> peak_db(uint8_t id);

struct SfxBuffers {
  std::vector<float> dry;
  std::vector<float> send;
  uint64_t state = 1;  // xorshift generator, never 0
  std::vector<float> voice_starts;  // seconds, one per rendered voice, in order (for checks)
  std::vector<float> lanes;  // room for voices rendered side by side
  // The voices synthesize() renders, for a render split over threads: the noise voices, the
  // tones rendered one by one, the tones rendered side by side (by tones()). Tones never draw
  // from the generator, so the noise voices' draws stay in their order.
  enum class Kinds : uint8_t { all, noise, tones_alone, tones_side_by_side };
  Kinds kinds = Kinds::all;

  void ensure_len(size_t n);
  // One generator step; a uniform value in [-1, 1).
  float uniform() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return float(state >> 40) * (1.0f / 16777216.0f) * 2.0f - 1.0f;
  }
};

enum class Wave : uint8_t { sine, triangle, sawtooth };

struct ToneVoice {
  bool glide = false;
  float end_freq = 0;
  bool glide_time_set = false;
  float glide_time = 0;
  int32_t lowpass = 1;
  float cutoff = 0;
  bool sweep = false;
  float end_cutoff = 0;
  bool vibrato = false;
  float vib_rate = 0;
  float vib_depth = 0;
  bool fm = false;
  float fm_ratio = 0;
  float fm_index = 0;
  float freq = 0;
  float start = 0;
  float peak = 0;
  float attack = 0;
  float duration = 0;
  bool reverb = false;
  Wave wave = Wave::sine;
};

struct NoiseVoice {
  bool attack_set = false;
  float attack = 0;
  float start = 0;
  float duration = 0;
  float peak = 0;
  float start_freq = 0;
  float end_freq = 0;
  float q = 0;
  uint8_t kind = 0;  // 1 low-pass, anything else band-pass
  bool reverb = false;
};

void tone(SfxBuffers& b, const ToneVoice& v);
void noise(SfxBuffers& b, const NoiseVoice& v);
// The same as tone() for each voice in order; fixed-frequency voices that differ only in their
// frequency and start render side by side.
void tones(SfxBuffers& b, std::span<const ToneVoice> vs);
// Adds every voice of `id` (nothing for the silent ids or an id above 35).
void synthesize(uint8_t id, SfxBuffers& b);

struct Stereo {
  std::vector<float> left, right;
};
// Reverb (when any send sample is not 0), compressor and peak level; the tail is not trimmed.
Stereo process(SfxBuffers& b, uint8_t id);
// Drops trailing frames quieter than 0.00003 on both sides and interleaves (left first).
std::vector<float> trim_interleave(Stereo s);

// A whole synthesized clip (interleaved stereo, 48 kHz) from a seed (its lowest bit is set).
std::vector<float> render_clip(uint8_t id, uint64_t seed);

}  // namespace zuna::sfx
