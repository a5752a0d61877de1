/*
 * Loads the FFmpeg module on first use and forwards the decoding steps to it through a table of
 * function pointers. Decoder::open asks for that table, moves the byte source into the decoder and
 * has the module open a reader on it; the later steps pass that reader back. A failed load is
 * remembered for the life of the process, just as a good one is. Packets return to the module
 * through their deleter, so the table has to outlive them.
 */
#include "zuna-media/src/music/decoder.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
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

struct Loaded {
  const Api* api = nullptr;
  std::string error;
};

// Only beside the program: a module found anywhere else (a build tree, the working folder) is not
// known to be this program's.
Loaded load() {
  Loaded out;
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    out.error = std::string(kModuleName) + " não encontrado";
    return out;
  }
  if (auto a = open_module(exe.parent_path() / kModuleName)) out.api = *a;
  else out.error = a.error();
  return out;
}

}  // namespace

std::expected<const Api*, std::string> open_module(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::unexpected(std::string(kModuleName) + " não encontrado");
    return std::unexpected(path.string() + ": " + std::strerror(errno));
  }
  struct stat st {};
  const bool judged = ::fstat(fd, &st) == 0;
  std::string refused;
  // The first reason that matches is reported. A root-owned file with mode 0644 passes; with 0664
  // the group write bit refuses it.
  if (!judged || !S_ISREG(st.st_mode)) refused = path.string() + ": não é um arquivo";
  else if (st.st_uid != ::geteuid() && st.st_uid != 0) refused = path.string() + ": de outro usuário";
  else if (st.st_mode & (S_IWGRP | S_IWOTH)) refused = path.string() + ": outros podem alterá-lo";
  if (!refused.empty()) {
    ::close(fd);
    return std::unexpected(refused);
  }
  // Loaded through the descriptor: the file judged is the one mapped, whatever is renamed over
  // the path meanwhile. Never unloaded: packets and readers may outlive any one user.
  const std::string judged_file = "/proc/self/fd/" + std::to_string(fd);
  // RTLD_NOW makes an unresolved symbol fail here instead of at some later call. The mapping stays
  // after the descriptor is closed.
  void* h = ::dlopen(judged_file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  ::close(fd);
  if (!h) {
    const char* e = ::dlerror();
    return std::unexpected(e ? std::string(e) : path.string());
  }
  auto entry = reinterpret_cast<const Api* (*)()>(::dlsym(h, "zuna_music_av_api"));
  const Api* a = entry ? entry() : nullptr;
  // size is the table's first field, so it can be compared before anything else in the table is
  // relied on.
  if (!a || a->size != sizeof(Api)) return std::unexpected(path.string() + ": não é deste programa");
  return a;
}

const Api* api(std::string* error) {
  // Initialised once even when several threads arrive together and not changed afterwards, so it
  // is read without a lock.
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
  // This moves only the descriptor's own offset; reads use pread with pos, so no rewind is needed.
  // A file that cannot seek gets size 0 and reads as empty.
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
  // The reader works on the source's heap object, whose address does not change when the Decoder
  // is moved. On failure reader stays null and ~Impl only releases the source.
  impl->reader = a->open(impl->source->impl.get(), hint, error);
  if (!impl->reader) return std::unexpected(error);
  return Decoder(std::move(impl));
}

// impl_ is null after a move, so the forwarding calls need a Decoder that still owns its reader.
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

// out is never shrunk, so after a smaller block it still holds old samples past the returned
// count: use the count, not out.size(). A stereo block of 480 frames returns 960.
size_t Decoder::copy_interleaved(const DecodedBlock& b, std::vector<float>& out) {
  const size_t n = b.frames * size_t(std::max(b.channels, 1));
  if (out.size() < n) out.assign(n, 0.0f);
  std::copy_n(b.samples, n, out.begin());
  return n;
}

// "Song.MP3?x" gives "mp3". An address without a dot is taken whole up to the cut, so "RAW#a"
// gives "raw".
std::string address_hint(std::string_view address) {
  const auto dot = address.rfind('.');
  std::string_view ext = dot == std::string_view::npos ? address : address.substr(dot + 1);
  ext = ext.substr(0, ext.find_first_of("?#"));
  std::string out(ext);
  // The cast matters because tolower is undefined for negative char values, which the bytes of a
  // UTF-8 name can be.
  for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace zuna::music
