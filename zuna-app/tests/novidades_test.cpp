// What's new over scratch data folders: which note shows, and when the seen file is written.
#include "zuna-app/src/novidades.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "gui/src/testing.hpp"

namespace zuna::novidades {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(Novidades, VersionsParseWithoutFailing) {
  EXPECT_EQ(parse_version("0.3.7"), (Version{0, 3, 7}));
  EXPECT_EQ(parse_version(" +1..2\n"), (Version{1, 0, 2}));
  EXPECT_EQ(parse_version(""), (Version{0}));
  EXPECT_EQ(parse_version("v0.3"), (Version{0, 3}));
  EXPECT_EQ(parse_version("4294967295.4294967296.-1"), (Version{4294967295u, 0, 0}));
  EXPECT_TRUE(version_in_range({0, 3}, {0, 3, 0}, "0.3.0"));  // a prefix is the smaller
  EXPECT_FALSE(version_in_range({0, 3, 7}, {0, 3, 20}, "0.3.7"));
  EXPECT_TRUE(version_in_range({0, 3, 6}, {0, 3, 20}, "0.3.20"));
}

TEST(Novidades, TheNewestUnseenNoteAndTheSeenFile) {
  struct Case {
    const char* name;
    std::optional<std::string> seen;  // novidades.txt
    bool prefs;
    std::optional<std::string> shown;
    std::optional<std::string> file_after;  // none: absent
  };
  const Case cases[] = {
      {"a new user", std::nullopt, false, std::nullopt, "0.3.20"},
      {"an older program's user", std::nullopt, true, "0.3.7", std::nullopt},
      {"seen 0.3.6", "0.3.6", true, "0.3.7", "0.3.6"},
      {"seen 0.3.7", "0.3.7", true, std::nullopt, "0.3.20"},
      {"seen 0.3.20", "0.3.20", true, std::nullopt, "0.3.20"},
      {"seen 9.9", "9.9", true, std::nullopt, "9.9"},
      {"a line end", "0.3.5\n", false, "0.3.7", "0.3.5\n"},
      {"a word", "nada", false, "0.3.7", "nada"},
      {"not UTF-8 counts as missing", "\xff\xfe", true, "0.3.7", "\xff\xfe"},
  };
  for (const auto& c : cases) {
    char tmpl[] = "/tmp/zuna-novidades-XXXXXX";
    const fs::path dir = ::mkdtemp(tmpl);
    if (c.seen) std::ofstream(dir / "novidades.txt", std::ios::binary) << *c.seen;
    if (c.prefs) std::ofstream(dir / "prefs.json") << "{}";
    EXPECT_EQ(decide(dir, "0.3.20"), c.shown) << c.name;
    EXPECT_EQ(slurp(dir / "novidades.txt"), c.file_after) << c.name;
    fs::remove_all(dir);
  }
  // The notes hold both languages; the older note is never merged into the newer.
  ASSERT_NE(note("0.3.6"), nullptr);
  EXPECT_EQ(note("0.3.6")->en.size(), 2u);
  EXPECT_EQ(note("0.3.7")->pt.size(), 1u);
}

TEST(Novidades, TheAnswerIsKeptForTheRunAfterItIsConfirmed) {
  char tmpl[] = "/tmp/zuna-novidades-XXXXXX";
  const fs::path dir = ::mkdtemp(tmpl);
  std::ofstream(dir / "prefs.json") << "{}";
  ::setenv("ZUNA_DATA_DIR", dir.c_str(), 1);
  forget_answer();  // an earlier test's window may have asked already
  EXPECT_EQ(check_whats_new(), "0.3.7");
  mark_seen();
  EXPECT_EQ(slurp(dir / "novidades.txt"), "0.3.20");
  EXPECT_EQ(check_whats_new(), "0.3.7");
  ::unsetenv("ZUNA_DATA_DIR");
  fs::remove_all(dir);
}

// Every app in one process (each test's) decides over its own data folder: an upgraded one, then
// one that saw the newest note.
TEST(Novidades, EachAppAnswersForItsOwnDataFolder) {
  for (const auto& [seen, want] : {std::pair<std::optional<std::string>, std::optional<std::string>>{
                                       std::nullopt, "0.3.7"},
                                   {"0.3.20", std::nullopt}}) {
    gui::TestApp t;
    char tmpl[] = "/tmp/zuna-novidades-XXXXXX";
    const fs::path dir = ::mkdtemp(tmpl);
    std::ofstream(dir / "prefs.json") << "{}";
    if (seen) std::ofstream(dir / "novidades.txt", std::ios::binary) << *seen;
    ::setenv("ZUNA_DATA_DIR", dir.c_str(), 1);
    EXPECT_EQ(check_whats_new(), want) << (seen ? *seen : "upgraded");
    ::unsetenv("ZUNA_DATA_DIR");
    fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace zuna::novidades
