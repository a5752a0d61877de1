// The gui tests' fake file chooser portal on a private dbus-daemon, wired in as the bus the
// app's own choosers ask (gui::set_portal_bus), so a test presses the real attach or pick button
// and the request goes over D-Bus as it does on a desktop.
#pragma once

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QTemporaryDir>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/src/portal_bus.hpp"
#include "gui/tests/fake_portal.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-app/tools/page-shots/portal.hpp"
#include "zuna-base/tests/private_bus.hpp"

namespace zuna::test_support {

class PortalChooser {
 public:
  PortalChooser() = default;
  PortalChooser(const PortalChooser&) = delete;
  PortalChooser& operator=(const PortalChooser&) = delete;
  ~PortalChooser() {
    gui::set_portal_bus(std::nullopt);
    app_bus_.reset();
    portal_bus_.reset();
    QDBusConnection::disconnectFromBus("test-chooser-app");
    QDBusConnection::disconnectFromBus("test-chooser-portal");
    bus_.reset();
  }

  // Starts the bus and connects both ends; "" when ready, else why not. Needs a Qt application.
  std::string start() {
    if (auto why = missing_tools({"dbus-daemon"}); !why.empty()) return why;
    bus_.emplace(std::filesystem::path(root_.path().toStdString()) / "bus");
    std::filesystem::create_directories(std::filesystem::path(root_.path().toStdString()) / "bus");
    if (auto why = bus_->start(); !why.empty()) return why;
    const QString address = QString::fromStdString(bus_->address());
    app_bus_.emplace(QDBusConnection::connectToBus(address, "test-chooser-app"));
    portal_bus_.emplace(QDBusConnection::connectToBus(address, "test-chooser-portal"));
    if (!app_bus_->isConnected() || !portal_bus_->isConnected()) return "no connection to the private bus";
    gui::set_portal_bus(*app_bus_);
    return "";
  }

  // Takes the portal's name; until then the app's requests find no portal.
  bool serve() {
    return portal_bus_->registerVirtualObject("/org/freedesktop/portal/desktop", &portal) &&
           portal_bus_->registerService("org.freedesktop.portal.Desktop");
  }

  // The portal's answer: these files, chosen.
  void answer(const std::vector<std::filesystem::path>& files) {
    portal.code = 0;
    portal.uris.clear();
    for (const auto& f : files) portal.uris << QUrl::fromLocalFile(QString::fromStdString(f.string())).toString();
  }

  // A file of its own in the scratch folder.
  std::filesystem::path file(const std::string& name, const std::string& content = "conteúdo") {
    const auto dir = std::filesystem::path(root_.path().toStdString()) / "escolhidos";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << content;
    return dir / name;
  }

  // D-Bus replies arrive through Qt's event loop, which the demo's fake clock never runs: turns
  // both until `done` holds or `limit` of real time has passed.
  static bool wait_for(demo::Demo& d, const std::function<bool()>& done, int limit_ms = 10000) {
    return shots::wait_for_events(d, done, std::chrono::milliseconds(limit_ms));
  }

  // Waits until the portal has been asked `n` times in all.
  bool wait_for_requests(demo::Demo& d, int n) { return wait_for(d, [&] { return requests() >= n; }); }
  int requests() const { return portal.requests; }

  gui::testing_portal::FakePortal portal;

 private:
  QTemporaryDir root_;
  std::optional<PrivateBus> bus_;
  std::optional<QDBusConnection> app_bus_, portal_bus_;
};

}  // namespace zuna::test_support
