// Applying on quit and the relaunch; whatever relaunches runs in a child process that then exits,
// as the quitting program does.
#include "zuna-update/src/update.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <tuple>

namespace fs = std::filesystem;
using namespace zuna::update;

namespace {

// Exercises apply and relaunch on real files in a scratch folder, without a network check. The
// fixture fills `ready` by hand, as a finished check would, and the tests call apply either
// directly, to read its error, or through apply_in_child, to see what starts after the caller
// exits. The stub serves as the new program: it writes its arguments, and whether the watched
// process is still alive, to a file that the parent polls. Tarball tests first build an archive
// and stage it with the updater's own functions.
std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void spit(const fs::path& p, std::string_view s) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << s;
}

struct ApplyTest : ::testing::Test {
  fs::path dir;
  // The stub's bytes, so a test can write the program anywhere and later compare an installed file
  // with it.
  std::string stub = slurp(UPDATE_STUB_PATH);
  void SetUp() override {
    char tmpl[] = "/tmp/zuna-apply-XXXXXX";
    dir = ::mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::shared_ptr<Updater> updater(InstallKind kind, fs::path staged, std::string version = "0.3.21",
                                   fs::path archive = {}, std::string sha256 = {}) {
    UpdaterOptions o;
    o.feed = "http://127.0.0.1:1/feed/manifest.json";
    o.cache_dir = dir / "cache";
    o.install = kind;
    o.version = "0.3.20";
    auto u = Updater::create(o);
    // Set directly, so no request is made to the feed address above.
    u->ready = ReadyUpdate{version, staged, archive, sha256};
    return u;
  }

  // A tarball whose install.sh runs `body`, staged as a check leaves it: the archive in the
  // version's folder and its tree unpacked under "pkg". Returns the stage and the digest.
  std::pair<fs::path, std::string> stage_tarball(const std::string& body) {
    const fs::path src = dir / "src/t";
    spit(src / "install.sh", "#!/bin/sh\n" + body);
    fs::permissions(src / "install.sh", fs::perms(0755));
    spit(src / "tavro-zuna", stub);
    const fs::path archive = dir / "cache/0.3.21/t.tar.gz";
    fs::create_directories(archive.parent_path());
    EXPECT_TRUE(run_tool("tar", {"-czf", archive.string(), "-C", (dir / "src").string(), "t"}));
    auto stage = install_tarball(archive.parent_path(), archive);
    EXPECT_TRUE(stage);
    // sha256sum prints the digest first and the file name after it; the first 64 characters are
    // the hex digest.
    auto sum = run_tool("sha256sum", {archive.string()});
    EXPECT_TRUE(sum);
    return {stage ? *stage : fs::path(), sum ? sum->substr(0, 64) : std::string()};
  }
  fs::path archive() const { return dir / "cache/0.3.21/t.tar.gz"; }

  // Runs apply in a child that exits right after, with the stub told to watch that child.
  // Returns the stub's line (empty when it never ran) and the child's exit code.
  std::pair<std::string, int> apply_in_child(Updater& u, bool expect_start = true) {
    fs::path out = dir / "stub.out";
    // The stub appends and the wait below looks for the file, so output left by an earlier run
    // would end the wait at once and spoil the line.
    fs::remove(out);
    // The child works on a copy of `u`: what apply changes in it is not seen by the parent, though
    // changes on disk are.
    pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("UPDATE_STUB_OUT", out.c_str(), 1);
      ::setenv("UPDATE_STUB_WATCH", std::to_string(::getpid()).c_str(), 1);
      auto r = apply(u);
      // Linger a little: the new program must still wait for us.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      ::_exit(r ? (*r == Applied::Applied ? 0 : 1) : 2);
    }
    // The child's exit code is 0 for applied, 1 for nothing to apply and 2 for an error.
    int st = 0;
    ::waitpid(pid, &st, 0);
    // When no start is expected, the whole second is spent waiting, to give an unwanted start time
    // to show.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(expect_start ? 5 : 1);
    while (!fs::exists(out) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The file exists from the moment the stub opens it, slightly before its line is written.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return {slurp(out), WEXITSTATUS(st)};
  }
};

}  // namespace

