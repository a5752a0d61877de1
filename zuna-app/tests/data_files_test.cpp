// The small data files the app writes as it runs (window place, desktop settings, the last
// version whose news was seen, the open-at-login entry): each is replaced whole, so a write
// that cannot finish leaves the old content, and the new file is the user's alone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "zuna-app/src/main_window.hpp"
#include "zuna-app/src/novidades.hpp"
#include "zuna-app/src/system/autostart.hpp"
#include "zuna-app/src/system/settings.hpp"

namespace zuna {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Files written in this scope may grow to `bytes` at most (a full disk, in effect).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit r = old_;
    r.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &r);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  sighandler_t old_handler_ = SIG_DFL;
};

TEST(DataFiles, AWriteThatCannotFinishKeepsTheOldFileAndNewFilesAreTheUsers) {
  char tmpl[] = "/tmp/zuna-datafiles-XXXXXX";
  const fs::path dir = ::mkdtemp(tmpl);
  const char* old_config = std::getenv("XDG_CONFIG_HOME");
  const std::optional<std::string> keep_config = old_config ? std::optional<std::string>(old_config) : std::nullopt;
  ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  const gui::Bounds bounds{{10, 20}, {800, 600}};
  struct Writer {
    const char* name;
    fs::path file;
    std::function<void()> write;
  };
  const Writer writers[] = {
      {"window", dir / "data/window.json", [&] { save_window_state(dir / "data", bounds); }},
      {"settings", dir / "data" / system::kSettingsFile,
       [&] { system::save_system_settings(dir / "data", {.close_to_tray = false, .tray_hint_shown = true}); }},
      {"news seen", dir / "data/novidades.txt", [&] { novidades::mark_seen_in(dir / "data", "1.22.333.4444"); }},
      {"autostart", dir / "config/autostart/tavro-zuna.desktop", [&] { (void)system::set_autostart(true); }},
  };
  const mode_t old_mask = ::umask(022);
  for (const auto& w : writers) {
    fs::create_directories(w.file.parent_path());
    std::ofstream(w.file, std::ios::binary) << "old";
    fs::permissions(w.file, fs::perms(0644));
    {
      FileSizeLimit limit(4);
      w.write();
    }
    EXPECT_EQ(slurp(w.file), "old") << w.name;
    w.write();
    const std::string now = slurp(w.file);
    EXPECT_NE(now, "old") << w.name;
    EXPECT_GT(now.size(), 4u) << w.name;
    struct stat st{};
    ASSERT_EQ(::stat(w.file.c_str(), &st), 0) << w.name;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << w.name;
    for (const auto& e : fs::directory_iterator(w.file.parent_path()))
      EXPECT_NE(e.path().extension(), ".tmp") << w.name << " " << e.path();
  }
  ::umask(old_mask);
  if (keep_config) ::setenv("XDG_CONFIG_HOME", keep_config->c_str(), 1);
  else ::unsetenv("XDG_CONFIG_HOME");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zuna
