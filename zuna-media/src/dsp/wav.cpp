/*
 * Decodes WAV bytes into interleaved floats and writes float WAV files through a buffered
 * descriptor. Reading walks the chunks until the first data chunk, which must follow the format
 * chunk. A writer starts with a header stating zero data, appends buffered samples behind it, and
 * rewrites the header with the real sizes in finish(), which the destructor and move assignment
 * also call. fd_ is -1 once a writer is finished or moved from, and that turns later calls into
 * no-ops.
 */
#include "zuna-media/src/dsp/wav.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <utility>

namespace zuna::dsp {
namespace {

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

constexpr uint16_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;
constexpr size_t kHeaderBytes = 58;  // RIFF + fmt (18) + fact + data headers

// A short write continues from where it stopped and an interrupted one is retried. A result of 0
// counts as failure, so the loop cannot spin without progress.
bool write_all(int fd, const uint8_t* p, size_t n) {
  while (n) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

}  // namespace

std::expected<WavData, std::string> parse_wav(std::span<const uint8_t> b) {
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return std::unexpected("not a RIFF WAVE file");
  size_t pos = 12;
  bool have_fmt = false;
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  while (pos + 8 <= b.size()) {
    const uint8_t* h = b.data() + pos;
    // Held in 64 bits so that pos + size cannot wrap, whatever the 32-bit field claims.
    uint64_t size = le32(h + 4);
    pos += 8;
    if (std::memcmp(h, "fmt ", 4) == 0) {
      if (size < 16 || pos + size > b.size()) return std::unexpected("format chunk too short");
      const uint8_t* f = b.data() + pos;
      format = le16(f);
      channels = le16(f + 2);
      rate = le32(f + 4);
      bits = le16(f + 14);
      if (format == kExtensible) {
        // The sub-format GUID sits at bytes 24 to 39 of the chunk, so 40 bytes are needed before
        // it is read.
        if (size < 40) return std::unexpected("extensible format chunk too short");
        format = le16(f + 24);  // first two bytes of the sub-format GUID
      }
      have_fmt = true;
    } else if (std::memcmp(h, "data", 4) == 0) {
      if (!have_fmt) return std::unexpected("data chunk before the format chunk");
      if (channels == 0) return std::unexpected("no channels");
      bool ok_int = format == kPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
      bool ok_float = format == kFloat && (bits == 32 || bits == 64);
      if (!ok_int && !ok_float)
        return std::unexpected("unsupported sample format " + std::to_string(format) + "/" +
                               std::to_string(bits) + " bits");
      // A streamed file may carry a placeholder size: read what is there.
      uint64_t avail = std::min<uint64_t>(size, b.size() - pos);
      // The format check above leaves bits at 8 or more, so this divisor is never 0.
      size_t bytes = bits / 8;
      size_t n = size_t(avail / bytes);
      WavData out{channels, rate, {}};
      out.samples.reserve(n);
      const uint8_t* d = b.data() + pos;
      for (size_t i = 0; i < n; ++i, d += bytes) {
        float v;
        if (ok_float) {
          if (bits == 32) {
            uint32_t u = le32(d);
            float x;
            std::memcpy(&x, &u, 4);
            v = x;
          } else {
            uint64_t u = uint64_t(le32(d)) | (uint64_t(le32(d + 4)) << 32);
            double x;
            std::memcpy(&x, &u, 8);
            v = static_cast<float>(x);
          }
        } else if (bits == 8) {
          // Byte 0 becomes -1.0, 128 becomes 0.0 and 255 becomes 127/128.
          v = float(int(d[0]) - 128) / 128.0f;
        } else if (bits == 16) {
          v = float(int16_t(le16(d))) / 32768.0f;
        } else if (bits == 24) {
          // The three bytes go into the top of the word so that the right shift extends the sign:
          // FF FF FF becomes 0xFFFFFF00, then -1.
          int32_t x = int32_t(uint32_t(d[0]) << 8 | uint32_t(d[1]) << 16 | uint32_t(d[2]) << 24) >> 8;
          v = float(double(x) / 8388608.0);
        } else {
          v = float(double(int32_t(le32(d))) / 2147483648.0);
        }
        out.samples.push_back(v);
      }
      return out;
    }
    // Chunks are padded to an even length, so a 5-byte chunk advances pos by 6. A size past the
    // end of the input ends the loop and yields an error.
    pos += size + (size & 1);
  }
  return std::unexpected(have_fmt ? "no data chunk" : "no format chunk");
}

std::expected<WavData, std::string> read_wav(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::unexpected(path.string() + ": " + std::strerror(errno));
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return parse_wav(bytes);
}

std::vector<float> mix_to_mono(std::span<const float> in, uint16_t channels) {
  // Also catches 0 channels, which would otherwise divide by zero and never advance the loop
  // below.
  if (channels <= 1) return {in.begin(), in.end()};
  std::vector<float> out;
  // The extra slot is for a short last group: 5 stereo samples give 3 outputs.
  out.reserve(in.size() / channels + 1);
  for (size_t i = 0; i < in.size(); i += channels) {
    float sum = 0.0f;
    for (size_t c = 0; c < channels && i + c < in.size(); ++c) sum += in[i + c];
    out.push_back(sum / float(channels));
  }
  return out;
}

std::expected<WavWriter, std::string> WavWriter::create(const std::filesystem::path& path,
                                                        uint16_t channels, uint32_t rate) {
  // With AT_FDCWD a relative path resolves against the working directory, so both entry points
  // share the same checks.
  return create_at(AT_FDCWD, path.string(), channels, rate);
}

std::expected<WavWriter, std::string> WavWriter::create_at(int dir_fd, const std::string& name,
                                                           uint16_t channels, uint32_t rate) {
  // Not truncated on opening: an existing file is checked first. O_NONBLOCK keeps a FIFO from
  // blocking the opening.
  int fd = ::openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
  if (fd < 0) return std::unexpected(name + ": " + std::strerror(errno));
  struct stat st;
  const char* refusal = nullptr;
  // The checks use the open descriptor, not the name, so the file examined is the one written even
  // if the name is changed meanwhile. Truncation comes after them, so a refused file keeps its
  // contents. The fchmod is needed because the mode given to openat applies only to a newly
  // created file.
  if (::fstat(fd, &st) != 0) {
    refusal = "cannot be examined";
  } else if (!S_ISREG(st.st_mode)) {
    refusal = "not a regular file";
  } else if (st.st_nlink != 1) {
    refusal = "has other hard links";  // writing would change a file elsewhere
  } else if (st.st_uid != ::geteuid()) {
    refusal = "belongs to another user";
  } else if (::fchmod(fd, 0600) != 0 || ::ftruncate(fd, 0) != 0 ||
             ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    refusal = std::strerror(errno);
  }
  if (refusal) {
    ::close(fd);
    return std::unexpected(name + ": " + refusal);
  }
  WavWriter w(fd, channels ? channels : 1, rate);
  w.buf_.reserve(kBufferBytes);
  // Reserves the header's space, so samples start at byte 58. On failure w goes out of scope and
  // its destructor closes the descriptor.
  if (!w.write_header(0)) return std::unexpected(name + ": header not written");
  return w;
}

// Taking the descriptor and leaving -1 behind ensures that only one of the two objects closes it.
WavWriter::WavWriter(WavWriter&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)), channels_(o.channels_), rate_(o.rate_),
      data_bytes_(o.data_bytes_), buf_(std::move(o.buf_)) {}

WavWriter& WavWriter::operator=(WavWriter&& o) noexcept {
  if (this != &o) {
    // Completes the file this writer still holds before its descriptor is replaced; the result is
    // dropped.
    finish();
    fd_ = std::exchange(o.fd_, -1);
    channels_ = o.channels_;
    rate_ = o.rate_;
    data_bytes_ = o.data_bytes_;
    buf_ = std::move(o.buf_);
  }
  return *this;
}

WavWriter::~WavWriter() { finish(); }

bool WavWriter::write_header(uint32_t data_bytes) {
  uint8_t h[kHeaderBytes];
  std::memcpy(h, "RIFF", 4);
  // The RIFF size excludes its own first 8 bytes. One second of mono at 48000 Hz has 192000 data
  // bytes, so this field is 192050 and the fact chunk counts 48000 frames.
  put32(h + 4, uint32_t(kHeaderBytes - 8 + uint64_t(data_bytes)));
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 18);
  put16(h + 20, kFloat);
  put16(h + 22, channels_);
  put32(h + 24, rate_);
  put32(h + 28, rate_ * 4u * channels_);
  put16(h + 32, uint16_t(4 * channels_));
  put16(h + 34, 32);
  put16(h + 36, 0);
  std::memcpy(h + 38, "fact", 4);
  put32(h + 42, 4);
  put32(h + 46, data_bytes / (4u * channels_));
  std::memcpy(h + 50, "data", 4);
  put32(h + 54, data_bytes);
  // Moves to the start for the rewrite in finish(); after the header is written the offset is 58,
  // where the first flush continues.
  if (::lseek(fd_, 0, SEEK_SET) != 0) return false;
  return write_all(fd_, h, sizeof h);
}

