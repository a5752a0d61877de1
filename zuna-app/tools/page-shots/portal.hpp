// What a shot that picks a file through the desktop's file chooser portal needs (`Shot::portal`):
// a stand-in portal on the private session bus the tool runs the shot on, a picture to hand
// back, and a wait that turns Qt's event loop, through which D-Bus answers come.
#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QUrl>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "gui/tests/fake_portal.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"

namespace zuna::shots {

// D-Bus answers come through Qt's event loop, which the fake clock never turns: turns both in
// real time until `done` holds, for up to `limit`.
inline bool wait_for_events(demo::Demo& d, const std::function<bool()>& done,
                            std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limit.count()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    d.pump();
    if (d.window) d.window->draw_if_needed();
  }
  return true;
}

// The desktop's file chooser portal on the session bus: a connection of its own takes the
// portal's name and answers every request with `file` chosen. The program asks on its session
// bus, as on a desktop.
class ChooserPortal {
 public:
  explicit ChooserPortal(const std::filesystem::path& file) {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) return;
    bus_.emplace(QDBusConnection::connectToBus(QString::fromUtf8(address), kConnection));
    portal_.uris << QUrl::fromLocalFile(QString::fromStdString(file.string())).toString();
    ok_ = bus_->isConnected() && bus_->registerVirtualObject(kPath, &portal_) && bus_->registerService(kService);
  }
  ~ChooserPortal() {
    if (bus_) {
      bus_->unregisterService(kService);
      bus_->unregisterObject(kPath);
    }
    bus_.reset();
    QDBusConnection::disconnectFromBus(kConnection);
  }
  ChooserPortal(const ChooserPortal&) = delete;
  ChooserPortal& operator=(const ChooserPortal&) = delete;

  bool ok() const { return ok_; }

 private:
  static constexpr const char* kConnection = "page-shots-portal";
  static constexpr const char* kService = "org.freedesktop.portal.Desktop";
  static constexpr const char* kPath = "/org/freedesktop/portal/desktop";
  gui::testing_portal::FakePortal portal_;
  std::optional<QDBusConnection> bus_;
  bool ok_ = false;
};

// A picture of `width` x `height` in one colour written to `file` (its format from the name);
// false when it could not be written.
inline bool write_picture(const std::filesystem::path& file, int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  return image.save(QString::fromStdString(file.string()));
}

}  // namespace zuna::shots
