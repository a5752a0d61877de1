// Diagnostic recordings of the capture chain at four points, switched on by ZUNA_TAPS.
//
// The folder is created when missing but must then be a real directory of the user's own: a
// symbolic link there is refused, and so is a link (symbolic or hard) in place of any tap file.
// Tap files get mode 0600, existing ones too. Every failure is silent and leaves the chain
// running without taps.
#pragma once

#include "zuna-media/src/dsp/wav.hpp"

#include <array>
#include <filesystem>
#include <optional>
#include <span>

namespace zuna::dsp {

class TapSet {
 public:
  enum class Tap { raw = 0, aec = 1, ns = 2, sent = 3 };
  static constexpr std::array<const char*, 4> kNames{"raw.wav", "aec.wav", "ns.wav", "sent.wav"};

  // Reads ZUNA_TAPS; nothing when it is unset or the files cannot be made.
  static std::optional<TapSet> from_env();
  static std::optional<TapSet> open(const std::filesystem::path& dir);

  void write(Tap tap, std::span<const float> block) { writers_[size_t(tap)].write(block); }
  // Completes the four files; errors are ignored.
  void finish();

 private:
  explicit TapSet(std::array<WavWriter, 4> w) : writers_(std::move(w)) {}
  std::array<WavWriter, 4> writers_;
};

// For the capture chain: a tap write that costs nothing when taps are off.
inline void tap_write(std::optional<TapSet>& taps, TapSet::Tap tap, std::span<const float> block) {
  if (taps) taps->write(tap, block);
}

}  // namespace zuna::dsp