TEST_F(ApplyTest, AppImageSwappedAndRelaunchedHidden) {
  // The spaces in the folder and file name check that the path survives the relaunch through a
  // shell.
  fs::path target = dir / "my apps/Tavro Fanu.AppImage";
  spit(target, "old");
  fs::path staged = dir / "cache/0.3.21/Tavro.AppImage";
  spit(staged, stub);
  spit(dir / "cache/manifest-issued-at", "5");
  auto u = updater({InstallKind::AppImage{target}}, staged);
  u->restart_requested = true;
  u->restart_hidden = true;
  auto [line, code] = apply_in_child(*u);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(line, "args=1\t--hidden\twatched=gone\n");
  EXPECT_EQ(slurp(target), stub);
  // spit creates files without the execute bit, so this mode has to come from apply.
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0755));
  EXPECT_FALSE(fs::exists(dir / "cache/0.3.21"));
  // Only the version's folder goes. The marker beside it must stay, since it is what refuses an
  // older manifest later.
  EXPECT_TRUE(fs::exists(dir / "cache/manifest-issued-at"));
}

TEST_F(ApplyTest, NoRestartNoArgumentsAndNothingStaged) {
  fs::path target = dir / "app/Tavro.AppImage";
  spit(target, "old");
  fs::path staged = dir / "cache/0.3.21/Tavro.AppImage";
  spit(staged, stub);
  auto quiet = updater({InstallKind::AppImage{target}}, staged);
  auto [none, code] = apply_in_child(*quiet, false);
  EXPECT_EQ(code, 0);
  // The image is swapped, but without restart_requested nothing is started.
  EXPECT_EQ(none, "");
  EXPECT_EQ(slurp(target), stub);

  // A successful apply uses up the stage, so it is written again for the next case.
  spit(staged, stub);
  auto plain = updater({InstallKind::AppImage{target}}, staged);
  plain->restart_requested = true;
  EXPECT_EQ(apply_in_child(*plain).first, "args=0\twatched=gone\n");

  auto empty = updater({InstallKind::AppImage{target}}, staged);
  empty->ready.reset();
  empty->restart_requested = true;
  auto [nothing, c2] = apply_in_child(*empty, false);
  // Code 1 is Applied::Nothing: a restart request alone starts nothing when no update is ready.
  EXPECT_EQ(c2, 1);
  EXPECT_EQ(nothing, "");
}

TEST_F(ApplyTest, DirectoryAtTheTargetFailsCleanly) {
  fs::path target = dir / "app/Tavro.AppImage";
  // A directory with something in it can't be replaced by a file, which makes the swap fail.
  fs::create_directories(target / "inside");
  fs::path staged = dir / "cache/0.3.21/Tavro.AppImage";
  spit(staged, stub);
  auto u = updater({InstallKind::AppImage{target}}, staged);
  auto r = apply(*u);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().full().starts_with("trocando o AppImage: ")) << r.error().full();
  // The temporary name carries the process id. apply runs in this process here, so getpid gives
  // the same name.
  EXPECT_FALSE(fs::exists(dir / ("app/.Tavro.AppImage.new-" + std::to_string(::getpid()))));
  EXPECT_TRUE(fs::exists(staged)) << "a failed apply keeps the stage for the next run";
  // `ready` is emptied even on failure, so a second apply in this process has nothing to retry.
  EXPECT_FALSE(u->ready);
}

