// tavro-zuna as a process under Xvfb against the loopback fake backend: it says hello, applies
// the welcome and draws; a second start hands over and exits 0 while the first keeps running.
#include <gtest/gtest.h>

#include <QImage>
#include <boost/json.hpp>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-app/tests/xserver.hpp"

extern char** environ;

namespace zuna {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

pid_t spawn(std::vector<std::string> argv, const std::vector<std::string>& extra_env) {
  std::vector<std::string> env;
  // Ours replace inherited ones of the same name (getenv takes the first).
  auto overridden = [&](const std::string& s) {
    for (const auto& e : extra_env)
      if (s.compare(0, e.find('=') + 1, e, 0, e.find('=') + 1) == 0) return true;
    return s.starts_with("QT_QPA_PLATFORM=") || s.starts_with("DISPLAY=");
  };
  for (char** e = environ; *e; ++e) {
    std::string s = *e;
    if (!overridden(s)) env.push_back(s);
  }
  for (const auto& e : extra_env) env.push_back(e);
  std::vector<char*> a, en;
  for (auto& s : argv) a.push_back(s.data());
  a.push_back(nullptr);
  for (auto& s : env) en.push_back(s.data());
  en.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, a[0], nullptr, nullptr, a.data(), en.data()) != 0) return -1;
  return pid;
}

// The exit status, or none when the process is still running after `limit`.
std::optional<int> wait_exit(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(10ms);
  }
  return std::nullopt;
}

TEST(XvfbEndToEnd, SaysHelloDrawsTheWelcomeAndASecondStartHandsOver) {
  using test::eventually;
  if (!test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed";
  test::Xvfb xvfb({"-screen", "0", "1600x1000x24"});  // the later screen option wins
  ASSERT_TRUE(xvfb.ok());
  const std::string disp = xvfb.display();

  auto backend = std::move(*fake::FakeBackend::start());
  ASSERT_TRUE(fake::apply_script(*backend, boost::json::parse(R"({
    "on": [{"on": "hello", "send": {"t": "welcome", "now": 1766100000000, "online": 1,
            "communities": [{"id": "c-0000000001", "name": "Devs do Nordeste",
                             "channels": [{"id": "c-0000000001/geral", "name": "geral", "kind": "text"}]}],
            "messages": {"c-0000000001/geral": [{"id": "m1", "author": "u-2", "text": "Oi!", "at": 1}]}}}],
    "http": [{"method": "GET", "path": "/api/zuna/device/code", "status": 404, "body": {}}]
  })")));

  char tmpl[] = "/tmp/zuna-e2e-XXXXXX";
  const fs::path dir = ::mkdtemp(tmpl);
  std::ofstream(dir / "me.json") << R"({"id":"u-1","name":"Luana","tone":"#dbff5a","secret":"abc123"})";
  const fs::path shot = dir / "shot.png";
  const std::vector<std::string> env{
      "DISPLAY=" + disp, "QT_QPA_PLATFORM=xcb", "ZUNA_VAULT=memory", "ZUNA_DATA_DIR=" + dir.string(),
      "TAVRO_ZUNA_RELAY=" + backend->gateway_url(), "TAVRO_ZUNA_TAVRO_URL=" + backend->http_url(),
      "ZUNA_MEDIA_BASE=" + backend->http_url(), "ZUNA_SCREENSHOT=" + shot.string(),
      "ZUNA_SCREENSHOT_AFTER_MS=2000"};
  pid_t app = spawn({TAVRO_ZUNA_BIN}, env);
  ASSERT_GT(app, 0);

  EXPECT_TRUE(eventually([&] {
    for (const auto& f : backend->frames())
      if (f.starts_with(R"({"t":"hello")")) return true;
    return false;
  }, 60s));
  ASSERT_TRUE(eventually([&] { return fs::exists(shot) && fs::file_size(shot) > 0; }, 60s));
  QImage image(QString::fromStdString(shot.string()));
  EXPECT_FALSE(image.isNull());
  EXPECT_GE(image.width(), 1000);

  // A second start hands over and leaves; the first keeps running. How fast it leaves is the
  // startup benchmark's business: the bound here only keeps a hang from stalling the suite.
  pid_t second = spawn({TAVRO_ZUNA_BIN}, env);
  auto status = wait_exit(second, 60s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0);
  EXPECT_FALSE(wait_exit(app, 0ms)) << "the first instance is still running";

  ::kill(app, SIGTERM);
  wait_exit(app, 5s);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zuna
