// zuna-fake-backend: runs the loopback backend until interrupted, printing one JSON line per
// thing it sees. Usage: zuna-fake-backend [--port N] [--tls] [--media DIR] [--script FILE]
// [--ids FILE] [--state FILE] (where the reply rules keep their next id, and their state, between
// runs)
#include <boost/json.hpp>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>

#include "tools/fake-backend/src/fake_backend.hpp"

namespace {
// A signal handler may touch little more than this type, so it just sets the flag and the main
// thread does the rest.
volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  zuna::fake::Options options;
  std::string script_path;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the argument after the current option and moves `i` past it, so the loop does not read
    // the value as an option. A missing value ends the program with status 2.
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << a << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--port") {
      options.port = static_cast<uint16_t>(std::stoul(next()));
    } else if (a == "--tls") {
      options.tls = true;
    } else if (a == "--media") {
      options.media_root = next();
    } else if (a == "--script") {
      script_path = next();
    } else if (a == "--ids") {
      options.ids_file = next();
    } else if (a == "--state") {
      options.state_file = next();
    } else {
      std::cerr << "usage: zuna-fake-backend [--port N] [--tls] [--media DIR] [--script FILE] [--ids FILE] [--state FILE]\n";
      return 2;
    }
  }
  auto backend = zuna::fake::FakeBackend::start(options);
  if (!backend) {
    std::cerr << "fake backend: " << backend.error() << "\n";
    return 1;
  }
  // The server is already accepting at this point, so the script applies from here on.
  if (!script_path.empty()) {
    std::ifstream f(script_path);
    std::stringstream ss;
    ss << f.rdbuf();
    boost::system::error_code ec;
    auto script = boost::json::parse(ss.str(), ec);
    // Covers both a file that could not be read and text that is not valid JSON.
    if (!f || ec) {
      std::cerr << "fake backend: cannot read the script " << script_path << "\n";
      return 1;
    }
    if (auto r = zuna::fake::apply_script(**backend, script); !r) {
      std::cerr << "fake backend: " << r.error() << "\n";
      return 1;
    }
  }
  // The observer is called from the backend's thread and captures nothing, so the mutex is static.
  // It keeps each JSON line whole.
  static std::mutex out_mu;
  (*backend)->set_observer([](const boost::json::object& o) {
    std::lock_guard l(out_mu);
    std::cout << boost::json::serialize(o) << std::endl;
  });
  // Printed after the script and the observer are in place, so a caller that waits for this line
  // before connecting meets the scripted behaviour. It also carries the URLs, which is how a
  // caller learns a port picked by the system.
  boost::json::object ready{{"kind", "listening"},
                            {"gateway", (*backend)->gateway_url()},
                            {"http", (*backend)->http_url()}};
  // The certificate is made anew at each start, so a client needs it from here to trust the
  // connection.
  if (options.tls) ready["certificate"] = (*backend)->certificate_pem();
  std::cout << boost::json::serialize(ready) << std::endl;
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  while (!g_stop) ::pause();
  return 0;
}