bool WavWriter::flush() {
  if (buf_.empty()) return true;
  bool ok = write_all(fd_, buf_.data(), buf_.size());
  // Only fully written buffers are counted. After a failure the offset returns to the end of the
  // counted data, so the next flush overwrites any partial bytes; the failed buffer itself is
  // discarded.
  if (ok) data_bytes_ += buf_.size();
  else ::lseek(fd_, off_t(kHeaderBytes + data_bytes_), SEEK_SET);  // keep the data contiguous
  buf_.clear();
  return ok;
}

void WavWriter::write(std::span<const float> samples) {
  if (fd_ < 0) return;
  for (float s : samples) {
    // The buffer holds 2048 samples, and flushing before the insert keeps it within its reserved
    // size.
    if (buf_.size() + 4 > kBufferBytes) flush();
    uint32_t u;
    std::memcpy(&u, &s, 4);
    uint8_t b[4];
    put32(b, u);
    buf_.insert(buf_.end(), b, b + 4);
  }
}

bool WavWriter::finish() {
  if (fd_ < 0) return true;
  bool ok = flush();
  uint64_t max = std::numeric_limits<uint32_t>::max() - kHeaderBytes;
  // Data too long for the 32-bit fields is stated as the largest size that fits. Calling
  // write_header before testing ok means the header is completed even when the flush failed; close
  // follows the same pattern.
  ok = write_header(uint32_t(std::min(data_bytes_, max))) && ok;
  ok = ::close(fd_) == 0 && ok;
  // Cleared even when close reports an error, so the destructor does not close the number again. A
  // second finish() therefore returns true whatever the first returned.
  fd_ = -1;
  return ok;
}

}  // namespace zuna::dsp
