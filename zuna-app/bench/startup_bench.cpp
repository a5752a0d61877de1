// Start-up cost of tavro-zuna on the demo session: the first painted frame of the main window
// from process start (targets: 150 ms) and the resident memory after 8 s idle (60 MiB), on the
// offscreen platform and under Xvfb. Manual time: each iteration is one process.
#include <benchmark/benchmark.h>

#include <boost/json.hpp>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-app/tests/xserver.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

pid_t spawn(std::vector<std::string> argv, const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string s = *e;
    bool ours = false;
    for (const auto& x : extra) ours = ours || s.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0;
    if (!ours) env.push_back(s);
  }
  for (const auto& e : extra) env.push_back(e);
  std::vector<char*> a, en;
  for (auto& s : argv) a.push_back(s.data());
  a.push_back(nullptr);
  for (auto& s : env) en.push_back(s.data());
  en.push_back(nullptr);
  pid_t pid = -1;
  posix_spawn(&pid, a[0], nullptr, nullptr, a.data(), en.data());
  return pid;
}

double vm_rss_mib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

struct Backend {
  std::unique_ptr<zuna::fake::FakeBackend> fake = std::move(*zuna::fake::FakeBackend::start());
  Backend() {
    std::ifstream in(std::string(ZUNA_SOURCE_DIR) + "/tools/fake-backend/demo/session.json");
    std::stringstream s;
    s << in.rdbuf();
    (void)zuna::fake::apply_script(*fake, boost::json::parse(s.str()));
  }
};

// One run: the time to the first frame, and the resident set after `idle` when asked.
void run(benchmark::State& state, bool xvfb) {
  Backend backend;
  // A display the server picks itself, ready once it answers: another server may hold any fixed one.
  std::optional<zuna::test::Xvfb> x;
  std::string display;
  if (xvfb) {
    x.emplace(std::vector<std::string>{"-screen", "0", "1600x1000x24"});
    if (!x->ok()) {
      state.SkipWithError("Xvfb did not start");
      return;
    }
    display = x->display();
  }
  double rss = 0;
  for (auto _ : state) {
    char tmpl[] = "/tmp/zuna-bench-XXXXXX";
    const fs::path dir = ::mkdtemp(tmpl);
    std::ofstream(dir / "me.json") << R"({"id":"u-demo","name":"Luana","tone":"#dbff5a","secret":"abc"})";
    const fs::path shot = dir / "first.png";
    std::vector<std::string> env{"ZUNA_VAULT=memory", "ZUNA_DATA_DIR=" + dir.string(),
                                 "TAVRO_ZUNA_RELAY=" + backend.fake->gateway_url(),
                                 "TAVRO_ZUNA_TAVRO_URL=" + backend.fake->http_url(),
                                 "ZUNA_MEDIA_BASE=" + backend.fake->http_url(),
                                 "ZUNA_SCREENSHOT=" + shot.string(), "ZUNA_SCREENSHOT_AFTER_MS=0",
                                 xvfb ? "QT_QPA_PLATFORM=xcb" : "QT_QPA_PLATFORM=offscreen",
                                 "DISPLAY=" + display};
    const auto start = std::chrono::steady_clock::now();
    pid_t app = spawn({TAVRO_ZUNA_BIN}, env);
    while (!fs::exists(shot) && std::chrono::steady_clock::now() - start < 10s) std::this_thread::sleep_for(1ms);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    std::this_thread::sleep_for(8s);
    rss = vm_rss_mib(app);
    ::kill(app, SIGKILL);
    ::waitpid(app, nullptr, 0);
    fs::remove_all(dir);
  }
  state.counters["VmRSS_MiB"] = rss;
  state.counters["target_first_frame_ms"] = 150;
  state.counters["target_VmRSS_MiB"] = 60;
}

void BM_FirstFrameOffscreen(benchmark::State& s) { run(s, false); }
void BM_FirstFrameXvfb(benchmark::State& s) { run(s, true); }
BENCHMARK(BM_FirstFrameOffscreen)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrameXvfb)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
