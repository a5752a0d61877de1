// RIFF WAVE files: reading integer PCM (8 to 32 bits) and IEEE float (32 or 64 bits), with the
// standard and the extensible format header; writing 32-bit IEEE float through an 8192-byte
// buffer, with the chunk sizes completed by finish().
//
// Files are opened without following a symbolic link in the last path component, and written
// files have mode 0600: recordings of a microphone are private to the user. An existing file is
// reused only when it is a regular file of the user's with no other hard link.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace zuna::dsp {

struct WavData {
  uint16_t channels = 0;
  uint32_t sample_rate = 0;
  std::vector<float> samples;  // interleaved
};

// Integer samples are scaled by 2^-(bits - 1) (8-bit files, which are unsigned, are centred
// first); float samples are kept as they are. A truncated last sample is skipped.
std::expected<WavData, std::string> read_wav(const std::filesystem::path& path);
std::expected<WavData, std::string> parse_wav(std::span<const uint8_t> bytes);

// Sum of each group of `channels` samples divided by `channels` (a short last group too).
std::vector<float> mix_to_mono(std::span<const float> interleaved, uint16_t channels);

class WavWriter {
 public:
  static constexpr size_t kBufferBytes = 8192;

  // Creates or truncates path (see above for what an existing file must be).
  static std::expected<WavWriter, std::string> create(const std::filesystem::path& path,
                                                      uint16_t channels, uint32_t sample_rate);
  // Creates or truncates name inside the open directory dir_fd.
  static std::expected<WavWriter, std::string> create_at(int dir_fd, const std::string& name,
                                                         uint16_t channels, uint32_t sample_rate);

  WavWriter(WavWriter&& o) noexcept;
  WavWriter& operator=(WavWriter&& o) noexcept;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  ~WavWriter();

  // Appends samples; what cannot be written is lost silently.
  void write(std::span<const float> samples);
  // Flushes and writes the final sizes; false on an error. Later writes are ignored.
  bool finish();

 private:
  WavWriter(int fd, uint16_t channels, uint32_t rate) : fd_(fd), channels_(channels), rate_(rate) {}
  bool flush();
  bool write_header(uint32_t data_bytes);

  int fd_ = -1;
  uint16_t channels_ = 1;
  uint32_t rate_ = 48000;
  uint64_t data_bytes_ = 0;
  std::vector<uint8_t> buf_;
};

}  // namespace zuna::dsp
