// A private Xvfb for one test, its display number chosen by the server itself, and the small
// X11 client steps the desktop tests need (xdotool for the keyboard).
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "zuna-base/tests/child_env.hpp"

extern char** environ;

namespace zuna::test {

// Runs argv with `env` added to this process's environment; the exit code, -1 on failure.
inline int run_tool(std::vector<std::string> argv, const std::vector<std::string>& env = {}) {
  std::vector<std::string> all;
  for (char** e = environ; *e; ++e)
    if (test_support::passes_to_child(*e)) all.emplace_back(*e);
  for (const auto& e : env) all.insert(all.begin(), e);  // getenv takes the first
  std::vector<char*> a, en;
  for (auto& s : argv) a.push_back(s.data());
  a.push_back(nullptr);
  for (auto& s : all) en.push_back(s.data());
  en.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, a[0], nullptr, nullptr, a.data(), en.data()) != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

template <class P>
bool eventually(P pred, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return pred();
}

class Xvfb {
 public:
  static bool installed() { return std::filesystem::exists("/usr/bin/Xvfb"); }

  // `extra`: more server options, e.g. {"-extension", "MIT-SCREEN-SAVER"} to leave one out.
  explicit Xvfb(std::vector<std::string> extra = {}) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> argv{"/usr/bin/Xvfb", "-displayfd", fd, "-screen", "0", "1280x800x24", "-nolisten",
                                  "tcp", "-noreset"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    std::vector<char*> a;
    for (auto& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    if (posix_spawn(&pid_, a[0], &fa, nullptr, a.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    std::string number;
    char ch;
    // The server writes its display number once it accepts connections.
    while (pid_ > 0 && ::read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool ok() const { return !display_.empty(); }
  const std::string& display() const { return display_; }
  // xdotool with this display; true when it ran cleanly.
  bool xdotool(std::vector<std::string> args) const {
    args.insert(args.begin(), "xdotool");
    return run_tool(args, {"DISPLAY=" + display_}) == 0;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace zuna::test
