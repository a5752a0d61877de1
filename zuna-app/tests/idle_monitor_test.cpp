// The session's idle time over a private bus: GNOME's monitor in milliseconds first, the
// freedesktop screen saver in seconds next, nothing when neither answers.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>

#include "zuna-app/src/system/idle.hpp"
#include "zuna-base/tests/private_bus.hpp"

namespace zuna {
namespace {

// A dbusmock template answering one method with a constant.
std::string monitor_template(const std::filesystem::path& dir, std::string_view name, std::string_view path,
                             std::string_view method, std::string_view sig, std::string_view value) {
  const auto file = dir / (std::string(method) + ".py");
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
  const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string saved = old ? old : "";
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->address().c_str(), 1);

  EXPECT_FALSE(sistema::read_idle_time());  // no monitor

  ASSERT_EQ(bus->start_service({"/usr/bin/python3", "-m", "dbusmock", "--template",
                                monitor_template(dir, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                                 "GetSessionIdleTime", "u", "301")}),
            "");
  ASSERT_EQ(bus->wait_for_name("org.freedesktop.ScreenSaver"), "");
  EXPECT_EQ(sistema::read_idle_time(), 301.0);

  ASSERT_EQ(bus->start_service({"/usr/bin/python3", "-m", "dbusmock", "--template",
                                monitor_template(dir, "org.gnome.Mutter.IdleMonitor",
                                                 "/org/gnome/Mutter/IdleMonitor/Core", "GetIdletime", "t", "299900")}),
            "");
  ASSERT_EQ(bus->wait_for_name("org.gnome.Mutter.IdleMonitor"), "");
  EXPECT_EQ(sistema::read_idle_time(), 299.9);

  bus.reset();
  if (old) ::setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
  else ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace
}  // namespace zuna
