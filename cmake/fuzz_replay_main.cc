// Runs a fuzz target once over each file named on the command line, or over every file in a
// folder named there, for compilers without libFuzzer: replays a seed corpus in CI or a crash
// found elsewhere. A crash or sanitizer report ends the run; otherwise it exits 0.
// `-rss_limit_mb=N`, as libFuzzer takes it, fails the run once the process has held more than
// N MiB after an input; other options starting with '-' are ignored.
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

long rss_limit_mb = 0;  // none

bool run_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return false;
  }
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(data.data(), data.size());
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  if (rss_limit_mb > 0 && use.ru_maxrss / 1024 > rss_limit_mb) {
    std::fprintf(stderr, "rss limit of %ld MB passed (%ld MB) after %s\n", rss_limit_mb, use.ru_maxrss / 1024,
                 path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  size_t runs = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("-rss_limit_mb=")) {
      rss_limit_mb = std::strtol(argv[i] + arg.find('=') + 1, nullptr, 10);
      continue;
    }
    if (arg.starts_with("-")) continue;
    std::error_code ec;
    if (!fs::is_directory(argv[i], ec)) {
      if (!run_file(argv[i])) return 1;
      ++runs;
      continue;
    }
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(argv[i], ec))
      if (e.is_regular_file()) files.push_back(e.path());
    if (ec) {
      std::fprintf(stderr, "cannot list %s: %s\n", argv[i], ec.message().c_str());
      return 1;
    }
    std::sort(files.begin(), files.end());  // the same order on every machine
    for (const auto& f : files) {
      if (!run_file(f)) return 1;
      ++runs;
    }
  }
  // An empty corpus would make the replay test pass while exercising nothing.
  if (runs == 0) {
    std::fprintf(stderr, "no inputs\n");
    return 1;
  }
  std::printf("%zu inputs replayed\n", runs);
  return 0;
}
