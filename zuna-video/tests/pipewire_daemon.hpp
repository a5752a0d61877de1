// A PipeWire daemon of a test's own (with its session manager on a private bus), and the
// shell commands a test runs against it.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "zuna-video/tests/codec_support.hpp"
#include "zuna-video/tests/private_bus.hpp"

namespace zuna::video::test_pw {

using namespace std::chrono_literals;

inline std::string run_output(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

inline bool have_daemon_tools() {
  return test::have_program("pipewire") && test::have_program("pw-cat") &&
         test::have_program("pw-cli") && test::have_program("pw-link") && test::have_program("wireplumber");
}

// A PipeWire daemon of the test's own with a null sink to drive the graph; this process's
// default daemon while it lives.
struct Daemon {
  test::TempDir dir;
  test::PrivateBus bus;  // the session manager needs a session bus
  std::vector<std::string> env;
  std::string shell_env;
  std::optional<test::Child> pipewire, session_manager;
  std::string old_runtime;

  Daemon() {
    for (const char* d : {"run", "state", "config"}) std::filesystem::create_directory(dir.path / d);
    std::filesystem::permissions(dir.path / "run", std::filesystem::perms::owner_all);
    env = {"XDG_RUNTIME_DIR=" + (dir.path / "run").string(),
           "XDG_STATE_HOME=" + (dir.path / "state").string(),
           "XDG_CONFIG_HOME=" + (dir.path / "config").string(),
           "DBUS_SESSION_BUS_ADDRESS=" + bus.address()};
    shell_env = "env ";
    for (const auto& e : env) shell_env += "'" + e + "' ";
    pipewire.emplace(std::vector<std::string>{"pipewire"}, env);
    if (const char* r = std::getenv("XDG_RUNTIME_DIR")) old_runtime = r;
    ::setenv("XDG_RUNTIME_DIR", (dir.path / "run").c_str(), 1);
    ::unsetenv("PIPEWIRE_REMOTE");
  }
  ~Daemon() {
    session_manager.reset();
    if (old_runtime.empty()) ::unsetenv("XDG_RUNTIME_DIR");
    else ::setenv("XDG_RUNTIME_DIR", old_runtime.c_str(), 1);
  }
  bool up() {
    const auto socket = dir.path / "run" / "pipewire-0";
    for (int i = 0; i < 500 && !std::filesystem::exists(socket); ++i) std::this_thread::sleep_for(10ms);
    if (!std::filesystem::exists(socket)) return false;
    // The session manager configures the streams' ports; it also links the player to the
    // null sink, but never our capture stream, which asks not to be connected.
    session_manager.emplace(std::vector<std::string>{"wireplumber"}, env);
    run("pw-cli create-node adapter '{ factory.name=support.null-audio-sink node.name=zuna-null "
        "media.class=Audio/Sink object.linger=true audio.position=[FL FR] }'");
    return true;
  }
  std::string run(const std::string& cmd) { return run_output(shell_env + cmd + " 2>/dev/null"); }
};

}  // namespace zuna::video::test_pw
