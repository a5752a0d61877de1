// The desktop services' settings file, the open-at-login entry, and the session-type rules.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "zuna-app/src/system/autostart.hpp"
#include "zuna-app/src/system/settings.hpp"
#include "zuna-app/src/system/sistema.hpp"

namespace zuna::system {
namespace {

namespace fs = std::filesystem;

// Checks the desktop services that keep state on disk or read it from the environment: the
// settings file, the open-at-login entry and the Wayland test. Files live in a temporary folder
// made for each test, and environment variables are changed through a guard that restores them at
// the end. The tests compare the in-memory switches with the exact bytes on disk, because a later
// run, played here by a second `make_sistema`, knows just what the file says.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Makes the parent folders first and replaces whatever the file held before.
void spill(const fs::path& p, std::string_view text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Sets the named variables for one test and puts the old values back.
class Env {
 public:
  // The old value is saved on the first change of a name only, so a loop that sets it many times
  // still restores the value from before the test. A null value unsets the variable, which differs
  // from setting it to "".
  void set(const char* name, const char* value) {
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~Env() {
    for (const auto& [k, v] : saved_) {
      if (v) ::setenv(k.c_str(), v->c_str(), 1);
      else ::unsetenv(k.c_str());
    }
  }

 private:
  // An empty optional means the variable was unset, so restoring removes it; a saved empty string
  // is put back as an empty string.
  std::map<std::string, std::optional<std::string>> saved_;
};

// Gives each test its own folder and environment guard. The folder is removed in the destructor's
// body, before `env` is destroyed and puts the variables back.
class SistemaFiles : public ::testing::Test {
 protected:
  fs::path dir;
  Env env;
  SistemaFiles() {
    char tmpl[] = "/tmp/zuna-sistema-XXXXXX";
    dir = ::mkdtemp(tmpl);
  }
  ~SistemaFiles() override { fs::remove_all(dir); }
};

TEST(SystemSettings, ReadingIsAllOrNothing) {
  struct Case {
    std::string_view text;
    SystemSettings want;
  };
  // The defaults are {true, false}, and one bad part discards the whole text. With
  // "close_to_tray": 0 the valid hint mark beside it is ignored too, giving {true, false}. A
  // repeated key, trailing text or a missing brace does the same, while unknown keys and outer
  // spaces are accepted. A key left out keeps its default.
  const Case cases[] = {
      {R"({"close_to_tray": false})", {false, false}},
      {R"({"tray_hint_shown": true})", {true, true}},
      {R"(  {"tray_hint_shown": true, "close_to_tray": false}  )", {false, true}},
      {R"({"close_to_tray": 0, "tray_hint_shown": true})", {true, false}},
      {R"({"tray_hint_shown": true, "close_to_tray": null})", {true, false}},
      {R"({"close_to_tray": false, "close_to_tray": false})", {true, false}},
      {R"({"close_to_tray": false, "x": [1, 2]})", {false, false}},
      {R"({"close_to_tray": false} x)", {true, false}},
      {R"({"close_to_tray": false)", {true, false}},
      {R"([false])", {true, false}},
      {"", {true, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_system_settings(c.text), c.want) << c.text;
}

TEST(SystemSettings, WrittenAsFourLinesAndReadBack) {
  EXPECT_EQ(system_settings_text({false, true}), "{\n  \"close_to_tray\": false,\n  \"tray_hint_shown\": true\n}");
  for (SystemSettings s : {SystemSettings{true, true}, SystemSettings{false, false}})
    EXPECT_EQ(parse_system_settings(system_settings_text(s)), s);
}

TEST_F(SistemaFiles, TheTrayHintIsTakenOnceAcrossRuns) {
  const fs::path data = dir / "nested" / "data";  // made on the first write
  {
    // The inner scope ends the first run before the second one reads the file.
    Sistema s = make_sistema(data);
    EXPECT_TRUE(s.close_to_tray);
    EXPECT_FALSE(s.tray_hint_shown());
    EXPECT_TRUE(s.take_tray_hint());
    EXPECT_FALSE(s.take_tray_hint());
    // The mark is already on disk while `s` is alive, so it does not depend on a tidy shutdown.
    EXPECT_EQ(slurp(data / "sistema.json"), system_settings_text({true, true}));
  }
  Sistema next = make_sistema(data);
  EXPECT_TRUE(next.tray_hint_shown());
  EXPECT_FALSE(next.take_tray_hint());
  // Turning the switch off keeps the hint mark, and the next close quits.
  next.tray_present = true;
  next.set_close_to_tray(false);
  // The tray is marked present above, so the false has to come from the switch.
  EXPECT_FALSE(next.keeps_running_in_tray());
  EXPECT_EQ(slurp(data / "sistema.json"), system_settings_text({false, true}));
  EXPECT_FALSE(make_sistema(data).close_to_tray);
}

TEST_F(SistemaFiles, AWriteThatFailsStillChangesThisRun) {
  const fs::path blocked = dir / "file";
  spill(blocked, "x");  // the data folder would have to live under a regular file
  Sistema s = make_sistema(blocked / "data");
  // The mark changes in memory even though the write cannot succeed, so the hint is not offered
  // again in this run.
  EXPECT_TRUE(s.take_tray_hint());
  EXPECT_TRUE(s.tray_hint_shown());
  s.set_close_to_tray(false);
  EXPECT_FALSE(s.close_to_tray);
}

TEST_F(SistemaFiles, AutostartPathFollowsTheConfigFolderRule) {
  struct Case {
    const char* xdg;
    const char* home;
    std::optional<fs::path> want;
  };
  // XDG_CONFIG_HOME counts only when it is an absolute path; unset, empty or relative ("cfg")
  // falls back to .config under HOME. With neither usable there is no path at all.
  const Case cases[] = {
      {nullptr, "/home/ana", fs::path("/home/ana/.config/autostart/tavro-zuna.desktop")},
      {"/tmp/cfg", "/home/ana", fs::path("/tmp/cfg/autostart/tavro-zuna.desktop")},
      {"", "/home/ana", fs::path("/home/ana/.config/autostart/tavro-zuna.desktop")},
      {"cfg", "/home/ana", fs::path("/home/ana/.config/autostart/tavro-zuna.desktop")},
      {"/tmp/cfg", nullptr, fs::path("/tmp/cfg/autostart/tavro-zuna.desktop")},
      {nullptr, nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    env.set("XDG_CONFIG_HOME", c.xdg);
    env.set("HOME", c.home);
    EXPECT_EQ(autostart_path(), c.want) << (c.xdg ? c.xdg : "-") << " " << (c.home ? c.home : "-");
  }
  // The last case left both variables unset, and the checks from here on rely on that: a missing
  // path reads as off, and switching either way reports the error.
  EXPECT_FALSE(is_autostart_enabled());
  EXPECT_EQ(set_autostart(true).error(), "sem HOME");
  EXPECT_EQ(set_autostart(false).error(), "sem HOME");
}

TEST(Autostart, ExecEscapesQuotingAndFieldCodes) {
  struct Case {
    std::string_view path, want;
  };
  // A quote, backtick or dollar sign gets one backslash, but a backslash becomes four, as it is
  // escaped once for the quoted argument and again for the file's string value. Spaces stay as
  // they are because the entry puts the path in quotes. A byte that is not UTF-8 becomes U+FFFD.
  const Case cases[] = {
      {"/opt/Tavro Fanu/zuna", "/opt/Tavro Fanu/zuna"},
      {R"(/a"b`c$d\e)", R"(/a\"b\`c\$d\\\\e)"},
      {"/home/ana/100%/zuna", "/home/ana/100%%/zuna"},  // "%u" would be a field code
      {"/x/\xff.bin", "/x/\xef\xbf\xbd.bin"},
  };
  for (const auto& c : cases) EXPECT_EQ(escape_exec_arg(c.path), c.want) << c.path;
  EXPECT_EQ(desktop_entry("/usr/bin/zuna"),
            "[Desktop Entry]\nType=Application\nName=Tavro Fanu\nExec=\"/usr/bin/zuna\" --autostart\n"
            "Icon=tavro-zuna\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
}

TEST_F(SistemaFiles, TheSwitchWritesRemovesAndMigrates) {
  // With this unset and HOME in the temporary folder, the test writes there and not into the
  // user's own login entries.
  env.set("XDG_CONFIG_HOME", nullptr);
  env.set("HOME", dir.c_str());
  const std::string exe = fs::read_symlink("/proc/self/exe").string();
  const fs::path entry = dir / ".config/autostart/tavro-zuna.desktop";
  EXPECT_EQ(is_autostart_enabled(), false);
  Sistema s = make_sistema(dir / "data");
  EXPECT_EQ(s.autostart, false);
  s.set_autostart(true);
  EXPECT_EQ(s.autostart, true);
  EXPECT_EQ(slurp(entry), desktop_entry(exe));
  s.set_autostart(false);
  EXPECT_EQ(s.autostart, false);
  EXPECT_FALSE(fs::exists(entry));
  s.set_autostart(false);  // nothing to remove: still off, no failure
  EXPECT_EQ(s.autostart, false);

  struct Case {
    std::string_view text;
    bool rewritten;
  };
  // An entry is migrated when its Name line is exactly one of the two old names. CRLF line ends
  // are accepted, but the trailing space in the third case prevents a match.
  const Case cases[] = {
      {"[Desktop Entry]\nName=Tavro Zuna\nExec=/old/zuna\n", true},
      {"[Desktop Entry]\r\nName=Tavro Vimo\r\nExec=/old/vimo\r\n", true},
      {"[Desktop Entry]\nName=Tavro Zuna \nExec=/old/zuna\n", false},
      {"", false},
      {"[Desktop Entry]\nName=Other\n", false},
  };
  for (const auto& c : cases) {
    spill(entry, c.text);
    // Asking is what migrates the entry, so this call must come before the file is read. The
    // answer is true for an empty or foreign file too, since the file's presence decides it.
    EXPECT_EQ(is_autostart_enabled(), true) << c.text;
    EXPECT_EQ(slurp(entry) == desktop_entry(exe), c.rewritten) << c.text;
  }
}

// An APPIMAGE inherited from another AppImage's child (this program is not inside its mount)
// names that other program: the entry must start this one.
TEST_F(SistemaFiles, AnInheritedAppImageIsNotTheProgramToStart) {
  env.set("XDG_CONFIG_HOME", nullptr);
  env.set("HOME", dir.c_str());
  // The literal is split because a hex escape takes as many hex digits as follow, and the E would
  // become part of it.
  spill(dir / "Other.AppImage", "\x7f" "ELF");
  fs::create_directories(dir / "mnt");
  env.set("APPIMAGE", (dir / "Other.AppImage").c_str());
  const std::string exe = fs::read_symlink("/proc/self/exe").string();
  // "/" is a prefix of the program's path, yet it must not count as an AppImage mount that holds
  // it. The cast gives the list one element type.
  for (const char* appdir : {static_cast<const char*>(nullptr), "/", "/tmp"}) {
    env.set("APPDIR", appdir);
    ASSERT_EQ(program_path(), exe) << (appdir ? appdir : "-");
    ASSERT_TRUE(set_autostart(true));
    EXPECT_EQ(slurp(dir / ".config/autostart/tavro-zuna.desktop"), desktop_entry(exe));
  }
}

TEST_F(SistemaFiles, AnUnwritableFolderLeavesTheSwitchShowingTheFile) {
  spill(dir / "cfg", "x");  // a regular file where the folder should be
  env.set("XDG_CONFIG_HOME", (dir / "cfg").c_str());
  Sistema s;
  s.set_autostart(true);
  // The switch shows what is on disk after the attempt, not what was asked for.
  EXPECT_EQ(s.autostart, false);
}

TEST_F(SistemaFiles, SessionType) {
  struct Case {
    const char* wayland;
    const char* type;
    bool want;
  };
  // WAYLAND_DISPLAY decides by being set at all, even when empty, and wins over a type of "x11".
  // Without it the type must be the whole word "wayland" in any letter case, so "wayland2" does
  // not count.
  const Case cases[] = {
      {"", nullptr, true},          {"wayland-0", "x11", true}, {nullptr, "wayland", true},
      {nullptr, "WayLand", true},   {nullptr, "wayland2", false}, {nullptr, "x11", false},
      {nullptr, nullptr, false},    {nullptr, "", false},
  };
  for (const auto& c : cases) {
    env.set("WAYLAND_DISPLAY", c.wayland);
    env.set("XDG_SESSION_TYPE", c.type);
    EXPECT_EQ(is_wayland_session(), c.want) << (c.wayland ? c.wayland : "-") << " " << (c.type ? c.type : "-");
  }
}

}  // namespace
}  // namespace zuna::system
