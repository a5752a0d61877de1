// Test helper: a private D-Bus session bus with the services a test starts on it, ready.
//
// The daemon and every service run with a home, data, config, cache and runtime folder of the
// test's own, so nothing they do reaches the real home folder. The bus activates nothing that is
// installed on the machine: a test talks only to the services it started, and a call made to a
// name nobody owns fails at once instead of starting a second daemon behind the test's back.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "zuna-base/tests/child_env.hpp"

extern char** environ;

// A tool the test needs is missing. In CI (where `CI` is set) that is a package missing from
// scripts/deps, so the test fails; elsewhere it is skipped with the reason.
#define ZUNA_SKIP_OR_FAIL_IN_CI(why)                                     \
  do {                                                                   \
    if (std::getenv("CI")) FAIL() << (why) << " (CI must have it)";      \
    GTEST_SKIP() << (why);                                               \
  } while (0)

namespace zuna::test_support {

// "" when every program is on PATH, else which ones are not.
inline std::string missing_tools(std::initializer_list<std::string_view> tools) {
  std::string missing;
  const char* path = std::getenv("PATH");
  for (auto tool : tools) {
    bool found = false;
    std::string_view dirs = path ? path : "";
    while (!found && !dirs.empty()) {
      auto colon = dirs.find(':');
      auto dir = dirs.substr(0, colon);
      found = ::access((std::string(dir) + "/" + std::string(tool)).c_str(), X_OK) == 0;
      dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
    }
    if (!found) missing += (missing.empty() ? "" : ", ") + std::string(tool);
  }
  return missing.empty() ? "" : missing + " not installed (scripts/deps installs it)";
}

// What a test run could leave in a home folder's keyring places: the keyrings folder and the
// daemon's `keyring-*` sockets in the cache.
inline std::set<std::string> keyring_traces(const std::filesystem::path& home) {
  std::set<std::string> out;
  std::error_code ec;
  const auto keyrings = home / ".local/share/keyrings";
  if (std::filesystem::exists(keyrings, ec)) {
    out.insert(keyrings.string());
    for (const auto& e : std::filesystem::directory_iterator(keyrings, ec)) out.insert(e.path().string());
  }
  for (const auto& e : std::filesystem::directory_iterator(home / ".cache", ec)) {
    if (e.path().filename().string().starts_with("keyring-")) out.insert(e.path().string());
  }
  return out;
}

class PrivateBus {
 public:
  // `root` is an empty scratch folder that outlives the bus.
  explicit PrivateBus(std::filesystem::path root) : root_(std::move(root)) {
    const auto home = root_ / "home";
    const std::pair<const char*, std::filesystem::path> dirs[] = {
        {"HOME", home},
        {"XDG_DATA_HOME", home / ".local/share"},
        {"XDG_CONFIG_HOME", home / ".config"},
        {"XDG_CACHE_HOME", home / ".cache"},
        {"XDG_RUNTIME_DIR", root_ / "run"},
    };
    for (const auto& [name, dir] : dirs) {
      std::filesystem::create_directories(dir);
      std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    }
    std::filesystem::create_directories(root_ / "services");
    // A prompt must never reach the developer's own display or keyring.
    const std::string_view dropped[] = {"DBUS_SESSION_BUS_ADDRESS=", "DISPLAY=", "WAYLAND_DISPLAY=",
                                        "GNOME_KEYRING_CONTROL=", "SSH_AUTH_SOCK=", "ZUNA_VAULT="};
    for (char** e = environ; *e; ++e) {
      std::string_view kv(*e);
      bool drop = std::any_of(std::begin(dropped), std::end(dropped),
                              [&](std::string_view d) { return kv.starts_with(d); });
      for (const auto& [name, dir] : dirs) drop = drop || kv.starts_with(std::string(name) + "=");
      drop = drop || !passes_to_child(kv);  // run() may start this test binary again
      if (!drop) env_.emplace_back(kv);
    }
    for (const auto& [name, dir] : dirs) env_.push_back(std::string(name) + "=" + dir.string());
    // The test process itself gets a stand-in for the real home while the bus lives: whatever
    // would have reached the real home through an inherited environment lands there instead,
    // where outer_home_changes() finds it. (The real home itself cannot be watched reliably:
    // other test runs on the machine may use it meanwhile.)
    const auto outer = root_ / "outer-home";
    std::filesystem::create_directories(outer);
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
      const char* old = std::getenv(name);
      saved_env_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    ::setenv("HOME", outer.c_str(), 1);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) ::unsetenv(name);
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  ~PrivateBus() {
    stop();
    for (const auto& [name, value] : saved_env_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

  // Starts the daemon; "" once it listens, else why not.
  std::string start() {
    const auto config = root_ / "bus.conf";
    std::ofstream(config) << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)" << (root_ / "run").string() << R"(</listen>
  <auth>EXTERNAL</auth>
  <servicedir>)" << (root_ / "services").string() << R"(</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return "no pipe for the bus address";
    daemon_ = spawn({"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--print-address=3"},
                    env_, -1, out[1], 3);
    ::close(out[1]);
    if (daemon_ < 0) {
      ::close(out[0]);
      return "dbus-daemon could not be started";
    }
    std::string line = read_line(out[0], std::chrono::seconds(10));
    ::close(out[0]);
    if (line.empty()) return "dbus-daemon gave no address within 10 s";
    address_ = line;
    env_.push_back("DBUS_SESSION_BUS_ADDRESS=" + address_);
    return "";
  }

  // Starts a service on the bus with `input` on its standard input; its output is dropped, its
  // errors go to the test's output. "" on success, else why not.
  std::string start_service(std::vector<std::string> argv, std::string_view input = {}) {
    int in[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return "no pipe for " + argv[0];
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    pid_t pid = spawn(argv, env_, in[0], null, 1);
    ::close(in[0]);
    if (null >= 0) ::close(null);
    if (pid > 0 && !input.empty()) {
      ssize_t w = ::write(in[1], input.data(), input.size());
      (void)w;  // a service that reads nothing fails on its own
    }
    ::close(in[1]);
    if (pid < 0) return argv[0] + " could not be started";
    services_.push_back({argv[0], pid});
    return "";
  }

  // Waits until `name` has an owner on the bus, asking every 50 ms for up to `limit`; "" once it
  // has, else why not (also when a service this bus started has exited meanwhile).
  std::string wait_for_name(std::string_view name, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (has_owner(name)) return "";
      for (auto& s : services_) {
        int status = 0;
        if (s.pid > 0 && ::waitpid(s.pid, &status, WNOHANG) == s.pid) {
          s.pid = -1;
          return s.name + " exited (status " + std::to_string(status) + ") before " +
                 std::string(name) + " appeared on the private bus";
        }
      }
      if (std::chrono::steady_clock::now() >= end) {
        return std::string(name) + " did not appear on the private bus within " +
               std::to_string(limit.count()) + " ms";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  // Runs a program to its end with the bus's environment and `extra` ("NAME=value"); its wait
  // status, or -1 when it could not start.
  int run(std::vector<std::string> argv, const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> env = env_;
    env.insert(env.end(), extra.begin(), extra.end());
    pid_t pid = spawn(argv, env, -1, -1, -1);
    if (pid < 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return status;
  }

  // Ends the services (last started first), then the daemon.
  void stop() {
    for (auto it = services_.rbegin(); it != services_.rend(); ++it) end(it->pid);
    services_.clear();
    end(daemon_);
  }

  // Keyring traces in the test's stand-in for the real home (see the constructor): "" when
  // none, that is when nothing the test started used the home folder it was started from.
  std::string outer_home_changes() const {
    std::string out;
    for (const auto& t : keyring_traces(root_ / "outer-home")) out += (out.empty() ? "" : ", ") + t;
    return out;
  }

  const std::string& address() const { return address_; }
  // The home folder the bus and its services see.
  std::filesystem::path home() const { return root_ / "home"; }

 private:
  struct Service {
    std::string name;
    pid_t pid;
  };

  static pid_t spawn(std::vector<std::string> argv, const std::vector<std::string>& env, int in_fd,
                     int out_fd, int out_as) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (in_fd >= 0) posix_spawn_file_actions_adddup2(&fa, in_fd, 0);
    if (out_fd >= 0) posix_spawn_file_actions_adddup2(&fa, out_fd, out_as);
    std::vector<std::string> envc = env;
    std::vector<char*> cargv, cenv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (auto& e : envc) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, cargv[0], &fa, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
  }

  static void end(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    // A daemon that ignores the request is not left behind.
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid, nullptr, WNOHANG) == pid) {
        pid = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }

  // One line from `fd`, waiting for up to `limit`; "" on timeout or end of input.
  static std::string read_line(int fd, std::chrono::milliseconds limit) {
    std::string line;
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return "";
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char c;
      if (::read(fd, &c, 1) != 1) return "";
      if (c == '\n') return line;
      line += c;
    }
  }

  bool has_owner(std::string_view name) const {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    pid_t pid = spawn({"dbus-send", "--bus=" + address_, "--print-reply=literal", "--dest=org.freedesktop.DBus",
                       "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                       "string:" + std::string(name)},
                      env_, -1, out[1], 1);
    ::close(out[1]);
    std::string reply;
    char buf[256];
    for (ssize_t n; pid > 0 && (n = ::read(out[0], buf, sizeof buf)) > 0;) reply.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    return reply.find("true") != std::string::npos;
  }

  std::filesystem::path root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
  std::vector<std::string> env_;
  std::string address_;
  pid_t daemon_ = -1;
  std::vector<Service> services_;
};

}  // namespace zuna::test_support
