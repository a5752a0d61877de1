#include "zuna-media/src/music/decoder.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>

#include "zuna-media/src/music/decoder_av.hpp"

namespace zuna::music {

namespace av {

namespace {
constexpr const char* kModule = "libzuna-media-av.so";

struct Loaded {
  const Api* api = nullptr;
  std::string error;
};

// Next to the program first (a program moved with its module), then where this build put it.
Loaded load() {
  std::vector<std::string> tries;
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) tries.push_back((exe.parent_path() / kModule).string());
#ifdef ZUNA_MEDIA_AV_MODULE
  tries.emplace_back(ZUNA_MEDIA_AV_MODULE);
#endif
  Loaded out;
  for (const std::string& path : tries) {
    if (!std::filesystem::exists(path, ec)) continue;
    // Never unloaded: packets and readers may outlive any one user.
    void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!h) {
      const char* e = ::dlerror();
      out.error = e ? e : path;
      continue;
    }
    auto entry = reinterpret_cast<const Api* (*)()>(::dlsym(h, "zuna_music_av_api"));
    const Api* a = entry ? entry() : nullptr;
    if (a && a->size == sizeof(Api)) {
      out.api = a;
      return out;
    }
    out.error = path + ": não é deste programa";
  }
  if (out.error.empty()) out.error = std::string(kModule) + " não encontrado";
  return out;
}
}  // namespace

const Api* api(std::string* error) {
  static const Loaded loaded = load();
  if (!loaded.api && error) *error = loaded.error;
  return loaded.api;
}

}  // namespace av

ByteSource::ByteSource() : impl(std::make_unique<Impl>()) {}
ByteSource::ByteSource(ByteSource&&) noexcept = default;
ByteSource& ByteSource::operator=(ByteSource&&) noexcept = default;
ByteSource::~ByteSource() = default;

ByteSource ByteSource::memory(std::vector<uint8_t> bytes) {
  ByteSource s;
  s.impl->size = int64_t(bytes.size());
  s.impl->bytes = std::move(bytes);
  return s;
}

std::expected<ByteSource, std::string> ByteSource::file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected("abrir " + path + ": " + std::strerror(errno));
  ByteSource s;
  s.impl->fd = fd;
  const off_t end = ::lseek(fd, 0, SEEK_END);
  s.impl->size = end < 0 ? 0 : int64_t(end);
  return s;
}

// A packet exists only when the module made it.
void Packet::Free::operator()(Body* b) const {
  if (b) av::api()->free_packet(b);
}

struct Decoder::Impl {
  // The reader reads the source: it goes first.
  std::optional<ByteSource> source;
  av::Reader* reader = nullptr;
  const av::Api* api = nullptr;

  ~Impl() {
    if (reader) api->close(reader);
  }
};

Decoder::Decoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Decoder::Decoder(Decoder&&) noexcept = default;
Decoder& Decoder::operator=(Decoder&&) noexcept = default;
Decoder::~Decoder() = default;

std::expected<Decoder, std::string> Decoder::open(ByteSource source, std::string_view hint) {
  std::string error;
  const av::Api* a = av::api(&error);
  if (!a) return std::unexpected("formato: " + error);
  auto impl = std::make_unique<Impl>();
  impl->api = a;
  impl->source = std::move(source);
  impl->reader = a->open(impl->source->impl.get(), hint, error);
  if (!impl->reader) return std::unexpected(error);
  return Decoder(std::move(impl));
}

std::optional<TrackInfo> Decoder::default_track() const { return impl_->api->default_track(impl_->reader); }

std::expected<void, std::string> Decoder::make_decoder() { return impl_->api->make_decoder(impl_->reader); }

std::optional<std::pair<uint64_t, uint64_t>> Decoder::seek(double seconds) {
  return impl_->api->seek(impl_->reader, seconds);
}

std::optional<Packet> Decoder::next_packet() {
  int track = 0;
  Packet::Body* b = impl_->api->next_packet(impl_->reader, track);
  if (!b) return std::nullopt;
  Packet out;
  out.track = track;
  out.body.reset(b);
  return out;
}

std::expected<DecodedBlock, std::string> Decoder::decode(const Packet& packet) {
  return impl_->api->decode(impl_->reader, packet.body.get());
}

void Decoder::reset() { impl_->api->reset(impl_->reader); }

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
