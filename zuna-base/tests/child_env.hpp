// What a test passes on of its own environment to a child that runs this test binary again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace zuna::test_support {

// False for the variables that steer googletest's own run. The child's command line names the
// one test it runs, and nothing inherited may change that: a child run with
// `--gtest_filter=<one test>` in the shard of a sweep that does not hold that test ran no test at
// all and exited 0, a flag file or a Bazel filter can name other tests, and an inherited report
// path or premature-exit mark has the child overwrite (or delete) the parent's.
inline bool passes_to_child(std::string_view entry) {
  for (std::string_view name : {"GTEST_", "TESTBRIDGE_", "XML_OUTPUT_FILE=", "TEST_PREMATURE_EXIT_FILE="})
    if (entry.starts_with(name)) return false;
  return true;
}

// This process's environment as such a child gets it, with `extra` ("NAME=value") in place of
// any inherited value of the same name.
inline std::vector<std::string> child_environment(const std::vector<std::string>& extra = {}) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view kv(*e);
    if (!passes_to_child(kv)) continue;
    bool replaced = false;
    for (const auto& x : extra) replaced = replaced || kv.starts_with(std::string_view(x).substr(0, x.find('=') + 1));
    if (!replaced) env.emplace_back(kv);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

}  // namespace zuna::test_support
