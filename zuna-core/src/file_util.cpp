#include "zuna-core/src/file_util.hpp"

#include "zuna-base/src/log.hpp"
#include "zuna-base/src/persist.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fstream>
#include <iterator>

namespace zuna::files {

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

void keep_bad_copy(const std::filesystem::path& path, std::string_view bytes, std::string_view why) {
  auto bad = path;
  bad += ".bad";
  auto r = persist::write_atomic(bad, bytes);
  log::warn("zuna_core::persist", "{} ilegível ({}); cópia guardada em {}{}", path.filename().string(), why,
            bad.filename().string(), r ? "" : " (falhou: " + r.error().message() + ")");
}

bool write_plain(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace zuna::files
