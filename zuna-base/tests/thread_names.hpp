// Test helper: the names of this process's threads, as the kernel has them (/proc/self/task),
// for tests that check which threads run.
#pragma once

#include <dirent.h>

#include <cstddef>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace zuna::test_support {

inline std::vector<std::string> thread_names() {
  std::vector<std::string> names;
  DIR* d = ::opendir("/proc/self/task");
  if (!d) return names;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
    std::string name;
    // A thread that ended between the listing and the read has no name left.
    if (std::getline(comm, name)) names.push_back(std::move(name));
  }
  ::closedir(d);
  return names;
}

// Threads whose name starts with `prefix`.
inline int threads_named(std::string_view prefix) {
  int n = 0;
  for (const auto& name : thread_names()) n += name.starts_with(prefix);
  return n;
}

// Threads named exactly `name`.
inline int threads_named_exactly(std::string_view name) {
  int n = 0;
  for (const auto& t : thread_names()) n += t == name;
  return n;
}

}  // namespace zuna::test_support
