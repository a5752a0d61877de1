#include "zuna-media/src/dsp/taps.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

namespace zuna::dsp {

std::optional<TapSet> TapSet::from_env() {
  const char* dir = std::getenv("ZUNA_TAPS");
  if (!dir) return std::nullopt;
  return open(dir);
}

std::optional<TapSet> TapSet::open(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);  // an existing folder is fine
  // O_NOFOLLOW refuses a link as the folder itself; O_DIRECTORY anything but a directory.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dfd < 0) return std::nullopt;
  // Someone else's folder could be changed under us: only the user's own.
  struct stat st;
  if (::fstat(dfd, &st) != 0 || st.st_uid != ::geteuid()) {
    ::close(dfd);
    return std::nullopt;
  }
  std::vector<WavWriter> made;
  for (const char* name : kNames) {
    auto w = WavWriter::create_at(dfd, name, 1, 48000);
    if (!w) break;
    made.push_back(std::move(*w));
  }
  ::close(dfd);
  if (made.size() != kNames.size()) return std::nullopt;  // made ones complete as empty files
  return TapSet({std::move(made[0]), std::move(made[1]), std::move(made[2]), std::move(made[3])});
}

void TapSet::finish() {
  for (auto& w : writers_) w.finish();
}

}  // namespace zuna::dsp
