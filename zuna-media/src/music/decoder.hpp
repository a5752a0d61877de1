// The one sound-file decoder of the music code, over FFmpeg (Ogg Vorbis, MP3, AAC, MP4, WAV,
// FLAC), in the steps the track player and the event-sound loader take: open a reader on a byte
// source with a format hint, take its default track, make the decoder, seek accurately, read
// packets, decode them and copy the blocks out interleaved. Encoder delay and padding are
// trimmed as the container states them (edit lists, encoder headers, Ogg granules); raw ADTS
// states nothing, so its first 1024 frames, the priming every AAC encoder puts there, are dropped.
//
// Only the demuxers of those formats are enabled, and none may open another address: a file
// downloaded from anywhere cannot make the reader follow a playlist to other files.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuna::music {

// Bytes to decode: a whole body in memory or an open file read through a 64 KiB read-ahead.
class ByteSource {
 public:
  static ByteSource memory(std::vector<uint8_t> bytes);
  // "abrir <path>: <system error>" when the file cannot be opened.
  static std::expected<ByteSource, std::string> file(const std::string& path);
  ByteSource(ByteSource&&) noexcept;
  ByteSource& operator=(ByteSource&&) noexcept;
  ~ByteSource();

  struct Impl;
  std::unique_ptr<Impl> impl;

 private:
  ByteSource();
};

struct TrackInfo {
  int id = 0;
  int codec = 0;                  // the container and encoding
  std::optional<uint32_t> rate;   // none when not stated
  std::optional<uint64_t> frames; // none when not stated
  int channels = 0;
};

struct Packet {
  struct Body;
  struct Free {
    void operator()(Body* b) const;
  };
  int track = 0;
  std::unique_ptr<Body, Free> body;  // the coded data
};

struct DecodedBlock {
  const float* samples = nullptr;
  size_t frames = 0;
  int channels = 0;  // the layout's channel count
};

class Decoder {
 public:
  // Operation 1: "formato: <text>" when no container is recognised. The hint is a file
  // extension; the container is read from the data, so the hint only weighs in the probe and
  // names headerless data ("raw", "pcm": 16-bit mono at 48 kHz).
  static std::expected<Decoder, std::string> open(ByteSource source, std::string_view hint);
  Decoder(Decoder&&) noexcept;
  Decoder& operator=(Decoder&&) noexcept;
  ~Decoder();

  // 2: the default track; none without audio.
  std::optional<TrackInfo> default_track() const;
  // 3: "codec: <text>" when the track's encoding has no decoder.
  std::expected<void, std::string> make_decoder();
  // 4: seeks to `seconds`; (requested, reached) in the track's frames, none when it failed.
  std::optional<std::pair<uint64_t, uint64_t>> seek(double seconds);
  // 5: none at the end of the stream or on a read error.
  std::optional<Packet> next_packet();
  // 6: a decoded block (valid until the next call; every frame the packet gave, possibly none);
  // the error text when the packet is bad.
  std::expected<DecodedBlock, std::string> decode(const Packet& packet);
  void reset();
  // 7: copies the block interleaved into `out`, growing it to capacity x channels when
  // smaller; the number of samples copied.
  static size_t copy_interleaved(const DecodedBlock& block, std::vector<float>& out);

 private:
  struct Impl;
  explicit Decoder(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The extension hint of a track address: after the last '.', cut at '?' or '#', lower-cased.
std::string address_hint(std::string_view address);

}  // namespace zuna::music
