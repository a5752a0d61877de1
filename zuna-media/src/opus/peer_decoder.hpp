// Opus decoding of one remote audio source into 48 kHz mono f32: normal decode, in-band FEC,
// deep-redundancy recovery and concealment.
//
// libopus sits behind `OpusDecodeBackend` so the recovery logic can be exercised with a stand-in.
// The libopus build used here has neither deep redundancy nor the bandwidth extension: the real
// backend reports no DRED, so recovery always returns false and the jitter buffer conceals.
#pragma once

#include "zuna-media/src/dsp/sample_queue.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zuna::opus {

class OpusDecodeBackend {
 public:
  virtual ~OpusDecodeBackend() = default;
  // Float decode into pcm; data empty means conceal. Returns samples or a negative error.
  virtual int decode(std::span<const uint8_t> data, float* pcm, int frame_size, bool fec) = 0;
  // Whether the DRED decoder and state exist.
  virtual bool has_dred() const = 0;
  // Parses the packet's deep redundancy; returns the samples of redundancy available.
  virtual int dred_parse(std::span<const uint8_t> packet, int max_dred_samples, int sampling_rate) = 0;
  // Decodes from the parsed redundancy at an offset (samples before the packet's own audio).
  virtual int dred_decode(int offset, float* pcm, int frame_size) = 0;
};

// The libopus backend (48 kHz, mono, complexity 10).
std::expected<std::unique_ptr<OpusDecodeBackend>, std::string> make_libopus_backend();

class PeerDecoder {
 public:
  static constexpr size_t kScratch = 5760;

  static std::expected<PeerDecoder, std::string> create();
  explicit PeerDecoder(std::unique_ptr<OpusDecodeBackend> backend);

  // Decodes one packet (normally or its FEC), or conceals a frame when packet is absent.
  void decode(std::optional<std::span<const uint8_t>> packet, bool fec);
  // Rebuilds the slot `gap` slots before `packet` from its deep redundancy.
  bool recover_from_redundancy(std::span<const uint8_t> packet, uint64_t gap);

  // Largest magnitude among the last frame_samples decoded samples.
  float recent_peak() const;

  dsp::SampleQueue decoded{3840};
  uint64_t frame_samples = 960;

 private:
  std::unique_ptr<OpusDecodeBackend> backend_;
  std::vector<float> scratch_;
};

}  // namespace zuna::opus
