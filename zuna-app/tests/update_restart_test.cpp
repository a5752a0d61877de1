// From the feed to the new program: the app runs offscreen in a child process (this test
// binary again) against the fake backend's signed feed, with an AppImage install in a scratch
// folder. The check stages the update, `zuna::RestartToUpdate` dispatched by name quits, the
// install holds the served program, and that program starts once the app is gone, with no
// argument.
#include <gtest/gtest.h>
#include <sodium.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "gui/src/app.hpp"
#include "gui/src/keys.hpp"
#include "zuna-app/src/actions.hpp"
#include "zuna-app/src/assets/assets.hpp"
#include "zuna-app/src/atualizar.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/entry.hpp"
#include "zuna-app/src/setup.hpp"
#include "zuna-base/tests/child_env.hpp"
#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-base/tests/hang_guard.hpp"
#include "zuna-update/src/update.hpp"

namespace zuna {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file that is missing or can't be opened gives an empty string, so it shows up as a failed
// comparison and not as an exception.
std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The stream is a temporary, closed at the end of the statement, so the whole content can be read
// by the next step or by another process.
void spit(const fs::path& p, std::string_view s) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << s;
}

// Builds the action from its registered name, as a key binding would, and runs the app-level
// handlers in one batch. A name that builds nothing is passed over silently.
void dispatch(gui::App& app, std::string_view name) {
  app.batch([&](gui::App& a) {
    if (auto action = gui::keymap(a).build(name)) gui::keymap(a).run_app_handlers(*action, a);
  });
}

// The child: the app with the self-updater pointed at the test's feed and install.
TEST(UpdateRestartChild, Program) {
  // The variable is what tells the child from an ordinary run of this binary, where the test skips
  // itself. The parent sets the folder and key variables together with it, and they are read below
  // without a check.
  const char* feed = std::getenv("ZUNA_E2E_FEED");
  if (!feed) GTEST_SKIP() << "runs only as the child of UpdateRestart.FeedToNewProgram";
  const fs::path dir = std::getenv("ZUNA_E2E_DIR");
  ::setenv("UPDATE_STUB_WATCH", std::to_string(::getpid()).c_str(), 1);

  update::UpdaterOptions o;
  o.feed = feed;
  o.cache_dir = dir / "cache";
  o.install = update::InstallKind{update::InstallKind::AppImage{dir / "app/Tavro.AppImage"}};
  o.public_key = std::getenv("ZUNA_E2E_KEY");
  o.version = std::string(entry::kVersion);
  // `o` is captured by reference down to `make_updater`; it lives in the test body, so it outlasts
  // the app. `name`, `argv` and `argc` are declared before `app` for the same reason.
  auto run = [&](entry::RunValues values) {
    char name[] = "tavro-zuna";
    char* argv[] = {name, nullptr};
    int argc = 1;
    gui::App app(argc, argv);
    app.set_asset_source(assets::source());
    app.run([&](gui::App& a) {
      SetupOptions setup;
      setup.make_updater = [&] { return std::make_shared<atualizar::LiveUpdater>(update::Updater::create(o)); };
      app_run_setup(a, std::move(values), std::move(setup));
      dispatch(a, actions::CheckUpdates::name);
      // Once the Store holds the staged version, the user restarts.
      a.every(50ms, [asked = false](gui::App& b) mutable {
        auto* h = b.try_global<CoreHandle>();
        // The timer may fire before the core exists or before an update is staged, so each is
        // tested before the next is read. `asked` keeps later ticks from dispatching the restart
        // again while the app is quitting.
        if (asked || !h || !h->core.read(b).store->ready_version) return;
        asked = true;
        dispatch(b, actions::RestartToUpdate::name);
      }).detach();
    });
  };
  const auto outcome = entry::run_entry({}, run, std::cout);
  // `_exit` skips stream flushing, destructors and the test runner's own summary, so output must
  // be flushed here. The parent then sees the app's exit status and not the runner's.
  std::cout.flush();
  ::_exit(outcome.status);
}

// A fresh signing pair for each run: the child gets the public half as hex, and the secret half
// signs the manifest here.
struct Keys {
  unsigned char pk[32], sk[64];
  Keys() {
    // `sodium_init` returns 1 when the library is already initialised, so only a negative result
    // is a failure.
    if (sodium_init() < 0) std::abort();
    crypto_sign_keypair(pk, sk);
  }
  std::string pk_hex() const {
    char h[65];
    sodium_bin2hex(h, sizeof h, pk, 32);
    return h;
  }
  std::string sign(std::string_view m) const {
    unsigned char sig[64];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(m.data()), m.size(), sk);
    // The length macro counts the ending NUL: 64 bytes encode to 88 characters, so 89 are
    // reserved, and the resize below cuts the string back to 88.
    std::string out(sodium_base64_ENCODED_LEN(64, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), sig, 64, sodium_base64_VARIANT_ORIGINAL);
    out.resize(std::strlen(out.c_str()));
    return out;
  }
};

