// The session's idle time over a private bus: GNOME's monitor in milliseconds first, the
// freedesktop screen saver in seconds next, nothing when neither answers.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>

#include "zuna-app/src/system/idle.hpp"
#include "zuna-app/tests/xserver.hpp"
#include "zuna-base/tests/private_bus.hpp"

namespace zuna {
namespace {

// Sets (a value) or unsets (none) variables for one scope, then puts the old ones back.
class EnvScope {
 public:
  // Only the first call for a name records what the process had, so the destructor goes back to
  // that value and not to one set in between: the second test sets DISPLAY once per row and twice
  // more after the loop. A saved nullopt means the variable did not exist.
  void set(const char* name, std::optional<std::string> value) {
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name);
      // The text is copied out before the setenv or unsetenv below, which may invalidate the
      // pointer getenv returned.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ~EnvScope() {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// A dbusmock template answering one method with a constant.
std::string monitor_template(const std::filesystem::path& dir, std::string_view name, std::string_view path,
                             std::string_view method, std::string_view sig, std::string_view value) {
  // The file takes the method's name, so templates for GetSessionIdleTime and GetIdletime can lie
  // in one folder without overwriting each other.
  const auto file = dir / (std::string(method) + ".py");
  // The stream is a temporary and closes at the end of this statement, so the whole template is on
  // disk before its path goes to Python. With "u" and "301" the mocked method takes no arguments,
  // runs "ret = 301" and answers an unsigned 32-bit integer.
  std::ofstream(file) << "BUS_NAME = '" << name << "'\nMAIN_OBJ = '" << path << "'\nMAIN_IFACE = '" << name
                      << "'\nSYSTEM_BUS = False\n\ndef load(mock, parameters):\n    mock.AddMethods(MAIN_IFACE, [('"
                      << method << "', '', '" << sig << "', 'ret = " << value << "')])\n";
  return file.string();
}

TEST(IdleMonitor, AsksGnomeFirstThenTheScreenSaver) {
  if (auto why = test_support::missing_tools({"dbus-daemon"}); !why.empty()) ZUNA_SKIP_OR_FAIL_IN_CI(why);
  if (::access("/usr/lib/python3/dist-packages/dbusmock", F_OK) != 0)
    ZUNA_SKIP_OR_FAIL_IN_CI("python3-dbusmock not installed (scripts/deps installs it)");
  QTemporaryDir root;
  const std::filesystem::path dir = root.path().toStdString();
  std::optional<test_support::PrivateBus> bus;
  std::filesystem::create_directories(dir / "bus");
  bus.emplace(dir / "bus");
  ASSERT_EQ(bus->start(), "");
  EnvScope env;
  env.set("DBUS_SESSION_BUS_ADDRESS", bus->address());
  // Without these the desktop that runs the test cannot decide the source, and the answers can
  // come from the private bus alone.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"}) env.set(name, std::nullopt);

  EXPECT_FALSE(sistema::read_idle_time());  // no monitor

  ASSERT_EQ(bus->start_service({"/usr/bin/python3", "-m", "dbusmock", "--template",
                                monitor_template(dir, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                                 "GetSessionIdleTime", "u", "301")}),
            "");
  ASSERT_EQ(bus->wait_for_name("org.freedesktop.ScreenSaver"), "");
  // The screen saver's number is taken as seconds unchanged: 301 stays 301.0.
  EXPECT_EQ(sistema::read_idle_time(), 301.0);

  ASSERT_EQ(bus->start_service({"/usr/bin/python3", "-m", "dbusmock", "--template",
                                monitor_template(dir, "org.gnome.Mutter.IdleMonitor",
                                                 "/org/gnome/Mutter/IdleMonitor/Core", "GetIdletime", "t", "299900")}),
            "");
  ASSERT_EQ(bus->wait_for_name("org.gnome.Mutter.IdleMonitor"), "");
  // 299900 ms become 299.9 s. The screen saver is still on the bus with its 301, so this value
  // also proves which of the two is preferred.
  EXPECT_EQ(sistema::read_idle_time(), 299.9);

  bus.reset();
}

TEST(IdleMonitor, TheSessionChoosesTheSourceAndAnXServerWithoutTheExtensionGivesNone) {
  if (auto why = test_support::missing_tools({"dbus-daemon"}); !why.empty()) ZUNA_SKIP_OR_FAIL_IN_CI(why);
  if (::access("/usr/lib/python3/dist-packages/dbusmock", F_OK) != 0)
    ZUNA_SKIP_OR_FAIL_IN_CI("python3-dbusmock not installed (scripts/deps installs it)");
  if (!test::Xvfb::installed()) ZUNA_SKIP_OR_FAIL_IN_CI("Xvfb not installed (scripts/deps installs it)");
  QTemporaryDir root;
  const std::filesystem::path dir = root.path().toStdString();
  std::filesystem::create_directories(dir / "bus");
  test_support::PrivateBus bus(dir / "bus");
  ASSERT_EQ(bus.start(), "");
  ASSERT_EQ(bus.start_service({"/usr/bin/python3", "-m", "dbusmock", "--template",
                               monitor_template(dir, "org.gnome.Mutter.IdleMonitor",
                                                "/org/gnome/Mutter/IdleMonitor/Core", "GetIdletime", "t", "90500")}),
            "");
  ASSERT_EQ(bus.wait_for_name("org.gnome.Mutter.IdleMonitor"), "");
  test::Xvfb x;
  ASSERT_TRUE(x.ok());
  EnvScope env;
  env.set("DBUS_SESSION_BUS_ADDRESS", bus.address());

  const std::nullopt_t unset = std::nullopt;
  // The value tells the source: the bus answers 90500 ms, which reads as 90.5, while an X server
  // started moments ago reports far less than 90.
  struct Case {
    const char* name;
    std::optional<std::string> wayland, type, display;
    bool from_bus;
  };
  // The session type is compared without regard to case but as a whole word, so "Wayland" selects
  // the bus and "wayland2" does not. A WAYLAND_DISPLAY that is set but empty still selects the
  // bus, even with an X display at hand.
  const Case cases[] = {
      {"empty WAYLAND_DISPLAY, X display", "", unset, x.display(), true},
      {"Wayland in another case", unset, "Wayland", x.display(), true},
      {"x11 with a display", unset, "x11", x.display(), false},
      {"a longer type is not Wayland", unset, "wayland2", x.display(), false},
      {"nothing set", unset, unset, unset, true},
  };
  for (const auto& c : cases) {
    // Each row sets all three variables, absent ones included, so nothing carries over from the
    // row before.
    env.set("WAYLAND_DISPLAY", c.wayland);
    env.set("XDG_SESSION_TYPE", c.type);
    env.set("DISPLAY", c.display);
    const auto got = sistema::read_idle_time();
    ASSERT_TRUE(got) << c.name;
    if (c.from_bus) EXPECT_EQ(*got, 90.5) << c.name;
    // A fresh server nobody typed on: a small idle time of its own, not the bus's.
    else EXPECT_LT(*got, 90.0) << c.name;
  }

  test::Xvfb bare({"-extension", "MIT-SCREEN-SAVER"});
  ASSERT_TRUE(bare.ok());
  // The last row left WAYLAND_DISPLAY unset, so "x11" and the display select the X server here.
  // The bus would still answer 90.5, which is why an empty result shows that it was not asked.
  env.set("XDG_SESSION_TYPE", "x11");
  env.set("DISPLAY", bare.display());
  EXPECT_FALSE(sistema::read_idle_time());  // no fallback to the bus
  // A display that cannot be opened ends like a missing extension: no value, though the bus is up.
  env.set("DISPLAY", ":999");
  EXPECT_FALSE(sistema::read_idle_time());
}

}  // namespace
}  // namespace zuna
