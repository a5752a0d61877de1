// Child processes with captured output, for tar and the tarball's install.sh. Internal.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace zuna::update::detail {

struct ProcessResult {
  int status = -1;  // exit status; -1 when ended by a signal
  bool timed_out = false;
  std::string out, err;
};

// Runs argv (argv[0] looked up in PATH when `search` is set) with standard input empty and both
// outputs captured, in a process group of its own. After `bound` the whole group is killed.
std::optional<ProcessResult> run_process(const std::vector<std::string>& argv, bool search,
                                         const std::vector<std::string>& extra_env,
                                         std::optional<std::chrono::milliseconds> bound, std::error_code& ec);

}  // namespace zuna::update::detail
