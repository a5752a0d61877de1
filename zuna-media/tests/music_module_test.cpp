// The track decoder's module: looked for beside the running program and nowhere else, and
// refused when another user owns it or someone else may write it.
#include "zuna-media/src/music/decoder_av.hpp"

#include "zuna-base/tests/child_env.hpp"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zuna::music {
namespace {

namespace fs = std::filesystem;

// Run by TrackModule.OnlyTheProgramsOwnFolderIsSearched in a copy of this program elsewhere:
// writes what loading the module gave there.
TEST(TrackModuleChild, Load) {
  const char* out = std::getenv("ZUNA_TRACK_MODULE_CHILD");
  if (!out) GTEST_SKIP() << "run by TrackModule.OnlyTheProgramsOwnFolderIsSearched";
  std::string error;
  const bool loaded = av::api(&error) != nullptr;
  std::ofstream(out) << (loaded ? "loaded" : error);
}

std::string run_child(const fs::path& program) {
  const fs::path out = program.parent_path() / "child-result";
  fs::remove(out);
  std::vector<std::string> env = test_support::child_environment({"ZUNA_TRACK_MODULE_CHILD=" + out.string()});
  std::vector<std::string> args = {program.string(), "--gtest_filter=TrackModuleChild.Load"};
  auto pointers = [](std::vector<std::string>& v) {
    std::vector<char*> p;
    for (auto& s : v) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
  };
  auto argv = pointers(args), envp = pointers(env);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  std::ifstream f(out);
  return {std::istreambuf_iterator<char>(f), {}};
}

// The program found in another folder loads no module of the build: only one put beside it.
TEST(TrackModule, OnlyTheProgramsOwnFolderIsSearched) {
  const fs::path self = fs::read_symlink("/proc/self/exe");
  ASSERT_TRUE(fs::exists(self.parent_path() / av::kModuleName)) << "the build puts the module beside its programs";
  // Beside this program's folder, so a hard link can stand for the program.
  const fs::path dir = self.parent_path() / ("track-module-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directory(dir);
  const fs::path program = dir / self.filename();
  std::error_code ec;
  fs::create_hard_link(self, program, ec);
  if (ec) fs::copy_file(self, program);

  EXPECT_EQ(run_child(program), std::string(av::kModuleName) + " não encontrado");
  fs::copy_file(self.parent_path() / av::kModuleName, dir / av::kModuleName);
  fs::permissions(dir / av::kModuleName, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                             fs::perms::others_read | fs::perms::others_exec);
  EXPECT_EQ(run_child(program), "loaded");
  fs::remove_all(dir);
}

// Each refusal is judged before the file is mapped: a module that only the user (or root) may
// change is the only one loaded.
TEST(TrackModule, AModuleSomeoneElseCouldChangeIsRefused) {
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const fs::path dir = fs::temp_directory_path() / ("zuna-track-module-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "folder" / av::kModuleName);
  const fs::path module = dir / av::kModuleName;
  fs::copy_file(self.parent_path() / av::kModuleName, module);
  const auto rx = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                  fs::perms::others_read | fs::perms::others_exec;
  struct Case {
    const char* what;
    fs::perms mode;
    bool foreign_owner;
    const char* reason;
  } cases[] = {
      {"the group may write it", rx | fs::perms::owner_write | fs::perms::group_write, false, "outros podem alterá-lo"},
      {"anyone may write it", rx | fs::perms::others_write, false, "outros podem alterá-lo"},
      {"another user's", rx | fs::perms::owner_write, true, "de outro usuário"},
  };
  for (const auto& c : cases) {
    if (c.foreign_owner) {
      if (::geteuid() != 0) continue;  // only root can give a file away
      ASSERT_EQ(::chown(module.c_str(), 65534, 65534), 0);
    }
    fs::permissions(module, c.mode);
    auto r = av::open_module(module);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error(), module.string() + ": " + c.reason) << c.what;
  }
  auto folder = av::open_module(dir / "folder" / av::kModuleName);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), (dir / "folder" / av::kModuleName).string() + ": não é um arquivo");
  auto missing = av::open_module(dir / "missing" / av::kModuleName);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), std::string(av::kModuleName) + " não encontrado");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zuna::music
