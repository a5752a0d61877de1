/*
 * Wraps POSIX calls to read whole files and to set aside data that could not be used. Both readers
 * retry a read interrupted by a signal and close the descriptor on each way out, and any failure
 * comes back as an empty optional, so an empty file gives an empty string instead.
 */
#include "zuna-core/src/file_util.hpp"

#include "zuna-base/src/log.hpp"
#include "zuna-base/src/persist.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <iterator>

namespace zuna::files {

// stat follows symbolic links, so a link whose target is gone gives false.
bool can_examine(const std::filesystem::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::optional<std::string> read_all(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string s;
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;  // a directory ends here too (EISDIR)
    }
    if (n == 0) break;
    s.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return s;
}

std::optional<std::string> read_regular(const std::filesystem::path& path, size_t max_bytes) {
  // O_NOFOLLOW makes a final symbolic link fail to open, and O_NONBLOCK lets a FIFO without a
  // writer open at once, to be refused just below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat st;
  // Checked on the open descriptor, so the answer concerns the file being read even if the path is
  // replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > max_bytes) {
    ::close(fd);
    return std::nullopt;
  }
  std::string s;
  s.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // A file that grew past the limit while it was read counts as too long.
    if (n < 0 || s.size() + static_cast<size_t>(std::max<ssize_t>(n, 0)) > max_bytes) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    s.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return s;
}

void keep_bad_copy(const std::filesystem::path& path, std::string_view bytes, std::string_view why) {
  auto bad = path;
  bad += ".bad";
  auto r = persist::write_atomic(bad, bytes);
  log::warn("zuna_core::persist", "{} ilegível ({}); cópia guardada em {}{}", path.filename().string(), why,
            bad.filename().string(), r ? "" : " (falhou: " + r.error().message() + ")");
}

}  // namespace zuna::files
