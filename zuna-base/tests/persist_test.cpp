/*
 * Exercises the file and directory helpers against the real file system: where data lives, how a
 * file is replaced and how the data directory is made. Tests that touch the disk use a fixture
 * with a fresh scratch directory, removed afterwards. The write tests share one contract: a reader
 * sees either the old content or the complete new content, and no temporary file stays behind,
 * whether the write succeeds, fails or competes with others.
 */
#include "zuna-base/src/persist.hpp"

#include <gtest/gtest.h>

#include "zuna-base/tests/env_var.hpp"
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <thread>

namespace fs = std::filesystem;
namespace persist = zuna::persist;

namespace {

using zuna::test_support::EnvVar;

// A file that cannot be opened reads as "", the same as an empty one.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky. If
// stat fails, the test is marked failed and the zeroed struct gives 0.
unsigned mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

class PersistDir : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so it needs a writable buffer, and dir_ can be
    // taken from it only after the call.
    std::string tmpl = (fs::temp_directory_path() / "zuna-persist-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

}  // namespace

// ZUNA_DATA_DIR comes first, then XDG_DATA_HOME, then HOME. A variable that is set but empty still
// counts as set: an empty XDG_DATA_HOME gives the relative "tavro-zuna" and does not fall through
// to HOME.
TEST(DataDir, ResolvesFromTheEnvironment) {
  struct Case {
    std::optional<std::string> zuna, xdg, home;
    fs::path want;
  };
  const Case cases[] = {
      {"/x", "/xdg", "/home/u", "/x"},  // used as given, nothing appended
      {"", "/xdg", "/home/u", ""},      // empty: the working directory
      {std::nullopt, "/xdg", "/home/u", "/xdg/tavro-zuna"},
      {std::nullopt, "", "/home/u", "tavro-zuna"},
      {std::nullopt, std::nullopt, "/home/u", "/home/u/.local/share/tavro-zuna"},
      {std::nullopt, std::nullopt, std::nullopt, "./.local/share/tavro-zuna"},
      {std::nullopt, "/xdg", std::nullopt, "/xdg/tavro-zuna"},
  };
  for (const auto& c : cases) {
    // All three are controlled in every row, so values inherited from the developer's shell cannot
    // change the outcome.
    EnvVar z("ZUNA_DATA_DIR", c.zuna), x("XDG_DATA_HOME", c.xdg), h("HOME", c.home);
    EXPECT_EQ(persist::data_dir(), c.want)
        << "ZUNA_DATA_DIR=" << c.zuna.value_or("<unset>")
        << " XDG_DATA_HOME=" << c.xdg.value_or("<unset>") << " HOME=" << c.home.value_or("<unset>");
  }
}

TEST(TmpSibling, ReplacesOrAddsTheExtension) {
  EXPECT_EQ(persist::tmp_sibling("/d/prefs.json"), "/d/prefs.tmp");
  EXPECT_EQ(persist::tmp_sibling("/d/window"), "/d/window.tmp");
  EXPECT_EQ(persist::tmp_sibling("/d/a.b.json"), "/d/a.b.tmp");
  EXPECT_EQ(persist::tmp_sibling("/d/.hidden"), "/d/.hidden.tmp");
  // Never the target itself, or cleaning a stale temporary file would delete the target.
  EXPECT_EQ(persist::tmp_sibling("/d/notes.tmp"), "/d/notes.tmp.tmp");
}

TEST_F(PersistDir, WritesReplaceTheTargetWithMode0600AndLeaveNoTemporaryFile) {
  fs::path target = dir_ / "prefs.json";
  {
    // The inner scope closes the stream, so "old" is on disk before the replacement starts.
    std::ofstream old(target);
    old << "old";
  }
  // Starting from 0644 shows that the result gets 0600 and does not take over the mode of the file
  // it replaces.
  fs::permissions(target, fs::perms(0644));
  std::ofstream(dir_ / "prefs.tmp") << "stale leftover of a crash";

  ASSERT_TRUE(persist::write_atomic(target, "{\"v\":1}"));
  EXPECT_EQ(slurp(target), "{\"v\":1}");
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_FALSE(fs::exists(dir_ / "prefs.tmp"));

  // Empty content is a valid write, and a name without an extension gets its temporary file by
  // appending.
  ASSERT_TRUE(persist::write_atomic(dir_ / "window", ""));
  EXPECT_EQ(slurp(dir_ / "window"), "");
  EXPECT_FALSE(fs::exists(dir_ / "window.tmp"));
}

TEST_F(PersistDir, FailuresAreReturnedAndKeepTheOldContent) {
  // The open fails: no such directory.
  auto r = persist::write_atomic(dir_ / "missing" / "me.json", "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), std::errc::no_such_file_or_directory);

  // The rename fails: the target is a directory.
  fs::create_directory(dir_ / "busy.json");
  std::ofstream(dir_ / "busy.json" / "inside") << "keep";
  // A plain file cannot be renamed over a directory, so this fails after the temporary file stage,
  // and busy.tmp must still be gone.
  r = persist::write_atomic(dir_ / "busy.json", "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(slurp(dir_ / "busy.json" / "inside"), "keep");
  EXPECT_FALSE(fs::exists(dir_ / "busy.tmp"));
}

TEST_F(PersistDir, WriteThatFailsHalfWayKeepsTheOldContentAndRemovesTheTemporaryFile) {
  fs::path target = dir_ / "me.json";
  ASSERT_TRUE(persist::write_atomic(target, "old content"));

  // The file size limit stops the write part-way, as a full disk would.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ kills the process; when it is ignored, the oversized write returns an error
  // that can be checked.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered, so an unprivileged process can raise it again. The 65536 bytes
  // written below run past 4096.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  auto r = persist::write_atomic(target, std::string(64 * 1024, 'n'));
  // The limit holds for the whole process, so it is lifted before any assertion can leave the test
  // or write output.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), std::errc::file_too_large);
  EXPECT_EQ(slurp(target), "old content");
  EXPECT_FALSE(fs::exists(dir_ / "me.tmp"));
}

TEST_F(PersistDir, ConcurrentWritersOfOneTargetAlwaysLeaveOneCompleteVersion) {
  fs::path target = dir_ / "prefs.json";
  ASSERT_TRUE(persist::write_atomic(target, R"({"writer":-1,"pad":""})"));
  constexpr int kWriters = 6, kRounds = 40;
  std::atomic<bool> writing = true;
  std::atomic<int> failed_writes = 0, bad_reads = 0, reads = 0;

  // Every version is valid JSON whose padding length is tied to its writer.
  auto check = [&](const std::string& text) {
    boost::system::error_code ec;
    auto v = boost::json::parse(text, ec);
    if (ec || !v.is_object()) return false;
    auto w = v.at("writer").to_number<int>();
    return w == -1 || v.at("pad").as_string().size() == static_cast<size_t>(20000 + w * 1000);
  };
  std::thread reader([&] {
    while (writing) {
      if (!check(slurp(target))) ++bad_reads;
      ++reads;
    }
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    // w is captured by value because the loop changes it while the threads run.
    writers.emplace_back([&, w] {
      std::string body = R"({"writer":)" + std::to_string(w) + R"(,"pad":")" +
                         std::string(20000 + w * 1000, 'a' + w) + "\"}";
      for (int i = 0; i < kRounds; ++i)
        if (!persist::write_atomic(target, body)) ++failed_writes;
    });
  }
  // Writers are joined before the flag is cleared, so the reader keeps checking until the last of
  // the 6 * 40 = 240 writes is done.
  for (auto& t : writers) t.join();
  writing = false;
  reader.join();

  EXPECT_EQ(failed_writes, 0);
  EXPECT_EQ(bad_reads, 0) << "of " << reads << " reads";
  EXPECT_TRUE(check(slurp(target)));
  EXPECT_FALSE(fs::exists(dir_ / "prefs.tmp"));
}

TEST_F(PersistDir, DataDirIsCreatedPrivateWithItsParents) {
  fs::path nested = dir_ / "share" / "tavro-zuna";
  // The result is an error, so false means success; the missing parent is created too, with the
  // same private mode.
  ASSERT_FALSE(persist::ensure_data_dir(nested));
  EXPECT_EQ(mode_of(dir_ / "share"), 0700u);
  EXPECT_EQ(mode_of(nested), 0700u);
  EXPECT_FALSE(persist::ensure_data_dir(nested)) << "an existing directory is fine";

  fs::create_directory(dir_ / "mine");
  fs::permissions(dir_ / "mine", fs::perms(0755));
  EXPECT_FALSE(persist::ensure_data_dir(dir_ / "mine"));
  EXPECT_EQ(mode_of(dir_ / "mine"), 0755u) << "a directory that exists keeps its mode";

  std::ofstream(dir_ / "file") << "x";
  EXPECT_TRUE(persist::ensure_data_dir(dir_ / "file"));
  // A regular file in the middle of the path cannot hold a directory, so this must report an error
  // as well.
  EXPECT_TRUE(persist::ensure_data_dir(dir_ / "file" / "below"));
}

TEST(NewSecret, IsFortyEightLowercaseHexAndFresh) {
  std::string a = persist::new_secret(), b = persist::new_secret();
  // regex_match covers the whole string, so a longer secret fails too; 48 hex digits carry 24
  // bytes.
  EXPECT_TRUE(std::regex_match(a, std::regex("[0-9a-f]{48}"))) << a;
  EXPECT_NE(a, b);
}