pid_t spawn_self(const std::vector<std::string>& extra_env) {
  std::vector<std::string> env = test_support::child_environment(extra_env);
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::vector<std::string> argv{self, "--gtest_filter=UpdateRestartChild.Program"};
  // These arrays point into the strings of `argv` and `env`, which must not change or go away
  // before the spawn. Both lists need the closing null pointer.
  std::vector<char*> a, en;
  for (auto& s : argv) a.push_back(s.data());
  a.push_back(nullptr);
  for (auto& s : env) en.push_back(s.data());
  en.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, a[0], nullptr, nullptr, a.data(), en.data()) != 0) return -1;
  return pid;
}

// Polls so that a hung child can't block the test. The result is the exit code, -1 if a signal
// ended the child, or nullopt at the limit, in which case the child is still running and not
// reaped.
std::optional<int> wait_exit(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(20ms);
  }
  return std::nullopt;
}

TEST(UpdateRestart, FeedToNewProgram) {
  char tmpl[] = "/tmp/zuna-restart-XXXXXX";
  const fs::path dir = ::mkdtemp(tmpl);
  const std::string stub = slurp(UPDATE_STUB_PATH);
  // The old content differs from the stub, so the comparison at the end proves that the install
  // was replaced.
  spit(dir / "app/Tavro.AppImage", "old");
  fs::create_directories(dir / "data");
  std::ofstream(dir / "data/me.json") << R"({"id":"u-1","name":"Luana","secret":"abc123"})";

  fake::Options fo;
  fo.feed_root = (dir / "feed").string();
  // The backend has to be up before the manifest is written, because the artifact's address
  // contains its URL.
  auto backend = std::move(*fake::FakeBackend::start(fo));
  Keys keys;
  unsigned char md[32];
  crypto_hash_sha256(md, reinterpret_cast<const unsigned char*>(stub.data()), stub.size());
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch()).count();
  const std::string manifest =
      "{\"version\":\"0.3.21\",\"issued_at\":" + std::to_string(now - 10) + ",\"expires\":" +
      std::to_string(now + 3600) + ",\"artifacts\":{\"" +
      *update::platform_key({update::InstallKind::AppImage{}}) + "\":{\"url\":\"" + backend->http_url() +
      "/feed/Tavro.AppImage\",\"sha256\":\"" + update::to_hex({reinterpret_cast<char*>(md), 32}) +
      "\",\"size\":" + std::to_string(stub.size()) + "}}}";
  spit(dir / "feed/Tavro.AppImage", stub);
  spit(dir / "feed/manifest.json", manifest);
  // The signature covers the exact bytes of `manifest`, so any edit to the text has to come before
  // this. All three feed files must be in place before the child starts, as it checks for updates
  // right after set-up.
  spit(dir / "feed/manifest.json.sig", keys.sign(manifest));

  const fs::path out = dir / "stub.out";
  pid_t child = spawn_self({"ZUNA_E2E_FEED=" + backend->http_url() + "/feed/manifest.json",
                            "ZUNA_E2E_DIR=" + dir.string(), "ZUNA_E2E_KEY=" + keys.pk_hex(),
                            "UPDATE_STUB_OUT=" + out.string(), "QT_QPA_PLATFORM=offscreen",
                            "ZUNA_VAULT=memory", "ZUNA_DATA_DIR=" + (dir / "data").string(),
                            "TAVRO_ZUNA_RELAY=" + backend->gateway_url(),
                            "TAVRO_ZUNA_TAVRO_URL=" + backend->http_url(),
                            "ZUNA_MEDIA_BASE=" + backend->http_url()});
  ASSERT_GT(child, 0);
  const auto status = wait_exit(child, 60s);
  // Done before the assertion, which would leave the test and let a hung app run on.
  if (!status) ::kill(child, SIGKILL);
  ASSERT_TRUE(status) << "the app did not quit";
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(backend->feed_requests("Tavro.AppImage"), 1u);
  EXPECT_EQ(slurp(dir / "app/Tavro.AppImage"), stub);
  // The new program is not a child of this test, so its output file is the sign that it ran. The
  // file can exist before its line is written, hence the short sleep after the loop.
  for (test_support::HangGuard guard; !fs::exists(out) && guard;) std::this_thread::sleep_for(20ms);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(slurp(out), "args=0\twatched=gone\n");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zuna
