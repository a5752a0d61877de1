// What the decoder and its FFmpeg module share. FFmpeg and the codec libraries behind it are
// mapped into the process only when the first sound file or track is opened: the module
// (zuna-media/av, a shared object of this build) is loaded then, and the program that never
// decodes never maps them.
//
// Thread contract: the table is loaded once (any thread); each reader is used by one thread.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>

#include "zuna-media/src/music/decoder.hpp"

namespace zuna::music {

struct ByteSource::Impl {
  std::vector<uint8_t> bytes;  // memory source
  int fd = -1;                 // file source
  int64_t size = 0;
  int64_t pos = 0;

  ~Impl() {
    if (fd >= 0) ::close(fd);
  }
  // The reader's own 64 KiB buffer is the read-ahead: it asks for that much at a time.
  int64_t read(uint8_t* out, int64_t n) {
    n = std::max<int64_t>(0, std::min(n, size - pos));
    if (fd < 0) {
      std::memcpy(out, bytes.data() + pos, size_t(n));
      pos += n;
      return n;
    }
    int64_t done = 0;
    while (done < n) {
      ssize_t got = ::pread(fd, out + done, size_t(n - done), off_t(pos));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += got;
      pos += got;
    }
    return done;
  }
};

namespace av {

// One open container and its track's decoder, inside the module.
struct Reader;

// The module's functions: Decoder's steps on a reader. The source outlives its reader.
struct Api {
  size_t size = sizeof(Api);  // a module built with another layout is refused
  Reader* (*open)(ByteSource::Impl* source, std::string_view hint, std::string& error);
  void (*close)(Reader* r);
  std::optional<TrackInfo> (*default_track)(const Reader* r);
  std::expected<void, std::string> (*make_decoder)(Reader* r);
  std::optional<std::pair<uint64_t, uint64_t>> (*seek)(Reader* r, double seconds);
  Packet::Body* (*next_packet)(Reader* r, int& track);
  void (*free_packet)(Packet::Body* p);
  std::expected<DecodedBlock, std::string> (*decode)(Reader* r, const Packet::Body* p);
  void (*reset)(Reader* r);
};

// The module's table, loaded on the first call from the running program's own folder (and
// nowhere else); null when the module cannot be loaded, with the reason in `error`.
const Api* api(std::string* error = nullptr);

inline constexpr const char* kModuleName = "libzuna-media-av.so";
// The module at `path`, refused unless the file is this user's or root's and no one else may
// write it (group or others): whoever can change it runs code in the program.
std::expected<const Api*, std::string> open_module(const std::filesystem::path& path);

}  // namespace av
}  // namespace zuna::music

extern "C" const zuna::music::av::Api* zuna_music_av_api();
