/*
 * Turns one remote source's Opus packets into samples appended to the decoded queue, through a
 * scratch buffer that normal decoding and redundancy recovery share. A successful normal decode
 * also updates frame_samples, which then sizes concealment, FEC, the recovery offset and the peak
 * window. Calls have to follow playout order, because both libopus's state and the queue advance
 * with them.
 */
#include "zuna-media/src/opus/peer_decoder.hpp"

#include <opus/opus.h>

#include <algorithm>
#include <cmath>

namespace zuna::opus {
namespace {

class LibOpusBackend final : public OpusDecodeBackend {
 public:
  explicit LibOpusBackend(::OpusDecoder* d) : dec_(d) {}
  ~LibOpusBackend() override { opus_decoder_destroy(dec_); }
  int decode(std::span<const uint8_t> data, float* pcm, int frame_size, bool fec) override {
    // A null pointer is how libopus is asked for concealment; frame_size then sets how much it
    // synthesizes.
    return opus_decode_float(dec_, data.empty() ? nullptr : data.data(),
                             static_cast<opus_int32>(data.size()), pcm, frame_size, fec ? 1 : 0);
  }
  bool has_dred() const override { return false; }
  int dred_parse(std::span<const uint8_t>, int, int) override { return 0; }
  int dred_decode(int, float*, int) override { return 0; }

 private:
  ::OpusDecoder* dec_;
};

}  // namespace

std::expected<std::unique_ptr<OpusDecodeBackend>, std::string> make_libopus_backend() {
  int err = 0;
  ::OpusDecoder* d = opus_decoder_create(48000, 1, &err);
  if (err != OPUS_OK || !d) {
    if (d) opus_decoder_destroy(d);
    return std::unexpected(std::string(opus_strerror(err)));
  }
  opus_decoder_ctl(d, OPUS_SET_COMPLEXITY(10));
#ifdef OPUS_SET_OSCE_BWE
  opus_decoder_ctl(d, OPUS_SET_OSCE_BWE(1));
#endif
  return std::make_unique<LibOpusBackend>(d);
}

std::expected<PeerDecoder, std::string> PeerDecoder::create() {
  auto b = make_libopus_backend();
  if (!b) return std::unexpected(b.error());
  return PeerDecoder(std::move(*b));
}

PeerDecoder::PeerDecoder(std::unique_ptr<OpusDecodeBackend> backend)
    : backend_(std::move(backend)), scratch_(kScratch, 0.0f) {}

void PeerDecoder::decode(std::optional<std::span<const uint8_t>> packet, bool fec) {
  // Concealment and FEC must be asked for the exact missing duration, so they use the last
  // packet's length. A normal decode gets room for 5760 samples, the 120 ms an Opus packet can
  // hold at most.
  int one_frame = static_cast<int>(std::min<uint64_t>(kScratch, frame_samples));
  int frame_size = packet && !fec ? static_cast<int>(kScratch) : one_frame;
  std::span<const uint8_t> data = packet ? *packet : std::span<const uint8_t>{};
  // An empty packet would mean concealment to libopus; it is a bad packet here.
  int n = packet && data.empty() ? -1 : backend_->decode(data, scratch_.data(), frame_size, packet && fec);
  if (n > static_cast<int>(kScratch)) n = static_cast<int>(kScratch);
  // A failed decode still queues one frame of silence, so playout keeps its timing.
  if (n <= 0) {
    for (int i = 0; i < one_frame; ++i) decoded.push_back(0.0f);
    return;
  }
  // A 20 ms packet sets 960 here; one under 10 ms is played but leaves the length alone.
  if (packet && !fec && n >= 480) frame_samples = static_cast<uint64_t>(n);
  decoded.push_back(std::span<const float>(scratch_.data(), size_t(n)));
}

bool PeerDecoder::recover_from_redundancy(std::span<const uint8_t> packet, uint64_t gap) {
  if (!backend_->has_dred()) return false;
  int r = backend_->dred_parse(packet, 48000, 48000);
  // The redundancy must reach back over the whole gap: two slots of 960 need 1920 samples, and
  // decoding then starts 1920 before the packet.
  if (r <= 0 || static_cast<uint64_t>(r) < gap * frame_samples) return false;
  int one_frame = static_cast<int>(std::min<uint64_t>(kScratch, frame_samples));
  int n = backend_->dred_decode(static_cast<int>(gap * frame_samples), scratch_.data(), one_frame);
  if (n <= 0) return false;
  n = std::min(n, static_cast<int>(kScratch));
  decoded.push_back(std::span<const float>(scratch_.data(), size_t(n)));
  return true;
}

float PeerDecoder::recent_peak() const {
  size_t len = decoded.size();
  // With less than a frame queued, what is there is scanned; an empty queue gives 0.
  size_t take = std::min<size_t>(len, frame_samples);
  float peak = 0.0f;
  for (size_t i = len - take; i < len; ++i) peak = std::max(peak, std::fabs(decoded[i]));
  return peak;
}

}  // namespace zuna::opus