TEST_F(ApplyTest, TarballScript) {
  fs::path data = dir / "data";
  fs::path root = data / "tavro-zuna";
  // The test's install.sh installs nothing, so the version folder and its relative "current" link
  // are laid out by hand for the relaunch to find a program.
  spit(root / "0.3.21/tavro-zuna", stub);
  fs::permissions(root / "0.3.21/tavro-zuna", fs::perms(0755));
  fs::create_directory_symlink("0.3.21", root / "current");
  auto [stage, sha] = stage_tarball("echo \"$XDG_DATA_HOME\" > \"$XDG_DATA_HOME/seen\"\n");
  EXPECT_EQ(stage, dir / "cache/0.3.21/pkg/t");
  auto ok = updater({InstallKind::Tarball{root}}, stage, "0.3.21", archive(), sha);
  ok->restart_requested = true;
  auto [line, code] = apply_in_child(*ok);
  EXPECT_EQ(code, 0);
  // The script gets the parent of the install root as XDG_DATA_HOME: "data" for "data/tavro-zuna".
  EXPECT_EQ(slurp(data / "seen"), data.string() + "\n");
  EXPECT_EQ(line, "args=0\twatched=gone\n");

  std::tie(stage, sha) = stage_tarball("echo 'it broke' >&2\necho more >&2\nexit 3\n");
  auto r = apply(*updater({InstallKind::Tarball{root}}, stage, "0.3.21", archive(), sha));
  ASSERT_FALSE(r);
  // The error carries the script's standard error without the final newline.
  EXPECT_EQ(r.error().full(), "install.sh falhou: it broke\nmore");

  // A hanging script is killed, with whatever it started, after the bound.
  std::tie(stage, sha) = stage_tarball("sleep 30 &\nsleep 30\n");
  auto hang = updater({InstallKind::Tarball{root}}, stage, "0.3.21", archive(), sha);
  // With 300 ms against two 30-second sleeps, finishing within 5 seconds shows that the background
  // sleep did not hold apply back either.
  hang->options.install_timeout = std::chrono::milliseconds(300);
  auto t0 = std::chrono::steady_clock::now();
  auto h = apply(*hang);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  ASSERT_FALSE(h);
  EXPECT_TRUE(h.error().full().starts_with("install.sh falhou: "));
}

// What runs is the signed archive's install.sh: a script changed in the unpacked stage after
// the check never runs, and a changed archive runs nothing.
TEST_F(ApplyTest, OnlyTheVerifiedArchivesScriptRuns) {
  fs::path data = dir / "data";
  fs::path root = data / "tavro-zuna";
  fs::create_directories(root);
  auto [stage, sha] = stage_tarball("touch \"$XDG_DATA_HOME/genuine\"\n");
  spit(stage / "install.sh", "#!/bin/sh\ntouch \"$XDG_DATA_HOME/planted\"\n");
  fs::permissions(stage / "install.sh", fs::perms(0755));
  // apply succeeds despite the altered stage, because it unpacks the archive again before running
  // anything.
  ASSERT_TRUE(apply(*updater({InstallKind::Tarball{root}}, stage, "0.3.21", archive(), sha)));
  EXPECT_TRUE(fs::exists(data / "genuine"));
  EXPECT_FALSE(fs::exists(data / "planted"));

  fs::remove(data / "genuine");
  std::tie(stage, sha) = stage_tarball("touch \"$XDG_DATA_HOME/genuine\"\n");
  // One extra byte at the end is enough to change the digest.
  spit(archive(), slurp(archive()) + "x");
  auto r = apply(*updater({InstallKind::Tarball{root}}, stage, "0.3.21", archive(), sha));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().full(), "o pacote guardado não confere com o manifesto");
  EXPECT_FALSE(fs::exists(data / "genuine"));
  // A stage without its archive (an older cache) is not run either.
  auto bare = apply(*updater({InstallKind::Tarball{root}}, stage));
  ASSERT_FALSE(bare);
  EXPECT_FALSE(fs::exists(data / "genuine"));
}

TEST_F(ApplyTest, SystemPackageRefusedAndNotRelaunched) {
  auto u = updater({InstallKind::SystemPackage{PackageManager::Deb}}, dir / "x");
  u->restart_requested = true;
  auto [line, code] = apply_in_child(*u, false);
  // Refused with an error although an update is ready and a restart was asked for.
  EXPECT_EQ(code, 2);
  EXPECT_EQ(line, "");
  auto r = apply(*updater({InstallKind::SystemPackage{PackageManager::Deb}}, dir / "x"));
  EXPECT_EQ(r.error().full(), "instalação sem atualização própria");
}

TEST_F(ApplyTest, MissingShell) {
  EXPECT_FALSE(relaunch(UPDATE_STUB_PATH, {}, (dir / "no-shell").string()));
}
