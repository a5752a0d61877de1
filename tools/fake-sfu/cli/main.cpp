// zuna-fake-sfu: runs the loopback forwarding unit until interrupted. Its first line is the
// URL to connect to. Usage: zuna-fake-sfu [--port N] [--tls] [--script FILE]
#include "tools/fake-sfu/src/fake_sfu.hpp"
#include "zuna-base/src/json/text.hpp"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {
// The signal handler stores this flag and main's loop reads it, hence volatile sig_atomic_t, the
// kind of object the language lets a handler write.
volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  zuna::fake::SfuOptions options;
  std::string script_path;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // An option that takes a value matches only when an argument follows it, so a trailing
    // "--port" falls through to the usage text and exit code 2.
    if (a == "--port" && i + 1 < argc) {
      options.port = static_cast<uint16_t>(std::stoul(argv[++i]));
    } else if (a == "--tls") {
      options.tls = true;
    } else if (a == "--script" && i + 1 < argc) {
      script_path = argv[++i];
    } else {
      std::cerr << "usage: zuna-fake-sfu [--port N] [--tls] [--script FILE]\n";
      return 2;
    }
  }
  std::optional<boost::json::value> script;
  if (!script_path.empty()) {
    std::ifstream f(script_path);
    std::stringstream ss;
    ss << f.rdbuf();
    auto parsed = zuna::json::parse(ss.str());
    // A file that did not open and text that is not JSON end alike, before any port is opened.
    if (!f || !parsed) {
      std::cerr << "fake sfu: cannot read the script " << script_path << "\n";
      return 1;
    }
    script = std::move(*parsed);
    // Called for its error alone: bad switches end the run before the unit listens, and
    // play_script later gets the whole document.
    if (auto sw = zuna::fake::read_switches(*script); !sw) {
      std::cerr << "fake sfu: " << sw.error() << "\n";
      return 1;
    }
  }
  auto sfu = zuna::fake::FakeSfu::start(options);
  if (!sfu) {
    std::cerr << "fake sfu: " << sfu.error() << "\n";
    return 1;
  }
  // std::endl flushes, so a program reading through a pipe gets the URL at once.
  std::cout << (*sfu)->url() << std::endl;
  if (options.tls) std::cout << (*sfu)->certificate_pem() << std::flush;
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  if (script) {
    if (auto r = zuna::fake::play_script(**sfu, *script); !r) {
      std::cerr << "fake sfu: " << r.error() << "\n";
      return 1;
    }
  }
  while (!g_stop) ::pause();
  return 0;
}
