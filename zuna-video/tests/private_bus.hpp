// Test helpers: a child process ended by its own pid, and a private dbus-daemon.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace zuna::video::test {

class Child {
 public:
  // Starts argv with stdout on a pipe (stderr to /dev/null unless ZUNA_TEST_VERBOSE is set).
  explicit Child(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      if (!std::getenv("ZUNA_TEST_VERBOSE")) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
      }
      for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(fds[1]);
    out_ = fdopen(fds[0], "r");
  }
  ~Child() { stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // One line of the child's output without its newline; empty at the end.
  std::string line() {
    if (!out_) return {};
    char buf[4096];
    if (!fgets(buf, sizeof buf, out_)) return {};
    std::string s = buf;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    if (out_) {
      fclose(out_);
      out_ = nullptr;
    }
  }
  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
};

// A session-type dbus-daemon of the test's own. It activates nothing installed on the machine
// (a desktop portal package would otherwise answer for the fake one a test left out).
class PrivateBus {
 public:
  PrivateBus() : config_(write_config()), daemon_({"dbus-daemon", "--config-file=" + config_, "--nofork",
                                                   "--print-address=1"}) {
    address_ = daemon_.line();
  }
  ~PrivateBus() { std::remove(config_.c_str()); }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  const std::string& address() const { return address_; }

 private:
  static std::string write_config() {
    char path[] = "/tmp/zuna-video-bus-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) return {};
    const std::string text =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
        "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
        "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return ok ? std::string(path) : std::string();
  }
  std::string config_;
  Child daemon_;
  std::string address_;
};

}  // namespace zuna::video::test
