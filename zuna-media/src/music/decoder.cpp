#include "zuna-media/src/music/decoder.hpp"

#include <sndfile.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace zuna::music {

namespace {
constexpr size_t kReadAhead = 65536;
constexpr sf_count_t kPacketFrames = 1152;
}  // namespace

struct ByteSource::Impl {
  std::vector<uint8_t> bytes;  // memory source
  int fd = -1;                 // file source
  sf_count_t size = 0;
  sf_count_t pos = 0;
  // Read-ahead window of the file source: [buf_at, buf_at + buf.size()).
  std::vector<uint8_t> buf;
  sf_count_t buf_at = 0;

  ~Impl() {
    if (fd >= 0) ::close(fd);
  }
  sf_count_t read(void* out, sf_count_t n) {
    n = std::max<sf_count_t>(0, std::min(n, size - pos));
    if (fd < 0) {
      std::memcpy(out, bytes.data() + pos, size_t(n));
      pos += n;
      return n;
    }
    auto* dst = static_cast<uint8_t*>(out);
    sf_count_t done = 0;
    while (done < n) {
      if (pos < buf_at || pos >= buf_at + sf_count_t(buf.size())) {
        buf.resize(kReadAhead);
        ssize_t got;
        do got = ::pread(fd, buf.data(), kReadAhead, off_t(pos));
        while (got < 0 && errno == EINTR);
        if (got <= 0) {
          buf.clear();
          break;
        }
        buf.resize(size_t(got));
        buf_at = pos;
      }
      const sf_count_t take = std::min(n - done, buf_at + sf_count_t(buf.size()) - pos);
      std::memcpy(dst + done, buf.data() + (pos - buf_at), size_t(take));
      done += take;
      pos += take;
    }
    return done;
  }
};

ByteSource::ByteSource() : impl(std::make_unique<Impl>()) {}
ByteSource::ByteSource(ByteSource&&) noexcept = default;
ByteSource& ByteSource::operator=(ByteSource&&) noexcept = default;
ByteSource::~ByteSource() = default;

ByteSource ByteSource::memory(std::vector<uint8_t> bytes) {
  ByteSource s;
  s.impl->size = sf_count_t(bytes.size());
  s.impl->bytes = std::move(bytes);
  return s;
}

std::expected<ByteSource, std::string> ByteSource::file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected("abrir " + path + ": " + std::strerror(errno));
  ByteSource s;
  s.impl->fd = fd;
  const off_t end = ::lseek(fd, 0, SEEK_END);
  s.impl->size = end < 0 ? 0 : sf_count_t(end);
  return s;
}

namespace {
sf_count_t vio_len(void* u) { return static_cast<ByteSource::Impl*>(u)->size; }
sf_count_t vio_seek(sf_count_t off, int whence, void* u) {
  auto* s = static_cast<ByteSource::Impl*>(u);
  sf_count_t p = whence == SEEK_SET ? off : whence == SEEK_CUR ? s->pos + off : s->size + off;
  s->pos = std::clamp<sf_count_t>(p, 0, s->size);
  return s->pos;
}
sf_count_t vio_read(void* out, sf_count_t n, void* u) { return static_cast<ByteSource::Impl*>(u)->read(out, n); }
sf_count_t vio_write(const void*, sf_count_t, void*) { return 0; }
sf_count_t vio_tell(void* u) { return static_cast<ByteSource::Impl*>(u)->pos; }
SF_VIRTUAL_IO kVio{vio_len, vio_seek, vio_read, vio_write, vio_tell};

// Formats libsndfile cannot find from a header and must be told.
std::optional<int> headerless_format(std::string_view hint) {
  if (hint == "raw" || hint == "pcm") return SF_FORMAT_RAW | SF_FORMAT_PCM_16;
  return std::nullopt;
}
}  // namespace

struct Decoder::Impl {
  std::optional<ByteSource> source;
  SF_INFO info{};
  SNDFILE* f = nullptr;
  std::vector<float> block;
  ~Impl() {
    if (f) sf_close(f);
  }
};

Decoder::Decoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Decoder::Decoder(Decoder&&) noexcept = default;
Decoder& Decoder::operator=(Decoder&&) noexcept = default;
Decoder::~Decoder() = default;

std::expected<Decoder, std::string> Decoder::open(ByteSource source, std::string_view hint) {
  auto impl = std::make_unique<Impl>();
  impl->source = std::move(source);
  if (auto fmt = headerless_format(hint)) {
    impl->info.format = *fmt;
    impl->info.channels = 1;
    impl->info.samplerate = 48000;
  }
  impl->f = sf_open_virtual(&kVio, SFM_READ, &impl->info, impl->source->impl.get());
  if (!impl->f) return std::unexpected(std::string("formato: ") + sf_strerror(nullptr));
  return Decoder(std::move(impl));
}

std::optional<TrackInfo> Decoder::default_track() const {
  const auto& i = impl_->info;
  if (i.channels < 1) return std::nullopt;
  TrackInfo t;
  t.codec = i.format;
  t.channels = i.channels;
  if (i.samplerate > 0) t.rate = uint32_t(i.samplerate);
  if (i.frames > 0 && i.frames != SF_COUNT_MAX) t.frames = uint64_t(i.frames);
  return t;
}

std::expected<void, std::string> Decoder::make_decoder() {
  if (!sf_format_check(&impl_->info)) return std::unexpected(std::string("codec: formato não suportado"));
  return {};
}

std::optional<std::pair<uint64_t, uint64_t>> Decoder::seek(double seconds) {
  const auto& i = impl_->info;
  if (!i.seekable || i.samplerate < 1) return std::nullopt;
  const double whole = std::trunc(seconds), frac = seconds - whole;
  const double target = whole * i.samplerate + frac * i.samplerate;
  if (!(target >= 0) || target > double(INT64_MAX / 2)) return std::nullopt;
  sf_count_t want = sf_count_t(target);
  if (i.frames > 0 && want > i.frames) want = i.frames;
  const sf_count_t got = sf_seek(impl_->f, want, SEEK_SET);
  if (got < 0) return std::nullopt;
  return std::pair{uint64_t(want), uint64_t(got)};
}

std::optional<Packet> Decoder::next_packet() {
  Packet p;
  p.channels = impl_->info.channels;
  p.data.resize(size_t(kPacketFrames) * size_t(p.channels));
  const sf_count_t n = sf_readf_float(impl_->f, p.data.data(), kPacketFrames);
  if (n <= 0) return std::nullopt;
  p.data.resize(size_t(n) * size_t(p.channels));
  return p;
}

std::expected<DecodedBlock, std::string> Decoder::decode(const Packet& p) {
  if (p.channels < 1 || p.data.size() % size_t(p.channels) != 0)
    return std::unexpected(std::string("pacote inválido"));
  return DecodedBlock{p.data.data(), p.data.size() / size_t(p.channels), p.channels};
}

void Decoder::reset() {}

size_t Decoder::copy_interleaved(const DecodedBlock& b, std::vector<float>& out) {
  const size_t n = b.frames * size_t(std::max(b.channels, 1));
  if (out.size() < n) out.assign(n, 0.0f);
  std::copy_n(b.samples, n, out.begin());
  return n;
}

std::string address_hint(std::string_view address) {
  const auto dot = address.rfind('.');
  std::string_view ext = dot == std::string_view::npos ? address : address.substr(dot + 1);
  ext = ext.substr(0, ext.find_first_of("?#"));
  std::string out(ext);
  for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace zuna::music
